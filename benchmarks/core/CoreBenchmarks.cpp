// Costs of the calls every other subsystem makes most often: finding the trace
// in use and reading the clocks.
#include <VqCore/Debug/ITrace.h>
#include <VqCore/std/time.h>

#include <benchmark/benchmark.h>

namespace
{
    void TraceInstance(benchmark::State& state)
    {
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(&VQ::Debug::ITrace::Instance());
        }
    }
    BENCHMARK(TraceInstance);

    void MonotonicTicks(benchmark::State& state)
    {
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(VQStd::GetTimeNowTicks());
        }
    }
    BENCHMARK(MonotonicTicks);

    void UtcMilliseconds(benchmark::State& state)
    {
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(VQStd::GetTimeUTCMilliSecond());
        }
    }
    BENCHMARK(UtcMilliseconds);
} // namespace

BENCHMARK_MAIN();
