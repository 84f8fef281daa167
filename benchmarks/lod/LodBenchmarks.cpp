// Level-of-detail simplification as the post-processing pass runs it
// (OMSimplifier, levels 1 to 3 at 1/2, 1/4 and 1/8 of the triangles, each level
// continuing from the previous one) against OpenMesh's own quadric decimater
// (OpenMesh::Decimater with ModQuadric) and meshoptimizer's simplifier
// (Debian's libmeshoptimizer-dev), given the same triangle targets on the
// same closed, bumpy torus of 10^4, 10^5 and 10^6 triangles. Each level is
// timed on its own; its geometric error against the input (largest distance
// either way between vertices and the other surface, and the mean distance of
// the input's vertices to the level) is measured outside the timing.
#include "SurfaceDistance.h"

#include <Common/MeshProcess/OMSimplifier.h>

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Decimater/DecimaterT.hh>
#include <OpenMesh/Tools/Decimater/ModQuadricT.hh>
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

namespace
{
    using LodBench::Point;
    using LodBench::TriangleSoup;
    using Clock = std::chrono::steady_clock;

    // Fractions of the input, not of the previous level: 10000 triangles give targets of 5000,
    // 2500 and 1250.
    constexpr double kLevelFractions[] = { 0.5, 0.25, 0.125 };

    //! A torus of rings x segments quads (two triangles each) with bumps of a tenth of the tube radius.
    TriangleSoup BumpyTorus(uint32_t rings, uint32_t segments)
    {
        TriangleSoup mesh;
        const double pi = std::acos(-1.0);
        mesh.points.reserve(static_cast<std::size_t>(rings) * segments);
        for (uint32_t i = 0; i < rings; ++i)
        {
            const double u = 2 * pi * i / rings;
            for (uint32_t j = 0; j < segments; ++j)
            {
                const double v = 2 * pi * j / segments;
                // The tube radius varies between 0.27 and 0.33. The factors 7 and 5 are whole
                // numbers, so the bumps repeat after a full turn in u and v and the surface closes
                // without a step.
                const double tube = 0.3 * (1.0 + 0.1 * std::sin(7 * u) * std::cos(5 * v));
                mesh.points.push_back({ (1.0 + tube * std::cos(v)) * std::cos(u), (1.0 + tube * std::cos(v)) * std::sin(u), tube * std::sin(v) });
            }
        }
        mesh.indices.reserve(static_cast<std::size_t>(rings) * segments * 6);
        for (uint32_t i = 0; i < rings; ++i)
        {
            for (uint32_t j = 0; j < segments; ++j)
            {
                // The modulo joins the last ring and segment to the first, so no vertex is
                // duplicated along a seam. With 50 rings of 100 segments, the last quad (i = 49, j
                // = 99) has a = 4999, b = 99, c = 0 and d = 4900.
                const uint32_t a = i * segments + j, b = ((i + 1) % rings) * segments + j;
                const uint32_t c = ((i + 1) % rings) * segments + (j + 1) % segments, d = i * segments + (j + 1) % segments;
                // Both triangles share the diagonal from a to c and run in the same direction
                // round the quad, which keeps the winding consistent over the whole mesh.
                mesh.indices.insert(mesh.indices.end(), { a, b, c, a, c, d });
            }
        }
        return mesh;
    }

    const TriangleSoup& Input(int64_t triangles)
    {
        // Each size is built once and reused by all simplifiers, so they get identical input.
        // References to the elements of an unordered_map survive later insertions, which lets the
        // function return one.
        static std::unordered_map<int64_t, TriangleSoup> meshes;
        auto found = meshes.find(triangles);
        if (found == meshes.end())
        {
            // rings x segments x 2 = triangles, segments = 2 x rings or more.
            const uint32_t rings = triangles == 10000 ? 50 : triangles == 100000 ? 125 : 500;
            // Gives 50 x 100, 125 x 400 and 500 x 1000 quads for the three sizes in use. Any other
            // count gets 500 rings, and the integer division rounds its segments down.
            const uint32_t segments = static_cast<uint32_t>(triangles / 2 / rings);
            found = meshes.emplace(triangles, BumpyTorus(rings, segments)).first;
        }
        return found->second;
    }

    //! Only the vertices the triangles use.
    TriangleSoup Compact(const std::vector<Point>& points, const std::vector<uint32_t>& indices)
    {
        TriangleSoup soup;
        std::unordered_map<uint32_t, uint32_t> remap;
        soup.indices.reserve(indices.size());
        for (uint32_t index : indices)
        {
            // The new index is the number of points stored so far, so vertices are numbered in
            // order of first use. Indices 7, 2, 7 become 0, 1, 0, with points 7 and 2 copied once
            // each.
            const auto [entry, added] = remap.emplace(index, static_cast<uint32_t>(soup.points.size()));
            if (added)
            {
                soup.points.push_back(points[index]);
            }
            soup.indices.push_back(entry->second);
        }
        return soup;
    }

