/*
 * Shows the entries of the folder selected in the attached tree as a grid of thumbnails, or the
 * matching files while a text search is active. Tree and grid share one source model, but the grid
 * has a filter model of its own with a presentation proxy on top, so an index has to be mapped
 * through each layer to get from one to the other. The tree's filter signal rebuilds the local
 * filter and its selection signal moves the grid's root. Commands work on the grid's current
 * selection. Listeners may run event loops, so the code around them allows for the view being
 * destroyed meanwhile.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserThumbnailView.h>

#include <VqToolsFramework/ActionManager/ActionContextWidgetHelpers.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Search/Filter.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserThumbnailViewProxyModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/EntryDragOffer.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailView.h>
#include <VqQtComponents/Components/Widgets/DragAndDropBus.h>

#include <QAction>
#include <QCursor>
#include <QDragEnterEvent>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        // The tree's sub-filters are recognised by these tags when its filter is copied. A
        // sub-filter with any other tag is cloned without special treatment.
        const QString StringFilterTag = QStringLiteral("String");
        const QString FolderFilterTag = QStringLiteral("Folder");

        // An invalid index, or one without an entry, gives null, so callers that use the entry
        // have to check it.
        const AssetBrowserEntry* EntryAt(const QModelIndex& index)
        {
            return index.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
        }
    } // namespace

    AssetBrowserThumbnailView::AssetBrowserThumbnailView(QWidget* parent)
        : QWidget(parent)
        , m_thumbnailViewWidget(new VqQtComponents::AssetFolderThumbnailView(parent))
        // The models belong to the view's parent; a view without one keeps them itself, so they are not leaked.
        , m_thumbnailViewProxyModel(new AssetBrowserThumbnailViewProxyModel(parent ? static_cast<QObject*>(parent) : this))
        , m_assetFilterModel(new AssetBrowserFilterModel(parent ? static_cast<QObject*>(parent) : this, false))
    {
        // The function-local static registers the pointer type once, however many views are
        // created. Qt needs the registration to carry entry pointers through queued signals.
        static const int s_entryMetaType = qRegisterMetaType<const AssetBrowserEntry*>();
        (void)s_entryMetaType;
        m_thumbnailViewProxyModel->setSourceModel(m_assetFilterModel);
        m_thumbnailViewWidget->setModel(m_thumbnailViewProxyModel);
        m_assetFilterModel->SetSortMode(AssetBrowserEntry::AssetEntrySortMode::Name);
        Resort();

        connect(m_thumbnailViewWidget, &VqQtComponents::AssetFolderThumbnailView::selectionChangedSignal, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) { emit selectionChangedSignal(selected, deselected); });
        connect(m_thumbnailViewWidget, &QAbstractItemView::clicked, this, &AssetBrowserThumbnailView::HandleClicked);
        connect(m_thumbnailViewWidget, &VqQtComponents::AssetFolderThumbnailView::deselected, this,
            [] { AssetBrowserPreviewRequestBus::Broadcast(&AssetBrowserPreviewRequest::ClearPreview); });
        connect(m_thumbnailViewWidget, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit entryDoubleClicked(EntryAt(index)); });
        connect(m_thumbnailViewWidget, &VqQtComponents::AssetFolderThumbnailView::contextMenu, this,
            &AssetBrowserThumbnailView::HandleContextMenu);
        connect(m_thumbnailViewWidget, &VqQtComponents::AssetFolderThumbnailView::afterRename, this, &AssetBrowserThumbnailView::AfterRename);
        // The proxy learns its root from the widget, so code here sets the root on the widget
        // only. SelectEntry and dropEvent read it back from the proxy and rely on this connection.
        connect(m_thumbnailViewWidget, &VqQtComponents::AssetFolderThumbnailView::rootIndexChanged, m_thumbnailViewProxyModel,
            &AssetBrowserThumbnailViewProxyModel::SetRootIndex);

        struct KeyAction
        {
            const char* text;
            QKeySequence shortcut;
            void (AssetBrowserThumbnailView::*run)();
        };
        const KeyAction actions[] = {
            { "Delete Action", QKeySequence(QKeySequence::Delete), &AssetBrowserThumbnailView::DeleteEntries },
            { "Rename Action", QKeySequence(Qt::Key_F2), &AssetBrowserThumbnailView::RenameEntry },
            { "Duplicate Action", QKeySequence(QStringLiteral("Ctrl+D")), &AssetBrowserThumbnailView::DuplicateEntries },
        };
        for (const KeyAction& keyAction : actions)
        {
            auto* action = new QAction(QString::fromLatin1(keyAction.text), this);
            action->setShortcut(keyAction.shortcut);
            // The shortcut also works while the focus is in the grid widget, a child of this view,
            // but not elsewhere in the window. Qt's default context is the whole window, where
            // Delete or F2 would compete with other views.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The member pointer is copied into the lambda because the table of actions is gone
            // once the constructor returns.
            connect(action, &QAction::triggered, this, [this, run = keyAction.run] { (this->*run)(); });
            addAction(action);
        }

        auto* layout = new QVBoxLayout();
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_thumbnailViewWidget);
        // Setting the layout makes the grid widget, created above with the view's parent, a child
        // of this view.
        setLayout(layout);
        setAcceptDrops(true);

        // The grid joins the tree view's action context instead of having one of its own. The
        // destructor removes it with the same identifier.
        AssignWidgetToActionContextHelper(AssetBrowserTreeView::ActionContextIdentifier, this);
    }

    AssetBrowserThumbnailView::~AssetBrowserThumbnailView()
    {
        // This runs while the grid widget is still there; QWidget's destructor deletes the
        // remaining children only after this body has finished.
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_thumbnailViewWidget);
        RemoveWidgetFromActionContextHelper(AssetBrowserTreeView::ActionContextIdentifier, this);
    }

    bool AssetBrowserThumbnailView::event(QEvent* event)
    {
        // ClosedInCall sees each event first. When it returns true the event counts as handled and
        // QWidget never gets it.
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    // Attaching first drops the connections to the previous tree, so that only one tree drives the
    // grid. Passing null stops after that: the source model and the filter last copied stay in
    // place.
    void AssetBrowserThumbnailView::SetAssetTreeView(AssetBrowserTreeView* treeView)
    {
        if (m_assetTreeView)
        {
            disconnect(m_assetTreeView, &AssetBrowserTreeView::selectionChangedSignal, this, nullptr);
            if (auto* treeFilterModel = qobject_cast<AssetBrowserFilterModel*>(m_assetTreeView->model()))
            {
                disconnect(treeFilterModel, &AssetBrowserFilterModel::filterChanged, this,
                    &AssetBrowserThumbnailView::UpdateFilterInLocalFilterModel);
            }
        }

        m_assetTreeView = treeView;
        if (!treeView)
        {
            return;
        }
        treeView->SetAttachedThumbnailView(this);

        auto* treeFilterModel = qobject_cast<AssetBrowserFilterModel*>(treeView->model());
        QAbstractItemModel* sourceModel = treeFilterModel ? treeFilterModel->sourceModel() : nullptr;
        if (!sourceModel)
        {
            return;
        }
        // The grid takes the tree's source model, not the tree's filter model, so both show the
        // same entries but filter and sort them separately. The first filter copy is made by a
        // direct call, since the signal connected below reports later changes only.
        m_assetFilterModel->setSourceModel(sourceModel);
        UpdateFilterInLocalFilterModel();
        connect(treeFilterModel, &AssetBrowserFilterModel::filterChanged, this, &AssetBrowserThumbnailView::UpdateFilterInLocalFilterModel);
        connect(treeView, &AssetBrowserTreeView::selectionChangedSignal, this, &AssetBrowserThumbnailView::HandleTreeViewSelectionChanged);
    }

    void AssetBrowserThumbnailView::UpdateFilterInLocalFilterModel()
    {
        auto* treeFilterModel = m_assetTreeView ? qobject_cast<AssetBrowserFilterModel*>(m_assetTreeView->model()) : nullptr;
        // Only a composite filter can be taken apart into sub-filters. With no tree, or a filter
        // of another kind, the grid keeps the filter it has.
        const auto treeFilter = treeFilterModel ? treeFilterModel->GetFilter().dynamicCast<const CompositeFilter>() : nullptr;
        if (!treeFilter)
        {
            return;
        }

        auto filter = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
        QList<QSharedPointer<AssetBrowserEntryFilter>> textFilters;
        bool searchMode = false;
        for (const FilterConstType& subFilter : treeFilter->GetSubFilters())
        {
            if (subFilter->GetTag() == StringFilterTag)
            {
                // A text filter counts as a search only if it holds at least one word filter. An
                // empty one, as when nothing is typed, leaves the grid in folder mode.
                const auto words = subFilter.dynamicCast<const CompositeFilter>();
                searchMode = searchMode || (words && !words->GetSubFilters().isEmpty());
            }
            // The grid shows one folder at a time: the tree's folder filter would hide it.
            if (subFilter->GetTag() == FolderFilterTag)
            {
                continue;
            }
            // The sub-filters are cloned because the propagation of the text filters is changed
            // below; doing that on the shared ones would change what the tree shows.
            QSharedPointer<AssetBrowserEntryFilter> clone(subFilter->Clone());
            if (subFilter->GetTag() == StringFilterTag)
            {
                textFilters.append(clone);
            }
            filter->AddFilter(clone);
        }

        // The proxy and the widget each keep their own mode flag, so both are set here, together.
        m_thumbnailViewProxyModel->SetShowSearchResultsMode(searchMode);
        m_thumbnailViewWidget->SetShowSearchResultsMode(searchMode);
        if (searchMode)
        {
            // Among search results only entries whose own name matches count, and folders are not listed.
            for (const auto& textFilter : textFilters)
            {
                if (textFilter.dynamicCast<CompositeFilter>())
                {
                    // With the word "rock", for example, rock_a.png is kept, but moss.png does not
                    // get in merely because it lies in a folder named rock.
                    textFilter->SetFilterPropagation(AssetBrowserEntryFilter::None);
                }
            }
            // This condition is added in search mode only; in folder mode subfolders still pass
            // and appear in the grid.
            filter->AddFilter(QSharedPointer<CustomFilter>::create(
                [](const AssetBrowserEntry* entry)
                {
                    return entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Source ||
                        entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Product;
                }));
        }
        filter->SetFilterPropagation(AssetBrowserEntryFilter::Down);
        // The filter is handed over once, when it is complete, so the model never filters by a
        // half-built one.
        m_assetFilterModel->SetFilter(filter);
    }

    // Goes down from the tree's filter model to the shared source model, then up through the
    // grid's filter model and its proxy. The result is invalid when the index belongs to another
    // model, which mapToSource does not allow, or when the grid's filter hides the entry.
    QModelIndex AssetBrowserThumbnailView::MapFromTree(const QModelIndex& treeIndex) const
    {
        auto* treeFilterModel = m_assetTreeView ? qobject_cast<QSortFilterProxyModel*>(m_assetTreeView->model()) : nullptr;
        if (!treeFilterModel || treeIndex.model() != treeFilterModel)
        {
            return {};
        }
        return m_thumbnailViewProxyModel->mapFromSource(m_assetFilterModel->mapFromSource(treeFilterModel->mapToSource(treeIndex)));
    }

    void AssetBrowserThumbnailView::HandleTreeViewSelectionChanged(const QItemSelection& selected, const QItemSelection&)
    {
        if (!m_assetTreeView || !qobject_cast<QSortFilterProxyModel*>(m_assetTreeView->model()))
        {
            return;
        }
        const QModelIndexList indexes = selected.indexes();
        // Only the first newly selected index counts. An empty selection, or an entry the grid
        // does not have, gives an invalid root, which in Qt means the top level of the model.
        m_thumbnailViewWidget->setRootIndex(indexes.isEmpty() ? QModelIndex() : MapFromTree(indexes.first()));
        Resort();
    }

    VQStd::vector<const AssetBrowserEntry*> AssetBrowserThumbnailView::GetSelectedAssets(bool includeProducts) const
    {
        VQStd::vector<const AssetBrowserEntry*> entries;
        if (QItemSelectionModel* selection = m_thumbnailViewWidget->selectionModel())
        {
            AssetBrowserModel::SourceIndexesToAssetDatabaseEntries(selection->selectedIndexes(), entries);
        }
        if (!includeProducts)
        {
            // The null check keeps the type test from reading through a null pointer; a null entry
            // would stay in the list.
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                              [](const AssetBrowserEntry* entry)
                              { return entry && entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Product; }),
                entries.end());
        }
        return entries;
    }

    void AssetBrowserThumbnailView::DeleteEntries()
    {
        // Delete, move, duplicate and rename all leave products out, so with only products
        // selected they pass on an empty list. The context menu asks for products as well.
        AssetBrowserViewUtils::DeleteEntries(GetSelectedAssets(false), this);
    }

    void AssetBrowserThumbnailView::MoveEntries()
    {
        AssetBrowserViewUtils::MoveEntries(GetSelectedAssets(false), this);
    }

    void AssetBrowserThumbnailView::DuplicateEntries()
    {
        AssetBrowserViewUtils::DuplicateEntries(GetSelectedAssets(false));
    }

    void AssetBrowserThumbnailView::RenameEntry()
    {
        // The utility decides whether the rename may go ahead; only then does the grid open its
        // editor on the first selected item. The new name comes back later through the widget's
        // afterRename signal.
        if (!AssetBrowserViewUtils::RenameEntry(GetSelectedAssets(false), this))
        {
            return;
        }
        const QModelIndexList selected = m_thumbnailViewWidget->selectionModel()->selectedIndexes();
        if (!selected.isEmpty())
        {
            m_thumbnailViewWidget->edit(selected.first());
        }
    }

    void AssetBrowserThumbnailView::AfterRename(QString newVal)
    {
        // The entry is taken from the selection at this moment, not remembered from RenameEntry,
        // so the selection has to stay on the edited item until the editor is done.
        AssetBrowserViewUtils::AfterRename(newVal, GetSelectedAssets(false), this);
    }

    void AssetBrowserThumbnailView::OpenItemForEditing(const QModelIndex& index)
    {
        // The index belongs to the asset browser model and is mapped up through both grid models.
        // If the filter hides the entry the result is invalid and nothing happens.
        const QModelIndex gridIndex = m_thumbnailViewProxyModel->mapFromSource(m_assetFilterModel->MapRowFromSource(index));
        if (!gridIndex.isValid())
        {
            return;
        }
        // The selection has to come before RenameEntry, which takes no index and works on whatever
        // is selected.
        m_thumbnailViewWidget->selectionModel()->select(gridIndex, QItemSelectionModel::ClearAndSelect);
        m_thumbnailViewWidget->scrollTo(gridIndex, QAbstractItemView::PositionAtCenter);
        RenameEntry();
    }

    void AssetBrowserThumbnailView::SelectEntry(QString name)
    {
        const QModelIndex root = m_thumbnailViewProxyModel->GetRootIndex();
        // Only rows directly below the shown root are compared, and the display text must equal
        // the name exactly, case included. The loop does not stop at a match: each later one
        // replaces the selection, so the last stays selected.
        for (int row = 0; row < m_thumbnailViewProxyModel->rowCount(root); ++row)
        {
            const QModelIndex index = m_thumbnailViewProxyModel->index(row, 0, root);
            if (index.data(Qt::DisplayRole).toString() == name)
            {
                m_thumbnailViewWidget->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
                m_thumbnailViewWidget->scrollTo(index, QAbstractItemView::PositionAtCenter);
            }
        }
    }

    void AssetBrowserThumbnailView::SetSearchString(const QString& searchString)
    {
        // This text goes to the proxy alone. Which entries are listed follows from the filter
        // copied from the tree.
        m_thumbnailViewProxyModel->SetSearchString(searchString);
    }

    void AssetBrowserThumbnailView::SetSortMode(AssetBrowserEntry::AssetEntrySortMode mode)
    {
        m_assetFilterModel->SetSortMode(mode);
        Resort();
    }

    AssetBrowserEntry::AssetEntrySortMode AssetBrowserThumbnailView::GetSortMode() const
    {
        return m_assetFilterModel->GetSortMode();
    }

    // The direction is fixed, so choosing the same mode again does not flip the order here. With
    // dynamic sorting on, Qt keeps the order as source rows are added or changed.
    void AssetBrowserThumbnailView::Resort()
    {
        m_assetFilterModel->sort(0, Qt::DescendingOrder);
        m_assetFilterModel->setDynamicSortFilter(true);
    }

    void AssetBrowserThumbnailView::setSelectionMode(QAbstractItemView::SelectionMode mode)
    {
        m_thumbnailViewWidget->setSelectionMode(mode);
    }

    QAbstractItemView::SelectionMode AssetBrowserThumbnailView::selectionMode() const
    {
        return m_thumbnailViewWidget->selectionMode();
    }

    void AssetBrowserThumbnailView::HandleClicked(const QModelIndex& index)
    {
        // Whoever hears the click may ask a question, and the browser may close the view in its event loop while
        // the grid's own mouse release is still under way.
        const QPersistentModelIndex clicked(index);
        VqQtComponents::ClosedInCall::run(this, m_thumbnailViewWidget,
            [this, clicked]
            {
                // A listener may destroy this view during the emit below. The guard is tested
                // before any member is read again, and the persistent index turns invalid if its
                // row has gone.
                const QPointer<AssetBrowserThumbnailView> self(this);
                emit entryClicked(EntryAt(clicked));
                QItemSelectionModel* selection = self ? m_thumbnailViewWidget->selectionModel() : nullptr;
                // A click on an item that already was selected changes nothing, yet the owner still hears the selection.
                if (selection && clicked.isValid() && selection->isSelected(clicked))
                {
                    // The whole selection is sent as newly selected with nothing deselected,
                    // unlike a real change, which sends only the difference. Listeners have to
                    // cope with hearing about items they already know.
                    emit selectionChangedSignal(selection->selection(), QItemSelection());
                }
            });
    }

    void AssetBrowserThumbnailView::HandleContextMenu()
    {
        VQStd::vector<const AssetBrowserEntry*> entries = GetSelectedAssets(true);
        // With nothing selected in the grid, the menu falls back to the tree's selected entry,
        // usually the folder being shown. Selecting its counterpart in the grid's selection model
        // lets GetSelectedAssets find it like any other; without a counterpart the list stays
        // empty.
        if (entries.empty() && m_assetTreeView && m_assetTreeView->selectionModel())
        {
            const QModelIndexList treeSelection = m_assetTreeView->selectionModel()->selectedIndexes();
            if (!treeSelection.isEmpty())
            {
                // The tree's index is mapped into the grid's model: a selection model holds indexes of its own model only.
                const QModelIndex gridIndex = MapFromTree(treeSelection.first());
                if (gridIndex.isValid())
                {
                    m_thumbnailViewWidget->selectionModel()->select(gridIndex, QItemSelectionModel::ClearAndSelect);
                }
                entries = GetSelectedAssets(true);
            }
        }

        // The menu is the view's child: should the view go while the menu runs its event loop, the menu goes with it and
        // must not be deleted again here.
        const QPointer<QMenu> menu = new QMenu(this);
        // Outside search mode the grid already shows the entry's folder, so the action is offered
        // for a single search result only.
        if (entries.size() == 1 && m_thumbnailViewWidget->InSearchResultsMode())
        {
            // The entry may leave the tree, and be freed, while the menu runs its event loop: then there is nothing to show.
            const QPointer<const AssetBrowserEntry> entry = entries.front();
            QAction* showInFolder = menu->addAction(tr("Show In Folder"));
            connect(showInFolder, &QAction::triggered, this, [this, entry] {
                if (entry)
                {
                    emit showInFolderTriggered(entry.data());
                }
            });
            menu->addSeparator();
        }
        // The handlers fill the menu for these entries, and the list may be empty. If none of them
        // adds an action and there is none from above, no menu opens.
        AssetBrowserInteractionNotificationBus::Broadcast(&AssetBrowserInteractionNotifications::AddEntryContextMenuActions, this, menu.data(), entries);
        // A handler may ask the user something while the menu is built, and the view, the menu with it, may go meanwhile.
        if (menu && !menu->isEmpty())
        {
            menu->exec(QCursor::pos());
        }
        // If the view took the menu with it, the guarded pointer is null here and the delete does
        // nothing.
        delete menu.data();
    }

    void AssetBrowserThumbnailView::dragEnterEvent(QDragEnterEvent* event)
    {
        // Qt sends move and drop events only to a widget that accepted the drag on entry, so the
        // answer given here decides whether the handlers below are reached.
        AcceptEntriesOrOffer(event, &VqQtComponents::DragAndDropEvents::DragEnter);
    }

    void AssetBrowserThumbnailView::dragMoveEvent(QDragMoveEvent* event)
    {
        AcceptEntriesOrOffer(event, &VqQtComponents::DragAndDropEvents::DragMove);
    }

    void AssetBrowserThumbnailView::dropEvent(QDropEvent* event)
    {
        // Dragged entries are only accepted at this point; the rest of the method is for other
        // data, such as files from outside.
        if (CarriesEntries(event->mimeData()))
        {
            event->accept();
            return;
        }
        // The target is the folder the grid shows, not the item under the cursor. If the root is
        // invalid there is no entry, and the drop is refused.
        const AssetBrowserEntry* folder = EntryAt(m_thumbnailViewProxyModel->mapToSource(m_thumbnailViewProxyModel->GetRootIndex()));
        if (!folder)
        {
            event->ignore();
            return;
        }
        VqQtComponents::DragAndDropContextBase context;
        VqQtComponents::DragAndDropEventsBus::Event(AssetBrowserTreeView::DragContextId, &VqQtComponents::DragAndDropEvents::DropIntoFolder, event, context,
            QString::fromUtf8(folder->GetFullPath().c_str()));
    }

    void AssetBrowserThumbnailView::dragLeaveEvent(QDragLeaveEvent* event)
    {
        // A leave event carries no mime data, so entry drags cannot be told apart here and the bus
        // hears of each leave.
        VqQtComponents::DragAndDropEventsBus::Event(AssetBrowserTreeView::DragContextId, &VqQtComponents::DragAndDropEvents::DragLeave, event);
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_AssetBrowserThumbnailView.cpp"
