// What one MuJoCo validation costs the importer, against the time MuJoCo itself
// spends parsing and compiling the model in the validator: with the worker
// that serves every validation of a run, and with a fresh node process for
// each validation (the choice the worker was measured against). The sample
// models come from Debian's libmujoco-samples.
#include <Importer/Validation/MujocoValidationWorker.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <sys/stat.h>

namespace
{
    using mujoco::MujocoValidationWorker;

    // Both benchmarks index this array with their range argument, so DenseRange(0, 1) has to keep
    // matching its two entries: a further model needs both ranges widened.
    const char* const Models[] = {
        "/usr/share/mujoco/model/slider_crank/slider_crank.xml", // small: 4 bodies
        "/usr/share/mujoco/model/humanoid100/humanoid100.xml", // large: 100 humanoids
    };

    bool Present(const char* path, benchmark::State& state)
    {
        struct stat info;
        if (::stat(path, &info) != 0)
        {
            state.SkipWithError("sample model missing: install libmujoco-samples");
            return false;
        }
        return true;
    }

    // Turns the summed times into means per iteration. The ratio needs no such division, since
    // both sums cover the same iterations: 50 ms in total over 10 iterations, 40 ms of it inside
    // MuJoCo, gives 5, 4 and a ratio of 1.25.
    void Report(benchmark::State& state, double totalMs, double mujocoMs)
    {
        const double iterations = static_cast<double>(state.iterations());
        state.counters["validation_ms"] = totalMs / iterations;
        state.counters["mujoco_ms"] = mujocoMs / iterations;
        // With no MuJoCo time recorded the ratio is reported as 0 instead of dividing by zero.
        state.counters["ratio"] = mujocoMs > 0 ? totalMs / mujocoMs : 0.0;
    }

    void WorkerValidation(benchmark::State& state)
    {
        const char* model = Models[state.range(0)];
        if (!Present(model, state))
        {
            return;
        }
        // Created and started ahead of the loop, so the start-up cost stays out of totalMs, and a
        // worker that cannot start ends the benchmark with its reason.
        MujocoValidationWorker worker;
        std::string reason;
        if (!worker.EnsureStarted(reason))
        {
            state.SkipWithError(reason.c_str());
            return;
        }
        double totalMs = 0.0;
        double mujocoMs = 0.0;
        for (auto _ : state)
        {
            const auto started = std::chrono::steady_clock::now();
            const MujocoValidationWorker::Result result = worker.Validate(model);
            totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            mujocoMs += result.m_mujocoMilliseconds;
            if (!result.m_compiled)
            {
                // Leaving the loop early is allowed once SkipWithError has marked the run; Report
                // is not reached, so a failed run shows no counters.
                state.SkipWithError(result.m_message.c_str());
                return;
            }
        }
        Report(state, totalMs, mujocoMs);
    }
    BENCHMARK(WorkerValidation)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

    void FreshProcessValidation(benchmark::State& state)
    {
        const char* model = Models[state.range(0)];
        if (!Present(model, state))
        {
            return;
        }
        double totalMs = 0.0;
        double mujocoMs = 0.0;
        for (auto _ : state)
        {
            const auto started = std::chrono::steady_clock::now();
            // The result is declared outside the inner block because it is read after the worker
            // is destroyed. The clock is read only after that block, so the worker's construction,
            // start and destruction all count towards totalMs.
            MujocoValidationWorker::Result result;
            {
                MujocoValidationWorker worker;
                result = worker.Validate(model);
            }
            totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            mujocoMs += result.m_mujocoMilliseconds;
            if (!result.m_compiled)
            {
                state.SkipWithError(result.m_message.c_str());
                return;
            }
        }
        Report(state, totalMs, mujocoMs);
    }
    // The iteration count is fixed at five instead of being chosen by the library.
    BENCHMARK(FreshProcessValidation)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

BENCHMARK_MAIN();
