/*
 * Holds a three-axis scale for an entity, limits it to the range the class allows and tells
 * listeners of each assignment. A request arrives through the bus, passes LimitScale, is stored in
 * m_scale and is then signalled from there, so listeners see the limited value. The bus connection
 * lasts from Activate to Deactivate, while the service lists keep a second such component off the
 * entity and order it against the transform.
 */
#include <VqFramework/Components/NonUniformScaleComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 NonUniformScaleService = 0x56A9FFFA; // Crc32 of "NonUniformScaleService"
        constexpr VQ::u32 TransformService = 0x8EE22C50; // Crc32 of "TransformService"

        // Both bounds are inclusive. A NaN fails the comparisons, so it counts as out of range and
        // goes on to Clamp.
        bool InRange(float value) { return value >= NonUniformScaleComponent::MinScale && value <= NonUniformScaleComponent::MaxScale; }

        //! The upper bound first, then the lower one; written so that a NaN ends at the lower bound.
        float Clamp(float value)
        {
            // 2e9 becomes 1e9 here, while 0 passes this line and is raised to 0.0001 by the next.
            // Testing below < MinScale there instead would let a NaN through.
            const float below = value > NonUniformScaleComponent::MaxScale ? NonUniformScaleComponent::MaxScale : value;
            return below >= NonUniformScaleComponent::MinScale ? below : NonUniformScaleComponent::MinScale;
        }

        VQStd::string Text(const VQ::Vector3& v)
        {
            VQStd::string text;
            VQStd::to_string(text, v);
            return text;
        }
    } // namespace

    NonUniformScaleComponent::~NonUniformScaleComponent() { VQ::NonUniformScaleRequestBus::Handler::BusDisconnect(); }

    void NonUniformScaleComponent::Activate() { VQ::NonUniformScaleRequestBus::Handler::BusConnect(GetEntityId()); }

    void NonUniformScaleComponent::Deactivate() { VQ::NonUniformScaleRequestBus::Handler::BusDisconnect(); }

    // Each axis is limited on its own, so (2, 0, 1) becomes (2, 0.0001, 1). The entity may be
    // null; it is used just for the name in the warning.
    VQ::Vector3 NonUniformScaleComponent::LimitScale(const VQ::Vector3& scale, const char* window, const VQ::Entity* entity)
    {
        if (InRange(scale.GetX()) && InRange(scale.GetY()) && InRange(scale.GetZ()))
        {
            return scale;
        }
        const VQ::Vector3 clamped(Clamp(scale.GetX()), Clamp(scale.GetY()), Clamp(scale.GetZ()));
        VQ_Warning(window, false, "SetScale value was clamped from %s to %s for entity %s", Text(scale).c_str(), Text(clamped).c_str(),
            entity ? entity->GetName().c_str() : "");
        return clamped;
    }

    void NonUniformScaleComponent::SetScale(const VQ::Vector3& scale)
    {
        m_scale = LimitScale(scale, "Non-uniform Scale Component", m_entity);
        m_scaleChangedEvent.Signal(m_scale);
    }

    void NonUniformScaleComponent::RegisterScaleChangedEvent(VQ::EventHandler<const VQ::Vector3&>& handler)
    {
        handler.Connect(m_scaleChangedEvent);
    }

    void NonUniformScaleComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(NonUniformScaleService));
    }

    void NonUniformScaleComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // The same service is listed as provided and as incompatible, which is what rules out two
        // of these on one entity.
        incompatible.push_back(VQ::Crc32(NonUniformScaleService));
    }

    void NonUniformScaleComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32(TransformService));
    }

    void NonUniformScaleComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<NonUniformScaleComponent, VQ::Component>()->Version(1)->Field("NonUniformScale", &NonUniformScaleComponent::m_scale);
        }
    }
} // namespace VqFramework
