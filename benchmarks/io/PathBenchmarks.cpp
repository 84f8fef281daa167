// Lexical path work of the kind the importer does for every asset it writes:
// joining a project folder with relative parts, normalising paths that carry
// "." and ".." parts and doubled separators, and comparing paths part by part.
// VQ::IO::Path (growing string) and VQ::IO::FixedMaxPath (fixed storage)
// against std::filesystem::path doing the same on the same texts.

#include <VqCore/IO/Path/Path.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;

    // Paths, or pairs of paths, handled per round. Item rates are per path or pair, not per round.
    constexpr std::size_t PathCount = 1000;

    // The lists run in parallel: index i in each belongs to the same model, and m_left[i] is
    // compared with m_right[i]. The benchmarks share one instance and just read it, so the VQ and
    // std versions work on identical texts.
    struct Texts
    {
        Texts()
        {
            for (std::size_t i = 0; i < PathCount; ++i)
            {
                const std::string n = std::to_string(i);
                // Folders and files have no leading slash. Appending an absolute path to a std
                // path replaces what was there, so a slash here would drop the base and change
                // what the join measures.
                m_folders.push_back("robots/model_" + n);
                m_files.push_back("meshes/part_" + n + ".usd");
                // Covers a doubled separator, a "." part and two ".." parts. For i = 7 the normal
                // form is /work/project/Assets/robots/model_7/textures/part_7.png.
                m_unnormal.push_back("/work/project//Assets/robots/model_" + n + "/./meshes/../textures/part_" + n + "/../part_" + n + ".png");
                // For i = 1 the right side differs just by the doubled slash after project, so the
                // pair is equal. For i = 0 it ends in part_0.usda against part_0.usd here, so the
                // pair is unequal.
                m_left.push_back("/work/project/Assets/robots/model_" + n + "/meshes/part_" + n + ".usd");
                // Every other pair is equal part by part though spelt differently; the rest differ in the last part.
                m_right.push_back(i % 2 ? "/work/project//Assets/robots/model_" + n + "/meshes/part_" + n + ".usd"
                                        : "/work/project/Assets/robots/model_" + n + "/meshes/part_" + n + ".usda");
            }
        }
        const std::string m_base = "/work/project/Assets";
        std::vector<std::string> m_folders;
        std::vector<std::string> m_files;
        std::vector<std::string> m_unnormal;
        std::vector<std::string> m_left;
        std::vector<std::string> m_right;
    };

    // Builds the texts on the first call and hands out the same object afterwards. The benchmarks
    // call it before their loops, so building the strings is not timed.
    const Texts& Get()
    {
        static const Texts texts;
        return texts;
    }

    // Makes one path per text, in the same order, so that indices still match between lists.
    // Callers use it before their timed loops to leave construction out of the measurement.
    template<class PathType>
    std::vector<PathType> MakePaths(const std::vector<std::string>& texts)
    {
        std::vector<PathType> paths;
        for (const std::string& text : texts)
        {
            paths.emplace_back(VQStd::string_view(text));
        }
        return paths;
    }

    // Measures making a path from the base and appending two relative parts. The path is made anew
    // for each item, since appending changes it; one item is thus one construction and two
    // appends.
    template<class PathType>
    void VqJoin(benchmark::State& state)
    {
        const Texts& t = Get();
        for (auto _ : state)
        {
            for (std::size_t i = 0; i < PathCount; ++i)
            {
                PathType path(VQStd::string_view(t.m_base));
                path /= VQStd::string_view(t.m_folders[i]);
                path /= VQStd::string_view(t.m_files[i]);
                benchmark::DoNotOptimize(path);
            }
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PathCount));
    }
    // The part of the name before the slash groups the VQ and std versions of one task, so a
    // benchmark filter such as Join selects them together.
    BENCHMARK(VqJoin<VQ::IO::Path>)->Name("Join/VQ::IO::Path");
    BENCHMARK(VqJoin<VQ::IO::FixedMaxPath>)->Name("Join/VQ::IO::FixedMaxPath");

    void StdJoin(benchmark::State& state)
    {
        const Texts& t = Get();
        for (auto _ : state)
        {
            for (std::size_t i = 0; i < PathCount; ++i)
            {
                // Starts again from the base text for each item, matching the work in VqJoin.
                fs::path path(t.m_base);
                path /= t.m_folders[i];
                path /= t.m_files[i];
                benchmark::DoNotOptimize(path);
            }
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PathCount));
    }
    BENCHMARK(StdJoin)->Name("Join/std::filesystem::path");

    template<class PathType>
    void VqNormalize(benchmark::State& state)
    {
        const Texts& t = Get();
        // Made once before the loop. NormalizedCopy returns its result and leaves the const source
        // as it was, so later rounds do not get paths that are already normal.
        const std::vector<PathType> paths = MakePaths<PathType>(t.m_unnormal);
        for (auto _ : state)
        {
            for (const PathType& path : paths)
            {
                benchmark::DoNotOptimize(path.NormalizedCopy());
            }
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PathCount));
    }
    BENCHMARK(VqNormalize<VQ::IO::Path>)->Name("Normalize/VQ::IO::Path");
    BENCHMARK(VqNormalize<VQ::IO::FixedMaxPath>)->Name("Normalize/VQ::IO::FixedMaxPath");

    void StdNormalize(benchmark::State& state)
    {
        const Texts& t = Get();
        std::vector<fs::path> paths(t.m_unnormal.begin(), t.m_unnormal.end());
        for (auto _ : state)
        {
            for (const fs::path& path : paths)
            {
                // lexically_normal works on the text alone and does not look at the disk, so these
                // made-up folders need not exist.
                benchmark::DoNotOptimize(path.lexically_normal());
            }
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PathCount));
    }
    BENCHMARK(StdNormalize)->Name("Normalize/std::filesystem::path");

    template<class PathType>
    void VqCompare(benchmark::State& state)
    {
        const Texts& t = Get();
        const std::vector<PathType> left = MakePaths<PathType>(t.m_left);
        const std::vector<PathType> right = MakePaths<PathType>(t.m_right);
        // Declared outside the loop so the count of the last round can be checked after the
        // timing.
        int equal = 0;
        for (auto _ : state)
        {
            // Without this reset the count would add up over the rounds, 500 then 1000 and so on,
            // and the check below would fail.
            equal = 0;
            for (std::size_t i = 0; i < PathCount; ++i)
            {
                equal += left[i].Compare(right[i]) == 0;
            }
            benchmark::DoNotOptimize(equal);
        }
        // The odd indices are the equal pairs, 500 of 1000. Comparing plain text would count 0,
        // because even the equal pairs are spelt differently, so this shows that the comparison
        // really goes part by part.
        if (equal != static_cast<int>(PathCount / 2))
        {
            state.SkipWithError("wrong comparisons");
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PathCount));
    }
    BENCHMARK(VqCompare<VQ::IO::Path>)->Name("Compare/VQ::IO::Path");
    BENCHMARK(VqCompare<VQ::IO::FixedMaxPath>)->Name("Compare/VQ::IO::FixedMaxPath");

    void StdCompare(benchmark::State& state)
    {
        const Texts& t = Get();
        // Converts the strings up front, so the loop times comparisons of paths that are already
        // split into parts.
        std::vector<fs::path> left(t.m_left.begin(), t.m_left.end());
        std::vector<fs::path> right(t.m_right.begin(), t.m_right.end());
        int equal = 0;
        for (auto _ : state)
        {
            equal = 0;
            for (std::size_t i = 0; i < PathCount; ++i)
            {
                equal += left[i].compare(right[i]) == 0;
            }
            benchmark::DoNotOptimize(equal);
        }
        if (equal != static_cast<int>(PathCount / 2))
        {
            state.SkipWithError("wrong comparisons");
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PathCount));
    }
    BENCHMARK(StdCompare)->Name("Compare/std::filesystem::path");

    //! A std path splits its text into parts when made; this one pays that on every comparison, as a view does.
    void StdCompareFromText(benchmark::State& state)
    {
        const Texts& t = Get();
        int equal = 0;
        for (auto _ : state)
        {
            equal = 0;
            for (std::size_t i = 0; i < PathCount; ++i)
            {
                // Makes two temporary paths per pair, 2000 in a round, and destroys them again
                // inside the timed loop.
                equal += fs::path(t.m_left[i]).compare(fs::path(t.m_right[i])) == 0;
            }
            benchmark::DoNotOptimize(equal);
        }
        if (equal != static_cast<int>(PathCount / 2))
        {
            state.SkipWithError("wrong comparisons");
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PathCount));
    }
    BENCHMARK(StdCompareFromText)->Name("Compare/std::filesystem::path from text");

    // The counterpart of StdCompareFromText: both sides start from plain text in each comparison,
    // so the cost of making the views is included. VqCompare, by contrast, compares path objects
    // made beforehand.
    void VqCompareViews(benchmark::State& state)
    {
        const Texts& t = Get();
        int equal = 0;
        for (auto _ : state)
        {
            equal = 0;
            for (std::size_t i = 0; i < PathCount; ++i)
            {
                equal += VQ::IO::PathView(VQStd::string_view(t.m_left[i])).Compare(VQ::IO::PathView(VQStd::string_view(t.m_right[i]))) == 0;
            }
            benchmark::DoNotOptimize(equal);
        }
        // The same 500 equal pairs are expected as in the other comparisons, which ties the views
        // to the same result as the path objects.
        if (equal != static_cast<int>(PathCount / 2))
        {
            state.SkipWithError("wrong comparisons");
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PathCount));
    }
    BENCHMARK(VqCompareViews)->Name("Compare/VQ::IO::PathView from text");
} // namespace

BENCHMARK_MAIN();
