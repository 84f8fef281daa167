#pragma once
// The editor's default viewport selection: it decides which entities are
// selected when the user clicks or drags a box in the viewport, keeps one
// group of translation, rotation or scale manipulators on the selection,
// records manipulator edits for undo and follows the editor's notifications
// (selection changed elsewhere, transforms changed, entities hidden or
// locked, component mode, play in editor, grid snapping, read-only state).
//
// The tools application owns the editor-wide selection; m_selectedEntityIds
// mirrors it. Every change made here goes through the tools application and
// is marked first (m_didSetSelectedEntities), so the notifications it raises
// record nothing twice. Transform writes made here are marked too
// (m_transformChangedInternally), so the transform-changed handler ignores
// them; drags recompute every entity from the state captured at mouse down,
// parents first. The default selection handler owns one instance and
// forwards the viewport's mouse and display calls to it; the live instance
// is published in the environment variable "EditorTransformComponentSelection"
// for the stateless action handlers. Main thread only, no locks.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationBus.h>
#include <VqToolsFramework/Commands/EditorManipulatorCommandUndoRedoRequestBus.h>
#include <VqToolsFramework/Commands/EntityManipulatorCommand.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityBus.h>
#include <VqToolsFramework/Manipulators/Manipulators.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>
#include <VqToolsFramework/Viewport/CursorState.h>
#include <VqToolsFramework/Viewport/EditorContextMenu.h>
#include <VqToolsFramework/Viewport/ViewportMessages.h>
#include <VqToolsFramework/ViewportSelection/EditorBoxSelect.h>
#include <VqToolsFramework/ViewportSelection/EditorInteractionSystemViewportSelectionRequestBus.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionPivot.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelectionRequestBus.h>
#include <VqToolsFramework/ViewportUi/ViewportUiIds.h>

#include <VqFramework/Viewport/ClickDetector.h>
#include <VqFramework/Viewport/EditorCameraNotificationBus.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <memory>
#include <optional>

namespace VqToolsFramework
{
    class ActionManagerInterface;
    class EditorHelpers;
    class EditorVisibleEntityDataCacheInterface;
    struct EntityBoxSelectData;
    class HotKeyManagerInterface;
    class MenuManagerInterface;
    class ScopedUndoBatch;

    //! The half size of the box drawn around a selected entity's pivot, which a click also names that entity by,
    //! at one screen-to-world unit.
    inline constexpr float PivotBoxScreenSize = 0.075f;

    //! Refreshed whenever the transform mode changes, so the mode actions show which one is checked.
    inline constexpr const char* TransformModeChangedUpdaterIdentifier = "zeno.updater.onTransformModeChanged";

    //! The group of manipulators and the entities it acts on; the group exists exactly when there are lookups.
    struct EntityIdManipulators
    {
        EntityIdMap m_lookups;
        std::unique_ptr<Manipulators> m_manipulators;
    };

    //! With a group: forgets the lookups, unregisters the group and destroys it; without one, nothing.
    void DestroyManipulators(EntityIdManipulators& manipulators);

    //! The manipulators' frame when a drag started, drawn while the drag lasts.
    struct AxisPreview
    {
        VQ::Vector3 m_translation = VQ::Vector3::CreateZero();
        VQ::Quaternion m_orientation = VQ::Quaternion::CreateIdentity();
    };

    //! The Local/Parent/World buttons and the frame the user locked.
    struct SpaceCluster
    {
        ViewportUi::ClusterId m_spaceSelectionClusterId;
        ViewportUi::ButtonId m_localButtonId;
        ViewportUi::ButtonId m_parentButtonId;
        ViewportUi::ButtonId m_worldButtonId;
        std::optional<ReferenceFrame> m_spaceLock;
        VQ::EventHandler<ViewportUi::ButtonId> m_spaceHandler;
    };

    //! The snap-to-world-grid button.
    struct SnappingCluster
    {
        //! Shown only while grid snapping is on as well.
        void TrySetVisible(bool visible);

        ViewportUi::ClusterId m_clusterId;
        ViewportUi::ButtonId m_snapToWorldButtonId;
        VQ::EventHandler<ViewportUi::ButtonId> m_snappingHandler;
    };

