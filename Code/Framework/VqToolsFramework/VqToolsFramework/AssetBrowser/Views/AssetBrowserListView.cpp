/*
 * Turns the selected row into an asset entry and hands it to AssetBrowserViewUtils for deleting,
 * duplicating, moving and renaming. A row is mapped back through the list model and then the
 * filter model before an entry can be looked up, so a selection yields nothing until setModel has
 * taken both pointers. Renaming comes in two halves: RenameEntry opens the delegate's editor, and
 * the typed name returns later by signal to AfterRename. Both buses stay connected from
 * constructor to destructor.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListView.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/QueuedRelayout.h>
#include <VqToolsFramework/AssetBrowser/Views/SearchEntryDelegate.h>

#include <VqCore/Debug/Report.h>

#include <QAction>
#include <QCursor>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    AssetBrowserListView::AssetBrowserListView(QWidget* parent)
        : VqQtComponents::TableView(parent)
        , m_delegate(new SearchEntryDelegate(this))
    {
        setItemDelegate(m_delegate);
        connect(m_delegate, &EntryDelegate::RenameEntry, this, &AssetBrowserListView::AfterRename);
        setSortingEnabled(false);
        setRootIsDecorated(false);
        header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header()->setStyleSheet("QHeaderView { font-weight: bold; };");
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, &AssetBrowserListView::OnContextMenu);
        setMouseTracking(true);
        // GetSelectedAssets therefore yields at most one entry, and rowsAboutToBeRemoved need only
        // deal with a selection of exactly one row.
        setSelectionMode(QAbstractItemView::SingleSelection);

        AssetBrowserViewRequestBus::Handler::BusConnect();
        AssetBrowserComponentNotificationBus::Handler::BusConnect();

        auto* deleteAction = new QAction(tr("Delete Action"), this);
        deleteAction->setShortcut(QKeySequence::Delete);
        connect(deleteAction, &QAction::triggered, this, &AssetBrowserListView::DeleteEntries);
        addAction(deleteAction);

        auto* renameAction = new QAction(tr("Rename Action"), this);
        renameAction->setShortcut(Qt::Key_F2);
        connect(renameAction, &QAction::triggered, this, &AssetBrowserListView::RenameEntry);
        addAction(renameAction);

        auto* duplicateAction = new QAction(tr("Duplicate Action"), this);
        duplicateAction->setShortcut(QKeySequence("Ctrl+D"));
        connect(duplicateAction, &QAction::triggered, this, &AssetBrowserListView::DuplicateEntries);
        addAction(duplicateAction);
    }

    AssetBrowserListView::~AssetBrowserListView()
    {
        // An open name editor loses its focus while the widget goes and would report the typed name to a view half gone.
        disconnect(m_delegate, nullptr, this, nullptr);
        AssetBrowserComponentNotificationBus::Handler::BusDisconnect();
        AssetBrowserViewRequestBus::Handler::BusDisconnect();
    }

    void AssetBrowserListView::setModel(QAbstractItemModel* model)
    {
        // Null for a null model or one of another type; the filter pointer then becomes null too
        // and GetSelectedAssets returns nothing.
        m_listModel = qobject_cast<AssetBrowserListModel*>(model);
        VQ_Assert(m_listModel, "Expecting AssetBrowserListModel");
        // Read once, here: the list model must already have its source, and a source given to it
        // later is not noticed until setModel runs again.
        m_filterModel = m_listModel ? qobject_cast<AssetBrowserFilterModel*>(m_listModel->sourceModel()) : nullptr;
        // The delegate marks search results with the browser filter's text.
        m_delegate->Init();
        VqQtComponents::TableView::setModel(model);
        if (model)
        {
            // The unique connection keeps a model that is set twice from scrolling twice.
            connect(model, &QAbstractItemModel::layoutChanged, this, qOverload<>(&AssetBrowserListView::layoutChangedSlot), Qt::UniqueConnection);
        }
        header()->setStretchLastSection(true);
        // Sections exist only once the base class has the model, and a resize mode may be set only
        // on an existing section, hence the order and the count.
        if (header()->count() > 1)
        {
            header()->setSectionResizeMode(0, QHeaderView::Interactive);
            header()->setSectionResizeMode(1, QHeaderView::Interactive);
        }
        header()->setSortIndicatorShown(false);
        header()->setSectionsClickable(false);
        UpdateSizeSlot(width());
    }

    VQStd::vector<const AssetBrowserEntry*> AssetBrowserListView::GetSelectedAssets(bool includeProducts) const
    {
        VQStd::vector<const AssetBrowserEntry*> entries;
        if (!m_listModel || !m_filterModel || !selectionModel())
        {
            return entries;
        }
        QModelIndexList sourceIndexes;
        for (const QModelIndex& index : selectionModel()->selectedRows())
        {
            // Two steps, nearest model first: the list row becomes an index of the filter model,
            // then one of the asset browser model, which the entry lookup expects.
            const QModelIndex sourceIndex = m_filterModel->mapToSource(m_listModel->mapToSource(index));
            if (sourceIndex.isValid())
            {
                sourceIndexes.append(sourceIndex);
            }
        }
        AssetBrowserModel::SourceIndexesToAssetDatabaseEntries(sourceIndexes, entries);
        if (!includeProducts)
        {
            // A selected product leaves the vector empty, so the operations below are called with
            // no entry rather than with the product's source.
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                              [](const AssetBrowserEntry* entry)
                              { return entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Product; }),
                entries.end());
        }
        return entries;
    }

    void AssetBrowserListView::DeleteEntries()
    {
        AssetBrowserViewUtils::DeleteEntries(GetSelectedAssets(false), this);
    }

    void AssetBrowserListView::DuplicateEntries()
    {
        AssetBrowserViewUtils::DuplicateEntries(GetSelectedAssets(false));
    }

    void AssetBrowserListView::MoveEntries()
    {
        AssetBrowserViewUtils::MoveEntries(GetSelectedAssets(false), this);
    }

    void AssetBrowserListView::RenameEntry()
    {
        if (AssetBrowserViewUtils::RenameEntry(GetSelectedAssets(false), this))
        {
            edit(currentIndex());
        }
    }

    // Looks the selection up again instead of remembering the entry from RenameEntry, so the new
    // name goes to whatever is selected when the editor reports.
    void AssetBrowserListView::AfterRename(QString newName)
    {
        AssetBrowserViewUtils::AfterRename(newName, GetSelectedAssets(false), this);
    }

    void AssetBrowserListView::SetName(const QString& name)
    {
        m_name = name;
        SizeColumnsIfReady();
    }

    void AssetBrowserListView::SetIsAssetBrowserMainView()
    {
        SetName(MainViewName);
    }

    // Serves a view named after the ready notification went out, which would otherwise wait for
    // one that has passed. The flag stays false when nothing answers the broadcast.
    void AssetBrowserListView::SizeColumnsIfReady()
    {
        bool ready = false;
        AssetBrowserComponentRequestBus::BroadcastResult(ready, &AssetBrowserComponentRequests::AreEntriesReady);
        if (ready)
        {
            OnAssetBrowserComponentReady();
        }
    }

    void AssetBrowserListView::ClearFilter()
    {
        // The signals go first: directly connected listeners have finished by the time the filter
        // model updates, so it works with what they have changed.
        Q_EMIT ClearStringFilter();
        Q_EMIT ClearTypeFilter();
        if (m_filterModel)
        {
            m_filterModel->FilterUpdatedSlotImmediate();
        }
    }

    void AssetBrowserListView::Update()
    {
        QueueRelayout(this, m_updateScheduled);
    }

    void AssetBrowserListView::OnAssetBrowserComponentReady()
    {
        UpdateSizeSlot(width());
    }

    // For a width of 805 the limits are 80 and 805 and the first column gets 402, both fractions
    // being cut off. The half is given only once, so later calls move the limits and do not reset
    // a width the user has chosen.
    void AssetBrowserListView::UpdateSizeSlot(int newWidth)
    {
        header()->setMinimumSectionSize(static_cast<int>(0.1 * newWidth));
        header()->setMaximumSectionSize(newWidth);
        if (!m_columnWidthSet)
        {
            setColumnWidth(0, static_cast<int>(0.5 * newWidth));
            m_columnWidthSet = true;
        }
    }

    void AssetBrowserListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
    {
        VqQtComponents::TableView::selectionChanged(selected, deselected);
        Q_EMIT selectionChangedSignal(selected, deselected);
    }

    void AssetBrowserListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
    {
        // Done before the base class and while the rows still exist, so listeners told of the
        // deselection get indexes they can still read.
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        // The size test also guards front() on an empty list. The range includes both ends: with
        // rows 3 to 5 going, a selected row 5 is cleared and row 6 is kept.
        if (selected.size() == 1 && selected.front().parent() == parent && selected.front().row() >= start &&
            selected.front().row() <= end)
        {
            selectionModel()->clearSelection();
        }
        VqQtComponents::TableView::rowsAboutToBeRemoved(parent, start, end);
    }

    void AssetBrowserListView::layoutChangedSlot(const QList<QPersistentModelIndex>&, QAbstractItemModel::LayoutChangeHint)
    {
        scrollToTop();
    }

    void AssetBrowserListView::layoutChangedSlot(const QList<QPersistentModelIndex>&)
    {
        scrollToTop();
    }

    void AssetBrowserListView::layoutChangedSlot()
    {
        scrollToTop();
    }

    void AssetBrowserListView::OnContextMenu(const QPoint& /*point*/)
    {
        // Products count here, unlike in the operations above, so a product can have a context
        // menu too.
        const VQStd::vector<const AssetBrowserEntry*> entries = GetSelectedAssets(true);
        if (entries.size() != 1)
        {
            return;
        }
        // The menu is the view's child: should the view go while the menu runs its event loop, the menu goes with it and
        // must not be deleted again here.
        const QPointer<QMenu> menu = new QMenu(this);
        AssetBrowserInteractionNotificationBus::Broadcast(
            &AssetBrowserInteractionNotifications::AddEntryContextMenuActions, this, menu.data(), entries);
        if (!menu->isEmpty())
        {
            menu->exec(QCursor::pos());
        }
        // The view may be gone after exec, so only the local pointer is used here; it is null if
        // the menu went too, and deleting null does nothing.
        delete menu.data();
    }

    void AssetBrowserListView::dragMoveEvent(QDragMoveEvent* event)
    {
        if (event->mimeData()->hasFormat(AssetBrowserEntry::GetMimeType()))
        {
            event->accept();
            return;
        }
        event->ignore();
    }
} // namespace VqToolsFramework::AssetBrowser
