#pragma once
// The entity outliner panel: a search bar with the quick-create tools and a
// display-options button, the tree of the level's entities, and a status line.
// It owns the list model and its sort/filter proxy, wires them to the tree
// view, item delegate and search bar, and keeps the panel in step with the
// editor: disabled during play-in-editor and component mode, frozen while
// prefab changes propagate, sorted by name when a sort mode asks for it.
//
// Needs EditorEntityUiInterface, FocusModeInterface and ReadOnlyEntityPublicInterface
// when constructed (each missing one is an assertion). Qt main thread only.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/UI/Outliner/EntityHighlightBus.h>
#include <VqToolsFramework/UI/PropertyEditor/EditorPickModeBus.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerDisplayOptions.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerModelNotificationBus.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerRequestBus.h>
#include <VqToolsFramework/API/EditorWindowRequestBus.h>

#include <VqQtComponents/Components/Search/SearchTypeFilter.h>

#include <VqCore/std/containers.h>

#include <QWidget>

#include <memory>

class QLabel;
class QItemSelection;

namespace VqToolsFramework
{
    class EditorEntityUiInterface;
    class EntityOutlinerListModel;
    class EntityOutlinerSortFilterProxyModel;
    class EntityOutlinerWidgetUI;
    class FocusModeInterface;
    class ReadOnlyEntityPublicInterface;

    namespace EntityOutliner
    {
        class DisplayOptionsMenu;
    }

