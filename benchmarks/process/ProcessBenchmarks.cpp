// Starting and reaping 1,000 short processes (/bin/true) with the framework's
// process launcher, the way its callers use it: a watcher per child, waited
// for until it exits; once without communication and once collecting the
// output of /bin/echo through the standard-stream communicator. The baseline
// is posix_spawn and waitpid of the same program in the same run.

#include <VqFramework/Process/ProcessWatcher.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; the baseline passes it to posix_spawn so that its
// children get this process's environment.
extern char** environ;

namespace
{
    using namespace VqFramework;

    // Children run one after another within an iteration, so three iterations start 3,000 of them.
    constexpr int s_processCount = 1000;

    // Puts the program in front of its arguments, so { "robot" } for /bin/echo becomes {
    // "/bin/echo", "robot" }. The vector is taken by value, so the insertion changes only this
    // copy, which is then moved into the result.
    ProcessLauncher::ProcessLaunchInfo LaunchInfo(const char* program, VQStd::vector<VQStd::string> arguments = {})
    {
        ProcessLauncher::ProcessLaunchInfo info;
        arguments.insert(arguments.begin(), program);
        info.m_commandlineParameters = std::move(arguments);
        info.m_showWindow = false;
        return info;
    }

    void WatcherStartsAndReaps(benchmark::State& state)
    {
        // Built once outside the timed loop; every launch reuses it.
        const ProcessLauncher::ProcessLaunchInfo info = LaunchInfo("/bin/true");
        for (auto _ : state)
        {
            for (int index = 0; index < s_processCount; ++index)
            {
                // The unique_ptr destroys the watcher at the end of each pass, before the next
                // child starts, so the measured time includes that destruction.
                std::unique_ptr<ProcessWatcher> watcher(ProcessWatcher::LaunchProcess(info, COMMUNICATOR_TYPE_NONE));
                // Starts as a failure, so a code that is never written cannot pass for success.
                VQ::u32 exitCode = 1;
                if (!watcher || !watcher->WaitForProcessToExit(10, &exitCode) || exitCode != 0)
                {
                    // SkipWithError only marks the run as failed and does not leave the loop,
                    // hence the return. It also skips the rate below, which would count children
                    // that never ran.
                    state.SkipWithError("a child did not start or end well");
                    return;
                }
            }
        }
        // kIsRate divides the count by the elapsed time: 3 iterations of 1,000 children in 6
        // seconds give 500 a second.
        state.counters["processes_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()) * s_processCount, benchmark::Counter::kIsRate);
    }

    void WatcherCollectsOutput(benchmark::State& state)
    {
        const ProcessLauncher::ProcessLaunchInfo info = LaunchInfo("/bin/echo", { "robot" });
        for (auto _ : state)
        {
            for (int index = 0; index < s_processCount; ++index)
            {
                ProcessOutput output;
                // The comparison includes the newline that echo adds, so output that is cut short
                // or empty fails too.
                if (!ProcessWatcher::LaunchProcessAndRetrieveOutput(info, COMMUNICATOR_TYPE_STDINOUT, output) || output.outputResult != "robot\n")
                {
                    state.SkipWithError("a child's output did not arrive");
                    return;
                }
            }
        }
        state.counters["processes_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()) * s_processCount, benchmark::Counter::kIsRate);
    }

    void PosixSpawnAndWaitpid(benchmark::State& state)
    {
        // A writable array, because the argument list holds char* and a string literal would not
        // convert to it. The list must end with a null pointer.
        char program[] = "/bin/true";
        char* const arguments[] = { program, nullptr };
        for (auto _ : state)
        {
            for (int index = 0; index < s_processCount; ++index)
            {
                pid_t child = -1;
                int status = 1;
                // The null arguments ask for no file actions and no attributes. waitpid reaps the
                // child, and a status of 0 as a whole means a normal exit with code 0; death by a
                // signal gives another value.
                if (posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0 || waitpid(child, &status, 0) != child || status != 0)
                {
                    state.SkipWithError("posix_spawn or waitpid failed");
                    return;
                }
            }
        }
        state.counters["processes_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()) * s_processCount, benchmark::Counter::kIsRate);
    }
} // namespace

// Wall-clock time is used because the work happens in child processes while this one mostly waits,
// which its own CPU time would not show.
BENCHMARK(WatcherStartsAndReaps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(WatcherCollectsOutput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PosixSpawnAndWaitpid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
