/*
 * Groups three axis handles and one uniform handle into a scale gizmo that scales nothing itself:
 * drags reach the owner through callbacks, installed separately for the axes and for the uniform
 * handle. SetAxes must come before ConfigureView, which places the boxes along the axes it reads
 * back. Position and space go to all four handles alike. Orientation doesn't: the uniform handle
 * stays unrotated for measuring, and its drawn rotation is set separately.
 */
#include <VqToolsFramework/Manipulators/ScaleManipulators.h>

#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>

namespace VqToolsFramework
{
    ScaleManipulators::ScaleManipulators(const VQ::Transform& worldFromLocal)
    {
        // The handles are created before SetSpace, as SetSpaceImpl calls into each of them
        // unchecked.
        for (auto& manipulator : m_axisScaleManipulators)
        {
            manipulator = LinearManipulator::MakeShared(worldFromLocal);
        }
        m_uniformScaleManipulator = LinearManipulator::MakeShared(worldFromLocal);
        SetSpace(worldFromLocal);
    }

    ScaleManipulators::~ScaleManipulators()
    {
        // Has to run while the handles are still alive, and they are destroyed before the base
        // class is.
        Unregister();
    }

    void ScaleManipulators::SetAxes(const VQ::Vector3& axis1, const VQ::Vector3& axis2, const VQ::Vector3& axis3)
    {
        m_axisScaleManipulators[0]->SetAxis(axis1);
        m_axisScaleManipulators[1]->SetAxis(axis2);
        m_axisScaleManipulators[2]->SetAxis(axis3);
        // The uniform handle measures along Z whatever the three axes are, so its drag amount
        // doesn't depend on them.
        m_uniformScaleManipulator->SetAxis(VQ::Vector3::CreateAxisZ());
        // Lets the box be drawn with the rotation from SetLocalTransformImpl although the handle's
        // own orientation is the identity.
        m_uniformScaleManipulator->EnableDrawOrientationOverride(true);
    }

    void ScaleManipulators::ConfigureView(float axisLength, const VQ::Color& axis1Color, const VQ::Color& axis2Color, const VQ::Color& axis3Color)
    {
        // Read once per call, so a changed box size shows only after ConfigureView runs again.
        const float halfExtent = ScaleManipulatorBoxHalfExtent();
        const VQ::Vector3 halfExtents(halfExtent);
        const VQ::Color colors[] = { axis1Color, axis2Color, axis3Color };
        for (std::size_t i = 0; i < m_axisScaleManipulators.size(); ++i)
        {
            // With axis X, length 2.0 and half extent 0.1, the line ends at 2.0 and the box is
            // centred at (1.9, 0, 0), so it spans 1.8 to 2.0. This holds for a unit axis; a longer
            // one would push the box past that point.
            LinearManipulator& manipulator = *m_axisScaleManipulators[i];
            ManipulatorViews views;
            views.push_back(CreateManipulatorViewLine(manipulator, colors[i], axisLength, m_lineBoundWidth));
            // The box's outer face is flush with the line's tip.
            views.push_back(CreateManipulatorViewBox(
                VQ::Transform::CreateIdentity(), colors[i], manipulator.GetAxis() * (axisLength - halfExtent), halfExtents));
            manipulator.SetViews(std::move(views));
        }
        ManipulatorViews uniformViews;
        // Centred on the gizmo's origin and as large as the axis boxes.
        uniformViews.push_back(CreateManipulatorViewBox(
            VQ::Transform::CreateIdentity(), VQ::Color(1.0f, 1.0f, 1.0f, 1.0f), VQ::Vector3::CreateZero(), halfExtents));
        m_uniformScaleManipulator->SetViews(std::move(uniformViews));
    }

    // Leaves out the uniform handle: without its own InstallUniform calls, dragging the centre box
    // reaches no callback of the owner.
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

    // Passes raw pointers that the gizmo goes on owning, the axis handles first and the uniform
    // handle last.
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
        // The rotation goes to the drawing alone. If the gizmo is turned 90 degrees about X, the
        // axis handles and the drawn box turn, but a uniform drag is still measured along the
        // space's Z.
        m_uniformScaleManipulator->SetDrawOrientationOverride(localTransform.GetRotation().GetNormalized());
        m_uniformScaleManipulator->SetLocalPosition(localTransform.GetTranslation());
        // Set explicitly so that no earlier orientation is left on the handle to tilt its
        // measuring axis.
        m_uniformScaleManipulator->SetLocalOrientation(VQ::Quaternion::CreateIdentity());
    }

    void ScaleManipulators::SetLocalPositionImpl(const VQ::Vector3& localPosition)
    {
        for (auto& manipulator : m_axisScaleManipulators)
        {
            manipulator->SetLocalPosition(localPosition);
        }
        // Moved with the others, or the centre box would come away from the point where the axis
        // lines meet.
        m_uniformScaleManipulator->SetLocalPosition(localPosition);
    }

    // The uniform handle keeps the space's orientation and the drawn orientation it had.
    void ScaleManipulators::SetLocalOrientationImpl(const VQ::Quaternion& localOrientation)
    {
        // Only SetLocalTransformImpl updates the rotation the uniform box is drawn with, so a
        // caller who wants the box to turn too has to set the whole transform.
        for (auto& manipulator : m_axisScaleManipulators)
        {
            manipulator->SetLocalOrientation(localOrientation);
        }
    }
} // namespace VqToolsFramework