    class EntityOutlinerWidget
        : public QWidget
        , private EditorPickModeNotificationBus::Handler
        , private EntityHighlightMessageBus::Handler
        , private EntityOutlinerModelNotificationBus::Handler
        , private ToolsApplicationEventBus::Handler
        , private EditorEntityContextNotificationBus::Handler
        , private EditorEntityInfoNotificationBus::Handler
        , private ViewportEditorModeNotificationsBus::Handler
        , private Prefab::PrefabFocusNotificationBus::Handler
        , private Prefab::PrefabPublicNotificationBus::Handler
        , private EditorWindowUIRequestBus::Handler
        , private EntityOutlinerRequestBus::Handler
    {
        Q_OBJECT

    public:
        explicit EntityOutlinerWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
        ~EntityOutlinerWidget() override;

        void SetDefaultTreeViewEditTriggers();
        //! Empties the search text and the type filters.
        void ClearFilter();
        //! Runs the search again over the current entities.
        void InvalidateFilter();
        //! Tree, search bar and panel become usable (or not) together.
        void EnableUi(bool enable);

        EntityOutliner::DisplaySortMode GetSortMode() const { return m_sortMode; }
        bool IsAutoScrollEnabled() const { return m_scrollToSelectedEnabled; }
        bool IsAutoExpandEnabled() const { return m_expandSelectedEnabled; }

        //! The tree's index of the entity and back; the invalid value for anything without a row.
        QModelIndex GetIndexFromEntityId(const VQ::EntityId& entityId) const;
        VQ::EntityId GetEntityIdFromIndex(const QModelIndex& index) const;
        //! Appends the entity of every column-0 index of the selection.
        void ExtractEntityIdsFromSelection(const QItemSelection& selection, EntityIdList& entityIds) const;
        //! The tree's current index becomes this one and the editor selects exactly its entity
        //! (the invalid id for an invalid index).
        void SetIndexAsCurrentAndSelected(const QModelIndex& index);

        //! With nothing selected a top-level entity, with one selected entity a child of it; more: nothing.
        VQ::EntityId DoCreateEntity();
        VQ::EntityId DoCreateEntityWithParent(const VQ::EntityId& parentId);
        //! Presets go under the first selected entity, or the top level.
        VQ::EntityId DoCreateEntityWithGeometry(const QString& presetName);
        VQ::EntityId DoCreateEntityWithLighting(const QString& presetName);
        VQ::EntityId DoCreatePostProcessingEntity();
        void DoDuplicateSelection();
        void DoDeleteSelection();
        void DoDeleteSelectionAndDescendants();
        void GoToEntitiesInViewport();
        //! The editor's pick-mode entity context.
        static VQ::Uuid GetPickModeEntityContextId();
        //! Rename the single selected entity in place.
        void DoRenameSelection();
        //! Swap the single selected entity with its sibling before (after) it, as one undo step.
        void DoMoveEntityUp();
        void DoMoveEntityDown();
        bool IsInPickMode() const { return m_inObjectPickMode; }

    public Q_SLOTS:
        void OnOpenTreeContextMenu(const QPoint& pos);
        //! The user changed the tree selection: the editor selection follows, as one undo step.
        void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
        void OnSearchTextChanged(const QString& activeTextFilter);
        void OnFilterChanged(const VqQtComponents::SearchTypeFilterList& activeTypeFilters);
        //! Sorts the whole hierarchy by name for AtoZ and ZtoA; Manually keeps the last order.
        void OnSortModeChanged(EntityOutliner::DisplaySortMode sortMode);
        void OnDisplayOptionChanged(EntityOutliner::DisplayOption displayOption, bool enable);

    private:
        void OnTreeItemClicked(const QModelIndex& index);
        void OnTreeItemDoubleClicked(const QModelIndex& index);
        void OnTreeItemExpanded(const QModelIndex& index);
        void OnTreeItemCollapsed(const QModelIndex& index);
        void MoveSelectedEntity(bool up);
        EntityIdList PrepareSelection();
        // EditorPickModeNotifications
        void OnEntityPickModeStarted() override;
        void OnEntityPickModeStopped() override;
        // EntityOutlinerRequests
        void TriggerRenameEntityUi(const VQ::EntityId& entityId) override;
        //! The editor selected or deselected the entity: the tree follows in one deferred update.
        void OnSelectEntity(const VQ::EntityId& entityId, bool selected);
        void QueueUpdateSelection();
        void UpdateSelection();
        void UpdateStatusBar(int count);
        void ScrollToNewContent();
        void OnDropEvent();
        void OnDropRefused();
        //! The children of the entity that moved, was renamed or was made are sorted again 16 ms later.
        void QueueContentUpdateSort(const VQ::EntityId& entityId);
        void SortContent();
        void SortChildren(const VQ::EntityId& parentId, EntityOutliner::DisplaySortMode mode, bool recursive);

        // EntityHighlightMessages
        void EntityHighlightRequested(VQ::EntityId entityId) override;
        void EntityStrongHighlightRequested(VQ::EntityId entityId) override;
        // EntityOutlinerModelNotifications
        void QueueScrollToNewContent(VQ::EntityId entityId) override;
        // ToolsApplicationEvents
        void BeforeUndoRedo() override;
        void AfterUndoRedo() override;
        // EditorEntityContextNotification
        void OnEditorEntityCreated(const VQ::EntityId& entityId) override;
        //! A scroll still waiting for the entity's row ends: the row will never come.
        void OnEditorEntityDeleted(const VQ::EntityId& entityId) override;
        void OnStartPlayInEditor() override;
        void OnStopPlayInEditor() override;
        void OnFocusInEntityOutliner(const EntityIdList& entityIdList) override;
        // EditorEntityInfoNotifications
        void OnEntityInfoUpdatedAddChildEnd(VQ::EntityId parentId, VQ::EntityId childId) override;
        void OnEntityInfoUpdatedName(VQ::EntityId entityId, const VQStd::string& name) override;
        // ViewportEditorModeNotifications
        void OnEditorModeActivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;
        void OnEditorModeDeactivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;
        // PrefabFocusNotifications
        void OnPrefabEditScopeChanged() override;
        // PrefabPublicNotifications
        void OnPrefabInstancePropagationBegin() override;
        void OnPrefabInstancePropagationEnd() override;
        void OnPrefabTemplateDirtyFlagUpdated(Prefab::TemplateId templateId, bool status) override;
        // EditorWindowUIRequests
        void SetEditorUiEnabled(bool enable) override;
        //! The tree and the search field usable unless the host or component mode holds them; the panel also unless
        //! a game runs.
        void ApplyUiLocks();

        EntityOutliner::DisplayOptionsMenu* m_displayOptionsMenu = nullptr;
        std::unique_ptr<EntityOutlinerWidgetUI> m_gui;
        EntityOutlinerListModel* m_listModel = nullptr;
        EntityOutlinerSortFilterProxyModel* m_proxyModel = nullptr;
        QLabel* m_listSelectionLabel = nullptr;
        VQStd::unordered_set<VQ::EntityId> m_entitiesToSelect;
        VQStd::unordered_set<VQ::EntityId> m_entitiesToDeselect;
        VQStd::unordered_set<VQ::EntityId> m_entitiesSelectedByOutliner;
        VQStd::unordered_set<VQ::EntityId> m_entitiesDeselectedByOutliner;
        VQStd::unordered_set<VQ::EntityId> m_entitiesToSort;
        bool m_scrollToNewContentQueued = false;
        bool m_focusInEntityOutliner = false;
        VQ::EntityId m_scrollToEntity;
        //! How often the scroll to the target has found no row since it was requested.
        int m_scrollRetries = 0;
        bool m_selectionUpdateQueued = false;
        bool m_selectionChangeInProgress = false;
        bool m_scrollToSelectedEnabled = true;
        bool m_dropOperationInProgress = false;
        bool m_expandSelectedEnabled = true;
        bool m_selectionUpdatesEnabled = true;
        bool m_undoRedoInProgress = false;
        bool m_sortContentQueued = false;
        //! Between the start and the end of a prefab propagation: the tree stays frozen.
        bool m_prefabPropagationInProgress = false;
        bool m_inObjectPickMode = false;
        // Play in editor disables the panel; a pick mode that enables it meanwhile must leave it disabled again.
        bool m_playInEditor = false;
        // The host's lock and component mode are held apart from each other and from the game: the end of one hands
        // the panel back only when no other still holds it.
        bool m_editorUiLocked = false;
        bool m_inComponentMode = false;
        EntityOutliner::DisplaySortMode m_sortMode = EntityOutliner::DisplaySortMode::Manually;
    };
} // namespace VqToolsFramework
