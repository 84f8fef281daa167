// Writing and reading a .usda stage holding one mesh of 10^6 points and
// 2*10^6 triangles; throughput is reported in bytes of text per second.

#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/stage.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace
{
    using namespace pxr;

    // Gives 1000 x 1000 = 1,000,000 points and 999 x 999 x 2 = 1,996,002 triangles; the largest
    // point index, 999,999, fits the int indices.
    constexpr int kGrid = 1000; // kGrid x kGrid points, 2 triangles per cell

    // The benchmarks share this one path, and each writes the file itself first, so none relies on
    // another having run.
    std::string StagePath()
    {
        return (std::filesystem::temp_directory_path() / "usd_benchmark_mesh.usda").string();
    }

    // Fills a stage with a displaced grid mesh and saves it; returns the file size.
    std::uintmax_t WriteMeshStage(const std::string& path)
    {
        // A path with no file makes remove return false instead of throwing, so the first run
        // passes too.
        std::filesystem::remove(path);
        UsdStageRefPtr stage = UsdStage::CreateNew(path);
        UsdPrim mesh = stage->DefinePrim(SdfPath("/World/mesh"), TfToken("Mesh"));
        // Seeding afresh with 1 on every call repeats the same heights, so each call writes the
        // same mesh.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
        VtVec3fArray points;
        points.reserve(std::size_t(kGrid) * kGrid);
        for (int y = 0; y < kGrid; ++y)
        {
            for (int x = 0; x < kGrid; ++x)
            {
                points.push_back(GfVec3f(x * 0.001f, y * 0.001f, jitter(rng)));
            }
        }
        VtIntArray counts(std::size_t(kGrid - 1) * (kGrid - 1) * 2, 3);
        VtIntArray indices;
        indices.reserve(counts.size() * 3);
        for (int y = 0; y + 1 < kGrid; ++y)
        {
            for (int x = 0; x + 1 < kGrid; ++x)
            {
                // For x = y = 0 the two triangles are (0, 1, 1001) and (0, 1001, 1000), sharing
                // the cell's diagonal. Both loops stop one short of the grid's edge, which keeps i
                // + kGrid + 1 within the points.
                const int i = y * kGrid + x;
                for (int v : { i, i + 1, i + kGrid + 1, i, i + kGrid + 1, i + kGrid })
                {
                    indices.push_back(v);
                }
            }
        }
        mesh.CreateAttribute(TfToken("points"), SdfValueTypeNames->Point3fArray, false).Set(points);
        mesh.CreateAttribute(TfToken("faceVertexCounts"), SdfValueTypeNames->IntArray, false).Set(counts);
        mesh.CreateAttribute(TfToken("faceVertexIndices"), SdfValueTypeNames->IntArray, false).Set(indices);
        stage->Save();
        return std::filesystem::file_size(path);
    }

    // The timed part covers making the points and indices as well as authoring and saving them.
    void BM_WriteMeshStage(benchmark::State& state)
    {
        const std::string path = StagePath();
        std::uintmax_t bytes = 0;
        for (auto _ : state)
        {
            bytes = WriteMeshStage(path);
        }
        // The size from the last iteration stands for all of them, as each writes the same mesh.
        state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
        state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    }
    BENCHMARK(BM_WriteMeshStage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

    // Saving only: the stage is built once, the text is produced and written each time.
    void BM_SaveMeshStage(benchmark::State& state)
    {
        const std::string path = StagePath();
        WriteMeshStage(path);
        UsdStageRefPtr stage = UsdStage::Open(path);
        const auto bytes = std::filesystem::file_size(path);
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(stage->Save());
        }
        state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    }
    BENCHMARK(BM_SaveMeshStage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

    void BM_ReadMeshStage(benchmark::State& state)
    {
        const std::string path = StagePath();
        const std::uintmax_t bytes = WriteMeshStage(path);
        for (auto _ : state)
        {
            // Declared inside the loop so that the stage is released before the next Open. A stage
            // kept alive would keep its layer loaded, and a later Open would reuse that layer
            // instead of parsing the text.
            UsdStageRefPtr stage = UsdStage::Open(path);
            VtVec3fArray points;
            stage->GetPrimAtPath(SdfPath("/World/mesh")).GetAttribute(TfToken("points")).Get(&points);
            // An empty array from a failed Get is caught here as well. SkipWithError only marks
            // the run as failed, so the break is what leaves the loop.
            if (points.size() != std::size_t(kGrid) * kGrid)
            {
                state.SkipWithError("points did not read back");
                break;
            }
        }
        state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    }
    BENCHMARK(BM_ReadMeshStage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
