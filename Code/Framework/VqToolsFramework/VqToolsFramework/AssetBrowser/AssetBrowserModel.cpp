/*
 * Presents the tree of asset browser entries as a Qt item model, with each index carrying a
 * pointer to its entry. The tree announces its changes in pairs, BeginAddEntry with EndAddEntry
 * and BeginRemoveEntry with EndRemoveEntry, which become row insertions and removals only for the
 * tree shown and only outside a reset. A new root asked for inside such a pair waits until the
 * pair is closed. Listeners may change the tree while they are being told of a change, so entries
 * are watched or guarded across signals and questions to the user. Drops, thumbnail repaints and
 * the opening of newly created assets for editing build on the same indexes.
 */
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserListViewSwitch.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/RootAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryFolderDrop.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryIndexMimeData.h>

#include <VqFramework/Asset/AssetSystemBus.h>

#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        constexpr int ColumnCount = static_cast<int>(AssetBrowserEntry::Column::Count);

        // A filter model finds a row's parent, and hears of rows added below it, only through the column the
        // model names its rows in, so that column must be one every filter model shows: the path column
        // while the list view shows it, else the display name, which every filter model shows.
        int RowColumnForListView()
        {
            using Column = AssetBrowserEntry::Column;
            return static_cast<int>(ListViewSwitch::ShowsPath() ? Column::Path : Column::DisplayName);
        }

        const AssetBrowserEntry* EntryOf(const QModelIndex& index)
        {
            // Holds only for indexes this model made, since createIndex stored the entry in them.
            // A proxy's index must be mapped to this model first.
            return index.isValid() ? static_cast<const AssetBrowserEntry*>(index.internalPointer()) : nullptr;
        }

        QString FullPathOf(const AssetBrowserEntry* entry)
        {
            return QString::fromUtf8(entry->GetFullPath().c_str());
        }

        QStringList PathComponents(const QString& path)
        {
            // Splits at either slash, so "C:\a/b" gives "C:", "a" and "b".
            static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
            return path.split(separators);
        }

        // Gives paths one spelling as keys of m_assetEntriesToCreatorBusIds; both the storing and
        // the look-up go through it.
        VQStd::string WithForwardSlashes(VQStd::string path)
        {
            std::replace(path.begin(), path.end(), '\\', '/');
            return path;
        }
    } // namespace

    AssetBrowserModel::AssetBrowserModel(QObject* parent)
        : QAbstractItemModel(parent)
        , m_rowColumn(RowColumnForListView())
    {
        connect(&ListViewSwitch::Instance(), &ListViewSwitch::Changed, this,
            [this]
            {
                // Indexes already handed out carry the old column, so the column may change only
                // within a reset, which makes the views drop them.
                beginResetModel();
                m_rowColumn = RowColumnForListView();
                endResetModel();
            });
        AssetBrowserModelRequestBus::Handler::BusConnect();
        VQ::TickBus::Handler::BusConnect();
    }

    AssetBrowserModel::~AssetBrowserModel()
    {
        VQ::TickBus::Handler::BusDisconnect();
        AssetBrowserModelRequestBus::Handler::BusDisconnect();
    }

    QModelIndex AssetBrowserModel::index(int row, int column, const QModelIndex& parent) const
    {
        // Rejects rows and columns outside rowCount and columnCount. An invalid parent stands for
        // the root entry, which has no index of its own.
        if (!hasIndex(row, column, parent))
        {
            return QModelIndex();
        }
        const AssetBrowserEntry* parentEntry = parent.isValid() ? EntryOf(parent) : m_rootEntry.get();
        if (!parentEntry)
        {
            return QModelIndex();
        }
        const AssetBrowserEntry* child = parentEntry->GetChild(row);
        if (!child)
        {
            return QModelIndex();
        }
        // Every index reports the same column: columns are a presentation of the proxies.
        return createIndex(child->row(), m_rowColumn, const_cast<AssetBrowserEntry*>(child));
    }

    QModelIndex AssetBrowserModel::parent(const QModelIndex& child) const
    {
        const AssetBrowserEntry* entry = EntryOf(child);
        if (!entry || !entry->GetParent())
        {
            return QModelIndex();
        }
        // For an entry directly below the root this stays invalid, which is how Qt marks a
        // top-level row.
        QModelIndex parentIndex;
        GetEntryIndex(entry->GetParent(), parentIndex);
        return parentIndex;
    }

    int AssetBrowserModel::rowCount(const QModelIndex& parent) const
    {
        if (!m_rootEntry)
        {
            return 0;
        }
        if (!parent.isValid())
        {
            return m_rootEntry->GetChildCount();
        }
        // Children hang only on the columns that can name a row. The column m_rowColumn takes must
        // be among these cases, or every folder would look empty.
        switch (static_cast<AssetBrowserEntry::Column>(parent.column()))
        {
        case AssetBrowserEntry::Column::Name:
        case AssetBrowserEntry::Column::Path:
        case AssetBrowserEntry::Column::DisplayName:
            return EntryOf(parent)->GetChildCount();
        default:
            return 0;
        }
    }

    int AssetBrowserModel::columnCount(const QModelIndex& /*parent*/) const
    {
        return ColumnCount;
    }

    QVariant AssetBrowserModel::data(const QModelIndex& index, int role) const
    {
        const AssetBrowserEntry* entry = EntryOf(index);
        if (!entry)
        {
            return QVariant();
        }
        switch (role)
        {
        case Qt::DisplayRole:
            return entry->GetDisplayName();
        case Qt::EditRole:
            // The editor starts from the name up to its first dot: "stone.mtl.json" is offered as
            // "stone".
            return QFileInfo(entry->GetDisplayName()).baseName();
        case EntryRole:
            return QVariant::fromValue(entry);
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags AssetBrowserModel::flags(const QModelIndex& index) const
    {
        const Qt::ItemFlags defaultFlags = QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
        if (!index.isValid())
        {
            return defaultFlags;
        }
        return AssetBrowserViewUtils::GetAssetBrowserEntryCommonItemFlags(EntryOf(index), defaultFlags);
    }

    QVariant AssetBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
    {
        // Column titles answer to EntryRole. The display role falls through to the base class,
        // which gives the section number.
        if (orientation == Qt::Horizontal && role == EntryRole && section >= 0 && section < ColumnCount)
        {
            return tr(AssetBrowserEntry::m_columnNames[section]);
        }
        return QAbstractItemModel::headerData(section, orientation, role);
    }

    QStringList AssetBrowserModel::mimeTypes() const
    {
        QStringList types = QAbstractItemModel::mimeTypes();
        types.append(AssetBrowserEntry::GetMimeType());
        return types;
    }

    QMimeData* AssetBrowserModel::mimeData(const QModelIndexList& indexes) const
    {
        return EntryIndexMimeData(indexes);
    }

    bool AssetBrowserModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
    {
        // Looks at the format alone, as this is asked repeatedly during a drag; the target and the
        // entries are judged in dropMimeData.
        return data && data->hasFormat(AssetBrowserEntry::GetMimeType());
    }

    Qt::DropActions AssetBrowserModel::supportedDropActions() const
    {
        return Qt::CopyAction | Qt::MoveAction;
    }

    // Checks what can be refused without asking, then asks the user whether to copy or move, then
    // handles the entries one by one. A true result means the drop was handled, not that each file
    // operation succeeded.
    bool AssetBrowserModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
    {
        // Qt's convention: an ignored drop counts as handled.
        if (action == Qt::IgnoreAction)
        {
            return true;
        }
        const AssetBrowserEntry* target = EntryOf(parent);
        if (!target || target->GetEntryType() != AssetBrowserEntry::AssetEntryType::Folder)
        {
            return QAbstractItemModel::dropMimeData(data, action, row, column, parent);
        }
        VQStd::vector<const AssetBrowserEntry*> entries;
        if (!Utils::FromMimeData(data, entries))
        {
            return QAbstractItemModel::dropMimeData(data, action, row, column, parent);
        }
        if (entries.empty())
        {
            return false;
        }
        const auto isFolder = [](const AssetBrowserEntry* entry)
        { return entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Folder; };
        // A folder is accepted only when dragged alone: a folder with two files is refused as a
        // whole. The early return for an empty folder in the loop below relies on this, as no
        // other entry can be waiting then.
        if (entries.size() > 1 && std::any_of(entries.begin(), entries.end(), isFolder))
        {
            return false;
        }
        // The engine and project folders themselves are never moved or copied.
        if (isFolder(entries.front()) && AssetBrowserViewUtils::IsEngineOrProjectFolder(entries.front()->GetFullPath().Native()))
        {
            return false;
        }
        // The question runs the event loop, in which the asset database may drop entries from the tree and free them:
        // a target gone refuses the drop, a dragged entry gone is left out.
        const QPointer<const AssetBrowserEntry> targetAlive(target);
        // From the question on, the raw pointers in entries may dangle, so the loop goes over
        // these guarded ones, which turn null when their entry is destroyed.
        const VQStd::vector<QPointer<const AssetBrowserEntry>> dragged(entries.begin(), entries.end());
        const Qt::DropAction dropAction = AssetBrowserViewUtils::SelectDropActionForEntries(target, entries);
        // Any answer but copy or move, such as a cancelled question, ends the drop with nothing
        // touched.
        if ((dropAction != Qt::CopyAction && dropAction != Qt::MoveAction) || !targetAlive)
        {
            return false;
        }
        bool isReady = false;
        VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
            isReady, &VqFramework::AssetSystem::AssetSystemRequests::DazazIredizireIsReady);
        if (!isReady)
        {
            return false;
        }

        // A copy: the moves' report boxes run the event loop too.
        const VQStd::string targetPath(target->GetFullPath().Native());
        for (const QPointer<const AssetBrowserEntry>& entry : dragged)
        {
            if (!entry)
            {
                continue;
            }
            VQStd::string from;
            VQStd::string to;
            bool entryIsFolder = false;
            if (isFolder(entry))
            {
                const VQStd::string_view folderPath = entry->GetFullPath().Native();
                const VQStd::string folderName = entry->GetFullPath().Filename().String();
                if (AssetBrowserViewUtils::IsFolderEmpty(folderPath))
                {
                    PlaceEmptyFolder(folderPath, targetPath, dropAction);
                    return true;
                }
                from = VQStd::string(folderPath) + "/*";
                to = VQStd::string(targetPath) + "/" + folderName + "/*";
                entryIsFolder = true;
            }
            else
            {
                // A file keeps its name: "C:/p/Art/a.png" dropped on "C:/p/Old" becomes
                // "C:/p/Old/a.png".
                from = VQStd::string(entry->GetFullPath().c_str());
                to = VQStd::string((VQ::IO::Path(targetPath, '/') / entry->GetFullPath().Filename()).c_str());
            }
            if (dropAction == Qt::MoveAction)
            {
                AssetBrowserViewUtils::MoveEntry(from, to, entryIsFolder, nullptr);
            }
            else
            {
                AssetBrowserViewUtils::CopyEntry(from, to, entryIsFolder);
            }
        }
        return true;
    }

    // Shares ownership of the tree it shows; null is allowed and leaves the model without rows.
    void AssetBrowserModel::SetRootEntry(std::shared_ptr<RootAssetBrowserEntry> rootEntry)
    {
        if (m_addingEntry || m_removingEntry)
        {
            // Asked by a listener of an open change: the views get its end for the tree they were told of, and only
            // then the new tree, instead of an end that would land in a tree they no longer show.
            m_pendingRootEntry = std::move(rootEntry);
            // A flag apart from the pointer, because null is a root that can be asked for too. Of
            // several requests made during one change, the last wins.
            m_rootPending = true;
            return;
        }
        if (rootEntry == m_rootEntry)
        {
            return;
        }
        // The views hold indexes into the tree shown: they read the new one afresh, and the old tree, wherever it
        // goes later, is no longer theirs. Within a reset already begun its end tells them.
        const bool bracket = !m_isResetting;
        if (bracket)
        {
            beginResetModel();
        }
        // Keeps the old tree alive until this method returns, after the reset has ended, so that
        // indexes the views still hold do not point to freed entries meanwhile.
        const std::shared_ptr<RootAssetBrowserEntry> previous = std::exchange(m_rootEntry, std::move(rootEntry));
        if (bracket)
        {
            endResetModel();
        }
    }

    // Called at the end of every announced addition and removal. It does nothing unless a root is
    // waiting and no other change is still open.
    void AssetBrowserModel::ShowPendingRoot()
    {
        if (!m_rootPending || m_addingEntry || m_removingEntry)
        {
            return;
        }
        m_rootPending = false;
        SetRootEntry(std::exchange(m_pendingRootEntry, nullptr));
    }

    bool AssetBrowserModel::IsInShownTree(const AssetBrowserEntry* entry) const
    {
        // Every tree tells the one model bus of its changes; rows are only those of the tree shown.
        const AssetBrowserEntry* top = entry;
        while (top && top->GetParent())
        {
            top = top->GetParent();
        }
        return top && top == m_rootEntry.get();
    }

    // Must be called before the child is attached, because the child count is taken as the new
    // row: with three children present, row 3 is announced. When it returns early, m_addingEntry
    // is left as it was and the matching end has no insertion to close.
    void AssetBrowserModel::BeginAddEntry(AssetBrowserEntry* parent)
    {
        // Within a reset the views read everything afresh at its end, and row signals in between
        // would contradict that.
        if (m_isResetting || !parent || !IsInShownTree(parent))
        {
            return;
        }
        QModelIndex parentIndex;
        if (!GetEntryIndex(parent, parentIndex))
        {
            return;
        }
        m_addingEntry = true;
        m_addingParent = parent;
        const int row = parent->GetChildCount();
        beginInsertRows(parentIndex, row, row);
    }

    // Must be called once the child is attached, as endInsertRows lets the views read the new row
    // at once.
    void AssetBrowserModel::EndAddEntry(AssetBrowserEntry* parent)
    {
        // Comparing the parent keeps the end of an addition that was left alone, such as one in
        // another tree, from closing the insertion that is open.
        if (m_isResetting || !m_addingEntry || parent != m_addingParent)
        {
            return;
        }
        // Cleared before endInsertRows, whose listeners may already begin the next change or ask
        // for another root.
        m_addingEntry = false;
        m_addingParent = nullptr;
        // The folders of the tree the add belongs to repaint first; a root asked for meanwhile comes after.
        struct ShowPendingRootOnExit
        {
            // A destructor does this so that each of the early returns below shows the waiting
            // root as well.
            AssetBrowserModel& m_model;
            ~ShowPendingRootOnExit() { m_model.ShowPendingRoot(); }
        } const showPendingRoot{ *this };
        // A listener of the new row or of a folder's repaint may remove the folder, or one above it: what is gone
        // is neither repainted nor walked through.
        if (!parent)
        {
            endInsertRows();
            return;
        }
        // Taken before the signal: afterwards it would be too late to ask a destroyed folder
        // anything.
        const VQ::DestroyedWhileCalling parentWatch = parent->WatchForDestruction();
        endInsertRows();
        if (parentWatch.Destroyed())
        {
            return;
        }

        // Skipped while the tree is first filled, where every added entry would otherwise repaint
        // its whole chain of folders.
        if (m_rootEntry && !m_rootEntry->IsInitialUpdate())
        {
            // Folders show what they hold: every ancestor repaints.
            for (AssetBrowserEntry* ancestor = parent; ancestor;)
            {
                QModelIndex ancestorIndex;
                if (GetEntryIndex(ancestor, ancestorIndex))
                {
                    const VQ::DestroyedWhileCalling ancestorWatch = ancestor->WatchForDestruction();
                    Q_EMIT dataChanged(ancestorIndex, ancestorIndex, {});
                    // Checked before the step up, because GetParent on a destroyed ancestor would
                    // read freed memory.
                    if (ancestorWatch.Destroyed())
                    {
                        return;
                    }
                }
                ancestor = ancestor->GetParent();
            }
        }
        if (parentWatch.Destroyed())
        {
            return;
        }
        if (!m_assetEntriesToCreatorBusIds.empty() && parent->GetChildCount() > 0)
        {
            // The new entry is the last child, matching the row announced in BeginAddEntry.
            WatchForExpectedAssets(parent->GetChild(parent->GetChildCount() - 1));
        }
    }

    // Must be called while the entry is still attached, since its parent and row are read here.
    void AssetBrowserModel::BeginRemoveEntry(AssetBrowserEntry* entry)
    {
        if (m_isResetting)
        {
            return;
        }
        QModelIndex parentIndex;
        if (!entry || !entry->GetParent() || !IsInShownTree(entry) || !GetEntryIndex(entry->GetParent(), parentIndex))
        {
            // The end of this removal carries nothing to say which it is: counted, it is told from the open one's.
            m_removalsLeftAloneInside += m_removingEntry ? 1 : 0;
            return;
        }
        m_removingEntry = true;
        beginRemoveRows(parentIndex, entry->row(), entry->row());
    }

    void AssetBrowserModel::EndRemoveEntry()
    {
        if (m_isResetting || !m_removingEntry)
        {
            return;
        }
        // Suppose a listener of an open removal causes one in another tree: the count goes to 1,
        // the first end brings it back to 0, and only the second end closes the open removal.
        if (m_removalsLeftAloneInside > 0)
        {
            --m_removalsLeftAloneInside;
            return;
        }
        // Cleared first, as ShowPendingRoot would otherwise still see an open change and leave the
        // root waiting.
        m_removingEntry = false;
        endRemoveRows();
        ShowPendingRoot();
    }

    void AssetBrowserModel::BeginReset()
    {
        beginResetModel();
        // Until EndReset, additions and removals are not announced, and SetRootEntry swaps the
        // tree without a reset of its own.
        m_isResetting = true;
    }

    void AssetBrowserModel::EndReset()
    {
        // Cleared before the views are told, so that a change made by a listener of the reset's
        // end is announced as usual.
        m_isResetting = false;
        endResetModel();
    }

    void AssetBrowserModel::OnTick(float /*deltaTime*/, VQ::ScriptTimePoint /*time*/)
    {
        EntryCache* cache = EntryCache::GetInstance();
        // While ticks are disabled the changed entries stay in the cache and are announced once
        // ticks are enabled.
        if (!m_isTickBusEnabled || !cache || cache->m_dirtyThumbnailEntries.empty())
        {
            return;
        }
        // A listener may change another thumbnail (announced on the next tick) or have the tree drop an entry
        // while it hears of one: the walk is over the entries taken out, each looked at only while it lives.
        const VQStd::vector<QPointer<AssetBrowserEntry>> dirty(cache->m_dirtyThumbnailEntries.begin(), cache->m_dirtyThumbnailEntries.end());
        // Emptied before the walk, so that entries added by a listener are kept for the next tick
        // and not wiped afterwards.
        cache->m_dirtyThumbnailEntries.clear();
        const QPointer<AssetBrowserModel> alive(this);
        for (const QPointer<AssetBrowserEntry>& entry : dirty)
        {
            if (!alive)
            {
                return;
            }
            // Gone since it was collected, or without a parent and therefore without a row to
            // repaint.
            if (!entry || !entry->GetParent())
            {
                continue;
            }
            QModelIndex index;
            if (GetEntryIndex(entry, index))
            {
                Q_EMIT dataChanged(index, index, { Qt::DecorationRole });
            }
        }
    }

    // True means the entry has a place in a tree, not that the index is valid: the root gives true
    // with an invalid index. Null and detached entries give false and leave index untouched.
    // Whether the tree is the one shown is not checked; IsInShownTree tells that.
    bool AssetBrowserModel::GetEntryIndex(AssetBrowserEntry* entry, QModelIndex& index) const
    {
        if (!entry)
        {
            return false;
        }
        if (entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Root)
        {
            index = QModelIndex();
            return true;
        }
        if (!entry->GetParent())
        {
            return false;
        }
        index = createIndex(entry->row(), m_rowColumn, entry);
        return true;
    }

    // Walks down from the root, at each level entering the first child whose path leads towards
    // the one sought, and returns an invalid index when no child does. It does not go back to try
    // a sibling.
    QModelIndex AssetBrowserModel::findIndex(const QString& absolutePath) const
    {
        if (!m_rootEntry || !absolutePath.contains(FullPathOf(m_rootEntry.get())))
        {
            return QModelIndex();
        }
        const QStringList components = PathComponents(absolutePath);
        AssetBrowserEntry* entry = m_rootEntry.get();
        bool descended = true;
        while (descended)
        {
            descended = false;
            for (int i = 0; i < entry->GetChildCount(); ++i)
            {
                AssetBrowserEntry* child = entry->GetChild(i);
                if (!child)
                {
                    continue;
                }
                const QString childPath = FullPathOf(child);
                if (!absolutePath.startsWith(childPath))
                {
                    continue;
                }
                if (childPath == absolutePath)
                {
                    QModelIndex found;
                    GetEntryIndex(child, found);
                    return found;
                }
                const QStringList childComponents = PathComponents(childPath);
                const int depth = static_cast<int>(childComponents.size()) - 1;
                // A common prefix is not enough. For "C:/p/Assets/x", the child "C:/p/Ass" passes
                // startsWith, but its last component "Ass" at depth 2 differs from "Assets", so it
                // is passed over; "C:/p/Assets" is entered.
                if (depth < components.size() && childComponents.back() == components[depth])
                {
                    entry = child;
                    descended = true;
                    break;
                }
            }
        }
        return QModelIndex();
    }

    // Takes this model's own indexes, as it reads the internal pointer. Ids are appended to what
    // the list already holds, and entries that are not products add nothing.
    void AssetBrowserModel::SourceIndexesToAssetIds(const QModelIndexList& indexes, VQStd::vector<VQ::Data::AssetId>& assetIds)
    {
        for (const QModelIndex& index : indexes)
        {
            const AssetBrowserEntry* entry = EntryOf(index);
            if (entry && entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Product)
            {
                // The static cast rests on the entry type tested just before.
                assetIds.push_back(static_cast<const ProductAssetBrowserEntry*>(entry)->GetAssetId());
            }
        }
    }

    void AssetBrowserModel::SourceIndexesToAssetDatabaseEntries(
        const QModelIndexList& indexes, VQStd::vector<const AssetBrowserEntry*>& entries)
    {
        for (const QModelIndex& index : indexes)
        {
            if (index.isValid())
            {
                // Read through the role, so indexes of a proxy that passes the role on work here
                // too.
                entries.push_back(index.data(EntryRole).value<const AssetBrowserEntry*>());
            }
        }
    }

    // The asset may be announced before or after its entry joins the tree. An entry already
    // present is opened at once; otherwise the path is remembered and EndAddEntry looks for it
    // among later additions.
    void AssetBrowserModel::HandleAssetCreatedInEditor(const VQStd::string& assetPath, const VQ::Crc32& creatorBusId, bool openForEditing)
    {
        if (!openForEditing)
        {
            return;
        }
        const QModelIndex index = findIndex(QString::fromUtf8(assetPath.c_str()));
        if (index.isValid())
        {
            Q_EMIT RequestOpenItemForEditing(index);
            return;
        }
        // A second announcement of the same path replaces the first, so the entry is opened only
        // once.
        m_assetEntriesToCreatorBusIds[WithForwardSlashes(assetPath)] = creatorBusId;
    }

    void AssetBrowserModel::WatchForExpectedAssets(AssetBrowserEntry* entry)
    {
        if (!entry)
        {
            return;
        }
        const auto found = m_assetEntriesToCreatorBusIds.find(WithForwardSlashes(VQStd::string(entry->GetFullPath().c_str())));
        if (found == m_assetEntriesToCreatorBusIds.end())
        {
            return;
        }
        // Forgotten before the request goes out, so that the same path added again later does not
        // open by itself.
        m_assetEntriesToCreatorBusIds.erase(found);
        // Deferred, so that the views finish with the insertion before they start editing.
        QPointer<AssetBrowserEntry> guard(entry);
        QTimer::singleShot(0, this,
            [this, guard]
            {
                // Worked out when the timer fires, not when it is set, because the entry's row may
                // have moved or the entry may be gone by then.
                QModelIndex index;
                if (guard && GetEntryIndex(guard.data(), index))
                {
                    Q_EMIT RequestOpenItemForEditing(index);
                }
            });
    }
} // namespace VqToolsFramework::AssetBrowser
