/*
 * Answers the thumbnail grid by mapping each index to its source, fetching the entry there and
 * computing the role from it; roles without a case here go to the base class. The root index, the
 * search string and the search mode are shared state read afresh in data. Of the three, only a
 * change of mode resets the model, so an owner who sets a new root or search string has to refresh
 * the grid itself.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserThumbnailViewProxyModel.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryFolderDrop.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryIndexMimeData.h>

#include <VqQtComponents/Components/Utilities/MarkedText.h>
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailViewConfig.h>

#include <VqCore/Debug/Report.h>

#include <QMimeData>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        const AssetBrowserEntry* EntryOf(const QModelIndex& sourceIndex)
        {
            return sourceIndex.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
        }
    } // namespace

    AssetBrowserThumbnailViewProxyModel::AssetBrowserThumbnailViewProxyModel(QObject* parent)
        : QIdentityProxyModel(parent)
    {
    }

    void AssetBrowserThumbnailViewProxyModel::SetShowSearchResultsMode(bool searchMode)
    {
        // A reset makes attached views drop their selection and current item, so setting the same
        // mode again must not cause one.
        if (m_searchResultsMode == searchMode)
        {
            return;
        }
        // The mode changes the visible and top-level answers of all rows at once, hence a reset.
        // The flag flips inside it, so views ask again only when the new answers hold.
        beginResetModel();
        m_searchResultsMode = searchMode;
        endResetModel();
    }

    QVariant AssetBrowserThumbnailViewProxyModel::data(const QModelIndex& index, int role) const
    {
        // An invalid index maps to an invalid source index, which yields no entry and so ends in
        // the assert below.
        const QModelIndex sourceIndex = mapToSource(index);
        const AssetBrowserEntry* entry = EntryOf(sourceIndex);
        if (!entry)
        {
            VQ_Assert(false, "Couldn't fetch asset entry for the given index.");
            return QVariant();
        }
        switch (role)
        {
        case Qt::DisplayRole:
            return AssetBrowserViewUtils::GetAssetBrowserEntryNameWithHighlighting(entry, m_searchString);
        case VqQtComponents::AssetFolderThumbnailRoles::NameIsRichText:
            return !m_searchString.isEmpty(); // the name is marked rich text while a search runs, else the name itself
        case Qt::DecorationRole:
            return AssetBrowserViewUtils::GetThumbnail(entry, false, false);
        case Qt::ToolTipRole:
            return VqQtComponents::PlainToolTip(entry->data(static_cast<int>(AssetBrowserEntry::Column::DisplayName)).toString());
        case IsExpandableRole:
            // The count is taken after filtering: a source whose products are all filtered out is
            // not expandable, and neither is a folder, whatever it holds.
            return rowCount(index) > 0 && entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Source;
        case IsTopLevelRole:
        {
            // Search results are top level by matching, at whatever depth they lie.
            if (m_searchResultsMode)
            {
                return sourceIndex.data(IsExactMatchRole).toBool();
            }
            const QModelIndex parentIndex = index.parent();
            if (!parentIndex.isValid())
            {
                return false;
            }
            if (parentIndex == m_rootIndex)
            {
                return true;
            }
            // Rows at the second level count too, whatever the root is. In Top/B/C, B is top level
            // because Top has no parent, while C is so only when B is the root.
            return !parentIndex.parent().isValid();
        }
        case IsVisibleRole:
            return !m_searchResultsMode || sourceIndex.data(IsExactMatchRole).toBool();
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

    Qt::ItemFlags AssetBrowserThumbnailViewProxyModel::flags(const QModelIndex& index) const
    {
        // This calls QAbstractItemModel directly and skips the proxy's version, so the source
        // model's flags are not consulted. The editable flag is what lets the inline rename editor
        // open.
        const Qt::ItemFlags defaultFlags = QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
        if (!index.isValid())
        {
            return defaultFlags;
        }
        return AssetBrowserViewUtils::GetAssetBrowserEntryCommonItemFlags(EntryOf(mapToSource(index)), defaultFlags);
    }

    QStringList AssetBrowserThumbnailViewProxyModel::mimeTypes() const
    {
        QStringList types = QIdentityProxyModel::mimeTypes();
        types.append(AssetBrowserEntry::GetMimeType());
        return types;
    }

    QMimeData* AssetBrowserThumbnailViewProxyModel::mimeData(const QModelIndexList& indexes) const
    {
        return EntryIndexMimeData(indexes);
    }

    Qt::DropActions AssetBrowserThumbnailViewProxyModel::supportedDropActions() const
    {
        return Qt::CopyAction | Qt::MoveAction;
    }

    bool AssetBrowserThumbnailViewProxyModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
    {
        // The base handling goes in as a callable, so the helper decides whether it runs. It
        // captures the arguments by reference and must not be kept beyond this call.
        return DropEntriesOntoFolder(*this, data, action, row, column, parent, FolderDropChoice::AskUser,
            [&]() { return QIdentityProxyModel::dropMimeData(data, action, row, column, parent); });
    }
} // namespace VqToolsFramework::AssetBrowser
