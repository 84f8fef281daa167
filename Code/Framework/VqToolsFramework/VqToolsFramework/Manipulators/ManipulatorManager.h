#pragma once
// The hub of one set of manipulators in one viewport context. It hands out
// manipulator ids, keeps every registered manipulator alive, owns the picking
// bounds of their views, decides which manipulator a press grabs and routes
// the following moves, wheel turns and the matching release to it alone, and
// draws all manipulators each frame. Manipulators and views reach it only
// through ManipulatorManagerRequestBus at its id. Main thread only.

#include <VqToolsFramework/Manipulators/BaseManipulator.h>
#include <VqToolsFramework/Picking/Manipulators/ManipulatorBoundManager.h>

namespace VqToolsFramework
{
    enum class ConsumeMouseMoveResult
    {
        NotConsumed = 0,
        Interacting = 1,
        Consumed = 2,
    };

    struct ManipulatorHit
    {
        float m_distance = 0.0f;
        VQStd::shared_ptr<BaseManipulator> m_manipulator;
    };

    class ManipulatorManager
        : private ManipulatorManagerRequestBus::Handler
        , private EditorEntityInfoNotificationBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(ManipulatorManager, VQ::SystemAllocator)

        explicit ManipulatorManager(ManipulatorManagerId managerId);
        ManipulatorManager(const ManipulatorManager&) = delete;
        ManipulatorManager& operator=(const ManipulatorManager&) = delete;
        //! Leaves every manipulator it held unregistered.
        ~ManipulatorManager() override;

        //! True when a manipulator took the press, and during a drag whatever the press hit.
        bool ConsumeViewportMousePress(const ViewportInteraction::MouseInteraction& interaction);
        //! True when the release ends the drag of the button that started it.
        bool ConsumeViewportMouseRelease(const ViewportInteraction::MouseInteraction& interaction);
        ConsumeMouseMoveResult ConsumeViewportMouseMove(const ViewportInteraction::MouseInteraction& interaction);
        bool ConsumeViewportMouseWheel(const ViewportInteraction::MouseInteraction& interaction);
        //! Draws every manipulator, then refreshes which one is under the mouse unless one is dragged.
        void DrawManipulators(VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
                              const ViewportInteraction::MouseInteraction& mouseInteraction);
        VQStd::optional<ManipulatorHit> PickManipulator(const ViewportInteraction::MousePick& mousePick);

        // ManipulatorManagerRequests
        void RegisterManipulator(VQStd::shared_ptr<BaseManipulator> manipulator) override;
        void UnregisterManipulator(BaseManipulator* manipulator) override;
        void DeleteManipulatorBound(Picking::RegisteredBoundId boundId) override;
        void SetBoundDirty(Picking::RegisteredBoundId boundId) override;
        bool IsInteracting() const override { return m_activeManipulator != nullptr; }
        Picking::RegisteredBoundId UpdateBound(
            ManipulatorId manipulatorId, Picking::RegisteredBoundId boundId, const Picking::BoundRequestShapeBase& boundShapeData) override;

    private:
        enum class MouseButton
        {
            Left = 0,
            Right = 1,
        };

        // EditorEntityInfoNotifications
        void OnEntityInfoUpdatedVisibility(VQ::EntityId entityId, bool visible) override;

        //! Whether the manipulator is still in this manager's map.
        bool IsRegisteredHere(const BaseManipulator& manipulator) const;
        //! The manipulators registered now, for a walk whose calls may register or unregister some.
        VQStd::vector<VQStd::shared_ptr<BaseManipulator>> RegisteredManipulators() const;
        //! Ends the drag in progress as its button's release would, where the pointer was last seen.
        void ReleaseActiveManipulator();
        //! Ends the drag in progress with the release given, sent to the drag's button.
        void EndDrag(const ViewportInteraction::MouseInteraction& release);
        VQStd::shared_ptr<BaseManipulator> PerformRaycast(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance);
        VQStd::pair<float, ManipulatorId> PickManipulatorId(const ViewportInteraction::MousePick& mousePick);
        void RefreshMouseOverState(const ViewportInteraction::MousePick& mousePick);

        ManipulatorManagerId m_manipulatorManagerId;
        VQ::u64 m_nextManipulatorIdToGenerate = 1;
        VQStd::unordered_map<ManipulatorId, VQStd::shared_ptr<BaseManipulator>> m_manipulatorIdToPtrMap;
        VQStd::unordered_map<Picking::RegisteredBoundId, ManipulatorId> m_boundIdToManipulatorIdMap;
        VQStd::shared_ptr<BaseManipulator> m_activeManipulator;
        Picking::ManipulatorBoundManager m_boundManager;
        VQStd::optional<MouseButton> m_activeMouseButton;
        //! The last interaction the active manipulator was given: a drag ended for it is released there.
        ViewportInteraction::MouseInteraction m_lastDragInteraction;
        //! Set while the destructor empties the list: registrations made from the callbacks it runs are refused.
        bool m_shuttingDown = false;
        //! Watched by the calls that go on after calling out to a manipulator: its owner may destroy this manager there.
        bool* m_destroyedWhileCalling = nullptr;
    };
} // namespace VqToolsFramework
