#include <VqToolsFramework/Manipulators/ManipulatorView.h>

#include <VqToolsFramework/Manipulators/BaseManipulator.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>

namespace VqToolsFramework
{
    VQ::Vector3 ManipulatorState::TransformPoint(const VQ::Vector3& point) const
    {
        return m_worldFromLocal.TransformPoint(m_nonUniformScale * point);
    }

    VQ::Vector3 ManipulatorState::TransformDirectionNoScaling(const VQ::Vector3& direction) const
    {
        return WorldDirection(m_worldFromLocal, direction);
    }

    ManipulatorView::ManipulatorView()
        : ManipulatorView(true)
    {
    }

    ManipulatorView::ManipulatorView(bool screenSizeFixed)
        : m_mouseOverColor(BaseManipulator::s_defaultMouseOverColor)
        , m_screenSizeFixed(screenSizeFixed)
    {
    }

    ManipulatorView::~ManipulatorView()
    {
        Invalidate(m_managerId);
    }

    // A bound id is the manager's own number: another manager may hold another manipulator's bound under it. So the
    // bound is only ever asked of the manager that gave it, and a view drawn for another manager first gives its
    // bound back to the old one, which would otherwise go on picking it for good.
    void ManipulatorView::RefreshBound(ManipulatorManagerId managerId, ManipulatorId manipulatorId, const Picking::BoundRequestShapeBase& bound)
    {
        if (managerId != m_managerId)
        {
            Invalidate(m_managerId);
        }
        ManipulatorManagerRequestBus::EventResult(m_boundId, managerId, &ManipulatorManagerRequests::UpdateBound, manipulatorId, m_boundId, bound);
        m_managerId = managerId;
        m_boundDirty = false;
    }

    void ManipulatorView::RefreshBoundInternal(
        ManipulatorManagerId managerId, ManipulatorId manipulatorId, const Picking::BoundRequestShapeBase& bound)
    {
        if (m_screenSizeFixed || m_boundDirty)
        {
            RefreshBound(managerId, manipulatorId, bound);
        }
    }

    void ManipulatorView::SetBoundDirty(ManipulatorManagerId managerId)
    {
        ManipulatorManagerRequestBus::Event(HolderOfBound(managerId), &ManipulatorManagerRequests::SetBoundDirty, m_boundId);
        m_boundDirty = true;
    }

    void ManipulatorView::Invalidate(ManipulatorManagerId managerId)
    {
        if (m_boundId != Picking::RegisteredBoundId())
        {
            ManipulatorManagerRequestBus::Event(HolderOfBound(managerId), &ManipulatorManagerRequests::DeleteManipulatorBound, m_boundId);
            m_boundId = Picking::RegisteredBoundId();
        }
    }

    ManipulatorManagerId ManipulatorView::HolderOfBound(ManipulatorManagerId managerId) const
    {
        return m_boundId != Picking::RegisteredBoundId() ? m_managerId : managerId;
    }

    float ManipulatorView::ManipulatorViewScaleMultiplier(const VQ::Vector3& worldPosition, const VqFramework::CameraState& cameraState) const
    {
        const float multiplier = m_screenSizeFixed ? CalculateScreenToWorldMultiplier(worldPosition, cameraState) : 1.0f;
        return multiplier * ManipulatorViewBaseScale();
    }

    VQ::Vector3 CameraCorrectAxis(
        const VQ::Vector3& axis, const ManipulatorState& manipulatorState, const VqFramework::CameraState& cameraState, bool* flipped)
    {
        bool flip = false;
        if (FlipManipulatorAxesTowardsView())
        {
            const VQ::Vector3 position = manipulatorState.m_worldFromLocal.TransformPoint(manipulatorState.m_localPosition);
            const VQ::Vector3 direction = WorldDirection(manipulatorState.m_worldFromLocal, axis);
            // At right angles, degenerate or not a number: the sign stays.
            flip = (position - cameraState.m_position).Dot(direction) > 0.0f;
        }
        if (flipped)
        {
            *flipped = flip;
        }
        return flip ? -axis : axis;
    }

    VQ::Vector3 UnscaledTransformPoint(const VQ::Transform& transform, const VQ::Vector3& point)
    {
        return transform.GetTranslation() + transform.GetRotation().GetNormalized().TransformVector(point);
    }

    VQ::Vector3 WorldDirection(const VQ::Transform& transform, const VQ::Vector3& vector)
    {
        return transform.GetRotation().TransformVector(vector).GetNormalizedSafe();
    }
} // namespace VqToolsFramework

namespace VqToolsFramework
{
    void DrawManipulatorViews(const ManipulatorViews& views, ManipulatorManagerId managerId, const ManipulatorManagerState& managerState,
        ManipulatorId manipulatorId, const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay,
        const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        // A view may replace its owner's views while it is drawn (a sphere's colour function is the owner's code):
        // the frame draws the views it began with, each kept alive until it is done.
        const ManipulatorViews drawn = views;
        for (const auto& view : drawn)
        {
            if (view)
            {
                view->Draw(managerId, managerState, manipulatorId, manipulatorState, debugDisplay, cameraState, mouseInteraction);
            }
        }
    }

    void InvalidateManipulatorViews(const ManipulatorViews& views, ManipulatorManagerId managerId)
    {
        for (const auto& view : views)
        {
            if (view)
            {
                view->Invalidate(managerId);
            }
        }
    }

    void SetManipulatorViewsBoundDirty(const ManipulatorViews& views, ManipulatorManagerId managerId)
    {
        for (const auto& view : views)
        {
            if (view)
            {
                view->SetBoundDirty(managerId);
            }
        }
    }
} // namespace VqToolsFramework
