/*
 * Flattens the tree of the asset browser's filter model into one list of sources and products.
 * UpdateListModelMaps walks the tree and fills two maps, from list row to filter model index and
 * back, and the mapping methods answer from these maps instead of the base proxy's own mapping.
 * Row and layout changes in the filter model start a short timer before the rebuild, while a
 * changed filter rebuilds at once. Setting a source model only clears the maps; the list stays
 * empty until the next rebuild.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListModel.h>

#include <VqToolsFramework/API/EditorSettingsAPIBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryFolderDrop.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryIndexMimeData.h>

#include <VqCore/Debug/Report.h>

#include <QMimeData>
#include <QTimerEvent>

#include <algorithm>
#include <limits>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        // Each change restarts the wait, so a burst costs one rebuild: changes at 0, 100 and 200
        // ms lead to a single rebuild at about 450 ms.
        constexpr int RebuildDelayMs = 250;
    } // namespace

    AssetBrowserListModel::AssetBrowserListModel(QObject* parent)
        : QSortFilterProxyModel(parent)
    {
    }

    void AssetBrowserListModel::setSourceModel(QAbstractItemModel* sourceModel)
    {
        // The rows listed so far point into the old source, and its changes are no longer this list's to follow.
        if (m_filterModel)
        {
            // Only this list's own connections: the proxy's are the base's to manage.
            disconnect(m_filterModel, &QAbstractItemModel::rowsInserted, this, &AssetBrowserListModel::StartUpdateModelMapTimer);
            disconnect(m_filterModel, &QAbstractItemModel::rowsRemoved, this, &AssetBrowserListModel::StartUpdateModelMapTimer);
            disconnect(m_filterModel, &QAbstractItemModel::layoutChanged, this, &AssetBrowserListModel::StartUpdateModelMapTimer);
            disconnect(m_filterModel, &AssetBrowserFilterModel::filterChanged, this, &AssetBrowserListModel::UpdateListModelMaps);
            disconnect(m_filterModel, &QAbstractItemModel::dataChanged, this, &AssetBrowserListModel::SourceDataChanged);
        }
        // A rebuild still waiting was asked for by the old source. An id of 0 means that no timer
        // is running.
        if (m_timerId > 0)
        {
            killTimer(m_timerId);
            m_timerId = 0;
        }
        // Emptied before the base call, which resets the model and makes views ask for the row
        // count again; they then get 0 and not rows of the old source.
        m_indexMap.clear();
        m_sourceIndexMap.clear();
        m_filterModel = qobject_cast<AssetBrowserFilterModel*>(sourceModel);
        VQ_Assert(m_filterModel,
            "Error in AssetBrowserListModel initialization, class expects source model to be an AssetBrowserFilterModel.");
        QSortFilterProxyModel::setSourceModel(sourceModel);
        if (!m_filterModel)
        {
            return;
        }
        connect(m_filterModel, &QAbstractItemModel::rowsInserted, this, &AssetBrowserListModel::StartUpdateModelMapTimer);
        connect(m_filterModel, &QAbstractItemModel::rowsRemoved, this, &AssetBrowserListModel::StartUpdateModelMapTimer);
        connect(m_filterModel, &QAbstractItemModel::layoutChanged, this, &AssetBrowserListModel::StartUpdateModelMapTimer);
        connect(m_filterModel, &AssetBrowserFilterModel::filterChanged, this, &AssetBrowserListModel::UpdateListModelMaps);
        connect(m_filterModel, &QAbstractItemModel::dataChanged, this, &AssetBrowserListModel::SourceDataChanged);
    }

    int AssetBrowserListModel::rowCount(const QModelIndex& parent) const
    {
        return parent.isValid() ? 0 : m_indexMap.size();
    }

    QModelIndex AssetBrowserListModel::parent(const QModelIndex& /*child*/) const
    {
        return QModelIndex();
    }

    QModelIndex AssetBrowserListModel::sibling(int /*row*/, int /*column*/, const QModelIndex& /*idx*/) const
    {
        return QModelIndex();
    }

    QModelIndex AssetBrowserListModel::index(int row, int column, const QModelIndex& parent) const
    {
        if (parent.isValid())
        {
            return QModelIndex();
        }
        // A row that is not listed still gets an index, with a null pointer; mapToSource then
        // turns it into an invalid one.
        const auto found = m_indexMap.constFind(row);
        return createIndex(row, column, found == m_indexMap.constEnd() ? nullptr : found.value().internalPointer());
    }

    QModelIndex AssetBrowserListModel::mapToSource(const QModelIndex& proxyIndex) const
    {
        if (!proxyIndex.isValid())
        {
            return QModelIndex();
        }
        return m_indexMap.value(proxyIndex.row());
    }

    QModelIndex AssetBrowserListModel::mapFromSource(const QModelIndex& sourceIndex) const
    {
        if (!sourceIndex.isValid())
        {
            return QModelIndex();
        }
        // Folders, and entries left out by the item limit, are not in the map and give an invalid
        // index.
        const auto found = m_sourceIndexMap.constFind(QPersistentModelIndex(sourceIndex));
        return found == m_sourceIndexMap.constEnd() ? QModelIndex() : createIndex(found.value(), sourceIndex.column());
    }

    bool AssetBrowserListModel::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const
    {
        return m_indexMap.contains(sourceRow);
    }

    QVariant AssetBrowserListModel::data(const QModelIndex& index, int role) const
    {
        return sourceModel() ? sourceModel()->data(mapToSource(index), role) : QVariant();
    }

    QVariant AssetBrowserListModel::headerData(int section, Qt::Orientation orientation, int role) const
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < static_cast<int>(AssetBrowserEntry::Column::Count))
        {
            return tr(AssetBrowserEntry::m_columnNames[section]);
        }
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags AssetBrowserListModel::flags(const QModelIndex& index) const
    {
        // Starts from the plain QAbstractItemModel flags rather than those of the proxy base,
        // which would ask the source model. The entry type then adds the rest: as only sources and
        // products are listed, rows can be dragged but get no drop flag here.
        const Qt::ItemFlags defaultFlags = QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
        if (!index.isValid())
        {
            return defaultFlags;
        }
        const auto* entry = mapToSource(index).data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
        return AssetBrowserViewUtils::GetAssetBrowserEntryCommonItemFlags(entry, defaultFlags);
    }

    QStringList AssetBrowserListModel::mimeTypes() const
    {
        QStringList types = QSortFilterProxyModel::mimeTypes();
        types.append(AssetBrowserEntry::GetMimeType());
        return types;
    }

    QMimeData* AssetBrowserListModel::mimeData(const QModelIndexList& indexes) const
    {
        return EntryIndexMimeData(indexes);
    }

    Qt::DropActions AssetBrowserListModel::supportedDropActions() const
    {
        return Qt::CopyAction | Qt::MoveAction;
    }

    // The index must come from the model beneath the filter model, where the internal pointer is
    // the entry itself. An index of this list or of the filter model holds another kind of
    // pointer, and the cast would not notice. For those, flags reads EntryRole instead.
    const AssetBrowserEntry* AssetBrowserListModel::GetAssetEntry(QModelIndex sourceIndex) const
    {
        if (!sourceIndex.isValid())
        {
            VQ_Error("AssetBrowser", false, "Invalid Source Index provided to GetAssetEntry.");
            return nullptr;
        }
        return static_cast<const AssetBrowserEntry*>(sourceIndex.internalPointer());
    }

    void AssetBrowserListModel::StartUpdateModelMapTimer()
    {
        if (m_timerId > 0)
        {
            killTimer(m_timerId);
        }
        m_timerId = startTimer(RebuildDelayMs, Qt::CoarseTimer);
    }

    void AssetBrowserListModel::timerEvent(QTimerEvent* event)
    {
        if (event->timerId() != m_timerId)
        {
            QSortFilterProxyModel::timerEvent(event);
            return;
        }
        // Qt timers repeat until killed, so this makes it a single shot. The id is cleared before
        // the rebuild so that a change reported meanwhile can start a new wait.
        killTimer(m_timerId);
        m_timerId = 0;
        UpdateListModelMaps();
    }

    void AssetBrowserListModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
    {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        {
            if (!m_indexMap.contains(row))
            {
                UpdateListModelMaps();
                return;
            }
        }
    }

    void AssetBrowserListModel::UpdateListModelMaps()
    {
        beginResetModel();
        Q_EMIT layoutAboutToBeChanged();
        m_indexMap.clear();
        m_sourceIndexMap.clear();
        // Starts from the present limit, which therefore stays in force when nothing answers the
        // request.
        VQ::u64 numberOfItemsToShow = static_cast<VQ::u64>(m_numberOfItemsToShow);
        EditorSettingsAPIBus::BroadcastResult(numberOfItemsToShow, &EditorSettingsAPIRequests::GetMaxNumberOfItemsShownInSearchView);
        // The setting is 64 bits wide: a count beyond the int range lists everything instead of wrapping.
        m_numberOfItemsToShow = static_cast<int>(std::min<VQ::u64>(numberOfItemsToShow, std::numeric_limits<int>::max()));
        if (sourceModel())
        {
            BuildListModelMap(sourceModel(), QModelIndex(), 0);
        }
        Q_EMIT layoutChanged();
        endResetModel();
    }

    // Walks depth first and returns the next free row. A folder takes no row but its children are
    // visited. Take a folder with a.fbx (products a.model and a.material) and b.png (product
    // b.tex), and a limit well above 2: the rows are a.fbx 0, a.model 1, a.material 2, b.png 3 and
    // b.tex 4, and the call returns 5. Only the two sources count towards the limit. The counter
    // is shared by all levels, so just the outermost call, the one with an invalid parent, resets
    // it.
    int AssetBrowserListModel::BuildListModelMap(const QAbstractItemModel* model, const QModelIndex& parent, int row)
    {
        if (!parent.isValid())
        {
            m_displayedItemsCounter = 0;
        }
        for (int i = 0; i < model->rowCount(parent) && m_displayedItemsCounter < m_numberOfItemsToShow; ++i)
        {
            const QModelIndex index = model->index(i, 0, parent);
            // The index belongs to the filter model, so it is mapped one level further down before
            // the entry is read. A row without an entry is skipped together with its children.
            const AssetBrowserEntry* entry = GetAssetEntry(m_filterModel ? m_filterModel->mapToSource(index) : QModelIndex());
            if (!entry)
            {
                continue;
            }
            const auto type = entry->GetEntryType();
            if (type == AssetBrowserEntry::AssetEntryType::Source || type == AssetBrowserEntry::AssetEntryType::Product)
            {
                // Persistent indexes follow their rows when the filter model inserts or removes
                // others, so the listed rows keep pointing at the right entries until the delayed
                // rebuild runs.
                m_indexMap.insert(row, QPersistentModelIndex(index));
                m_sourceIndexMap.insert(QPersistentModelIndex(index), row);
                ++row;
                if (type == AssetBrowserEntry::AssetEntryType::Source)
                {
                    ++m_displayedItemsCounter;
                }
            }
            if (model->hasChildren(index))
            {
                // The returned row must be taken over; otherwise the next sibling would overwrite
                // the rows just given to the children.
                row = BuildListModelMap(model, index, row);
            }
        }
        return row;
    }

    bool AssetBrowserListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
    {
        // The base class's own handling is passed along as a callback for the helper to use. It
        // captures the arguments by reference, so it must not be kept beyond this call.
        return DropEntriesOntoFolder(*this, data, action, row, column, parent, FolderDropChoice::AlwaysMove,
            [&]() { return QSortFilterProxyModel::dropMimeData(data, action, row, column, parent); });
    }
} // namespace VqToolsFramework::AssetBrowser