    //! One simplifier: prepare once, then reach each target from where the previous level stopped.
    struct Simplifier
    {
        // The three functions work on one shared state. prepare comes first, then simplify with
        // falling targets; extract copies out the current level. Targets are absolute triangle
        // counts.
        std::function<void(const TriangleSoup&)> prepare;
        std::function<void(std::size_t targetTriangles)> simplify;
        std::function<TriangleSoup()> extract;
    };

    Simplifier Ours()
    {
        // Shared ownership lets the three lambdas use one object, which lives until the last of
        // them is gone. std::function also needs copyable captures, which rules out a unique_ptr.
        auto simplifier = std::make_shared<MeshProcess::OMSimplifier>();
        return {
            [simplifier](const TriangleSoup& input) {
                std::vector<uint64_t> indices(input.indices.begin(), input.indices.end());
                // One UV per triangle corner, not per vertex. All are equal, so the texture
                // coordinates carry no differences.
                const std::vector<std::array<double, 2>> uvs(indices.size(), { 0.0, 0.0 });
                simplifier->Initialize(input.points, indices, uvs);
            },
            [simplifier](std::size_t target) { simplifier->Simplify(target); },
            [simplifier]() {
                const MeshProcess::MeshComponent level = simplifier->Extract();
                // Narrowing the indices to 32 bits loses nothing here, since the largest input has
                // 500000 vertices.
                return TriangleSoup{ level.points, std::vector<uint32_t>(level.indices.begin(), level.indices.end()) };
            },
        };
    }

