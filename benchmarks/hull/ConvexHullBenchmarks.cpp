// The convex hull the MJCF reader builds for meshes, against Debian's qconvex
// (package qhull-bin) on the same random points: uniform in a cube (few hull
// corners) and in a ball (more of them). qconvex reads the points as text; its
// own time without the reading ("Ts": hull computation after input) is what
// the ratio compares with, its whole run is reported beside it.
#include <Importer/MjcfToUsd/Read/MjcfConvexHull.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    using P = std::array<float, 3>;

    std::vector<P> RandomPoints(std::size_t count, bool ball)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
        std::vector<P> points;
        points.reserve(count);
        while (points.size() < count)
        {
            const P p{ coordinate(random), coordinate(random), coordinate(random) };
            if (!ball || p[0] * p[0] + p[1] * p[1] + p[2] * p[2] <= 1.0f)
            {
                points.push_back(p);
            }
        }
        return points;
    }

    //! The points in qhull's input format in a fresh temporary file; empty on failure.
    std::string WriteQhullInput(const std::vector<P>& points)
    {
        char path[] = "/tmp/hull-bench-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0)
        {
            return {};
        }
        FILE* file = ::fdopen(fd, "w");
        std::fprintf(file, "3\n%zu\n", points.size());
        for (const P& p : points)
        {
            // Nine digits give back the same float.
            std::fprintf(file, "%.9g %.9g %.9g\n", p[0], p[1], p[2]);
        }
        return std::fclose(file) == 0 ? std::string(path) : std::string();
    }

    struct QconvexRun
    {
        bool ran = false;
        double wallMs = 0.0;
        double hullMs = 0.0; //!< qconvex's own time after reading the input
        long facets = 0;
    };

    QconvexRun RunQconvex(const std::string& input)
    {
        QconvexRun run;
        // The path is our own mkstemp name: no characters the shell reads.
        const std::string command = "qconvex Qt Ts < " + input + " 2>&1";
        const auto started = std::chrono::steady_clock::now();
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
        {
            return run;
        }
        char line[512];
        while (std::fgets(line, sizeof line, pipe) != nullptr)
        {
            const std::string text(line);
            const std::size_t colon = text.find(':');
            if (text.find("CPU seconds to compute hull (after input)") != std::string::npos && colon != std::string::npos)
            {
                run.hullMs = std::atof(text.c_str() + colon + 1) * 1000.0;
            }
            else if (text.find("number of facets in output") != std::string::npos)
            {
                run.facets = std::atol(text.c_str());
            }
        }
        run.ran = ::pclose(pipe) == 0;
        run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        return run;
    }

    //! range(0): number of points; range(1): 0 for the cube, 1 for the ball.
    void ConvexHull(benchmark::State& state)
    {
        const std::vector<P> points = RandomPoints(static_cast<std::size_t>(state.range(0)), state.range(1) == 1);
        const std::string input = WriteQhullInput(points);
        if (input.empty())
        {
            state.SkipWithError("cannot write the points for qconvex");
            return;
        }
        double oursMs = 0.0;
        double qhullMs = 0.0;
        double qconvexWallMs = 0.0;
        std::size_t triangles = 0;
        long facets = 0;
        for (auto _ : state)
        {
            const auto started = std::chrono::steady_clock::now();
            const mujoco::HullMesh hull = mujoco::BuildConvexHull(points.data(), static_cast<std::uint32_t>(points.size()));
            oursMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            triangles = hull.normals.size();
            const QconvexRun run = RunQconvex(input);
            if (!run.ran)
            {
                state.SkipWithError("qconvex did not run: install qhull-bin (scripts/setup does)");
                break;
            }
            qhullMs += run.hullMs;
            qconvexWallMs += run.wallMs;
            facets = run.facets;
        }
        ::unlink(input.c_str());
        const double iterations = static_cast<double>(state.iterations());
        state.counters["ours_ms"] = oursMs / iterations;
        state.counters["qhull_ms"] = qhullMs / iterations;
        state.counters["qconvex_run_ms"] = qconvexWallMs / iterations;
        state.counters["ratio"] = qhullMs > 0 ? oursMs / qhullMs : 0.0;
        state.counters["triangles"] = static_cast<double>(triangles);
        state.counters["qhull_facets"] = static_cast<double>(facets);
    }
    BENCHMARK(ConvexHull)
        ->ArgsProduct({ { 100000, 1000000 }, { 0, 1 } })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
