#pragma once
// Owns the process's statistical profiler proxy while it is active: Activate
// creates it (and so registers it), Deactivate destroys it; a later Activate
// creates a new one.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Statistics/StatisticalProfilerProxy.h>
#include <VqCore/std/containers.h>

namespace VQ::Statistics
{
    class StatisticalProfilerProxySystemComponent : public Component
    {
    public:
        VQ_COMPONENT(StatisticalProfilerProxySystemComponent, "{FA269394-EF0E-4A13-9F42-C612A01F7ED0}", Component)

        static void Reflect(ReflectContext* context);
        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible);

        StatisticalProfilerProxySystemComponent() = default;
        ~StatisticalProfilerProxySystemComponent() override;

        StatisticalProfilerProxySystemComponent(const StatisticalProfilerProxySystemComponent&) = delete;
        StatisticalProfilerProxySystemComponent& operator=(const StatisticalProfilerProxySystemComponent&) = delete;

        void Activate() override;
        void Deactivate() override;

        //! The owned proxy; null while inactive.
        StatisticalProfilerProxy* GetProfilerProxy() const { return m_proxy.get(); }

    private:
        VQStd::unique_ptr<StatisticalProfilerProxy> m_proxy;
    };
} // namespace VQ::Statistics