    Simplifier OpenMeshQuadric()
    {
        using Mesh = OpenMesh::TriMesh_ArrayKernelT<>;
        using Decimater = OpenMesh::Decimater::DecimaterT<Mesh>;
        using Quadric = OpenMesh::Decimater::ModQuadricT<Mesh>::Handle;
        struct State
        {
            Mesh mesh;
            // The decimater keeps a reference to the mesh. It is declared after the mesh and so is
            // destroyed first, and the shared State keeps the mesh at a fixed address.
            std::unique_ptr<Decimater> decimater;
        };
        auto state = std::make_shared<State>();
        return {
            [state](const TriangleSoup& input) {
                // Decimation marks removed elements as deleted in these status attributes, and
                // garbage_collection reads them, so they must exist before either runs.
                state->mesh.request_vertex_status();
                state->mesh.request_edge_status();
                state->mesh.request_face_status();
                std::vector<Mesh::VertexHandle> vertices;
                vertices.reserve(input.points.size());
                for (const Point& p : input.points)
                {
                    // The default OpenMesh traits store points as floats, so the double input is
                    // rounded here.
                    vertices.push_back(state->mesh.add_vertex(Mesh::Point(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]))));
                }
                for (std::size_t t = 0; t < input.indices.size(); t += 3)
                {
                    state->mesh.add_face(vertices[input.indices[t]], vertices[input.indices[t + 1]], vertices[input.indices[t + 2]]);
                }
                state->decimater = std::make_unique<Decimater>(state->mesh);
                Quadric quadric;
                state->decimater->add(quadric);
                // Without an error limit the quadric error only ranks the collapses, and the
                // triangle count decides when to stop. The module has to be added and configured
                // before initialize() is called.
                state->decimater->module(quadric).unset_max_err();
                state->decimater->initialize();
            },
            [state](std::size_t target) {
                // The 0 sets no vertex target, so the face count is what ends the decimation.
                state->decimater->decimate_to_faces(0, target);
                // Collapses only mark elements as deleted. Compacting them makes vertex indices
                // dense again, which extract relies on when it uses v.idx() as a position in its
                // point list. This cost counts towards the level's time.
                state->mesh.garbage_collection();
            },
            [state]() {
                TriangleSoup soup;
                for (const auto& v : state->mesh.vertices())
                {
                    const Mesh::Point& p = state->mesh.point(v);
                    soup.points.push_back({ p[0], p[1], p[2] });
                }
                for (const auto& f : state->mesh.faces())
                {
                    for (const auto& v : state->mesh.fv_range(f))
                    {
                        soup.indices.push_back(static_cast<uint32_t>(v.idx()));
                    }
                }
                return soup;
            },
        };
    }

    Simplifier MeshOptimizer()
    {
        struct State
        {
            std::vector<float> positions;
            std::vector<Point> points;
            std::vector<uint32_t> indices;
        };
        auto state = std::make_shared<State>();
        return {
            [state](const TriangleSoup& input) {
                // The double points are kept for extract, while the simplifier works on the packed
                // float copy. Neither changes later; only the index list shrinks from level to
                // level.
                state->points = input.points;
                state->indices = input.indices;
                state->positions.reserve(3 * input.points.size());
                for (const Point& p : input.points)
                {
                    state->positions.insert(state->positions.end(), { static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]) });
                }
            },
            [state](std::size_t target) {
                // No error bound: only the triangle count stops it, as for the other two.
                std::vector<uint32_t> level(state->indices.size());
                // The library counts indices, not triangles, so a target of 5000 triangles is
                // passed as 15000. The output buffer has the size of the current index list
                // because the result can be as long as that. The indices returned still refer to
                // the original vertices, which is why extract has to compact them.
                const std::size_t count = meshopt_simplify(level.data(), state->indices.data(), state->indices.size(), state->positions.data(),
                    state->points.size(), 3 * sizeof(float), 3 * target, 1.0f, 0, nullptr);
                level.resize(count);
                state->indices = std::move(level);
            },
            [state]() { return Compact(state->points, state->indices); },
        };
    }

    void RunLevels(benchmark::State& benchmarkState, Simplifier (*make)())
    {
        // Fetched before the loop, so building the torus is not timed.
        const TriangleSoup& input = Input(benchmarkState.range(0));
        const std::size_t inputTriangles = input.indices.size() / 3;
        const double diagonal = LodBench::BoundingDiagonal(input.points);
        std::vector<double> levelSeconds(std::size(kLevelFractions));
        double prepareSeconds = 0.0;
        std::vector<TriangleSoup> levels;
        for (auto _ : benchmarkState)
        {
            // Every iteration starts from a fresh simplifier, because simplify consumes the state
            // that prepare built. The times and levels reported are those of the last iteration.
            Simplifier simplifier = make();
            levels.clear();
            const Clock::time_point start = Clock::now();
            simplifier.prepare(input);
            Clock::time_point last = Clock::now();
            prepareSeconds = std::chrono::duration<double>(last - start).count();
            for (std::size_t level = 0; level < std::size(kLevelFractions); ++level)
            {
                // Rounding up matters only for triangle counts that are not a multiple of 8; the
                // sizes used here divide exactly.
                simplifier.simplify(static_cast<std::size_t>(std::ceil(inputTriangles * kLevelFractions[level])));
                const Clock::time_point now = Clock::now();
                levelSeconds[level] = std::chrono::duration<double>(now - last).count();
                // Extraction is kept out of both clocks: the benchmark's own is paused, and last
                // is set again after resuming, so the next level's time starts after the copy.
                benchmarkState.PauseTiming();
                levels.push_back(simplifier.extract());
                benchmarkState.ResumeTiming();
                last = Clock::now();
            }
        }
        benchmarkState.counters["prepare_ms"] = prepareSeconds * 1e3;
        for (std::size_t level = 0; level < levels.size(); ++level)
        {
            const std::string name = "l" + std::to_string(level + 1);
            // Each level is compared with the original input and not with the level before it, so
            // the errors of earlier levels are included.
            const LodBench::SurfaceError error = LodBench::MeasureSurfaceError(input, levels[level]);
            benchmarkState.counters[name + "_ms"] = levelSeconds[level] * 1e3;
            // Reports the count actually reached, which can differ from the target, so errors can
            // be judged against the real size.
            benchmarkState.counters[name + "_tris"] = static_cast<double>(levels[level].indices.size() / 3);
            // Errors in thousandths of the bounding box diagonal.
            benchmarkState.counters[name + "_hd"] = 1e3 * error.hausdorff / diagonal;
            benchmarkState.counters[name + "_mean"] = 1e3 * error.mean / diagonal;
        }
    }

    void BM_Lod_Ours(benchmark::State& state) { RunLevels(state, &Ours); }
    void BM_Lod_OpenMeshQuadric(benchmark::State& state) { RunLevels(state, &OpenMeshQuadric); }
    void BM_Lod_MeshOptimizer(benchmark::State& state) { RunLevels(state, &MeshOptimizer); }

    // A single iteration per size, so the counters describe exactly the run that was timed.
    void Sizes(benchmark::internal::Benchmark* b) { b->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond); }
} // namespace

// All three registrations share Sizes, so the simplifiers are compared on the same inputs with the
// same settings.
BENCHMARK(BM_Lod_Ours)->Apply(Sizes);
BENCHMARK(BM_Lod_OpenMeshQuadric)->Apply(Sizes);
BENCHMARK(BM_Lod_MeshOptimizer)->Apply(Sizes);
BENCHMARK_MAIN();
