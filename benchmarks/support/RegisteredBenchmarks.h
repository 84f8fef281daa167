#pragma once
// Runs the Google Benchmark cases a program registers, for the programs that
// go on to print a table of their own afterwards.

#include <benchmark/benchmark.h>

namespace VqBenchmark
{
    //! False, having run nothing, when the command line holds an argument Google Benchmark does not know.
    inline bool RunRegisteredBenchmarks(int& argc, char** argv)
    {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
        {
            return false;
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return true;
    }
} // namespace VqBenchmark
