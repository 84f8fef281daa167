#pragma once
// The process's registry of switchable statistical profilers, which timed
// scopes report to. Constructing it registers it as the one
// `VQ::Interface<StatisticalProfilerProxy>` instance; destroying it withdraws
// it. The profiler table and the scope timing belong to the profiling code.

#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ::Statistics
{
    class StatisticalProfilerProxy
    {
    public:
        VQ_TYPE_INFO(StatisticalProfilerProxy, "{2A0E1ECF-B0A6-47E6-A8BC-CF496F6CD924}")

        StatisticalProfilerProxy();
        virtual ~StatisticalProfilerProxy();

        StatisticalProfilerProxy(const StatisticalProfilerProxy&) = delete;
        StatisticalProfilerProxy& operator=(const StatisticalProfilerProxy&) = delete;

        //! The proxy timed scopes report to: a plain static, set once at start-up.
        class TimedScope
        {
        public:
            static StatisticalProfilerProxy* GetProfilerProxy() { return s_profilerProxy; }
            static void SetProfilerProxy(StatisticalProfilerProxy* proxy) { s_profilerProxy = proxy; }

        private:
            static inline StatisticalProfilerProxy* s_profilerProxy = nullptr;
        };

    private:
        bool m_registered = false;
    };
} // namespace VQ::Statistics
