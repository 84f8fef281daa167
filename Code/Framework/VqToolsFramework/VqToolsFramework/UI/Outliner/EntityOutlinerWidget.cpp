/*
 * Builds the outliner panel and keeps it in step with the editor. Entities flow from the list
 * model through the sort and filter proxy into the tree; the tree's signals come back with proxy
 * indexes, which have to be mapped to the source before the list model can use them. Search text
 * and type filters go to the list model first, and the proxy then filters again. Editor
 * notifications mostly set flags: host lock, component mode, pick mode and a running game together
 * decide whether the panel reacts, while others cover prefab propagation, undo and drops.
 */
#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidget.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteUtil.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiInterface.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerDisplayOptionsMenu.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerItemDelegate.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerQuickCreateTools.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSearchWidget.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerSortFilterProxyModel.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerTreeView.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidgetUI.h>
#include <VqToolsFramework/UI/Outliner/OutlinerResources.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Utilities/WindowUtilities.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/EnginePaths.h>

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    // The order matters: setupUi creates the tree and the search field, the proxy gets its source
    // before the tree gets the proxy, header and selection model are set up once the tree has its
    // model, and the buses are connected last, so that no notification finds a half-built panel.
    EntityOutlinerWidget::EntityOutlinerWidget(QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags)
        , m_displayOptionsMenu(new EntityOutliner::DisplayOptionsMenu(this))
        , m_gui(std::make_unique<EntityOutlinerWidgetUI>())
    {
        InitOutlinerResources();

        // The three services have to be registered before the panel is created.
        VQ_Assert(VQ::Interface<EditorEntityUiInterface>::Get(), "EntityOutlinerWidget requires a EditorEntityUiInterface instance on Initialize.");
        VQ_Assert(VQ::Interface<FocusModeInterface>::Get(), "EntityOutlinerWidget requires a FocusModeInterface instance on Initialize.");
        VQ_Assert(VQ::Interface<ReadOnlyEntityPublicInterface>::Get(), "EntityOutlinerWidget requires a ReadOnlyEntityPublicInterface instance on Initialize.");

        m_gui->setupUi(this);

        // The quick-create tools stand left of the search field.
        auto* quickCreate = new EntityOutlinerQuickCreateTools(this);
        // takeAt hands the layout item over to the caller, and returns null for an empty layout,
        // in which case only the tools are added.
        QLayoutItem* searchItem = m_gui->m_horizontalLayout_search->takeAt(0);
        QWidget* search = searchItem ? searchItem->widget() : nullptr;
        // Deletes the layout's wrapper, not the search widget, which is read out beforehand and
        // put back behind the tools.
        delete searchItem;
        m_gui->m_horizontalLayout_search->addWidget(quickCreate);
        if (search)
        {
            m_gui->m_horizontalLayout_search->addWidget(search);
        }

        m_listSelectionLabel = new QLabel(this);
        m_listSelectionLabel->setText("Selected Entities: 0");
        // With any other kind of layout the cast gives null, and the label exists without being
        // placed.
        if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
        {
            column->addWidget(m_listSelectionLabel);
        }

        const VQ::Utils::SettingsText engineRoot = VQ::Utils::GetEnginePath();
        const QDir engineDir(QString::fromUtf8(engineRoot.c_str()));
        const QString outlinerFolder = engineDir.absoluteFilePath("Code/Framework/VqToolsFramework/VqToolsFramework/UI/Outliner/");
        // Without the application's style manager the panel keeps its default look.
        if (VqQtComponents::StyleManager::instance())
        {
            VqQtComponents::StyleManager::addSearchPaths("outliner", outlinerFolder, ":/EntityOutliner", VQ::IO::PathView(engineRoot.c_str()));
            // The "outliner:" prefix is resolved through the search paths registered just before,
            // so the two calls cannot change places.
            VqQtComponents::StyleManager::setStyleSheet(this, "outliner:EntityOutliner.qss");
        }

        connect(quickCreate, &EntityOutlinerQuickCreateTools::createEmptyEntity, this, &EntityOutlinerWidget::DoCreateEntity);
        connect(quickCreate, &EntityOutlinerQuickCreateTools::createGeometryObject, this, &EntityOutlinerWidget::DoCreateEntityWithGeometry);
        connect(quickCreate, &EntityOutlinerQuickCreateTools::createLightingObject, this, &EntityOutlinerWidget::DoCreateEntityWithLighting);
        connect(quickCreate, &EntityOutlinerQuickCreateTools::createPostProcessingObject, this, &EntityOutlinerWidget::DoCreatePostProcessingEntity);

        m_listModel = new EntityOutlinerListModel(this);
        m_listModel->SetSortMode(m_sortMode);

        EntityOutlinerTreeView* tree = m_gui->m_objectTree;
        // The same triggers that SetDefaultTreeViewEditTriggers restores; a change has to be made
        // in both places.
        tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
        // In milliseconds: a drag has to rest for two and a half seconds before the row under it
        // opens.
        tree->setAutoExpandDelay(2500);
        tree->setDragEnabled(true);
        tree->setDropIndicatorShown(true);
        tree->setAcceptDrops(true);
        tree->setDragDropOverwriteMode(false);
        tree->setDragDropMode(QAbstractItemView::DragDrop);
        // The tree passes this action on when it starts an entity drag.
        tree->setDefaultDropAction(Qt::CopyAction);
        // Leaves double clicks to OnTreeItemDoubleClicked instead of opening and closing rows.
        tree->setExpandsOnDoubleClick(false);
        // Makes Qt emit customContextMenuRequested, which is connected further down, rather than
        // handle the menu itself.
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tree->setAutoScrollMargin(20);
        // Pixels for each level. As the root is not decorated, a top-level row starts at 0, its
        // child at 24 and a grandchild at 48.
        tree->setIndentation(24);
        tree->setRootIsDecorated(false);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);

        connect(tree, &QWidget::customContextMenuRequested, this, &EntityOutlinerWidget::OnOpenTreeContextMenu);
        // A view does not own its delegate; the tree is given as parent so that the delegate is
        // deleted with it.
        tree->setItemDelegate(new EntityOutlinerItemDelegate(tree));

        m_proxyModel = new EntityOutlinerSortFilterProxyModel(this);
        m_proxyModel->setSourceModel(m_listModel);
        // Setting the model also gives the tree a new selection model, which is why
        // selectionChanged is connected only after this.
        tree->setModel(m_proxyModel);

        connect(tree, &QAbstractItemView::clicked, this, &EntityOutlinerWidget::OnTreeItemClicked);
        connect(tree, &QAbstractItemView::doubleClicked, this, &EntityOutlinerWidget::OnTreeItemDoubleClicked);
        connect(tree, &QTreeView::expanded, this, &EntityOutlinerWidget::OnTreeItemExpanded);
        connect(tree, &QTreeView::collapsed, this, &EntityOutlinerWidget::OnTreeItemCollapsed);
        connect(tree, &EntityOutlinerTreeView::ItemDropped, this, &EntityOutlinerWidget::OnDropEvent);
        connect(tree, &EntityOutlinerTreeView::ItemDropRefused, this, &EntityOutlinerWidget::OnDropRefused);
        connect(m_listModel, &EntityOutlinerListModel::SelectEntity, this, &EntityOutlinerWidget::OnSelectEntity);
        // Lets the list model switch this widget's selection updates off and on. Giving this as
        // context ends the connection with the widget.
        connect(m_listModel, &EntityOutlinerListModel::EnableSelectionUpdates, this, [this](bool enable) { m_selectionUpdatesEnabled = enable; });
        connect(m_listModel, &EntityOutlinerListModel::ResetFilter, this, &EntityOutlinerWidget::ClearFilter);
        connect(m_listModel, &EntityOutlinerListModel::ReapplyFilter, this, &EntityOutlinerWidget::InvalidateFilter);

        auto* displayOptions = new QToolButton(this);
        displayOptions->setObjectName("m_display_options");
        // The style sheet hides the drop-down arrow: the icon is what a person finds the menu by.
        displayOptions->setIcon(QIcon(QStringLiteral(":/Outliner/display_options.svg")));
        displayOptions->setIconSize(QSize(16, 16));
        displayOptions->setToolTip(QStringLiteral("Display options"));
        // A plain click opens the menu, without a separate arrow or a long press.
        displayOptions->setPopupMode(QToolButton::InstantPopup);
        displayOptions->setAutoRaise(true);
        m_gui->m_searchWidget->AddWidgetToSearchWidget(displayOptions);
        displayOptions->setMenu(m_displayOptionsMenu);
        connect(m_displayOptionsMenu, &EntityOutliner::DisplayOptionsMenu::OnSortModeChanged, this, &EntityOutlinerWidget::OnSortModeChanged);
        connect(m_displayOptionsMenu, &EntityOutliner::DisplayOptionsMenu::OnOptionToggled, this, &EntityOutlinerWidget::OnDisplayOptionChanged);

        // The column is hidden but has to stay in the model, as the rows are ordered by it.
        tree->setColumnHidden(EntityOutlinerListModel::ColumnSortIndex, true);
        // Triggers a sort right away. The proxy ignores the column and the order it is given, so
        // the rows still follow their sort indexes.
        tree->setSortingEnabled(true);
        tree->header()->setSortIndicatorShown(false);
        tree->header()->setStretchLastSection(false);

        // Opens the top-level rows present at this moment; deeper levels are not touched.
        for (int row = 0; row < m_proxyModel->rowCount(); ++row)
        {
            tree->expand(m_proxyModel->index(row, 0));
        }

        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        // Qt's default minimum depends on the style and could be wider than the narrow icon
        // columns below.
        header->setMinimumSectionSize(0);
        // Sections can be set up only once the model has supplied them. The name column stretches,
        // while the three fixed columns together take 20 + 24 + 16 = 60 pixels.
        header->setSectionResizeMode(EntityOutlinerListModel::ColumnName, QHeaderView::Stretch);
        header->setSectionResizeMode(EntityOutlinerListModel::ColumnVisibilityToggle, QHeaderView::Fixed);
        header->resizeSection(EntityOutlinerListModel::ColumnVisibilityToggle, 20);
        header->setSectionResizeMode(EntityOutlinerListModel::ColumnLockToggle, QHeaderView::Fixed);
        header->resizeSection(EntityOutlinerListModel::ColumnLockToggle, 24);
        header->setSectionResizeMode(EntityOutlinerListModel::ColumnSpacing, QHeaderView::Fixed);
        header->resizeSection(EntityOutlinerListModel::ColumnSpacing, 16);

        connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &EntityOutlinerWidget::OnSelectionChanged);
        connect(m_gui->m_searchWidget, &VqQtComponents::FilteredSearchWidget::TextFilterChanged, this, &EntityOutlinerWidget::OnSearchTextChanged);
        connect(m_gui->m_searchWidget, &VqQtComponents::FilteredSearchWidget::TypeFilterChanged, this, &EntityOutlinerWidget::OnFilterChanged);

        // Every component type the game's add-component menu lists can be picked as a type filter.
        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        // Without a serialize context the panel still works, only with no component types to
        // filter by.
        if (serializeContext)
        {
            ComponentPaletteUtil::ComponentDataTable componentTable;
            ComponentPaletteUtil::ComponentIconTable iconTable;
            // Fills a table of categories, each holding its components by name; the predicate
            // keeps only those meant for the game's menu.
            ComponentPaletteUtil::BuildComponentTables(serializeContext, &AppearsInGameComponentMenu, {}, {}, componentTable, iconTable);
            for (auto category = componentTable.cbegin(); category != componentTable.cend(); ++category)
            {
                for (auto component = category.value().cbegin(); component != category.value().cend(); ++component)
                {
                    // The type id travels as the filter's metadata, and OnFilterChanged reads it
                    // back from there.
                    m_gui->m_searchWidget->AddTypeFilter(
                        VqQtComponents::SearchTypeFilter(category.key(), component.key(), QVariant::fromValue(component.value()->m_typeId), -1));
                }
            }
        }

        // Runs after the model's signals are connected, so that whatever it emits from here on
        // reaches the panel.
        m_listModel->Initialize();

        VqFramework::EntityContextId pickContextId;
        EditorEntityContextRequestBus::BroadcastResult(pickContextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        // Pick mode, viewport mode and prefab focus are connected by the editor's context id, the
        // remaining buses without one.
        EditorPickModeNotificationBus::Handler::BusConnect(pickContextId);
        EntityHighlightMessageBus::Handler::BusConnect();
        EntityOutlinerModelNotificationBus::Handler::BusConnect();
        ToolsApplicationEventBus::Handler::BusConnect();
        EditorEntityContextNotificationBus::Handler::BusConnect();
        VqFramework::EntityContextId contextId;
        EditorEntityContextRequestBus::BroadcastResult(contextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        ViewportEditorModeNotificationsBus::Handler::BusConnect(contextId);
        EditorEntityInfoNotificationBus::Handler::BusConnect();
        Prefab::PrefabFocusNotificationBus::Handler::BusConnect(contextId);
        Prefab::PrefabPublicNotificationBus::Handler::BusConnect();
        EditorWindowUIRequestBus::Handler::BusConnect();
        EntityOutlinerRequestBus::Handler::BusConnect();
    }

    EntityOutlinerWidget::~EntityOutlinerWidget()
    {
        // All handlers are disconnected before anything is torn down, so that no notification
        // arrives at a panel that is partly gone.
        EntityOutlinerRequestBus::Handler::BusDisconnect();
        EditorWindowUIRequestBus::Handler::BusDisconnect();
        Prefab::PrefabPublicNotificationBus::Handler::BusDisconnect();
        Prefab::PrefabFocusNotificationBus::Handler::BusDisconnect();
        ViewportEditorModeNotificationsBus::Handler::BusDisconnect();
        EditorEntityInfoNotificationBus::Handler::BusDisconnect();
        EditorPickModeNotificationBus::Handler::BusDisconnect();
        EntityHighlightMessageBus::Handler::BusDisconnect();
        EntityOutlinerModelNotificationBus::Handler::BusDisconnect();
        ToolsApplicationEventBus::Handler::BusDisconnect();
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        // A fading highlight pulse looks its row up when its animation goes; going with the tree,
        // after this widget's own parts, it must not look any more.
        for (const QPropertyAnimation* fade : m_gui->m_objectTree->findChildren<QPropertyAnimation*>())
        {
            // The null arguments stand for any signal and any slot: every connection from this
            // animation to the widget goes, while its connections to other objects remain.
            disconnect(fade, nullptr, this, nullptr);
        }
        // The tree, the proxy and the list model go with this widget, the tree first as Qt deletes children in order.
    }

    // Puts back the constructor's triggers after they were changed for a time: a click on an
    // already selected row, or the edit key, starts editing.
    void EntityOutlinerWidget::SetDefaultTreeViewEditTriggers()
    {
        m_gui->m_objectTree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    }

    // The list model has to take the new text before the proxy filters again, or the proxy would
    // go by the old search.
    void EntityOutlinerWidget::OnSearchTextChanged(const QString& activeTextFilter)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerWidget::OnSearchTextChanged");
        const QByteArray text = activeTextFilter.toUtf8();
        // The length is passed along, so the text is not cut at an embedded null character.
        m_listModel->SearchStringChanged(VQStd::string(text.constData(), std::size_t(text.size())));
        m_proxyModel->UpdateFilter();
        if (!activeTextFilter.isEmpty())
        {
            // Opens everything so that matches deep in the hierarchy are seen. Emptying the text
            // closes nothing here.
            m_gui->m_objectTree->expandAll();
        }
    }

    void EntityOutlinerWidget::OnFilterChanged(const VqQtComponents::SearchTypeFilterList& activeTypeFilters)
    {
        VQStd::vector<EntityOutlinerListModel::ComponentTypeValue> filters;
        for (const VqQtComponents::SearchTypeFilter& filter : activeTypeFilters)
        {
            // Filters made by the constructor carry a type id. Any other filter gets the null id
            // and is told apart by its filterValue alone.
            const VQ::Uuid type = filter.metadata.canConvert<VQ::Uuid>() ? filter.metadata.value<VQ::Uuid>() : VQ::Uuid::CreateNull();
            filters.push_back({ type, filter.filterValue });
        }
        m_listModel->SearchFilterChanged(filters);
        // As with the text, the proxy comes after the list model. Unlike a text search, a type
        // filter does not expand the tree.
        m_proxyModel->UpdateFilter();
    }

    // Touches only the search widget; the models hear of it through the two filter signals
    // connected in the constructor.
    void EntityOutlinerWidget::ClearFilter()
    {
        m_gui->m_searchWidget->ClearTextFilter();
        m_gui->m_searchWidget->ClearTypeFilter();
    }

    // For when the entities have changed but the filter has not: the list model discards its
    // results first, then the proxy asks for them again.
    void EntityOutlinerWidget::InvalidateFilter()
    {
        m_listModel->InvalidateFilter();
        m_proxyModel->UpdateFilter();
    }

    void EntityOutlinerWidget::OnDisplayOptionChanged(EntityOutliner::DisplayOption displayOption, bool enable)
    {
        switch (displayOption)
        {
        case EntityOutliner::DisplayOption::AutoScroll:
            m_scrollToSelectedEnabled = enable;
            break;
        case EntityOutliner::DisplayOption::AutoExpand:
            m_expandSelectedEnabled = enable;
            // Kept here and in the list model alike, so both have to be told.
            m_listModel->EnableAutoExpand(enable);
            break;
        default:
            // A new display option needs a case of its own above, or it ends up in this assertion.
            VQ_Assert(false, "Unknown display option event received (%d)", static_cast<int>(displayOption));
            break;
        }
    }

    // Sets the state directly and records nothing, so the next ApplyUiLocks replaces it with what
    // the flags say.
    void EntityOutlinerWidget::EnableUi(bool enable)
    {
        VqQtComponents::SetWidgetInteractEnabled(m_gui->m_objectTree, enable);
        VqQtComponents::SetWidgetInteractEnabled(m_gui->m_searchWidget, enable);
        setEnabled(enable);
    }

    void EntityOutlinerWidget::SetEditorUiEnabled(bool enable)
    {
        // Remembered as a lock, so that leaving component mode or ending the game does not open a
        // panel that the host has closed.
        m_editorUiLocked = !enable;
        ApplyUiLocks();
    }

    // Works the state out from all the flags anew, so it can be called after any of them changes
    // and in any order.
    void EntityOutlinerWidget::ApplyUiLocks()
    {
        // A pick mode opens the panel past component mode and a running game, the user picks an entity there; the
        // host's lock holds it even then.
        const bool interact = !m_editorUiLocked && (!m_inComponentMode || m_inObjectPickMode);
        // In component mode without a pick, interact is false and both widgets are blocked. Once a
        // pick begins it becomes true, unless the host's lock is set.
        VqQtComponents::SetWidgetInteractEnabled(m_gui->m_objectTree, interact);
        VqQtComponents::SetWidgetInteractEnabled(m_gui->m_searchWidget, interact);
        // A running game counts only for the panel as a whole. With no lock, no component mode and
        // no pick, interact is true and the tree keeps its own state, yet the panel is disabled
        // until the game stops.
        setEnabled(interact && (!m_playInEditor || m_inObjectPickMode));
    }

    void EntityOutlinerWidget::OnStartPlayInEditor()
    {
        m_playInEditor = true;
        // Takes effect at once; later calls of ApplyUiLocks take the running game from the flag.
        setEnabled(false);
    }

    void EntityOutlinerWidget::OnStopPlayInEditor()
    {
        m_playInEditor = false;
        // The same condition as in ApplyUiLocks with the game no longer running, and the two have
        // to be kept alike. Tree and search field need no change, as the game never touched their
        // own state.
        setEnabled(!m_editorUiLocked && (!m_inComponentMode || m_inObjectPickMode));
    }

    void EntityOutlinerWidget::OnEditorModeActivated(const ViewportEditorModesInterface&, ViewportEditorMode mode)
    {
        // Other viewport modes do not affect the panel.
        if (mode == ViewportEditorMode::Component)
        {
            m_inComponentMode = true;
            ApplyUiLocks();
        }
    }

    void EntityOutlinerWidget::OnEditorModeDeactivated(const ViewportEditorModesInterface&, ViewportEditorMode mode)
    {
        if (mode == ViewportEditorMode::Component)
        {
            // Only this reason for blocking ends; ApplyUiLocks still honours the others.
            m_inComponentMode = false;
            ApplyUiLocks();
        }
    }

    void EntityOutlinerWidget::OnPrefabEditScopeChanged()
    {
        update();
    }

    void EntityOutlinerWidget::OnPrefabTemplateDirtyFlagUpdated(Prefab::TemplateId, bool)
    {
        // Neither the template nor its new flag is looked at: the whole tree is simply painted
        // again.
        m_gui->m_objectTree->update();
    }

    // Freezes the tree's painting, so that rows removed and added again in the course of a
    // propagation do not flicker.
    void EntityOutlinerWidget::OnPrefabInstancePropagationBegin()
    {
        m_prefabPropagationInProgress = true;
        m_gui->m_objectTree->setUpdatesEnabled(false);
    }

    void EntityOutlinerWidget::OnPrefabInstancePropagationEnd()
    {
        m_prefabPropagationInProgress = false;
        // Painting resumes from the event loop, after the code that reported the end has returned.
        // With this as context, Qt drops the call if the widget is deleted first.
        QTimer::singleShot(1, this,
            [this]()
            {
                // A propagation that began since the end that queued this step keeps the tree frozen; its own end
                // queues the step again.
                if (m_prefabPropagationInProgress)
                {
                    return;
                }
                EntityOutlinerTreeView* tree = m_gui->m_objectTree;
                tree->setUpdatesEnabled(true);
                // Opens the top-level rows again, as the propagation may have rebuilt them; their
                // children are left to the stored states.
                for (int row = 0; row < m_proxyModel->rowCount(); ++row)
                {
                    const QModelIndex index = m_proxyModel->index(row, 0);
                    // The index belongs to the proxy and has to be mapped before the list model
                    // can name its entity. The model is told first, so that its stored state
                    // agrees with the row opened next.
                    m_listModel->OnEntityExpanded(m_listModel->GetEntityFromIndex(m_proxyModel->mapToSource(index)));
                    tree->expand(index);
                }
            });
    }

    void EntityOutlinerWidget::BeforeUndoRedo()
    {
        // Raised for the whole undo or redo step and lowered by AfterUndoRedo, so that the changes
        // in between can be told from the user's own.
        m_undoRedoInProgress = true;
    }

    void EntityOutlinerWidget::AfterUndoRedo()
    {
        m_undoRedoInProgress = false;
    }

    // The tree signals this before it passes the drop on, so both flags are already set when the
    // model starts to handle it.
    void EntityOutlinerWidget::OnDropEvent()
    {
        m_dropOperationInProgress = true;
        m_listModel->SetDropOperationInProgress(true);
    }

    // Undoes OnDropEvent for a drop that was not accepted; the widget's flag and the list model's
    // have to fall together.
    void EntityOutlinerWidget::OnDropRefused()
    {
        // Left set, the flag would swallow the next scroll request and keep the next newcomer's parent closed,
        // though neither came from a drop.
        m_dropOperationInProgress = false;
        m_listModel->SetDropOperationInProgress(false);
    }
} // namespace VqToolsFramework
