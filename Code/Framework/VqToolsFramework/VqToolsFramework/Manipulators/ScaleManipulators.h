#pragma once
// The scale gizmo: three linear handles along the local axes, each drawn as a
// line with a box at its tip, and a white box at the centre for all axes
// together, driven as one group. It computes no scale: each handle reports
// its drag to the owner's callbacks. The uniform handle always drags in the
// space's orientation (along local z) and is only drawn turned with the
// gizmo. Build order: construct, SetLineBoundWidth, SetAxes, ConfigureView
// (which reads the axes), callbacks, Register.

#include <VqToolsFramework/Manipulators/LinearManipulator.h>
#include <VqToolsFramework/Manipulators/Manipulators.h>

#include <array>
#include <memory>

namespace VqToolsFramework
{
    class ScaleManipulators : public Manipulators
    {
    public:
        VQ_RTTI(ScaleManipulators, "{C6350CE0-7B7A-46F8-B65F-D4A54DD9A7D9}")
        VQ_CLASS_ALLOCATOR(ScaleManipulators, VQ::SystemAllocator)

        explicit ScaleManipulators(const VQ::Transform& worldFromLocal);
        ~ScaleManipulators() override;

        void SetAxes(const VQ::Vector3& axis1, const VQ::Vector3& axis2, const VQ::Vector3& axis3);
        //! New views for every handle: a line and a tip box per axis, a white box at the centre.
        void ConfigureView(float axisLength, const VQ::Color& axis1Color, const VQ::Color& axis2Color, const VQ::Color& axis3Color);
        //! Taken by the next ConfigureView.
        void SetLineBoundWidth(float lineBoundWidth) { m_lineBoundWidth = lineBoundWidth; }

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
        std::array<VQStd::shared_ptr<LinearManipulator>, 3> m_axisScaleManipulators;
        VQStd::shared_ptr<LinearManipulator> m_uniformScaleManipulator;
        float m_lineBoundWidth = 0.01f;
    };
} // namespace VqToolsFramework
