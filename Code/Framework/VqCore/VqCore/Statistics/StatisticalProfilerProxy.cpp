#include <VqCore/Statistics/StatisticalProfilerProxy.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VQ::Statistics
{
    StatisticalProfilerProxy::StatisticalProfilerProxy()
    {
        const auto registered = Interface<StatisticalProfilerProxy>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
        m_registered = registered.IsSuccess();
    }

    StatisticalProfilerProxy::~StatisticalProfilerProxy()
    {
        if (m_registered)
        {
            const auto unregistered = Interface<StatisticalProfilerProxy>::Unregister(this);
            VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.IsSuccess() ? "" : unregistered.GetError().c_str());
        }
    }
} // namespace VQ::Statistics
