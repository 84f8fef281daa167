#include <VqCore/Statistics/StatisticalProfilerProxySystemComponent.h>

namespace VQ::Statistics
{
    StatisticalProfilerProxySystemComponent::~StatisticalProfilerProxySystemComponent() { Deactivate(); }

    void StatisticalProfilerProxySystemComponent::Activate()
    {
        // A second activation keeps the registered proxy rather than replacing it.
        if (!m_proxy)
        {
            m_proxy = VQStd::make_unique<StatisticalProfilerProxy>();
        }
    }

    void StatisticalProfilerProxySystemComponent::Deactivate() { m_proxy.reset(); }
} // namespace VQ::Statistics
