#pragma once
// A ring that turns something about one axis. A press records where the mouse
// ray met the ring's plane (or, for a ring seen nearly edge-on, a plane that
// faces the camera through the picked point); every later event adds the
// signed angle swept around the centre since the previous one, released in
// whole angle steps while the viewport snaps angles. Centre and axis stay as
// they were at the press for the whole drag. It turns nothing itself:
// callbacks do. It is drawn by one view, which must be set before drawing.

#include <VqToolsFramework/Manipulators/BaseManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>
#include <VqToolsFramework/Manipulators/ManipulatorView.h>

namespace VqToolsFramework
{
    namespace AngularManipulatorRecords
    {
        struct Fixed
        {
            VQ::Vector3 m_axis = VQ::Vector3(1.0f, 0.0f, 0.0f); //!< local, any length
        };

        //! The drag state between events, in world space; angles in radians.
        struct ActionInternal
        {
            VQ::Transform m_worldFromLocal = VQ::Transform::CreateIdentity(); //!< at the press, scale 1
            VQ::Transform m_localTransform = VQ::Transform::CreateIdentity(); //!< at the press, scale 1
            VQ::Vector3 m_planePoint = VQ::Vector3::CreateZero();
            VQ::Vector3 m_planeNormal = VQ::Vector3::CreateZero();
            VQ::Vector3 m_startWorldHitPosition = VQ::Vector3::CreateZero();
            float m_preSnapRotation = 0.0f; //!< gathered while snapping, not yet released as whole steps
            float m_rotation = 0.0f; //!< total since the press
            VQ::Vector3 m_currentWorldHitPosition = VQ::Vector3::CreateZero();
        };

        struct Start
        {
            VQ::Quaternion m_space = VQ::Quaternion::CreateIdentity();
            VQ::Quaternion m_rotation = VQ::Quaternion::CreateIdentity();
            VQ::Vector3 m_worldHitPosition = VQ::Vector3::CreateZero();
        };

        struct Current
        {
            float m_deltaAngle = 0.0f; //!< total since the press
            VQ::Quaternion m_delta = VQ::Quaternion::CreateIdentity(); //!< that angle about the local fixed axis
            VQ::Vector3 m_worldHitPosition = VQ::Vector3::CreateZero();
        };

        struct Action
        {
            Fixed m_fixed;
            Start m_start;
            Current m_current;
            ViewportInteraction::KeyboardModifiers m_modifiers;
        };
    } // namespace AngularManipulatorRecords

    class AngularManipulator
        : public BaseManipulator
        , public ManipulatorSpaceWithLocalTransform
    {
    public:
        VQ_RTTI(AngularManipulator, "{01CB40F9-4537-4187-A8A6-1A12356D3FD1}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(AngularManipulator, VQ::SystemAllocator)

        using Fixed = AngularManipulatorRecords::Fixed;
        using ActionInternal = AngularManipulatorRecords::ActionInternal;
        using Start = AngularManipulatorRecords::Start;
        using Current = AngularManipulatorRecords::Current;
        using Action = AngularManipulatorRecords::Action;
        using MouseActionCallback = VQStd::function<void(const Action&)>;

        static VQStd::shared_ptr<AngularManipulator> MakeShared(const VQ::Transform& worldFromLocal);

        void InstallLeftMouseDownCallback(const MouseActionCallback& callback) { m_onLeftMouseDownCallback = callback; }
        void InstallLeftMouseUpCallback(const MouseActionCallback& callback) { m_onLeftMouseUpCallback = callback; }
        void InstallMouseMoveCallback(const MouseActionCallback& callback) { m_onMouseMoveCallback = callback; }

        //! An existing view keeps the axis it copied.
        void SetAxis(const VQ::Vector3& axis) { m_fixed.m_axis = axis; }
        const VQ::Vector3& GetAxis() const { return m_fixed.m_axis; }
        void SetView(VQStd::unique_ptr<ManipulatorView>&& view) { m_manipulatorView = std::move(view); }
        ManipulatorView* GetView() const { return m_manipulatorView.get(); }

        ManipulatorState CalculateManipulatorState() const;

        void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
            const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) override;

        static ActionInternal CalculateManipulationDataStart(const Fixed& fixed, const VQ::Transform& worldFromLocal,
            const VQ::Transform& localTransform, const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float rayIntersectionDistance);
        //! Advances the drag state by the event and returns its action.
        static Action CalculateManipulationDataAction(const Fixed& fixed, ActionInternal& actionInternal, const VQ::Transform& worldFromLocal,
            const VQ::Transform& localTransform, bool snapping, float angleStepDegrees, const VQ::Vector3& rayOrigin,
            const VQ::Vector3& rayDirection, ViewportInteraction::KeyboardModifiers keyboardModifiers);

    protected:
        explicit AngularManipulator(const VQ::Transform& worldFromLocal);

    private:
        void InvalidateImpl() override;
        void OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance) override;
        void OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void SetBoundsDirtyImpl() override;

        Action AdvanceAction(const ViewportInteraction::MouseInteraction& interaction);

        Fixed m_fixed;
        ActionInternal m_actionInternal;
        MouseActionCallback m_onLeftMouseDownCallback;
        MouseActionCallback m_onLeftMouseUpCallback;
        MouseActionCallback m_onMouseMoveCallback;
        VQStd::unique_ptr<ManipulatorView> m_manipulatorView;
    };
} // namespace VqToolsFramework
