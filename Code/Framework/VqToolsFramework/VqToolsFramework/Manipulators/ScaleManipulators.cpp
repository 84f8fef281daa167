#include <VqToolsFramework/Manipulators/ScaleManipulators.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr float UniformHandleLength = 0.3f;
    } // namespace

    ScaleManipulators::ScaleManipulators(const VQ::Transform& worldFromLocal)
    {
        for (auto& manipulator : m_axisScaleManipulators)
        {
            manipulator = LinearManipulator::MakeShared(worldFromLocal);
        }
        m_uniformScaleManipulator = LinearManipulator::MakeShared(worldFromLocal);
        m_uniformScaleManipulator->ConfigureView(UniformHandleLength, VQ::Color(1.0f, 1.0f, 1.0f, 1.0f));
        SetSpace(worldFromLocal);
    }

    ScaleManipulators::~ScaleManipulators()
    {
        Unregister();
    }

    void ScaleManipulators::SetAxes(const VQ::Vector3& axis1, const VQ::Vector3& axis2, const VQ::Vector3& axis3)
    {
        m_axisScaleManipulators[0]->SetAxis(axis1);
        m_axisScaleManipulators[1]->SetAxis(axis2);
        m_axisScaleManipulators[2]->SetAxis(axis3);
        m_uniformScaleManipulator->SetAxis(axis1);
    }

    void ScaleManipulators::ConfigureView(float axisLength, const VQ::Color& axis1Color, const VQ::Color& axis2Color, const VQ::Color& axis3Color)
    {
        m_axisScaleManipulators[0]->ConfigureView(axisLength, axis1Color);
        m_axisScaleManipulators[1]->ConfigureView(axisLength, axis2Color);
        m_axisScaleManipulators[2]->ConfigureView(axisLength, axis3Color);
    }

    void ScaleManipulators::InstallAxisLeftMouseDownCallback(const LinearManipulator::MouseActionCallback& callback)
    {
        for (auto& manipulator : m_axisScaleManipulators)
        {
            manipulator->InstallLeftMouseDownCallback(callback);
        }
    }

    void ScaleManipulators::InstallAxisMouseMoveCallback(const LinearManipulator::MouseActionCallback& callback)
    {
        for (auto& manipulator : m_axisScaleManipulators)
        {
            manipulator->InstallMouseMoveCallback(callback);
        }
    }

    void ScaleManipulators::InstallAxisLeftMouseUpCallback(const LinearManipulator::MouseActionCallback& callback)
    {
        for (auto& manipulator : m_axisScaleManipulators)
        {
            manipulator->InstallLeftMouseUpCallback(callback);
        }
    }

    void ScaleManipulators::InstallUniformLeftMouseDownCallback(const LinearManipulator::MouseActionCallback& callback)
    {
        m_uniformScaleManipulator->InstallLeftMouseDownCallback(callback);
    }

    void ScaleManipulators::InstallUniformMouseMoveCallback(const LinearManipulator::MouseActionCallback& callback)
    {
        m_uniformScaleManipulator->InstallMouseMoveCallback(callback);
    }

    void ScaleManipulators::InstallUniformLeftMouseUpCallback(const LinearManipulator::MouseActionCallback& callback)
    {
        m_uniformScaleManipulator->InstallLeftMouseUpCallback(callback);
    }

    void ScaleManipulators::ProcessManipulators(const VQStd::function<void(BaseManipulator*)>& manipulatorFn)
    {
        for (auto& manipulator : m_axisScaleManipulators)
        {
            manipulatorFn(manipulator.get());
        }
        manipulatorFn(m_uniformScaleManipulator.get());
    }

    void ScaleManipulators::SetSpaceImpl(const VQ::Transform& worldFromLocal)
    {
        for (auto& manipulator : m_axisScaleManipulators)
        {
            manipulator->SetSpace(worldFromLocal);
        }
        m_uniformScaleManipulator->SetSpace(worldFromLocal);
    }

    void ScaleManipulators::SetLocalTransformImpl(const VQ::Transform& localTransform)
    {
        for (auto& manipulator : m_axisScaleManipulators)
        {
            manipulator->SetLocalTransform(localTransform);
        }
        m_uniformScaleManipulator->SetLocalTransform(localTransform);
    }

    // The group's local transform already holds the new part; the handles take it whole.
    void ScaleManipulators::SetLocalPositionImpl(const VQ::Vector3&)
    {
        SetLocalTransformImpl(GetLocalTransform());
    }

    void ScaleManipulators::SetLocalOrientationImpl(const VQ::Quaternion&)
    {
        SetLocalTransformImpl(GetLocalTransform());
    }
} // namespace VqToolsFramework
