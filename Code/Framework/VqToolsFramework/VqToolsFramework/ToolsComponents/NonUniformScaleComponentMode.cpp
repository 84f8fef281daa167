/*
 * Turns manipulator movement into scale requests addressed to the edited entity; the component
 * itself is reached only over buses. Mouse down stores the start scale in m_initialScale, and each
 * later move computes the new scale from that value and the drag's whole offset, not from the
 * previous step. Rounding and limiting therefore do not build up during a drag, and moving back
 * restores the start. OnMouseDown has to run before either drag method.
 */
#include <VqToolsFramework/ToolsComponents/NonUniformScaleComponentMode.h>

#include <VqFramework/Components/NonUniformScaleComponent.h>
#include <VqFramework/Viewport/ViewportColors.h>

#include <VqCore/Component/NonUniformScaleBus.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqToolsFramework::Components
{
    namespace
    {
        // Taken from the runtime component, so the tool and the component share one range.
        constexpr float MinScale = VqFramework::NonUniformScaleComponent::MinScale;
        constexpr float MaxScale = VqFramework::NonUniformScaleComponent::MaxScale;

        //! The upper bound first, then the lower one.
        float Limit(float value) { return std::max(std::min(value, MaxScale), MinScale); }
    } // namespace

    NonUniformScaleComponentMode::NonUniformScaleComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType)
        : EditorBaseComponentMode(entityComponentIdPair, componentType)
    {
        VQ::Transform world = VQ::Transform::CreateIdentity();
        // If nothing answers for the entity, the identity set above stays and the manipulators sit
        // at the origin.
        VQ::TransformBus::EventResult(world, GetEntityId(), &VQ::TransformInterface::GetWorldTM);
        world.SetUniformScale(1.0f);

        m_manipulators = std::make_unique<ScaleManipulators>(world);
        // The destructor undoes this registration.
        m_manipulators->Register(GetMainManipulatorManagerId());
        m_manipulators->AddEntityComponentIdPair(entityComponentIdPair);
        // The axis order matches the vector elements: an offset along the first axis arrives in X
        // and changes the X scale.
        m_manipulators->SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
        m_manipulators->ConfigureView(
            2.0f, VqFramework::ViewportColors::XAxisColor, VqFramework::ViewportColors::YAxisColor, VqFramework::ViewportColors::ZAxisColor);

        // The callbacks keep a plain pointer to this mode. That holds because the mode owns the
        // manipulators, so they go when it goes.
        const auto mouseDown = [this](const LinearManipulator::Action&) { OnMouseDown(); };
        m_manipulators->InstallAxisLeftMouseDownCallback(mouseDown);
        m_manipulators->InstallUniformLeftMouseDownCallback(mouseDown);
        m_manipulators->InstallAxisMouseMoveCallback(
            [this](const LinearManipulator::Action& action) { OnAxisDrag(action.m_start.m_sign, action.m_current.m_localScaleOffset); });
        m_manipulators->InstallUniformMouseMoveCallback(
            [this](const LinearManipulator::Action& action) { OnUniformDrag(action.m_start.m_sign, action.m_current.m_localScaleOffset); });
    }

    NonUniformScaleComponentMode::~NonUniformScaleComponentMode()
    {
        // Must come before the member is destroyed, while the manipulators still exist to be taken
        // off their manager.
        m_manipulators->Unregister();
    }

    void NonUniformScaleComponentMode::Reflect(VQ::ReflectContext* context)
    {
        // A context of another kind is ignored. The base class is reflected first because the
        // class below names it as its base.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            EditorBaseComponentMode::Reflect(context);
            serialize->Class<NonUniformScaleComponentMode, EditorBaseComponentMode>(nullptr);
        }
    }

    void NonUniformScaleComponentMode::OnMouseDown()
    {
        // Without this reset an unanswered request would leave the previous drag's start scale in
        // place.
        m_initialScale = VQ::Vector3::CreateOne();
        VQ::NonUniformScaleRequestBus::EventResult(m_initialScale, GetEntityId(), &VQ::NonUniformScaleRequests::GetScale);
        VQ::NonUniformScaleRequestBus::Event(GetEntityId(), &VQ::NonUniformScaleRequests::SetScale, m_initialScale);
        // A scale loaded out of range (a zero axis) has just been limited: the drag divides by the start
        // scale, so it starts from the limited one, or a zero axis would turn every step into NaN.
        VQ::NonUniformScaleRequestBus::EventResult(m_initialScale, GetEntityId(), &VQ::NonUniformScaleRequests::GetScale);
    }

    void NonUniformScaleComponentMode::OnAxisDrag(float startSign, const VQ::Vector3& offset)
    {
        // The sign makes a pull on a handle on the negative side count outwards: offset -1 with
        // sign -1 gives +1.
        const VQ::Vector3 d = offset * startSign;
        VQ::Vector3 scale;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float initial = m_initialScale.GetElement(axis);
            // Start 2 and offset 1 give (1 / 2 + 1) * 2 = 3; an axis with no offset keeps its
            // start value. Offset -5 gives -3, which Limit raises to MinScale, so a drag cannot
            // mirror the entity.
            scale.SetElement(axis, Limit((d.GetElement(axis) / initial + 1.0f) * initial));
        }
        VQ::NonUniformScaleRequestBus::Event(GetEntityId(), &VQ::NonUniformScaleRequests::SetScale, scale);
    }

    void NonUniformScaleComponentMode::OnUniformDrag(float startSign, const VQ::Vector3& offset)
    {
        const VQ::Vector3 d = offset * startSign;
        // The axis ratios are summed into one factor: start (1, 2, 4) with offset (1, 0, 0) gives
        // 1 + 1 = 2 and the scale (2, 4, 8).
        float factor = d.GetX() / m_initialScale.GetX() + d.GetY() / m_initialScale.GetY() + d.GetZ() / m_initialScale.GetZ() + 1.0f;
        // The factor is limited, not the axes, since limiting axes one by one would break their
        // proportions. The smallest axis reaches MinScale first and the largest reaches MaxScale
        // first: for (1, 2, 4) the bounds are MinScale / 1 and MaxScale / 4. With a start scale in
        // range, lower is at most 1 and upper at least 1, so they do not cross.
        const float lower = MinScale / std::min({ m_initialScale.GetX(), m_initialScale.GetY(), m_initialScale.GetZ() });
        const float upper = MaxScale / std::max({ m_initialScale.GetX(), m_initialScale.GetY(), m_initialScale.GetZ() });
        if (factor < lower)
        {
            factor = lower;
        }
        else if (factor > upper)
        {
            factor = upper;
        }
        VQ::NonUniformScaleRequestBus::Event(GetEntityId(), &VQ::NonUniformScaleRequests::SetScale, m_initialScale * factor);
    }
} // namespace VqToolsFramework::Components
