#pragma once
// An optional scale per axis on top of the transform's uniform scale. Every
// assignment is kept within [0.0001, 1e9] on each axis (with a warning when it
// had to be clamped) and announced through the scale-changed event, also when
// the value did not change; the entity's transform is left alone. The value
// and the event's handlers survive deactivation, and the component answers
// NonUniformScaleRequestBus at its entity's id while active. An entity carries
// at most one, activated after its transform.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/NonUniformScaleBus.h>

namespace VqFramework
{
    class NonUniformScaleComponent
        : public VQ::Component
        , public VQ::NonUniformScaleRequestBus::Handler
    {
    public:
        VQ_COMPONENT(NonUniformScaleComponent, "{077A7A44-BC44-4357-840D-E8E193ADE991}", VQ::Component)

        static constexpr float MinScale = 1e-4f;
        static constexpr float MaxScale = 1e9f;

        //! The scale when every axis is in range; otherwise each axis limited to it, with a warning in the window naming the entity.
        static VQ::Vector3 LimitScale(const VQ::Vector3& scale, const char* window, const VQ::Entity* entity);

        ~NonUniformScaleComponent() override;

        void Activate() override;
        void Deactivate() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        VQ::Vector3 GetScale() const override { return m_scale; }
        //! A component that is not a number is taken as the minimum.
        void SetScale(const VQ::Vector3& scale) override;
        void RegisterScaleChangedEvent(VQ::EventHandler<const VQ::Vector3&>& handler) override;

    private:
        VQ::Vector3 m_scale = VQ::Vector3(1.0f);
        VQ::Event<const VQ::Vector3&> m_scaleChangedEvent;
    };
} // namespace VqFramework
