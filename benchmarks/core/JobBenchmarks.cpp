// What the job manager and the task graph cost per unit of work: 100,000 empty
// jobs (or tasks) started and waited for, and a loop over 10^7 floats cut into
// chunks, against the same loop cut over plain std::thread. Every runner uses
// eight worker threads. The counter "ns_per_job" is the whole time divided by
// the jobs for the empty jobs; for the loop it is the time above the plain
// threads' (measured in the same run) divided by the chunks.
#include <VqCore/Jobs/Job.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraph.h>
#include <VqCore/Task/TaskGraphEvent.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
    constexpr unsigned Workers = 8;
    constexpr int EmptyJobs = 100000;
    constexpr std::size_t LoopLength = 10000000;
    // Eight chunks per worker, each of 10,000,000 / 64 = 156,250 floats.
    constexpr std::size_t Chunks = 64;

    const VQ::TaskDescriptor Descriptor{ "Benchmark task", "Benchmarks" };

    struct Jobs
    {
        // Created on first use and never deleted, so no worker is joined during static
        // destruction. The benchmarks call this before they start their clock, which keeps thread
        // start-up out of the time.
        static Jobs& Get()
        {
            static Jobs* jobs = new Jobs(); // workers live for the program
            return *jobs;
        }
        Jobs()
            : m_manager(MakeDesc())
            , m_context(m_manager)
        {
        }
        static VQ::JobManagerDesc MakeDesc()
        {
            VQ::JobManagerDesc desc;
            desc.m_jobManagerName = "Benchmark JobManager";
            desc.m_workerThreads.resize(Workers);
            return desc;
        }
        // Must stay declared before m_context, which is constructed from it.
        VQ::JobManager m_manager;
        VQ::JobContext m_context;
    };

    // Has its own eight workers, apart from those of Jobs, and is likewise never deleted.
    VQ::TaskExecutor& Executor()
    {
        static VQ::TaskExecutor* executor = new VQ::TaskExecutor(Workers);
        return *executor;
    }

    //! The job every benchmark job feeds into; the main thread assists until it ran.
    class FinishJob : public VQ::Job
    {
    public:
        // The false turns off automatic deletion, because these jobs live on the stack of the
        // benchmark. The JobFunction objects come from new and pass true, so they delete
        // themselves after running.
        explicit FinishJob(VQ::JobContext* context)
            : Job(false, context)
        {
        }

    protected:
        void Process() override {}
    };

    // One pair of arrays, 40 MB each, shared by all loop benchmarks. The first call to Get
    // allocates and fills them, before any clock is started.
    struct LoopData
    {
        static LoopData& Get()
        {
            static LoopData data;
            return data;
        }
        LoopData()
            : m_in(LoopLength, 1.5f)
            , m_out(LoopLength, 0.0f)
        {
        }
        // Works on the half-open range from begin to end. Callers pass ranges that do not overlap,
        // so several threads can write to m_out without a lock.
        void Run(std::size_t begin, std::size_t end)
        {
            for (std::size_t i = begin; i < end; ++i)
            {
                m_out[i] = m_in[i] * 2.0f + 1.0f;
            }
        }
        std::vector<float> m_in;
        std::vector<float> m_out;
    };

    // Multiplying before dividing spreads any remainder over the chunks. With 64 chunks, chunk 3
    // begins at 30,000,000 / 64 = 468,750. Passing chunk equal to chunks gives LoopLength, so the
    // end of the last chunk needs no special case, and each chunk ends where the next begins.
    std::size_t ChunkBegin(std::size_t chunk, std::size_t chunks) { return LoopLength * chunk / chunks; }

    // The plain-thread time of the loop, kept for the overhead counters of the runners after it.
    std::atomic<double> s_threadLoopSeconds{ 0.0 };

    // With 5.00 ms per iteration here and 4.36 ms for the plain threads, the difference of 0.64 ms
    // over 64 chunks gives 10,000 ns. The value is negative when the runner beats the plain
    // threads. Until LoopOnStdThreads has run, the stored time is 0 and the counter shows the
    // whole time per chunk.
    void SetLoopOverhead(benchmark::State& state, double seconds)
    {
        const double perIteration = seconds / static_cast<double>(state.iterations());
        state.counters["ns_per_job"] = (perIteration - s_threadLoopSeconds.load()) * 1e9 / static_cast<double>(Chunks);
    }

    double Seconds(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // For example, 2 seconds over 10 iterations is 2e9 ns for 1,000,000 jobs, or 2,000 ns each.
    void SetEmptyJobCost(benchmark::State& state, double seconds)
    {
        state.counters["ns_per_job"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * EmptyJobs);
    }

    void EmptyJobs_JobManager(benchmark::State& state)
    {
        Jobs& jobs = Jobs::Get();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            FinishJob finish(&jobs.m_context);
            for (int i = 0; i < EmptyJobs; ++i)
            {
                auto* job = new VQ::JobFunction([]() {}, true, &jobs.m_context);
                // The dependency is set before Start, because a started job may run and delete
                // itself at once; after Start the pointer must not be used.
                job->SetDependent(&finish);
                job->Start();
            }
            // The finish job is started last, when every job already feeds into it, so it cannot
            // run early. The call returns only once it has run, which is what allows it to live on
            // the stack.
            finish.StartAndAssistUntilComplete();
        }
        SetEmptyJobCost(state, Seconds(start));
    }

    // The graph is built once; every round submits it again.
    void EmptyJobs_TaskGraphRetained(benchmark::State& state)
    {
        VQ::TaskExecutor& executor = Executor();
        VQ::TaskGraph graph("Empty tasks");
        for (int i = 0; i < EmptyJobs; ++i)
        {
            graph.AddTask(Descriptor, []() {});
        }
        // Retaining the graph is what permits submitting it again each round. Building it stays
        // outside the clock, unlike in EmptyJobs_TaskGraphBuiltEachTime.
        graph.SetRetained(true);
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            // A new event each round, as the last one has already been signalled. It must outlive
            // the submission, so Wait comes before it goes out of scope.
            VQ::TaskGraphEvent done("Empty tasks done");
            graph.SubmitOnExecutor(executor, &done);
            done.Wait();
        }
        SetEmptyJobCost(state, Seconds(start));
    }

    // Adding the tasks, compiling and freeing the graph counted in.
    void EmptyJobs_TaskGraphBuiltEachTime(benchmark::State& state)
    {
        VQ::TaskExecutor& executor = Executor();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            // Declared inside the loop, so its destruction falls within the measured time as well.
            VQ::TaskGraph graph("Empty tasks");
            for (int i = 0; i < EmptyJobs; ++i)
            {
                graph.AddTask(Descriptor, []() {});
            }
            graph.SetRetained(false);
            VQ::TaskGraphEvent done("Empty tasks done");
            graph.SubmitOnExecutor(executor, &done);
            done.Wait();
        }
        SetEmptyJobCost(state, Seconds(start));
    }

    void LoopSerial(benchmark::State& state)
    {
        LoopData& data = LoopData::Get();
        for (auto _ : state)
        {
            data.Run(0, LoopLength);
            // Treats the written array as observed, so the compiler cannot discard the stores.
            benchmark::ClobberMemory();
        }
    }

    void LoopOnStdThreads(benchmark::State& state)
    {
        LoopData& data = LoopData::Get();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            // The threads are started and joined in every iteration, so their creation is part of
            // the baseline the other runners are compared with.
            std::vector<std::thread> threads;
            for (unsigned t = 0; t < Workers; ++t)
            {
                // Each thread gets one slice of 1,250,000 floats. The index is captured by value
                // because the loop variable moves on while the thread runs.
                threads.emplace_back([&data, t]() { data.Run(ChunkBegin(t, Workers), ChunkBegin(t + 1, Workers)); });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            benchmark::ClobberMemory();
        }
        // Stored per iteration, so runs with different iteration counts can be compared. If the
        // library calls this function more than once, the last call's value stays.
        s_threadLoopSeconds = Seconds(start) / static_cast<double>(state.iterations());
    }

    void LoopOnJobManager(benchmark::State& state)
    {
        Jobs& jobs = Jobs::Get();
        LoopData& data = LoopData::Get();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            FinishJob finish(&jobs.m_context);
            for (std::size_t c = 0; c < Chunks; ++c)
            {
                // The work is cut into 64 chunks rather than one per worker, so a thread that
                // finishes early can take another.
                auto* job = new VQ::JobFunction(
                    [&data, c]() { data.Run(ChunkBegin(c, Chunks), ChunkBegin(c + 1, Chunks)); }, true, &jobs.m_context);
                job->SetDependent(&finish);
                job->Start();
            }
            finish.StartAndAssistUntilComplete();
            benchmark::ClobberMemory();
        }
        SetLoopOverhead(state, Seconds(start));
    }

    void LoopOnTaskGraph(benchmark::State& state)
    {
        VQ::TaskExecutor& executor = Executor();
        LoopData& data = LoopData::Get();
        VQ::TaskGraph graph("Loop");
        for (std::size_t c = 0; c < Chunks; ++c)
        {
            // The tasks are kept for all rounds, so the chunk index is captured by value; the
            // reference to the data stays valid because that object is static.
            graph.AddTask(Descriptor, [&data, c]() { data.Run(ChunkBegin(c, Chunks), ChunkBegin(c + 1, Chunks)); });
        }
        graph.SetRetained(true);
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            VQ::TaskGraphEvent done("Loop done");
            graph.SubmitOnExecutor(executor, &done);
            done.Wait();
            benchmark::ClobberMemory();
        }
        SetLoopOverhead(state, Seconds(start));
    }

    // Wall time is used throughout, since the work is done by worker threads whose CPU time the
    // calling thread's clock does not include.
    BENCHMARK(EmptyJobs_JobManager)->Unit(benchmark::kMillisecond)->UseRealTime();
    BENCHMARK(EmptyJobs_TaskGraphRetained)->Unit(benchmark::kMillisecond)->UseRealTime();
    BENCHMARK(EmptyJobs_TaskGraphBuiltEachTime)->Unit(benchmark::kMillisecond)->UseRealTime();
    // The plain threads run first: the other loops' overhead is measured against them.
    BENCHMARK(LoopSerial)->Unit(benchmark::kMillisecond)->UseRealTime();
    BENCHMARK(LoopOnStdThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
    // Benchmarks run in the order they are registered, so moving this line or the next above
    // LoopOnStdThreads would leave them without a baseline.
    BENCHMARK(LoopOnJobManager)->Unit(benchmark::kMillisecond)->UseRealTime();
    BENCHMARK(LoopOnTaskGraph)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
