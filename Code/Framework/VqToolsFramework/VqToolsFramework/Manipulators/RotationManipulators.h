#pragma once
// The rotation gizmo: three rings about the gizmo's local axes, drawn half
// dotted, and a slightly larger white ring about the direction from the
// camera, re-aimed at the camera every frame while it is not dragged. While a
// ring is dragged the gizmo shows the swept angle for it. It turns nothing
// itself: each ring reports to the owner's callbacks. Build order: construct,
// SetCircleBoundWidth, SetLocalAxes, ConfigureView (which reads the axes),
// callbacks, Register.

#include <VqToolsFramework/Manipulators/AngularManipulatorCircleViewFeedback.h>
#include <VqToolsFramework/Manipulators/Manipulators.h>

#include <array>

namespace VqToolsFramework
{
    class RotationManipulators : public Manipulators
    {
    public:
        VQ_RTTI(RotationManipulators, "{5D1F1D47-1D5B-4E42-B47E-23F108F8BF7D}")
        VQ_CLASS_ALLOCATOR(RotationManipulators, VQ::SystemAllocator)

        explicit RotationManipulators(const VQ::Transform& worldFromLocal);
        ~RotationManipulators() override;

        //! Each ring first hands its action to the swept-angle feedback, then to the callback.
        void InstallLeftMouseDownCallback(const AngularManipulator::MouseActionCallback& callback);
        void InstallMouseMoveCallback(const AngularManipulator::MouseActionCallback& callback);
        void InstallLeftMouseUpCallback(const AngularManipulator::MouseActionCallback& callback);

        void SetLocalAxes(const VQ::Vector3& axis1, const VQ::Vector3& axis2, const VQ::Vector3& axis3);
        //! New circle views for every ring; the view ring's is white and 1.12 times as large.
        void ConfigureView(float radius, const VQ::Color& axis1Color, const VQ::Color& axis2Color, const VQ::Color& axis3Color);
        //! Taken by the next ConfigureView.
        void SetCircleBoundWidth(float circleBoundWidth) { m_circleBoundWidth = circleBoundWidth; }

        //! Re-aims the view ring at the view position unless it is being dragged.
        void RefreshView(const VQ::Vector3& worldViewPosition) override;
        void DisplayFeedback(VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState) override;

        bool PerformingActionViewAxis() const { return m_viewAngularManipulator->PerformingAction(); }
        //! Turns the view ring and, when it is drawn by a circle view, that view's circle.
        void SetViewAxis(const VQ::Vector3& axis);

        AngularManipulator& LocalAngularManipulator(int axis) { return *m_localAngularManipulators[static_cast<std::size_t>(axis)]; }
        AngularManipulator& ViewAngularManipulator() { return *m_viewAngularManipulator; }
        const AngularManipulatorCircleViewFeedback& Feedback() const { return m_angularManipulatorFeedback; }

    protected:
        void ProcessManipulators(const VQStd::function<void(BaseManipulator*)>& manipulatorFn) override;
        void SetSpaceImpl(const VQ::Transform& worldFromLocal) override;
        void SetLocalTransformImpl(const VQ::Transform& localTransform) override;
        void SetLocalPositionImpl(const VQ::Vector3& localPosition) override;
        void SetLocalOrientationImpl(const VQ::Quaternion& localOrientation) override;

    private:
        using InstallFn = void (AngularManipulator::*)(const AngularManipulator::MouseActionCallback&);
        void InstallEverywhere(InstallFn install, const AngularManipulator::MouseActionCallback& callback);
        void ForEachRing(const VQStd::function<void(AngularManipulator&)>& ringFn);

        std::array<VQStd::shared_ptr<AngularManipulator>, 3> m_localAngularManipulators;
        VQStd::shared_ptr<AngularManipulator> m_viewAngularManipulator;
        AngularManipulatorCircleViewFeedback m_angularManipulatorFeedback;
        float m_circleBoundWidth = 0.1f;
    };
} // namespace VqToolsFramework
