// Reading and converting each of Debian's sample models (libmujoco-samples)
// and each bundled example model that MuJoCo 3 accepts, beside MuJoCo's own parse and compile of the same
// file in the same run (mujoco-js under node, through the validation worker).
// Every time is the fastest of the run's iterations; the ratio sets reading
// plus conversion against MuJoCo. The conversion writes into a stage of a
// temporary folder that is never saved.
#include <Importer/MjcfToUsd/MjcfImporter.h>
#include <Importer/Validation/MujocoValidationWorker.h>

#include <pxr/usd/usd/stage.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;

    const fs::path SampleModels = "/usr/share/mujoco/model";
    const fs::path ExampleModels = MJCF_EXAMPLE_MODELS;
    constexpr int MujocoRepeats = 5;

    double Since(Clock::time_point started)
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }

    //! MuJoCo's fastest parse and compile of the model; negative when it refuses the model.
    double MujocoMilliseconds(mujoco::MujocoValidationWorker& worker, const std::string& model, std::string& message)
    {
        double fastest = -1.0;
        for (int i = 0; i < MujocoRepeats; ++i)
        {
            const mujoco::MujocoValidationWorker::Result result = worker.Validate(model);
            if (!result.m_compiled)
            {
                message = result.m_message;
                return -1.0;
            }
            fastest = fastest < 0.0 ? result.m_mujocoMilliseconds : std::min(fastest, result.m_mujocoMilliseconds);
        }
        return fastest;
    }

    void ReadAndConvert(benchmark::State& state, const std::string& model, double mujocoMs)
    {
        char pattern[] = "/tmp/mjcf-import-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
        {
            state.SkipWithError("cannot make a temporary folder");
            return;
        }
        const fs::path folder = pattern;
        double readMs = 1e300;
        double convertMs = 1e300;
        for (auto _ : state)
        {
            // The importer keeps its stage from the start, so each round's
            // stage is made before the reading, outside the timed part.
            state.PauseTiming();
            fs::remove_all(folder / "out");
            fs::create_directories(folder / "out");
            const pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateNew((folder / "out" / "model.usda").string());
            state.ResumeTiming();
            ImportConfig config;
            mujoco::MJCFImporter importer(stage, config);
            auto started = Clock::now();
            try
            {
                importer.parse(model);
            }
            catch (const std::runtime_error& error)
            {
                state.SkipWithError(error.what());
                break;
            }
            readMs = std::min(readMs, Since(started));
            if (!importer.parsed())
            {
                state.SkipWithError("the reader refused the model");
                break;
            }
            started = Clock::now();
            const bool converted = importer.ConvertToUsdStage("/rootPrim");
            convertMs = std::min(convertMs, Since(started));
            if (!converted)
            {
                state.SkipWithError("the conversion failed");
                break;
            }
        }
        fs::remove_all(folder);
        state.counters["read_ms"] = readMs;
        state.counters["convert_ms"] = convertMs;
        state.counters["mujoco_ms"] = mujocoMs;
        state.counters["ratio"] = mujocoMs > 0.0 ? (readMs + convertMs) / mujocoMs : 0.0;
    }
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The sample models first, then the examples (named "Examples/<model>").
    auto modelsUnder = [](const fs::path& folder) {
        std::vector<fs::path> found;
        if (fs::is_directory(folder))
        {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            {
                if (entry.is_regular_file() && entry.path().extension() == ".xml")
                {
                    found.push_back(entry.path());
                }
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<fs::path> samples = modelsUnder(SampleModels);
    if (samples.empty())
    {
        std::fprintf(stderr, "no sample models under %s: install libmujoco-samples\n", SampleModels.c_str());
        return 1;
    }
    std::vector<std::pair<std::string, fs::path>> models;
    for (const fs::path& model : samples)
    {
        models.emplace_back(model.parent_path().filename().string() + "/" + model.stem().string(), model);
    }
    for (const fs::path& model : modelsUnder(ExampleModels))
    {
        models.emplace_back("Examples/" + model.stem().string(), model);
    }
    mujoco::MujocoValidationWorker worker;
    std::string reason;
    if (!worker.EnsureStarted(reason))
    {
        std::fprintf(stderr, "MuJoCo cannot be started: %s\n", reason.c_str());
        return 1;
    }
    for (const auto& [name, model] : models)
    {
        std::string message;
        const double mujocoMs = MujocoMilliseconds(worker, model.string(), message);
        if (mujocoMs < 0.0)
        {
            std::fprintf(stderr, "%s: refused by MuJoCo 3 (%s)\n", name.c_str(), message.c_str());
            continue;
        }
        benchmark::RegisterBenchmark(name.c_str(), ReadAndConvert, model.string(), mujocoMs)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
