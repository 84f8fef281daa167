/*
 * Ties the proxy's life to the component's active span and tells the component system, through
 * service ids, what this component offers and conflicts with.
 */
#include <VqCore/Statistics/StatisticalProfilerProxySystemComponent.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Math/Crc.h>

namespace VQ::Statistics
{
    // Covers a component destroyed while still active; after Deactivate the pointer is already
    // null and nothing happens.
    StatisticalProfilerProxySystemComponent::~StatisticalProfilerProxySystemComponent() { m_proxy.reset(); }

    void StatisticalProfilerProxySystemComponent::Activate()
    {
        // A second activation keeps the registered proxy rather than replacing it.
        if (!m_proxy)
        {
            m_proxy = VQStd::make_unique<StatisticalProfilerProxy>();
        }
    }

    void StatisticalProfilerProxySystemComponent::Deactivate() { m_proxy.reset(); }

    void StatisticalProfilerProxySystemComponent::Reflect(ReflectContext* context)
    {
        ReflectComponentWithoutFields<StatisticalProfilerProxySystemComponent>(context, 1);
    }

    void StatisticalProfilerProxySystemComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("StatisticalProfilerService"));
    }

    void StatisticalProfilerProxySystemComponent::GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // The same id as the one provided, so a second provider of this service counts as a
        // conflict.
        incompatible.push_back(Crc32("StatisticalProfilerService"));
    }
} // namespace VQ::Statistics
