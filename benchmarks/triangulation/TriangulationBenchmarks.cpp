// Polygon triangulation of the mesh reader (PolygonTriangulator): one ring of
// n corners, n from 4 to 1,000, both as a 2D ring (TriangulatePolygon) and as
// a face of a mesh lying in a tilted plane (TriangulateFace, which projects
// it first; the reader uses it for faces of five or more corners). Two
// shapes: a regular polygon (convex, every corner an ear) and a star whose
// corners alternate between two radii (every other corner reflex). Above 80
// corners the ear test uses the z-order index. Each case reports the
// triangles it produced, so a shortfall shows beside the time.
#include <Common/MeshProcess/PolygonTriangulator.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numeric>

namespace
{
    UsdImport::PolygonRing Ring(int64_t corners, bool star)
    {
        const double pi = std::acos(-1.0);
        UsdImport::PolygonRing ring;
        ring.reserve(static_cast<std::size_t>(corners));
        for (int64_t i = 0; i < corners; ++i)
        {
            const double angle = 2 * pi * static_cast<double>(i) / static_cast<double>(corners);
            const double radius = star && (i % 2) ? 0.5 : 1.0;
            ring.push_back({ radius * std::cos(angle), radius * std::sin(angle) });
        }
        return ring;
    }

    void BM_TriangulatePolygon(benchmark::State& state, bool star)
    {
        const std::vector<UsdImport::PolygonRing> rings{ Ring(state.range(0), star) };
        std::size_t triangles = 0;
        for (auto _ : state)
        {
            const std::vector<uint32_t> output = UsdImport::TriangulatePolygon(rings);
            triangles = output.size() / 3;
            benchmark::DoNotOptimize(output.data());
        }
        state.counters["triangles"] = static_cast<double>(triangles);
        state.counters["per_triangle"] =
            benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    void BM_TriangulateFace(benchmark::State& state, bool star)
    {
        // The ring in the plane x + y + z = 0 (normal (1, 1, 1) / sqrt 3).
        const UsdImport::PolygonRing ring = Ring(state.range(0), star);
        const pxr::GfVec3f e1(0.70710678f, -0.70710678f, 0.0f), e2(0.40824829f, 0.40824829f, -0.81649658f);
        pxr::VtVec3fArray points;
        for (const auto& p : ring)
        {
            points.push_back(e1 * static_cast<float>(p[0]) + e2 * static_cast<float>(p[1]));
        }
        std::vector<int32_t> corners(ring.size());
        std::iota(corners.begin(), corners.end(), 0);
        const pxr::GfVec3f normal = pxr::GfCross(e1, e2);
        VQStd::vector<uint32_t> output;
        for (auto _ : state)
        {
            output.clear();
            UsdImport::TriangulateFace(points, corners, static_cast<uint32_t>(corners.size()), output, normal);
            benchmark::DoNotOptimize(output.data());
        }
        const std::size_t triangles = output.size() / 3;
        state.counters["triangles"] = static_cast<double>(triangles);
        state.counters["per_triangle"] =
            benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    void Corners(benchmark::internal::Benchmark* b)
    {
        for (int64_t n : { 4, 5, 8, 16, 64, 80, 81, 256, 1000 })
        {
            b->Arg(n);
        }
    }
} // namespace

BENCHMARK_CAPTURE(BM_TriangulatePolygon, convex, false)->Apply(Corners);
BENCHMARK_CAPTURE(BM_TriangulatePolygon, star, true)->Apply(Corners);
BENCHMARK_CAPTURE(BM_TriangulateFace, convex, false)->Apply(Corners);
BENCHMARK_CAPTURE(BM_TriangulateFace, star, true)->Apply(Corners);
BENCHMARK_MAIN();
