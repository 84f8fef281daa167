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

    //! Times validate() once per iteration; reports the mean validation time,
    //! MuJoCo's own mean time and their ratio.
    template<class Validate>
    void Measure(benchmark::State& state, Validate&& validate)
    {
        double totalMs = 0.0;
        double mujocoMs = 0.0;
        for (auto _ : state)
        {
            const auto started = std::chrono::steady_clock::now();
            const MujocoValidationWorker::Result result = validate();
            totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            mujocoMs += result.m_mujocoMilliseconds;
            if (!result.m_compiled)
            {
                state.SkipWithError(result.m_message.c_str());
                return;
            }
        }
        const double iterations = static_cast<double>(state.iterations());
        state.counters["validation_ms"] = totalMs / iterations;
        state.counters["mujoco_ms"] = mujocoMs / iterations;
        state.counters["ratio"] = mujocoMs > 0 ? totalMs / mujocoMs : 0.0;
    }

    void WorkerValidation(benchmark::State& state)
    {
        const char* model = Models[state.range(0)];
        if (!Present(model, state))
        {
            return;
        }
        MujocoValidationWorker worker;
        std::string reason;
        if (!worker.EnsureStarted(reason))
        {
            state.SkipWithError(reason.c_str());
            return;
        }
        Measure(state, [&] { return worker.Validate(model); });
    }
    BENCHMARK(WorkerValidation)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

    void FreshProcessValidation(benchmark::State& state)
    {
        const char* model = Models[state.range(0)];
        if (!Present(model, state))
        {
            return;
        }
        Measure(state, [&] { return MujocoValidationWorker().Validate(model); });
    }
    BENCHMARK(FreshProcessValidation)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

BENCHMARK_MAIN();
