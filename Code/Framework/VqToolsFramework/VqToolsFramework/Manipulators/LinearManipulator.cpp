#include <VqToolsFramework/Manipulators/LinearManipulator.h>

#include <VqToolsFramework/Picking/Manipulators/BoundRequestShapes.h>

#include <cmath>

namespace VqToolsFramework
{
    namespace
    {
        //! How far from the drawn line a press still picks the handle.
        constexpr float PickWidth = 0.1f;
    } // namespace

    std::shared_ptr<LinearManipulator> LinearManipulator::MakeShared(const VQ::Transform& worldFromLocal)
    {
        return std::shared_ptr<LinearManipulator>(new LinearManipulator(worldFromLocal));
    }

    LinearManipulator::LinearManipulator(const VQ::Transform& worldFromLocal)
    {
        m_space.SetSpace(worldFromLocal);
        EnableLeftMouseDownImpl();
    }

    void LinearManipulator::SetSpace(const VQ::Transform& worldFromLocal)
    {
        m_space.SetSpace(worldFromLocal);
        SetBoundsDirty();
    }

    void LinearManipulator::SetLocalTransform(const VQ::Transform& localTransform)
    {
        m_space.SetLocalTransform(localTransform);
        SetBoundsDirty();
    }

    void LinearManipulator::SetAxis(const VQ::Vector3& axis)
    {
        m_axis = axis.GetNormalized();
        SetBoundsDirty();
    }

    void LinearManipulator::ConfigureView(float length, const VQ::Color& color)
    {
        m_length = length;
        m_color = color;
        SetBoundsDirty();
    }

    VQ::Transform LinearManipulator::WorldFromHandle() const
    {
        return m_space.GetSpace() * m_space.GetLocalTransform();
    }

    VQ::Vector3 LinearManipulator::LocalHit(const ViewportInteraction::MousePick& pick) const
    {
        const VQ::Transform worldFromHandle = WorldFromHandle();
        const VQ::Transform handleFromWorld = worldFromHandle.GetInverse();
        const VQ::Vector3 origin = handleFromWorld.TransformPoint(pick.m_rayOrigin);
        const VQ::Vector3 direction = handleFromWorld.TransformVector(pick.m_rayDirection);
        // The plane holds the axis and is turned towards the ray as far as it can be.
        const VQ::Vector3 normal = m_axis.Cross(direction.Cross(m_axis));
        const float facing = normal.Dot(direction);
        if (std::fabs(facing) < 1e-6f)
        {
            return m_start.m_localHitPosition;
        }
        const float distance = -normal.Dot(origin) / facing;
        return origin + direction * distance;
    }

    LinearManipulator::Action LinearManipulator::CalculateAction(const ViewportInteraction::MousePick& pick) const
    {
        Action action;
        action.m_start = m_start;
        const float along = (LocalHit(pick) - m_start.m_localHitPosition).Dot(m_axis);
        action.m_current.m_localPositionOffset = m_axis * along;
        action.m_current.m_localScaleOffset = m_axis * along;
        return action;
    }

    void LinearManipulator::OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float)
    {
        m_start = Start();
        m_start.m_localPosition = m_space.GetLocalTransform().GetTranslation();
        m_start.m_localHitPosition = LocalHit(interaction.m_mousePick);
        m_start.m_sign = m_start.m_localHitPosition.Dot(m_axis) >= 0.0f ? 1.0f : -1.0f;
        if (m_onLeftMouseDown)
        {
            m_onLeftMouseDown(CalculateAction(interaction.m_mousePick));
        }
    }

    void LinearManipulator::OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (m_onMouseMove)
        {
            m_onMouseMove(CalculateAction(interaction.m_mousePick));
        }
    }

    void LinearManipulator::OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction)
    {
        if (m_onLeftMouseUp)
        {
            m_onLeftMouseUp(CalculateAction(interaction.m_mousePick));
        }
    }

    void LinearManipulator::Draw(const ManipulatorManagerState&, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState&,
                                 const ViewportInteraction::MouseInteraction&)
    {
        const VQ::Transform worldFromHandle = WorldFromHandle();
        const VQ::Vector3 start = worldFromHandle.GetTranslation();
        const VQ::Vector3 end = worldFromHandle.TransformPoint(m_axis * m_length);
        debugDisplay.SetColor(MouseOver() ? s_defaultMouseOverColor : m_color);
        debugDisplay.DrawLine(start, end);

        Picking::BoundShapeLineSegment bound;
        bound.m_start = start;
        bound.m_end = end;
        bound.m_width = PickWidth;
        ManipulatorManagerRequestBus::EventResult(
            m_boundId, GetManipulatorManagerId(), &ManipulatorManagerRequests::UpdateBound, GetManipulatorId(), m_boundId, bound);
    }

    void LinearManipulator::InvalidateImpl()
    {
        ManipulatorManagerRequestBus::Event(GetManipulatorManagerId(), &ManipulatorManagerRequests::DeleteManipulatorBound, m_boundId);
        m_boundId = Picking::RegisteredBoundId();
    }

    void LinearManipulator::SetBoundsDirtyImpl()
    {
        ManipulatorManagerRequestBus::Event(GetManipulatorManagerId(), &ManipulatorManagerRequests::SetBoundDirty, m_boundId);
    }
} // namespace VqToolsFramework
