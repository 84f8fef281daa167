#pragma once
// The base of every viewport drag handle. It owns what all manipulators share:
// the ids a manager gives it on registration, the entity-component pairs whose
// properties it edits, the undo batch of a drag and the performing-action and
// mouse-over flags, and it turns mouse events into calls of the subclass's
// handlers in one fixed order. The manipulator moves nothing itself.
// Every manipulator must be owned by a VQStd::shared_ptr (Register hands the
// manager one made from it) and be unregistered before it is destroyed.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Manipulators/ManipulatorBus.h>
#include <VqToolsFramework/Viewport/ViewportMessages.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Viewport/CameraState.h>

#include <VqCore/Math/Color.h>

namespace VqToolsFramework
{
    class BaseManipulator : public std::enable_shared_from_this<BaseManipulator>
    {
    public:
        VQ_RTTI(BaseManipulator, "{3D1CD58D-C589-464C-BC9A-480D59341AB4}")
        VQ_CLASS_ALLOCATOR(BaseManipulator, VQ::SystemAllocator)

        using EntityComponentIds = VQStd::unordered_set<VQ::EntityComponentIdPair>;

        BaseManipulator(const BaseManipulator&) = delete;
        BaseManipulator& operator=(const BaseManipulator&) = delete;
        virtual ~BaseManipulator();

        static const VQ::Color s_defaultMouseOverColor;

        //! True when the manipulator took the press; false when it has no handler for the button.
        bool OnLeftMouseDown(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance);
        bool OnRightMouseDown(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance);
        void OnLeftMouseUp(const ViewportInteraction::MouseInteraction& interaction);
        void OnRightMouseUp(const ViewportInteraction::MouseInteraction& interaction);
        void OnMouseMove(const ViewportInteraction::MouseInteraction& interaction);
        void OnMouseWheel(const ViewportInteraction::MouseInteraction& interaction);
        //! Updates the mouse-over flag from the picked id, notifies the subclass and returns the flag.
        bool OnMouseOver(ManipulatorId manipulatorId, const ViewportInteraction::MouseInteraction& interaction);
        //! The flag becomes (picked id == own id), except during an action, which freezes it.
        void UpdateMouseOver(ManipulatorId manipulatorId);

        void Register(ManipulatorManagerId managerId);
        void Unregister();
        void SetBoundsDirty();
        //! Drops the bounds and both ids and clears the flags; the pairs stay.
        void Invalidate();

        void AddEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair);
        EntityComponentIds::iterator RemoveEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair);
        EntityComponentIds::iterator RemoveEntityId(VQ::EntityId entityId);
        bool HasEntityId(VQ::EntityId entityId) const;
        bool HasEntityComponentIdPair(const VQ::EntityComponentIdPair& entityComponentIdPair) const;

        ManipulatorId GetManipulatorId() const { return m_manipulatorId; }
        ManipulatorManagerId GetManipulatorManagerId() const { return m_manipulatorManagerId; }
        bool PerformingAction() const { return m_performingAction; }
        bool MouseOver() const { return m_mouseOver; }
        bool Registered() const { return m_manipulatorId != InvalidManipulatorId && m_manipulatorManagerId != InvalidManipulatorManagerId; }

        virtual void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
                          const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) = 0;

    protected:
        BaseManipulator() = default;

        void EnableLeftMouseDownImpl() { m_leftMouseDownEnabled = true; }
        void EnableRightMouseDownImpl() { m_rightMouseDownEnabled = true; }

        void BeginAction();
        void EndAction();
        void EndUndoBatch();
        void NotifyEntityComponentPropertyChanged();
        void ForwardMouseOverEvent(const ViewportInteraction::MouseInteraction& interaction);

        virtual void InvalidateImpl() {}
        virtual void OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance)
        {
            VQ_UNUSED(interaction);
            VQ_UNUSED(rayIntersectionDistance);
        }
        virtual void OnRightMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance)
        {
            VQ_UNUSED(interaction);
            VQ_UNUSED(rayIntersectionDistance);
        }
        virtual void OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) { VQ_UNUSED(interaction); }
        virtual void OnRightMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) { VQ_UNUSED(interaction); }
        virtual void OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction) { VQ_UNUSED(interaction); }
        virtual void OnMouseOverImpl(ManipulatorId manipulatorId, const ViewportInteraction::MouseInteraction& interaction)
        {
            VQ_UNUSED(manipulatorId);
            VQ_UNUSED(interaction);
        }
        virtual void OnMouseWheelImpl(const ViewportInteraction::MouseInteraction& interaction) { VQ_UNUSED(interaction); }
        virtual void SetBoundsDirtyImpl() {}

        const EntityComponentIds& GetEntityComponentIdPairs() const { return m_entityComponentIdPairs; }

    private:
        friend class ManipulatorManager;

        bool OnMouseDown(bool enabled, const char* undoLabel, const ViewportInteraction::MouseInteraction& interaction, float distance,
                         void (BaseManipulator::*handler)(const ViewportInteraction::MouseInteraction&, float));
        void InvalidatePropertyDisplay() const;

        EntityComponentIds m_entityComponentIdPairs;
        ManipulatorId m_manipulatorId = InvalidManipulatorId;
        ManipulatorManagerId m_manipulatorManagerId = InvalidManipulatorManagerId;
        UndoSystem::URSequencePoint* m_undoBatch = nullptr; //!< not owned; open from a mouse-down to its mouse-up
        bool m_performingAction = false;
        bool m_mouseOver = false;
        bool m_leftMouseDownEnabled = false;
        bool m_rightMouseDownEnabled = false;
    };
} // namespace VqToolsFramework
