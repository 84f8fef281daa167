#pragma once
// Shared pieces of the job and task tests: a deadline that ends a hung run
// instead of letting it block the suite, and a manager with its context.

#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>

#include <Tests/Support/Deadline.h>
#include <Tests/Support/ThreadCount.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace VqJobsTest
{
    //! Aborts the process when still armed after the limit: a deadlock fails loudly and fast.
    class Deadline : public VqTest::Deadline
    {
    public:
        explicit Deadline(std::chrono::seconds limit = std::chrono::seconds(20))
            : VqTest::Deadline("the jobs under test", limit)
        {
        }
    };

    inline VQ::JobManagerDesc MakeDesc(unsigned workers, const char* name = "Test JobManager")
    {
        VQ::JobManagerDesc desc;
        desc.m_jobManagerName = name;
        desc.m_workerThreads.resize(workers);
        return desc;
    }

    //! A manager with 'workers' threads and a context on it.
    struct ManagerWithContext
    {
        explicit ManagerWithContext(unsigned workers, VQ::JobCancellation* cancellation = nullptr)
            : ManagerWithContext(MakeDesc(workers), cancellation)
        {
        }
        explicit ManagerWithContext(const VQ::JobManagerDesc& desc, VQ::JobCancellation* cancellation = nullptr)
            : m_manager(desc)
            , m_context(m_manager, cancellation)
        {
        }
        VQ::JobManager m_manager;
        VQ::JobContext m_context;
    };

    //! Waits for a count the jobs raise to reach 'expected'. Bounded well inside the deadline, so that a lost or
    //! stuck job fails its own test with the figure, and the rest of the suite still runs, instead of the
    //! deadline ending the whole program.
    inline ::testing::AssertionResult CountReaches(
        const std::atomic<int>& count, int expected, std::chrono::milliseconds bound = std::chrono::seconds(15))
    {
        if (VqFrameworkTest::WaitFor([&count, expected] { return count.load() >= expected; }, bound))
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << count.load() << " of " << expected << " after " << bound.count() << " ms";
    }

    //! Waits for a flag a job sets, bounded like CountReaches.
    inline ::testing::AssertionResult IsSet(const std::atomic<bool>& flag, std::chrono::milliseconds bound = std::chrono::seconds(15))
    {
        if (VqFrameworkTest::WaitFor([&flag] { return flag.load(); }, bound))
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not set after " << bound.count() << " ms";
    }

    //! A test whose wait gave up returns, and its locals go before the managers or executors declared ahead of
    //! them, while jobs still queued there would run on those locals. So when 'reached' failed, the owners go
    //! first, in the order given; each is gone only once nothing of its own runs any more.
    template<class... Owners>
    ::testing::AssertionResult OrStop(::testing::AssertionResult reached, std::unique_ptr<Owners>&... owners)
    {
        if (!reached)
        {
            (owners.reset(), ...);
        }
        return reached;
    }

    //! Runs the body for each pair of worker counts of two managers (one worker or none each), traced by the pair.
    template<class Body>
    void ForEachPairOfWorkerCounts(const Body& body)
    {
        for (const unsigned firstWorkers : { 1u, 0u })
        {
            for (const unsigned secondWorkers : { 1u, 0u })
            {
                SCOPED_TRACE(std::to_string(firstWorkers) + " " + std::to_string(secondWorkers));
                body(firstWorkers, secondWorkers);
            }
        }
    }

    using VqTest::CountThreadsNamed;
    using VqTest::ThreadCountSettlesAt;
} // namespace VqJobsTest