    class EditorTransformComponentSelection
        : public ViewportInteraction::ViewportSelectionRequests
        , private ActionManagerRegistrationNotificationBus::Handler
        , private EditorTransformComponentSelectionRequestBus::Handler
        , private ToolsApplicationEventBus::Handler
        , private Camera::EditorCameraNotificationBus::Handler
        , private ViewportEditorModeNotificationsBus::Handler
        , private EditorEntityContextNotificationBus::Handler
        , private EditorEntityVisibilityNotificationBus::Router
        , private EditorEntityLockComponentNotificationBus::Router
        , private EditorManipulatorCommandUndoRedoRequestBus::Handler
        , private VQ::TransformNotificationBus::MultiHandler
        , private ViewportInteraction::ViewportSettingNotificationBus::Handler
        , private ReadOnlyEntityPublicNotificationBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorTransformComponentSelection, VQ::SystemAllocator)

        using Mode = EditorTransformComponentSelectionRequests::Mode;
        using Pivot = EditorTransformComponentSelectionRequests::Pivot;
        using RefreshType = EditorTransformComponentSelectionRequests::RefreshType;

        //! The cache is not owned and must outlive the selection's mouse and display calls (not its destructor).
        explicit EditorTransformComponentSelection(const EditorVisibleEntityDataCacheInterface* entityDataCache);
        EditorTransformComponentSelection(const EditorTransformComponentSelection&) = delete;
        EditorTransformComponentSelection& operator=(const EditorTransformComponentSelection&) = delete;
        //! An unfinished manipulator record is destroyed without reaching the undo stack.
        ~EditorTransformComponentSelection() override;

        //! The live instance, or null.
        static EditorTransformComponentSelection* GetInstance();

        // ViewportSelectionRequests
        void DisplayViewportSelection(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;
        void DisplayViewportSelection2d(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;
        bool HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;

        // EditorTransformComponentSelectionRequests
        Mode GetTransformMode() override;
        void SetTransformMode(Mode mode) override;
        void RefreshManipulators(RefreshType refreshType) override;
        std::optional<VQ::Transform> GetManipulatorTransform() override;
        void OverrideManipulatorOrientation(const VQ::Quaternion& orientation) override;
        void OverrideManipulatorTranslation(const VQ::Vector3& translation) override;
        void CopyTranslationToSelectedEntitiesIndividual(const VQ::Vector3& translation) override;
        void CopyTranslationToSelectedEntitiesGroup(const VQ::Vector3& translation) override;
        void ResetTranslationForSelectedEntitiesLocal() override;
        void CopyOrientationToSelectedEntitiesIndividual(const VQ::Quaternion& orientation) override;
        void CopyOrientationToSelectedEntitiesGroup(const VQ::Quaternion& orientation) override;
        void ResetOrientationForSelectedEntitiesLocal() override;
        void CopyScaleToSelectedEntitiesIndividualLocal(float scale) override;
        void CopyScaleToSelectedEntitiesIndividualWorld(float scale) override;
        void SnapSelectedEntitiesToWorldGrid(float gridSize) override;
        void OverrideComponentModeSwitcher(VQStd::shared_ptr<ComponentModeFramework::ComponentModeSwitcher> componentModeSwitcher) override;
        void DeselectEntities() override;

        // EditorManipulatorCommandUndoRedoRequests
        void UndoRedoEntityManipulatorCommand(std::uint8_t pivotOverride, const VQ::Transform& transform) override;

        //! Takes over the tools application's selection, then rebuilds the manipulators for it.
        void RefreshSelectedEntityIdsAndRegenerateManipulators();
        void RefreshSelectedEntityIds();
        void RefreshSelectedEntityIds(const EntityIdList& selectedEntityIds);
        //! Rebuilds the ids and manipulators when visibility or lock changed since the last time.
        void CheckDirtyEntityIds();

        //! No undo, no notification.
        void AddEntityToSelection(VQ::EntityId entityId);
        void RemoveEntityFromSelection(VQ::EntityId entityId);
        //! Sends the list to the tools application, marked as this object's own change while the request runs.
        void SetSelectedEntities(const EntityIdList& entityIds);
        //! Toggles one entity's membership as one undo step; false for the invalid id.
        bool SelectDeselect(VQ::EntityId entityId);
        //! Replaces the selection by one entity (or none) as one undo step.
        void ChangeSelectedEntity(VQ::EntityId entityId);
        //! Adds to the batch a record that puts the manipulators back where they were; nothing without manipulators.
        void CreateEntityManipulatorDeselectCommand(ScopedUndoBatch& undoBatch);

        //! Asks the editor to delete the selected entities, then empties the selection and both overrides.
        void DeleteSelectedEntities();
        //! Registers the selection's actions with the action manager; the handlers find the live selection themselves.
        static void RegisterActions();

        bool IsEntitySelected(VQ::EntityId entityId) const;
        const EntityIdContainer& GetSelectedEntityIds() const { return m_selectedEntityIds; }
        const EntityIdManipulators& GetEntityIdManipulators() const { return m_entityIdManipulators; }
        const OptionalFrame& GetPivotOverrideFrame() const { return m_pivotOverrideFrame; }
        Pivot GetPivotMode() const { return m_pivotMode; }
        ReferenceFrame GetReferenceFrame() const { return m_referenceFrame; }

        // Manipulators
        void RegenerateManipulators();
        void RegisterManipulator();
        void UnregisterManipulator();
        //! Ends the drag of the manipulators, if one is under way, as its release would.
        void EndManipulatorDrag();
        void ToggleCenterPivotSelection();

        // Transform writes, flagged so that the transform-changed handler ignores them
        void SetEntityWorldTranslation(VQ::EntityId entityId, const VQ::Vector3& worldTranslation);
        void SetEntityLocalTranslation(VQ::EntityId entityId, const VQ::Vector3& localTranslation);
        void SetEntityWorldTransform(VQ::EntityId entityId, const VQ::Transform& worldTransform);
        void SetEntityLocalScale(VQ::EntityId entityId, float localScale);
        void SetEntityLocalRotation(VQ::EntityId entityId, const VQ::Vector3& localRotation);
        void SetEntityLocalRotation(VQ::EntityId entityId, const VQ::Quaternion& localRotation);

        // Manipulator records
        EntityManipulatorCommand::State CreateManipulatorCommandStateFromSelf() const;
        void BeginRecordManipulatorCommand();
        void EndRecordManipulatorCommand();

        // Viewport UI: the selection never creates the clusters itself; a host that wants them calls these once.
        void CreateTransformModeSelectionCluster();
        void CreateSnappingCluster();
        void CreateSpaceSelectionCluster();
        //! Only while the switcher is enabled.
        void CreateComponentModeSwitcher();
        //! Shows or hides all three clusters, the snapping cluster whatever the grid-snapping setting.
        void SetAllViewportUiVisible(bool visible);
        //! Marks the frame's button of the space cluster active (Parent for anything but Local and World).
        void UpdateSpaceCluster(ReferenceFrame referenceFrame);
        const SpaceCluster& GetSpaceCluster() const { return m_spaceCluster; }
        const SnappingCluster& GetSnappingCluster() const { return m_snappingCluster; }
        ViewportUi::ClusterId GetTransformModeClusterId() const { return m_transformModeClusterId; }
        const VQStd::shared_ptr<ComponentModeFramework::ComponentModeSwitcher>& GetComponentModeSwitcher() const { return m_componentModeSwitcher; }
        bool IsViewportUiVisible() const { return m_viewportUiVisible; }

        // Manipulator overrides
        void ClearManipulatorOrientationOverride();
        void ClearManipulatorTranslationOverride();
        void DelegateClearManipulatorOverride();

    private:
        // ActionManagerRegistrationNotifications
        void OnActionUpdaterRegistrationHook() override;
        void OnActionRegistrationHook() override;
        void OnMenuBindingHook() override;

        // ToolsApplicationEvents
        void BeforeEntitySelectionChanged() override;
        void AfterEntitySelectionChanged(const EntityIdList& newlySelectedEntities, const EntityIdList& newlyDeselectedEntities) override;
        // TransformNotification
        void OnTransformChanged(const VQ::Transform& localTM, const VQ::Transform& worldTM) override;
        // EditorCameraNotifications
        void OnViewportViewEntityChanged(const VQ::EntityId& newViewId) override;
        // EditorEntityVisibilityNotifications
        void OnEntityVisibilityChanged(bool visibility) override;
        // EditorEntityLockComponentNotifications
        void OnEntityLockChanged(bool locked) override;
        // ViewportEditorModeNotifications
        void OnEditorModeActivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;
        void OnEditorModeDeactivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;
        // EditorEntityContextNotification
        void OnStartPlayInEditor() override;
        void OnStopPlayInEditor() override;
        // ViewportSettingNotifications
        void OnGridSnappingChanged(bool enabled) override;
        // ReadOnlyEntityPublicNotifications
        void OnReadOnlyEntityStatusChanged(const VQ::EntityId& entityId, bool readOnly) override;

        void SetupBoxSelect();
        void PerformSnapToSurface(const ViewportInteraction::MouseInteractionEvent& mouseInteraction);
        bool PerformGroupDitto(VQ::EntityId entityId);
        bool PerformIndividualDitto(VQ::EntityId entityId);
        bool PerformDitto(VQ::EntityId entityId, bool group);
        //! At the press of a drag: the manipulated entities in hierarchy order, each captured (whole, or only its
        //! position) as the drag's start, and the manipulators' frame kept for the preview.
        EntityIdList BeginManipulatorDrag(bool captureWholeTransform);
        //! The record of a translation copy to the target, made around the override it moves.
        void RecordTranslationCopy(const VQ::Vector3& translation, const ScopedUndoBatch& undoBatch);
        //! One undo step that records the manipulators around the reset; nothing without manipulators.
        void ResetManipulatorOverride(const char* undoName, const VQStd::function<void(Manipulators&)>& reset);
        void DittoManipulator(VQ::EntityId entityId, bool ctrlAndAlt, bool ctrlAndShift,
            const ViewportInteraction::MouseInteractionEvent& mouseInteraction);
        //! The snapping cluster is shown while grid snapping is on, something is selected and the clusters may show.
        void UpdateSnappingClusterVisibility();
        void RemoveClusters();
        void ShowTransformModeActive(Mode mode);
        void SetComponentModeSwitcherVisible(bool visible);

        void CreateEntityIdManipulators();
        void InitializeManipulators(Manipulators& manipulators);
        void CreateTranslationManipulators();
        void CreateRotationManipulators();
        void CreateScaleManipulators();
        //! The state of the manipulators now, their scale set to 1.
        EntityManipulatorCommand::State ManipulatorState() const;

        VQ::EntityId m_hoveredEntityId;
        VQ::EntityId m_cachedEntityIdUnderCursor;
        VQ::EntityId m_viewportViewEntityId;
        EntityIdContainer m_selectedEntityIds;
        const EditorVisibleEntityDataCacheInterface* m_entityDataCache = nullptr;
        std::unique_ptr<EditorHelpers> m_editorHelpers;
        EntityIdManipulators m_entityIdManipulators;
        EditorBoxSelect m_boxSelect;
        //! What the box drag in progress holds, which a deselection mid-drag takes away.
        std::shared_ptr<EntityBoxSelectData> m_boxSelectData;
        std::unique_ptr<EntityManipulatorCommand> m_manipulatorMoveCommand;
        EditorContextMenu m_contextMenu;
        OptionalFrame m_pivotOverrideFrame;
        Mode m_mode = Mode::Translation;
        Pivot m_pivotMode = Pivot::Object;
        ReferenceFrame m_referenceFrame = ReferenceFrame::Local;
        AxisPreview m_axisPreview;
        bool m_refreshManipulatorsPending = false;
        bool m_didSetSelectedEntities = false;
        //! Watches the calls that run outside code which may end this selection (the listeners of a selection change).
        bool* m_destroyedWhileCalling = nullptr;
        bool m_selectedEntityIdsAndManipulatorsDirty = false;
        bool m_transformChangedInternally = false;
        ViewportUi::ClusterId m_transformModeClusterId;
        ViewportUi::ButtonId m_translateButtonId;
        ViewportUi::ButtonId m_rotateButtonId;
        ViewportUi::ButtonId m_scaleButtonId;
        VQ::EventHandler<ViewportUi::ButtonId> m_transformModeSelectionHandler;
        VqFramework::ClickDetector m_clickDetector;
        ViewportInteraction::CursorState m_cursorState;
        SpaceCluster m_spaceCluster;
        SnappingCluster m_snappingCluster;
        VQStd::shared_ptr<ComponentModeFramework::ComponentModeSwitcher> m_componentModeSwitcher;
        bool m_viewportUiVisible = true;
        ActionManagerInterface* m_actionManagerInterface = nullptr;
        HotKeyManagerInterface* m_hotKeyManagerInterface = nullptr;
        MenuManagerInterface* m_menuManagerInterface = nullptr;
    };
} // namespace VqToolsFramework
