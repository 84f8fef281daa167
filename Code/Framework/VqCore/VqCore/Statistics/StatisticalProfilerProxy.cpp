/*
 * Keeps a table of profilers by id and ties the object's lifetime to the process-wide interface
 * slot: the constructor takes the slot and the destructor gives it back. The pointer that timed
 * scopes read is not set here, only cleared.
 */
#include <VqCore/Statistics/StatisticalProfilerProxy.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VQ::Statistics
{
    StatisticalProfilerProxy::StatisticalProfilerProxy()
        : m_profilers(1)
    {
        m_profilers.max_load_factor(4.0f);
        const auto registered = Interface<StatisticalProfilerProxy>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
        // Remembered so that a proxy whose registration failed does not try to withdraw one when
        // it is destroyed.
        m_registered = registered.IsSuccess();
    }

    StatisticalProfilerProxy::~StatisticalProfilerProxy()
    {
        // Timed scopes opened after this would otherwise report into freed memory.
        if (TimedScope::GetProfilerProxy() == this)
        {
            TimedScope::SetProfilerProxy(nullptr);
        }
        if (m_registered)
        {
            const auto unregistered = Interface<StatisticalProfilerProxy>::Unregister(this);
            VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.IsSuccess() ? "" : unregistered.GetError().c_str());
        }
    }

    void StatisticalProfilerProxy::RegisterProfiler(u32 profilerId)
    {
        if (m_profilers.find(profilerId) == m_profilers.end())
        {
            m_profilers.emplace(profilerId, std::make_unique<ProfilerInfo>());
        }
    }

    // The pointer stays valid as long as the proxy does, since entries are never removed or
    // replaced.
    StatisticalProfilerProxy::StatisticalProfilerType* StatisticalProfilerProxy::GetProfiler(u32 profilerId)
    {
        auto found = m_profilers.find(profilerId);
        return found == m_profilers.end() ? nullptr : &found->second->m_profiler;
    }
} // namespace VQ::Statistics
