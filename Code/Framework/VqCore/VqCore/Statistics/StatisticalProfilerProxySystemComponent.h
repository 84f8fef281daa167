#pragma once
// Owns the process's statistical profiler proxy while it is active: Activate
// creates it (and so registers it), Deactivate destroys it; a later Activate
// creates a new one.

#include <VqCore/Statistics/StatisticalProfilerProxy.h>
#include <VqCore/std/containers.h>

namespace VQ::Statistics
{
    class StatisticalProfilerProxySystemComponent
    {
    public:
        StatisticalProfilerProxySystemComponent() = default;
        ~StatisticalProfilerProxySystemComponent();

        StatisticalProfilerProxySystemComponent(const StatisticalProfilerProxySystemComponent&) = delete;
        StatisticalProfilerProxySystemComponent& operator=(const StatisticalProfilerProxySystemComponent&) = delete;

        void Activate();
        void Deactivate();

        //! The owned proxy; null while inactive.
        StatisticalProfilerProxy* GetProfilerProxy() const { return m_proxy.get(); }

    private:
        VQStd::unique_ptr<StatisticalProfilerProxy> m_proxy;
    };
} // namespace VQ::Statistics
