/*
 * Shows the asset browser's entries as a tree over a filter model and turns keys, menu, clicks and
 * drags into work on the selected entries. The view's indexes belong to the filter model and are
 * mapped to the source model before entries are collected or dropped. Saved expansion and
 * selection come back when a named view learns that the entries are ready, and UpdateAfterFilter
 * applies them again after filtering, along with any row or file waiting to be selected. Renaming
 * has two halves: RenameEntry opens the editor, and the delegate's signal leads to AfterRename.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>

#include <VqToolsFramework/ActionManager/ActionContextWidgetHelpers.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryDelegate.h>
#include <VqToolsFramework/AssetBrowser/Views/QueuedRelayout.h>

#include <VqQtComponents/Components/Widgets/DragAndDropBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QAction>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        //! The saved state is keyed by the name whatever its case; no name keys 0.
        VQ::u32 StateIdOfName(const QString& name)
        {
            if (name.isEmpty())
            {
                return 0;
            }
            const QByteArray utf8 = name.toUtf8();
            return static_cast<VQ::u32>(VQ::Crc32(utf8.constData(), static_cast<std::size_t>(utf8.size()), true));
        }

        bool IsEntryDrag(const QMimeData* mimeData)
        {
            // A drag without mime data counts as foreign, not as an entry drag.
            return mimeData && mimeData->hasFormat(AssetBrowserEntry::GetMimeType());
        }
    } // namespace

    AssetBrowserTreeView::AssetBrowserTreeView(QWidget* parent)
        : QTreeViewWithStateSaving(parent)
        , m_delegate(new EntryDelegate(this))
        , m_sourceControlTimer(new QTimer(this))
    {
        setSortingEnabled(true);
        setItemDelegate(m_delegate);
        connect(m_delegate, &EntryDelegate::RenameEntry, this, &AssetBrowserTreeView::AfterRename);

        header()->hide();
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDropIndicatorShown(true);
        // With this policy Qt emits customContextMenuRequested, connected below, instead of
        // calling the widget's own context menu event; OnContextMenu depends on it.
        setContextMenuPolicy(Qt::CustomContextMenu);
        setDragDropOverwriteMode(true);
        setMouseTracking(true);

        connect(this, &QWidget::customContextMenuRequested, this, &AssetBrowserTreeView::OnContextMenu);
        // The timer is only wired here. It stays idle until SetShowSourceControlIcons starts it.
        connect(m_sourceControlTimer, &QTimer::timeout, this, &AssetBrowserTreeView::OnUpdateSCThumbnailsList);

        // From here on notifications can reach this view, so the delegate and the timer have to
        // exist already. The destructor disconnects the same three buses.
        AssetBrowserViewRequestBus::Handler::BusConnect();
        AssetBrowserComponentNotificationBus::Handler::BusConnect();
        AssetBrowserInteractionNotificationBus::Handler::BusConnect();

        AssignWidgetToActionContextHelper(ActionContextIdentifier, this);

        // The browser window holds other views with the same keys: each view's keys act only while it has the focus.
        const auto addShortcut = [this](const char* text, const QKeySequence& shortcut, void (AssetBrowserTreeView::*effect)())
        {
            auto* action = new QAction(tr(text), this);
            action->setShortcut(shortcut);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            connect(action, &QAction::triggered, this, effect);
            // A shortcut limited to a widget works only for an action that has been added to that
            // widget; being its child is not enough.
            addAction(action);
        };
        addShortcut("Delete Action", QKeySequence::Delete, &AssetBrowserTreeView::DeleteEntries);
        addShortcut("Rename Action", QKeySequence(Qt::Key_F2), &AssetBrowserTreeView::RenameEntry);
        addShortcut("Duplicate Action", QKeySequence("Ctrl+D"), &AssetBrowserTreeView::DuplicateEntries);

        connect(this, &QAbstractItemView::clicked, this, &AssetBrowserTreeView::itemClicked);
    }

    AssetBrowserTreeView::~AssetBrowserTreeView()
    {
        // An open name editor loses its focus while the widget goes and would report the typed name to a view half gone.
        disconnect(m_delegate, nullptr, this, nullptr);
        RemoveWidgetFromActionContextHelper(ActionContextIdentifier, this);
        AssetBrowserViewRequestBus::Handler::BusDisconnect();
        AssetBrowserComponentNotificationBus::Handler::BusDisconnect();
        AssetBrowserInteractionNotificationBus::Handler::BusDisconnect();
    }

    void AssetBrowserTreeView::setModel(QAbstractItemModel* model)
    {
        auto* filterModel = qobject_cast<AssetBrowserFilterModel*>(model);
        VQ_Assert(filterModel, "Expecting AssetBrowserFilterModel");
        // A null model or one of another type is refused, and the view keeps the model it had.
        if (!filterModel)
        {
            return;
        }
        m_filterModel = filterModel;
        // The result is null when another proxy sits between the filter and the asset browser
        // model, and entry drops are then ignored. The source is read just once, so a source given
        // to the filter model later goes unnoticed until setModel runs again.
        m_assetBrowserModel = qobject_cast<AssetBrowserModel*>(filterModel->sourceModel());
        QTreeViewWithStateSaving::setModel(filterModel);
        // Comes last because sorting goes through the view and needs the model in place. Each
        // accepted model starts sorted by name; a mode chosen for an earlier one is not carried
        // over.
        SetSortMode(AssetBrowserEntry::AssetEntrySortMode::Name);
    }

    void AssetBrowserTreeView::SetSortMode(AssetBrowserEntry::AssetEntrySortMode sortMode)
    {
        // Without a model the requested mode is dropped, not remembered, and GetSortMode goes on
        // answering Name.
        if (!m_filterModel)
        {
            return;
        }
        m_filterModel->SetSortMode(sortMode);
        // The filter model's ordering is negated, so descending lists folders first.
        sortByColumn(0, Qt::DescendingOrder);
        // Lets the filter model sort again by itself when source rows are added or change.
        m_filterModel->setDynamicSortFilter(true);
    }

    AssetBrowserEntry::AssetEntrySortMode AssetBrowserTreeView::GetSortMode() const
    {
        return m_filterModel ? m_filterModel->GetSortMode() : AssetBrowserEntry::AssetEntrySortMode::Name;
    }

    QModelIndexList AssetBrowserTreeView::selectedIndexes() const
    {
        // Asks the selection model directly. QTreeView's own version leaves out hidden rows and
        // columns, whereas here they stay in the list. Without a model there is no selection
        // model, and the list is empty.
        return selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    }

    QModelIndexList AssetBrowserTreeView::SelectedRows() const
    {
        // Rows restored by the state saver are selected in column 0 only, so whole-row selection cannot be relied on.
        QModelIndexList rows;
        for (const QModelIndex& index : selectedIndexes())
        {
            if (index.column() == 0)
            {
                rows.push_back(index);
            }
        }
        return rows;
    }

    VQStd::vector<const AssetBrowserEntry*> AssetBrowserTreeView::GetSelectedAssets(bool includeProducts) const
    {
        VQStd::vector<const AssetBrowserEntry*> entries;
        if (!m_filterModel)
        {
            return entries;
        }
        // The selection holds indexes of the filter model, but the conversion below works on those
        // of its source, so each row is mapped first.
        QModelIndexList sourceIndexes;
        for (const QModelIndex& index : SelectedRows())
        {
            sourceIndexes.push_back(m_filterModel->mapToSource(index));
        }
        AssetBrowserModel::SourceIndexesToAssetDatabaseEntries(sourceIndexes, entries);
        // Null entries are always removed, so callers may use each pointer unchecked. Products go
        // only when the caller leaves them out: with a source and its product both selected,
        // passing false returns just the source.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                          [includeProducts](const AssetBrowserEntry* entry)
                          {
                              return !entry ||
                                  (!includeProducts && entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Product);
                          }),
            entries.end());
        return entries;
    }

    void AssetBrowserTreeView::SetName(const QString& name)
    {
        // Stored before the readiness check, because OnAssetBrowserComponentReady reads it to find
        // the saved state.
        m_name = name;
        // Stays false if nothing answers the request. The state is then loaded later, when the
        // component sends its own notification.
        bool entriesReady = false;
        AssetBrowserComponentRequestBus::BroadcastResult(entriesReady, &AssetBrowserComponentRequests::AreEntriesReady);
        if (entriesReady)
        {
            OnAssetBrowserComponentReady();
        }
    }

    void AssetBrowserTreeView::SetIsAssetBrowserMainView()
    {
        SetName(QString::fromLatin1(MainViewName));
    }

    bool AssetBrowserTreeView::GetIsAssetBrowserMainView() const
    {
        return m_name == QLatin1String(MainViewName);
    }

    void AssetBrowserTreeView::LoadState(const QString& name)
    {
        // The id has to be set before the snapshot is applied, as the saved state is found by it.
        InitializeTreeViewSaving(StateIdOfName(name));
        ApplyTreeViewSnapshot();
    }

    void AssetBrowserTreeView::SaveState() const
    {
        CaptureTreeViewSnapshot();
    }

    void AssetBrowserTreeView::OnAssetBrowserComponentReady()
    {
        // Reached by the component's notification and also from SetName, so it may run more than
        // once; hiding a hidden column changes nothing.
        hideColumn(1);
        // A view without a name has no saved state, and it does not get the default selection
        // below either.
        if (m_name.isEmpty())
        {
            return;
        }
        LoadState(m_name);
        // Selects the first row only when the restored state left nothing selected. On an empty
        // model index(0, 0) is invalid and the selection stays empty.
        if (model() && selectionModel() && !selectionModel()->hasSelection())
        {
            selectionModel()->select(model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }

    void AssetBrowserTreeView::ClearFilter()
    {
        // Directly connected listeners have finished when emit returns, so their filters are
        // already cleared when the model filters again below.
        emit ClearStringFilter();
        emit ClearTypeFilter();
        if (m_filterModel)
        {
            m_filterModel->FilterUpdatedSlotImmediate();
        }
    }

    void AssetBrowserTreeView::SetSearchString(const QString& searchString)
    {
        m_delegate->SetSearchString(searchString);
    }

    void AssetBrowserTreeView::UpdateAfterFilter(bool hasFilter, bool selectFirstValidEntry)
    {
        // Taken before a snapshot is applied, since that can replace the selection.
        const QModelIndexList rows = SelectedRows();
        // Taken while a filter is active, when nothing is selected, or when a file waits to be
        // selected. What remains for the code after this block is a cleared filter with a
        // selection worth keeping in view.
        if (hasFilter || rows.isEmpty() || !m_fileToSelectAfterUpdate.empty())
        {
            // Set before the snapshot, so that IsIndexExpandedByDefault already answers for the
            // new state: open while filtering, closed without a filter.
            m_expandByDefault = hasFilter;
            if (m_applySnapshot)
            {
                ApplyTreeViewSnapshot();
            }
            if (hasFilter && selectFirstValidEntry && m_filterModel)
            {
                // indexBelow steps through the rows as displayed, so a source inside a collapsed
                // folder is not found. This is why the search comes after the expansion state has
                // been applied.
                for (QModelIndex index = m_filterModel->index(0, 0); index.isValid(); index = indexBelow(index))
                {
                    if (const AssetBrowserEntry* entry = EntryOfRow(index);
                        entry && entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Source)
                    {
                        setCurrentIndex(index);
                        break;
                    }
                }
            }
            // The persistent index turns invalid by itself if its row has been removed from the
            // model, and the request then lapses. Otherwise it is used once and cleared.
            if (m_indexToShowAfterUpdate.isValid())
            {
                SelectRow(m_indexToShowAfterUpdate);
                m_indexToShowAfterUpdate = QPersistentModelIndex();
            }
            if (!m_fileToSelectAfterUpdate.empty())
            {
                // Copied, so that the call works on a stable path even if the member changes
                // meanwhile. Clearing the member afterwards makes the request a single one.
                const VQStd::string path = m_fileToSelectAfterUpdate;
                SelectFileAtPath(path);
                m_fileToSelectAfterUpdate.clear();
            }
            // Set again here, so that a cleared flag holds back the snapshot for only one pass
            // through this branch.
            m_applySnapshot = true;
            return;
        }
        // No filter is active but rows are selected, so the tree opens by default to keep them
        // reachable. The list cannot be empty here, which allows the use of front below.
        m_expandByDefault = true;
        if (m_applySnapshot)
        {
            ApplyTreeViewSnapshot();
        }
        // The snapshot may have replaced the selection; what was selected before stays in view.
        selectionModel()->setCurrentIndex(rows.front(), QItemSelectionModel::NoUpdate);
        scrollTo(rows.front(), QAbstractItemView::PositionAtCenter);
    }

    void AssetBrowserTreeView::SetShowSourceControlIcons(bool showSourceControlsIcons)
    {
        // Icons and timer are switched together, so the refresh does not run while the icons are
        // off. Passing true again restarts the current interval.
        m_delegate->SetShowSourceControlIcons(showSourceControlsIcons);
        if (showSourceControlsIcons)
        {
            m_sourceControlTimer->start(m_sourceControlIntervalMs);
        }
        else
        {
            m_sourceControlTimer->stop();
        }
    }

    void AssetBrowserTreeView::RenameEntry()
    {
        // The check looks at the selected entries, while edit opens on the current index. The two
        // must name the same row, which SelectRow sees to when the code picks the row.
        if (AssetBrowserViewUtils::RenameEntry(GetSelectedAssets(false), this))
        {
            edit(currentIndex());
        }
    }

    void AssetBrowserTreeView::AfterRename(const QString& newVal)
    {
        // The selection is read again when the editor reports its text, so the new name applies to
        // what is selected at that moment, not to a list kept since RenameEntry.
        AssetBrowserViewUtils::AfterRename(newVal, GetSelectedAssets(false), this);
    }

    void AssetBrowserTreeView::DeleteEntries()
    {
        // Products are left out here, as in rename, duplicate and move; the context menu is the
        // one action that receives them.
        AssetBrowserViewUtils::DeleteEntries(GetSelectedAssets(false), this);
    }

    void AssetBrowserTreeView::DuplicateEntries()
    {
        AssetBrowserViewUtils::DuplicateEntries(GetSelectedAssets(false));
    }

    void AssetBrowserTreeView::MoveEntries()
    {
        AssetBrowserViewUtils::MoveEntries(GetSelectedAssets(false), this);
    }

    void AssetBrowserTreeView::OpenItemForEditing(const QModelIndex& index)
    {
        if (!m_filterModel)
        {
            return;
        }
        // The index comes from the source model, whose rows are numbered without the filter. An
        // entry that is filtered out has no row here, and nothing is opened.
        const QModelIndex row = m_filterModel->MapRowFromSource(index);
        if (!row.isValid())
        {
            return;
        }
        // Must come before RenameEntry, which takes the entries from the selection and the
        // editor's place from the current index. SelectRow sets both.
        SelectRow(row);
        scrollTo(row, QAbstractItemView::PositionAtCenter);
        RenameEntry();
    }

    void AssetBrowserTreeView::OnContextMenu([[maybe_unused]] const QPoint& point)
    {
        // Products are included, so that handlers can offer actions for them as well.
        const VQStd::vector<const AssetBrowserEntry*> entries = GetSelectedAssets(true);
        // The menu is the view's child: should the view go while the menu runs its event loop, the menu goes with it and
        // must not be deleted again here.
        const QPointer<QMenu> menu = new QMenu(this);
        AssetBrowserInteractionNotificationBus::Broadcast(
            &AssetBrowserInteractionNotifications::AddEntryContextMenuActions, this, menu.data(), entries);
        // A handler may ask the user something while the menu is built, and the view, the menu with it, may go meanwhile.
        if (menu && !menu->isEmpty())
        {
            menu->exec(QCursor::pos());
        }
        // If the menu has already gone with the view, the pointer is null and deleting it does
        // nothing.
        delete menu.data();
    }

    void AssetBrowserTreeView::AddSourceFileCreators(
        [[maybe_unused]] const char* fullSourceFolderName, [[maybe_unused]] const VQ::Uuid& sourceUuid, SourceFileCreatorList& creators)
    {
        // Each tree view connects to this bus and may be asked to add to the same list. The
        // identifier check keeps the folder creator from appearing once per view.
        const bool offered = std::any_of(creators.begin(), creators.end(),
            [](const SourceFileCreatorDetails& creator) { return creator.m_identifier == FolderCreatorIdentifier; });
        if (offered)
        {
            return;
        }
        // The callback captures nothing, neither the view nor the folder asked about here, so it
        // does not depend on this view still existing when it runs. It works from the folder name
        // passed to it.
        creators.push_back({ FolderCreatorIdentifier, "文件夹", QIcon(),
            [](const VQStd::string& fullSourceFolderNameInCallback, [[maybe_unused]] const VQ::Uuid& sourceUuidInCallback)
            {
                const VQStd::string wanted = fullSourceFolderNameInCallback + "/New Folder";
                const VQ::IO::FixedMaxPath folderPath =
                    VQ::StringFunc::Path::MakeUniqueFilenameWithSuffix(VQ::IO::PathView(wanted), "-");
                // A name that does not fit in the longest path comes back empty: nothing is announced or created
                // then, where the empty path would announce a creation that never happens.
                if (folderPath.empty())
                {
                    VQ_Warning("Asset Browser", false, "Could not create a folder in %s: the path is too long",
                        fullSourceFolderNameInCallback.c_str());
                    return;
                }
                // Made before it is announced: the browser keeps an announced path waiting for its entry, and one that
                // never came would put whatever folder appears there later into rename mode. An entry that is already
                // there when the announcement comes is opened for renaming at once.
                if (!VQ::IO::SystemFile::CreateDir(folderPath.c_str()))
                {
                    VQ_Warning("Asset Browser", false, "Could not create the folder %s", folderPath.c_str());
                    return;
                }
                AssetBrowserFileCreationNotificationBus::Event(AssetBrowserFileCreationAddress,
                    &AssetBrowserFileCreationNotifications::HandleAssetCreatedInEditor, VQStd::string_view(folderPath.c_str()),
                    VQ::Crc32(0u), true);
            } });
    }

    void AssetBrowserTreeView::Update()
    {
        QueueRelayout(this, m_updateQueued);
    }

    void AssetBrowserTreeView::OnUpdateSCThumbnailsList()
    {
        // The walk starts at the row on the view's top edge. On an empty tree that index is
        // invalid and the loop does not run; when the rows end above the bottom edge, last is
        // invalid and the walk ends where the rows do.
        const QModelIndex first = indexAt(QPoint(0, 0));
        const QModelIndex last = indexAt(QPoint(0, rect().bottom()));
        for (QModelIndex index = first; index.isValid();)
        {
            // Only source entries carry the key used below; for folders and products the cast
            // gives null and the walk moves on.
            if (const auto* source = VQ::RttiCast<const SourceAssetBrowserEntry>(EntryOfRow(index)))
            {
                const auto key = source->GetSourceControlThumbnailKey();
                // One refresh per tick keeps the source-control requests from piling up.
                if (key && key->UpdateThumbnail())
                {
                    // The next tick begins again at the top, so rows further down get their turn
                    // once those above report nothing to update.
                    return;
                }
            }
            index = indexBelow(index);
            if (index == last)
            {
                return;
            }
        }
    }

    void AssetBrowserTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
    {
        // The base class goes first, so that listeners to the signal find the view already brought
        // up to date.
        QTreeViewWithStateSaving::selectionChanged(selected, deselected);
        emit selectionChangedSignal(selected, deselected);
    }

    void AssetBrowserTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
    {
        // A single selected row that goes would otherwise hand its selection to a neighbour.
        const QModelIndexList rows = SelectedRows();
        // This compares the parent and the row range. If rows 2 to 4 are about to go and row 3
        // under the same parent is the only one selected, the selection is cleared; with two rows
        // selected it is left as it is.
        if (rows.size() == 1 && rows.front().parent() == parent && rows.front().row() >= start && rows.front().row() <= end)
        {
            // Has to happen before the base call, which may already move the current item to
            // another row. It clears the current index along with the selection.
            selectionModel()->clear();
        }
        QTreeViewWithStateSaving::rowsAboutToBeRemoved(parent, start, end);
    }

    void AssetBrowserTreeView::itemClicked(const QModelIndex& index)
    {
        // Clicking a row that is already selected changes nothing, so Qt reports no change. The
        // signal is sent here with the whole selection so that listeners can respond again. A
        // click that selects a new row therefore signals twice, and listeners must cope with
        // repeats.
        if (selectionModel() && selectionModel()->isSelected(index))
        {
            emit selectionChangedSignal(selectionModel()->selection(), QItemSelection());
        }
    }

    void AssetBrowserTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
    {
        // Gives the branch area of unselected top-level rows a grey background. It is painted
        // before the base call, as it would otherwise cover the branch arrows.
        if (!index.parent().isValid() && !selectedIndexes().contains(index))
        {
            painter->fillRect(rect, QColor(0x33, 0x33, 0x33));
        }
        QTreeViewWithStateSaving::drawBranches(painter, rect, index);
    }

    bool AssetBrowserTreeView::IsIndexExpandedByDefault(const QModelIndex& index) const
    {
        // With the flag off nothing is open by default. With it on, the invisible root, folders
        // and rows without an entry are open, while sources stay closed and keep their products
        // out of sight.
        if (!m_expandByDefault)
        {
            return false;
        }
        if (!index.isValid())
        {
            return true;
        }
        const AssetBrowserEntry* entry = EntryOfRow(index);
        return !entry || entry->GetEntryType() != AssetBrowserEntry::AssetEntryType::Source;
    }

    void AssetBrowserTreeView::dragEnterEvent(QDragEnterEvent* event)
    {
        // Entry drags are accepted over the whole view, even where they cannot land; dropEvent
        // makes the decision. Other drags go to the handlers at the drag context, which accept or
        // refuse them.
        if (IsEntryDrag(event->mimeData()))
        {
            event->accept();
            return;
        }
        VqQtComponents::DragAndDropContextBase context;
        VqQtComponents::DragAndDropEventsBus::Event(DragContextId, &VqQtComponents::DragAndDropEvents::DragEnter, event, context);
    }

    void AssetBrowserTreeView::dragMoveEvent(QDragMoveEvent* event)
    {
        if (IsEntryDrag(event->mimeData()))
        {
            event->accept();
            return;
        }
        VqQtComponents::DragAndDropContextBase context;
        VqQtComponents::DragAndDropEventsBus::Event(DragContextId, &VqQtComponents::DragAndDropEvents::DragMove, event, context);
    }

    void AssetBrowserTreeView::dragLeaveEvent(QDragLeaveEvent* event)
    {
        // A leave event carries no mime data, so entry drags cannot be told apart here. Handlers
        // may thus receive a leave for a drag whose enter they never saw.
        VqQtComponents::DragAndDropEventsBus::Event(DragContextId, &VqQtComponents::DragAndDropEvents::DragLeave, event);
    }

    void AssetBrowserTreeView::dropEvent(QDropEvent* event)
    {
        const QModelIndex index = indexAt(event->posF().toPoint());
        // A drop on the empty area below the rows has no target and is refused for both kinds of
        // drag.
        if (!index.isValid())
        {
            event->ignore();
            return;
        }
        if (IsEntryDrag(event->mimeData()))
        {
            if (!m_filterModel || !m_assetBrowserModel)
            {
                event->ignore();
                return;
            }
            // Climbs from the row under the cursor to the nearest folder, the row itself included.
            // A drop on a product of a.png in folder B therefore lands in B. The climb uses source
            // indexes, whose parents are unaffected by the filter.
            QModelIndex folder = m_filterModel->mapToSource(index);
            while (folder.isValid())
            {
                const AssetBrowserEntry* entry = EntryDelegate::EntryOf(folder);
                if (entry && entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Folder)
                {
                    break;
                }
                folder = folder.parent();
            }
            // The climb passed the top without meeting a folder, so there is nowhere to put the
            // entries.
            if (!folder.isValid())
            {
                event->ignore();
                return;
            }
            if (m_assetBrowserModel->dropMimeData(event->mimeData(), Qt::CopyAction, index.row(), index.column(), folder))
            {
                // The drag's origin learns the action from this. A Qt item view that is told of a
                // move removes the dragged rows itself, which reporting a copy prevents.
                event->setDropAction(Qt::CopyAction);
                event->accept();
            }
            else
            {
                event->ignore();
            }
            return;
        }
        const AssetBrowserEntry* entry = EntryOfRow(index);
        if (!entry)
        {
            event->ignore();
            return;
        }
        VqQtComponents::DragAndDropContextBase context;
        // The event is neither accepted nor ignored here; the handlers at the drag context settle
        // that, given the full path of the entry under the cursor.
        VqQtComponents::DragAndDropEventsBus::Event(DragContextId, &VqQtComponents::DragAndDropEvents::DropIntoFolder, event, context,
            QString::fromUtf8(entry->GetFullPath().c_str()));
    }

    const AssetBrowserEntry* AssetBrowserTreeView::EntryOfRow(const QModelIndex& index) const
    {
        // Callers may pass an invalid index, such as one from an empty spot or a row that is gone,
        // and get null.
        return index.isValid() ? EntryDelegate::EntryOf(index) : nullptr;
    }

    void AssetBrowserTreeView::SelectRow(const QModelIndex& index)
    {
        if (!selectionModel())
        {
            return;
        }
        // Selection and current index are separate in Qt. The first call replaces the selection
        // with the whole row; the second moves the current index, which edit relies on, and
        // NoUpdate keeps it from altering that selection.
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_AssetBrowserTreeView.cpp"
