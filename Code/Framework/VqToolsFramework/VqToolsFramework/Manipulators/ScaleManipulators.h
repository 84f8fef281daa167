#pragma once
// The scale gizmo: three linear handles, one per axis, and a fourth for all
// axes together, driven as one group. Each axis handle reports its own drags;
// the uniform handle reports drags along the first axis, which callers apply to
// every axis in proportion.

#include <VqToolsFramework/Manipulators/LinearManipulator.h>
#include <VqToolsFramework/Manipulators/Manipulators.h>

#include <array>
#include <memory>

namespace VqToolsFramework
{
    class ScaleManipulators : public Manipulators
    {
    public:
        VQ_RTTI(ScaleManipulators, "{D1A2C3B4-5E6F-4A7B-8C9D-0E1F2A3B4C5E}")
        VQ_CLASS_ALLOCATOR(ScaleManipulators, VQ::SystemAllocator)

        explicit ScaleManipulators(const VQ::Transform& worldFromLocal);
        ~ScaleManipulators() override;

        void SetAxes(const VQ::Vector3& axis1, const VQ::Vector3& axis2, const VQ::Vector3& axis3);
        //! The three axis handles take their length and colour; the uniform handle is a short white one.
        void ConfigureView(float axisLength, const VQ::Color& axis1Color, const VQ::Color& axis2Color, const VQ::Color& axis3Color);

        void InstallAxisLeftMouseDownCallback(const LinearManipulator::MouseActionCallback& callback);
        void InstallAxisMouseMoveCallback(const LinearManipulator::MouseActionCallback& callback);
        void InstallAxisLeftMouseUpCallback(const LinearManipulator::MouseActionCallback& callback);
        void InstallUniformLeftMouseDownCallback(const LinearManipulator::MouseActionCallback& callback);
        void InstallUniformMouseMoveCallback(const LinearManipulator::MouseActionCallback& callback);
        void InstallUniformLeftMouseUpCallback(const LinearManipulator::MouseActionCallback& callback);

        LinearManipulator& AxisManipulator(int axis) { return *m_axisScaleManipulators[static_cast<std::size_t>(axis)]; }
        LinearManipulator& UniformManipulator() { return *m_uniformScaleManipulator; }

    protected:
        void ProcessManipulators(const VQStd::function<void(BaseManipulator*)>& manipulatorFn) override;
        void SetSpaceImpl(const VQ::Transform& worldFromLocal) override;
        void SetLocalTransformImpl(const VQ::Transform& localTransform) override;
        void SetLocalPositionImpl(const VQ::Vector3& localPosition) override;
        void SetLocalOrientationImpl(const VQ::Quaternion& localOrientation) override;

    private:
        std::array<std::shared_ptr<LinearManipulator>, 3> m_axisScaleManipulators;
        std::shared_ptr<LinearManipulator> m_uniformScaleManipulator;
    };
} // namespace VqToolsFramework
