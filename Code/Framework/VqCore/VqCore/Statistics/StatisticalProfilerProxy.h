#pragma once
// The process's registry of switchable statistical profilers, which timed
// scopes report to. Constructing it registers it as the one
// `VQ::Interface<StatisticalProfilerProxy>` instance; destroying it withdraws
// it. The profiler table and the scope timing belong to the profiling code.

#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/Statistics/StatisticsManager.h>
#include <VqCore/std/containers.h>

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

        //! The proxy timed scopes report to: a plain static, set once at start-up and
        //! cleared by that proxy's destruction.
        class TimedScope
        {
        public:
            static StatisticalProfilerProxy* GetProfilerProxy() { return s_profilerProxy; }
            static void SetProfilerProxy(StatisticalProfilerProxy* proxy) { s_profilerProxy = proxy; }

        private:
            static inline StatisticalProfilerProxy* s_profilerProxy = nullptr;
        };

        //! A profiler's named statistics, keyed by the CRC-32 of their names.
        using StatisticalProfilerType = StatisticsManager<Crc32>;

        //! Adds an inactive profiler under the id; an id already registered keeps its profiler.
        void RegisterProfiler(u32 profilerId);
        //! The profiler of the id, or null.
        StatisticalProfilerType* GetProfiler(u32 profilerId);

    private:
        struct ProfilerInfo
        {
            StatisticalProfilerType m_profiler;
            bool m_enabled = false;
        };

        VQStd::unordered_map<u32, std::unique_ptr<ProfilerInfo>> m_profilers;
        bool m_registered = false;
    };
} // namespace VQ::Statistics
