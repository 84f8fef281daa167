#pragma once
// A drag handle that moves along one axis of its space: a mouse press starts an
// action at the point where the mouse ray meets the plane through the handle
// that contains the axis and faces the ray best; every move reports how far
// along the axis the mouse has gone since, as a position and as a scale
// offset. It draws as a line of the configured length and colour and is picked
// along that line. It moves nothing itself: callbacks do.

#include <VqToolsFramework/Manipulators/BaseManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>
#include <VqToolsFramework/Picking/Manipulators/ManipulatorBounds.h>

#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    class LinearManipulator : public BaseManipulator
    {
    public:
        VQ_RTTI(LinearManipulator, "{4AF5F6C1-0C4E-4B0B-8C7A-7E6D3B2F1A90}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(LinearManipulator, VQ::SystemAllocator)

        //! Where a drag began, in the handle's local space.
        struct Start
        {
            VQ::Vector3 m_localPosition = VQ::Vector3::CreateZero();
            VQ::Vector3 m_localHitPosition = VQ::Vector3::CreateZero();
            //! +1 when the press lay on the axis's positive side of the handle, else -1.
            float m_sign = 1.0f;
        };
        //! How far the drag has gone along the axis since it began.
        struct Current
        {
            VQ::Vector3 m_localPositionOffset = VQ::Vector3::CreateZero();
            VQ::Vector3 m_localScaleOffset = VQ::Vector3::CreateZero();
        };
        struct Action
        {
            Start m_start;
            Current m_current;
        };
        using MouseActionCallback = VQStd::function<void(const Action&)>;

        //! Manipulators are owned by shared pointers; the manager keeps one while they are registered.
        static std::shared_ptr<LinearManipulator> MakeShared(const VQ::Transform& worldFromLocal);

        void InstallLeftMouseDownCallback(const MouseActionCallback& callback) { m_onLeftMouseDown = callback; }
        void InstallMouseMoveCallback(const MouseActionCallback& callback) { m_onMouseMove = callback; }
        void InstallLeftMouseUpCallback(const MouseActionCallback& callback) { m_onLeftMouseUp = callback; }

        void SetSpace(const VQ::Transform& worldFromLocal);
        void SetLocalTransform(const VQ::Transform& localTransform);
        //! The axis in the handle's local space; it is normalised.
        void SetAxis(const VQ::Vector3& axis);
        const VQ::Vector3& GetAxis() const { return m_axis; }
        void ConfigureView(float length, const VQ::Color& color);

        void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
                  const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) override;

    protected:
        explicit LinearManipulator(const VQ::Transform& worldFromLocal);

    private:
        void OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance) override;
        void OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void InvalidateImpl() override;
        void SetBoundsDirtyImpl() override;

        VQ::Transform WorldFromHandle() const;
        //! The ray's hit on the drag plane in the handle's space; the start hit when the ray runs parallel to the plane.
        VQ::Vector3 LocalHit(const ViewportInteraction::MousePick& pick) const;
        Action CalculateAction(const ViewportInteraction::MousePick& pick) const;

        ManipulatorSpaceWithLocalTransform m_space;
        VQ::Vector3 m_axis = VQ::Vector3(1.0f, 0.0f, 0.0f);
        float m_length = 1.0f;
        VQ::Color m_color = VQ::Color(1.0f, 1.0f, 1.0f, 1.0f);
        Start m_start;
        Picking::RegisteredBoundId m_boundId; //!< 0 until the manager registers the line
        MouseActionCallback m_onLeftMouseDown;
        MouseActionCallback m_onMouseMove;
        MouseActionCallback m_onLeftMouseUp;
    };
} // namespace VqToolsFramework
