/*
 * Shows the folder selected in an attached tree view as a table, or the results of a search as
 * flat rows. Entries come from the tree's asset browser model through a filter model of the
 * table's own, during a search also through a flattening proxy, and then through the table proxy
 * to the widget. UpdateFilterInLocalFilterModel copies the tree's filter and switches between the
 * two chains, so code mapping an index towards the widget must ask which is in place.
 * SetAssetTreeView starts all this and needs a tree view that already has its model.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableView.h>

#include <VqToolsFramework/ActionManager/ActionContextWidgetHelpers.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Search/Filter.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableViewProxyModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeToTableProxyModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryDragOffer.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/TableViewDelegate.h>

#include <VqQtComponents/Components/Widgets/AssetFolderTableView.h>
#include <VqQtComponents/Components/Widgets/DragAndDropBus.h>

#include <QAction>
#include <QCursor>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    AssetBrowserTableView::AssetBrowserTableView(QWidget* parent)
        : QWidget(parent)
        , m_tableViewWidget(new VqQtComponents::AssetFolderTableView(parent))
        , m_tableViewProxyModel(new AssetBrowserTableViewProxyModel(this))
        , m_treeToTableProxyModel(new AssetBrowserTreeToTableProxyModel(this))
        , m_filterModel(new AssetBrowserFilterModel(this, true))
        , m_delegate(new TableViewDelegate(this))
    {
        m_tableViewProxyModel->setSourceModel(m_filterModel);
        m_treeToTableProxyModel->setSourceModel(m_filterModel);

        // Switching sorting off on a tree view also makes the header unclickable and hides the
        // indicator, so the next two lines must follow it. The view no longer sorts its model
        // itself; the connections below do.
        m_tableViewWidget->setSortingEnabled(false);
        m_tableViewWidget->header()->setSectionsClickable(true);
        m_tableViewWidget->header()->setSortIndicatorShown(true);
        m_tableViewWidget->setModel(m_tableViewProxyModel);
        m_tableViewWidget->setItemDelegateForColumn(0, m_delegate);
        QHeaderView* header = m_tableViewWidget->header();
        // First the sections all fit their contents, then all but the last are handed to the user:
        // of five sections, 0 to 3 end up Interactive, and 4 fills the remaining width by the
        // stretch set below. With no sections neither loop runs.
        for (int section = 0; section < header->count(); ++section)
        {
            header->setSectionResizeMode(section, QHeaderView::ResizeToContents);
        }
        for (int section = 0; section < header->count() - 1; ++section)
        {
            header->setSectionResizeMode(section, QHeaderView::Interactive);
        }
        header->setStretchLastSection(true);
        SetSortMode(SortMode::Name);
        // The header's default width cut most names; the column follows its names until the user sizes it.
        connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int) {
            // Sticks once set: a resize of section 0 counts as the user's unless FitNameColumn is
            // making it at that moment.
            m_nameColumnSizedByUser = m_nameColumnSizedByUser || (section == 0 && !m_fittingNameColumn);
        });
        for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        {
            connect(m_tableViewProxyModel, signal, this, [this]() { FitNameColumn(); });
        }
        connect(m_tableViewProxyModel, &QAbstractItemModel::modelReset, this, &AssetBrowserTableView::FitNameColumn);
        connect(m_tableViewProxyModel, &QAbstractItemModel::layoutChanged, this, &AssetBrowserTableView::FitNameColumn);

        connect(header, &QHeaderView::sortIndicatorChanged, m_filterModel, [this](int column, Qt::SortOrder order)
            { m_filterModel->sort(column, order); });
        connect(header, &QHeaderView::sectionClicked, this, [this](int column) { SetSortMode(ColumnToSortMode(column)); });
        connect(m_tableViewWidget, &VqQtComponents::AssetFolderTableView::selectionChangedSignal, this,
            &AssetBrowserTableView::selectionChangedSignal);
        connect(m_tableViewWidget, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { Q_EMIT entryClicked(EntryOf(index)); });
        connect(m_tableViewWidget, &VqQtComponents::AssetFolderTableView::rowDeselected, this,
            []() { AssetBrowserPreviewRequestBus::Broadcast(&AssetBrowserPreviewRequest::ClearPreview); });
        connect(m_tableViewWidget, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { Q_EMIT entryDoubleClicked(EntryOf(index)); });
        connect(m_tableViewWidget, &QWidget::customContextMenuRequested, this, &AssetBrowserTableView::OnContextMenu);
        connect(m_delegate, &TableViewDelegate::renameTableEntry, this, &AssetBrowserTableView::AfterRename);
        connect(m_tableViewWidget, &VqQtComponents::AssetFolderTableView::showInTableFolderTriggered, this,
            [this](const QModelIndex& index) { Q_EMIT showInFolderTriggered(EntryOf(index)); });
        connect(m_tableViewWidget, &VqQtComponents::AssetFolderTableView::tableRootIndexChanged, this,
            [this](const QModelIndex& index) {
                // The proxy has a root of its own, which SelectEntry and dropEvent read, so it has
                // to follow the widget's. New rows also mean new names to fit.
                m_tableViewProxyModel->SetRootIndex(index);
                FitNameColumn();
            });

        AssignWidgetToActionContextHelper(AssetBrowserTreeView::ActionContextIdentifier, this);

        const auto addShortcut = [this](const QString& text, const QKeySequence& shortcut, void (AssetBrowserTableView::*operation)())
        {
            auto* action = new QAction(text, this);
            action->setShortcut(shortcut);
            // Without this the shortcut would answer anywhere in the window, QAction's default,
            // and not just with the focus in this widget or its children.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            connect(action, &QAction::triggered, this, operation);
            addAction(action);
        };
        addShortcut(tr("Delete Action"), QKeySequence::Delete, &AssetBrowserTableView::DeleteEntries);
        addShortcut(tr("Rename Action"), QKeySequence(Qt::Key_F2), &AssetBrowserTableView::RenameEntry);
        addShortcut(tr("Duplicate Action"), QKeySequence("Ctrl+D"), &AssetBrowserTableView::DuplicateEntries);

        auto* layout = new QVBoxLayout(this);
        // The table widget was created under the outer parent; the layout moves it under this
        // widget, which owns it from then on.
        layout->addWidget(m_tableViewWidget);
        setLayout(layout);
        setAcceptDrops(true);
    }

    AssetBrowserTableView::~AssetBrowserTableView()
    {
        // An open name editor loses its focus while the widget goes and would report the typed name to a view half gone.
        disconnect(m_delegate, nullptr, this, nullptr);
        RemoveWidgetFromActionContextHelper(AssetBrowserTreeView::ActionContextIdentifier, this);
    }

    void AssetBrowserTableView::FitNameColumn()
    {
        QHeaderView* header = m_tableViewWidget->header();
        if (m_nameColumnSizedByUser || header->count() == 0)
        {
            return;
        }
        // Public on the item view only; the tree view measures its rows.
        const int names = static_cast<const QAbstractItemView*>(m_tableViewWidget)->sizeHintForColumn(0);
        // At least the default size, so the clamp below never gets an upper bound under its lower
        // one. With a default of 100 and a viewport of 600 the room is 300: names needing 420 get
        // 300, names needing 60 get 100. At a viewport of 150 the room stays 100.
        const int room = std::max(header->defaultSectionSize(), m_tableViewWidget->viewport()->width() / 2);
        // resizeSection emits sectionResized before it returns. Without the flag the first fitting
        // would pass for the user's and be the last.
        m_fittingNameColumn = true;
        header->resizeSection(0, std::clamp(names, header->defaultSectionSize(), room));
        m_fittingNameColumn = false;
    }

    const AssetBrowserEntry* AssetBrowserTableView::EntryOf(const QModelIndex& index) const
    {
        // The role is answered through whichever proxies are in the chain, so no index has to be
        // mapped; an invalid index gives null.
        return index.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
    }

    void AssetBrowserTableView::SetAssetTreeView(AssetBrowserTreeView* treeView)
    {
        // The former tree is detached first, or it would go on changing this table's filter and
        // root.
        if (m_treeView)
        {
            disconnect(m_treeView, &AssetBrowserTreeView::selectionChangedSignal, this, nullptr);
            if (auto* treeFilter = qobject_cast<AssetBrowserFilterModel*>(m_treeView->model()))
            {
                disconnect(treeFilter, &AssetBrowserFilterModel::filterChanged, this, &AssetBrowserTableView::UpdateFilterInLocalFilterModel);
            }
        }
        m_treeView = treeView;
        // Passing null only detaches: the filter model keeps its source and filter, and the table
        // its rows.
        if (!m_treeView)
        {
            return;
        }
        m_treeView->SetAttachedTableView(this);
        auto* treeFilter = qobject_cast<AssetBrowserFilterModel*>(m_treeView->model());
        auto* browserModel = treeFilter ? qobject_cast<AssetBrowserModel*>(treeFilter->sourceModel()) : nullptr;
        // The tree must show a filter model directly over the asset browser model. Otherwise the
        // table is attached but not connected, and this has to be called again once the tree has
        // its models.
        if (!browserModel)
        {
            return;
        }
        // Both views share the browser model but filter it separately, so filtering the table
        // leaves the tree alone.
        m_filterModel->setSourceModel(browserModel);
        UpdateFilterInLocalFilterModel();
        connect(treeFilter, &AssetBrowserFilterModel::filterChanged, this, &AssetBrowserTableView::UpdateFilterInLocalFilterModel);
        connect(m_treeView, &AssetBrowserTreeView::selectionChangedSignal, this, &AssetBrowserTableView::HandleTreeViewSelectionChanged);
    }

    void AssetBrowserTableView::UpdateFilterInLocalFilterModel()
    {
        auto* treeFilter = m_treeView ? qobject_cast<AssetBrowserFilterModel*>(m_treeView->model()) : nullptr;
        const QSharedPointer<const CompositeFilter> treeComposite =
            treeFilter ? treeFilter->GetFilter().objectCast<const CompositeFilter>() : QSharedPointer<const CompositeFilter>();
        // Without a composite filter there are no parts to copy, and the table keeps the filter
        // and chain it has.
        if (!treeComposite)
        {
            return;
        }
        auto filter = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
        bool searchActive = false;
        QList<QSharedPointer<AssetBrowserEntryFilter>> stringFilters;
        for (const FilterConstType& subFilter : treeComposite->GetSubFilters())
        {
            if (subFilter->GetTag() == "Folder")
            {
                continue;
            }
            // Copies, because the propagation is changed below and the tree goes on using the
            // originals.
            QSharedPointer<AssetBrowserEntryFilter> clone(subFilter->Clone());
            if (subFilter->GetTag() == "String")
            {
                const auto composite = subFilter.objectCast<const CompositeFilter>();
                // The string part may be there with nothing in it; only one with sub-filters
                // counts as a search.
                if (composite && !composite->GetSubFilters().isEmpty())
                {
                    searchActive = true;
                }
                stringFilters.append(clone);
            }
            filter->AddFilter(clone);
        }

        m_tableViewProxyModel->SetShowSearchResultsMode(searchActive);
        m_tableViewWidget->SetShowSearchResultsMode(searchActive);
        if (searchActive)
        {
            // The text must match the file itself, not merely its folder.
            for (const auto& stringFilter : stringFilters)
            {
                // The clone in the combined filter is this same object, so the change reaches it
                // although it was added earlier.
                stringFilter->SetFilterPropagation(AssetBrowserEntryFilter::None);
            }
            // Only sources and products match; a folder is no result of its own.
            filter->AddFilter(FilterConstType(new CustomFilter(
                [](const AssetBrowserEntry* entry)
                {
                    const auto type = entry->GetEntryType();
                    return type == AssetBrowserEntry::AssetEntryType::Source || type == AssetBrowserEntry::AssetEntryType::Product;
                })));
            filter->SetFilterPropagation(AssetBrowserEntryFilter::Down);
            m_tableViewWidget->expandAll();
            // The flattening proxy is put in and its signals connected before the filter is set,
            // so that the rows this adds and removes reach the widget through it. Each change of
            // filter during a search comes by here again, so the steps must bear repeating.
            m_tableViewProxyModel->setSourceModel(m_treeToTableProxyModel);
            m_treeToTableProxyModel->ConnectSignals();
            m_filterModel->SetFilter(filter);
            return;
        }
        filter->SetFilterPropagation(AssetBrowserEntryFilter::Down);
        // The reverse order on the way out: the flattening proxy keeps its signals until the
        // widget's chain no longer runs through it. This part also runs when no search came
        // before.
        m_filterModel->SetFilter(filter);
        m_tableViewWidget->collapseAll();
        m_tableViewProxyModel->setSourceModel(m_filterModel);
        m_treeToTableProxyModel->DisconnectSignals();
    }

    void AssetBrowserTableView::HandleTreeViewSelectionChanged(const QItemSelection& selected, const QItemSelection& /*deselected*/)
    {
        auto* treeFilter = m_treeView ? qobject_cast<AssetBrowserFilterModel*>(m_treeView->model()) : nullptr;
        if (!treeFilter)
        {
            return;
        }
        const QModelIndexList indexes = selected.indexes();
        if (indexes.isEmpty())
        {
            m_tableViewWidget->setRootIndex(QModelIndex());
        }
        else
        {
            // The tree's index means nothing to this table's models until it has been taken down
            // to the shared browser model and up again. With several folders newly selected, the
            // first counts.
            const QModelIndex browserIndex = treeFilter->mapToSource(indexes.front());
            QModelIndex index = m_filterModel->mapFromSource(browserIndex);
            // A proxy may be given only indexes of its own source model, so the flattening step is
            // taken only while that proxy is in the chain.
            if (m_tableViewProxyModel->sourceModel() == m_treeToTableProxyModel)
            {
                index = m_treeToTableProxyModel->mapFromSource(index);
            }
            m_tableViewWidget->setRootIndex(m_tableViewProxyModel->mapFromSource(index));
        }
        m_filterModel->sort(0, Qt::DescendingOrder);
    }

    AssetBrowserTableView::SortMode AssetBrowserTableView::GetSortMode() const
    {
        return m_filterModel->GetSortMode();
    }

    // The inverse of SortModeToColumn for columns 0 to 4; the two must change together. Another
    // column, say 7, sorts by name.
    AssetBrowserTableView::SortMode AssetBrowserTableView::ColumnToSortMode(int column)
    {
        switch (column)
        {
        case 1:
            return SortMode::FileType;
        case 2:
            return SortMode::Size;
        case 3:
            return SortMode::Vertices;
        case 4:
            return SortMode::Dimensions;
        default:
            return SortMode::Name;
        }
    }

    int AssetBrowserTableView::SortModeToColumn(SortMode mode)
    {
        switch (mode)
        {
        case SortMode::FileType:
            return 1;
        case SortMode::Size:
            return 2;
        case SortMode::Vertices:
            return 3;
        case SortMode::Dimensions:
            return 4;
        default:
            return 0;
        }
    }

    void AssetBrowserTableView::SetSortMode(SortMode mode)
    {
        // Choosing the current mode again turns the order round: Size ascending becomes Size
        // descending, with the indicator staying on column 2. A new mode keeps the order of the
        // old one. The comparison has to come before the mode is stored.
        if (mode == m_filterModel->GetSortMode())
        {
            m_filterModel->SetSortOrder(m_filterModel->GetSortOrder() == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
        m_filterModel->SetSortMode(mode);
        m_filterModel->sort(0, m_filterModel->GetSortOrder());
        m_filterModel->setDynamicSortFilter(true);
        m_tableViewWidget->header()->setSortIndicator(SortModeToColumn(mode), m_filterModel->GetSortOrder());
    }

    // Leaves products in, unlike the list view's operations, so the callers below pass them on to
    // AssetBrowserViewUtils.
    VQStd::vector<const AssetBrowserEntry*> AssetBrowserTableView::GetSelectedAssets() const
    {
        VQStd::vector<const AssetBrowserEntry*> entries;
        if (!m_tableViewWidget->selectionModel())
        {
            return entries;
        }
        for (const QModelIndex& index : m_tableViewWidget->selectionModel()->selectedRows())
        {
            if (const AssetBrowserEntry* entry = EntryOf(index))
            {
                entries.push_back(entry);
            }
        }
        return entries;
    }

    void AssetBrowserTableView::DeleteEntries()
    {
        AssetBrowserViewUtils::DeleteEntries(GetSelectedAssets(), this);
    }

    void AssetBrowserTableView::DuplicateEntries()
    {
        AssetBrowserViewUtils::DuplicateEntries(GetSelectedAssets());
    }

    void AssetBrowserTableView::MoveEntries()
    {
        AssetBrowserViewUtils::MoveEntries(GetSelectedAssets(), this);
    }

    void AssetBrowserTableView::RenameEntry()
    {
        if (AssetBrowserViewUtils::RenameEntry(GetSelectedAssets(), this))
        {
            const QModelIndexList selected = m_tableViewWidget->selectionModel()->selectedRows();
            if (!selected.isEmpty())
            {
                m_tableViewWidget->edit(selected.front());
            }
        }
    }

    void AssetBrowserTableView::AfterRename(QString newName)
    {
        AssetBrowserViewUtils::AfterRename(newName, GetSelectedAssets(), this);
    }

    void AssetBrowserTableView::OpenItemForEditing(const QModelIndex& sourceIndex)
    {
        // Takes an index of the asset browser model up the chain, with the same choice of steps as
        // for the tree's selection.
        QModelIndex index = m_filterModel->MapRowFromSource(sourceIndex);
        if (m_tableViewProxyModel->sourceModel() == m_treeToTableProxyModel)
        {
            index = m_treeToTableProxyModel->mapFromSource(index);
        }
        index = m_tableViewProxyModel->mapFromSource(index);
        // Invalid when a filter or the current chain leaves the entry out; nothing is selected or
        // edited then.
        if (!index.isValid())
        {
            return;
        }
        // RenameEntry works on the selection, so the row has to be selected first, and in full,
        // since selectedRows skips rows selected in part.
        m_tableViewWidget->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_tableViewWidget->scrollTo(index, QAbstractItemView::PositionAtCenter);
        RenameEntry();
    }

    void AssetBrowserTableView::setSelectionMode(QAbstractItemView::SelectionMode mode)
    {
        m_tableViewWidget->setSelectionMode(mode);
    }

    QAbstractItemView::SelectionMode AssetBrowserTableView::selectionMode() const
    {
        return m_tableViewWidget->selectionMode();
    }

    void AssetBrowserTableView::SetSearchString(const QString& searchString)
    {
        m_tableViewProxyModel->SetSearchString(searchString);
    }

    void AssetBrowserTableView::SelectEntry(const QString& name)
    {
        QAbstractItemModel* model = m_tableViewWidget->model();
        const QModelIndex root = m_tableViewProxyModel->GetRootIndex();
        // Looks at the direct rows of the current root only, comparing whole names with case. The
        // loop goes on after a match, so of several equal names the last ends up selected; without
        // a match the selection stays.
        for (int row = 0; row < model->rowCount(root); ++row)
        {
            const QModelIndex index = model->index(row, 0, root);
            if (index.data(Qt::DisplayRole).toString() == name)
            {
                m_tableViewWidget->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                m_tableViewWidget->scrollTo(index, QAbstractItemView::PositionAtCenter);
            }
        }
    }

    void AssetBrowserTableView::OnContextMenu(const QPoint& point)
    {
        if (!m_tableViewWidget->indexAt(point).isValid())
        {
            if (m_treeView)
            {
                m_treeView->OnContextMenu(point);
            }
            return;
        }
        // The menu is the table widget's child: should the table go while the menu runs its event loop, the menu goes
        // with it and must not be deleted again here.
        const QPointer<QMenu> menu = new QMenu(m_tableViewWidget);
        AssetBrowserInteractionNotificationBus::Broadcast(
            &AssetBrowserInteractionNotifications::AddEntryContextMenuActions, this, menu.data(), GetSelectedAssets());
        if (!menu->isEmpty())
        {
            menu->exec(QCursor::pos());
        }
        // The table may be gone after exec, so no member is touched from here on. Deleting does
        // nothing when the pointer has turned null.
        delete menu.data();
    }

    void AssetBrowserTableView::dragEnterEvent(QDragEnterEvent* event)
    {
        AcceptEntriesOrOffer(event, &VqQtComponents::DragAndDropEvents::DragEnter);
    }

    void AssetBrowserTableView::dragMoveEvent(QDragMoveEvent* event)
    {
        AcceptEntriesOrOffer(event, &VqQtComponents::DragAndDropEvents::DragMove);
    }

    void AssetBrowserTableView::dragLeaveEvent(QDragLeaveEvent* event)
    {
        VqQtComponents::DragAndDropEventsBus::Event(AssetBrowserTreeView::DragContextId, &VqQtComponents::DragAndDropEvents::DragLeave, event);
    }

    void AssetBrowserTableView::dropEvent(QDropEvent* event)
    {
        if (CarriesEntries(event->mimeData()))
        {
            event->accept();
            return;
        }
        // The target is the folder the table shows, not the row under the cursor; the path is
        // empty when the root has no entry.
        const AssetBrowserEntry* folder = EntryOf(m_tableViewProxyModel->GetRootIndex());
        const QString targetPath = folder ? QString::fromUtf8(folder->GetFullPath().c_str()) : QString();
        VqQtComponents::DragAndDropContextBase context;
        VqQtComponents::DragAndDropEventsBus::Event(
            AssetBrowserTreeView::DragContextId, &VqQtComponents::DragAndDropEvents::DropIntoFolder, event, context, targetPath);
    }
} // namespace VqToolsFramework::AssetBrowser
