#include <VqCore/Task/TaskExecutor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/Task/Internal/CompiledTaskGraph.h>
#include <VqCore/Task/Internal/Task.h>
#include <VqCore/Task/Internal/TaskWorker.h>
#include <VqCore/Task/TaskGraphEvent.h>
#include <VqCore/std/parallel/semaphore.h>
#include <VqCore/std/parallel/thread.h>

#include <chrono>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace VQ
{
    namespace
    {
        constexpr const char* GlobalExecutorName = "GlobalTaskExecutor";

        std::mutex& InstanceMutex()
        {
            static std::mutex s_mutex;
            return s_mutex;
        }
        //! This module's hold on the shared variable, while it publishes an executor.
        EnvironmentVariable<TaskExecutor*>& InstanceHandle()
        {
            static EnvironmentVariable<TaskExecutor*> s_handle;
            return s_handle;
        }

        //! The threads that end executors destroyed from their own tasks. Each is joined before
        //! the program's statics go (the allocator among them, which the reaper still frees
        //! into): a detached reaper still running at exit freed into a torn-down allocator.
        class Reapers
        {
        public:
            ~Reapers()
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (VQStd::thread& reaper : m_threads)
                {
                    reaper.join();
                }
            }

            void Add(VQStd::thread reaper)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_threads.push_back(std::move(reaper));
            }

        private:
            std::mutex m_mutex;
            std::vector<VQStd::thread> m_threads;
        };

        Reapers& TheReapers()
        {
            static Reapers s_reapers;
            return s_reapers;
        }
    } // namespace

    TaskExecutor* TaskExecutor::Instance()
    {
        std::lock_guard<std::mutex> lock(InstanceMutex());
        EnvironmentVariable<TaskExecutor*>& handle = InstanceHandle();
        if (handle.IsConstructed())
        {
            return *handle;
        }
        EnvironmentVariable<TaskExecutor*> found = Environment::FindVariable<TaskExecutor*>(GlobalExecutorName);
        if (!found.IsValid())
        {
            VQ_Assert(false, "You can't dereference a null pointer");
            return nullptr;
        }
        if (!found.IsConstructed())
        {
            VQ_Assert(false, "You are using an invalid variable, the owner has removed it!");
            return nullptr;
        }
        return *found;
    }

    void TaskExecutor::SetInstance(TaskExecutor* executor)
    {
        std::lock_guard<std::mutex> lock(InstanceMutex());
        EnvironmentVariable<TaskExecutor*>& handle = InstanceHandle();
        if (executor == nullptr)
        {
            handle.Reset();
        }
        else if (!handle.IsValid())
        {
            handle = Environment::CreateVariable<TaskExecutor*>(GlobalExecutorName, executor);
        }
    }

    TaskExecutor::TaskExecutor(u32 threadCount)
    {
        if (threadCount == 0)
        {
            threadCount = VQStd::thread::hardware_concurrency();
        }
        // A machine that reports no threads still gets a worker, or nothing would ever run.
        m_threadCount = threadCount == 0 ? 1 : threadCount;
        void* storage = AllocatorInstance<SystemAllocator>::Get().allocate(sizeof(Internal::TaskWorker) * m_threadCount, alignof(Internal::TaskWorker));
        m_workers = static_cast<Internal::TaskWorker*>(storage);
        for (u32 index = 0; index < m_threadCount; ++index)
        {
            // Default-initialised, not value-initialised: `TaskWorker()` would zero
            // its rings' 2 MB of slots, every page of them, for nothing.
            new (&m_workers[index]) Internal::TaskWorker;
        }

        VQStd::semaphore initSemaphore(0, 0x7FFF);
        for (u32 index = 0; index < m_threadCount; ++index)
        {
            m_workers[index].Spawn(*this, index, initSemaphore, false);
        }
        for (u32 index = 0; index < m_threadCount; ++index)
        {
            initSemaphore.acquire();
        }
    }

    TaskExecutor::TaskExecutor(TaskExecutor& dying)
        : m_workers(dying.m_workers)
        , m_threadCount(dying.m_threadCount)
        , m_lastQueueIndex(dying.m_lastQueueIndex.load(std::memory_order_acquire))
        , m_graphsRemaining(dying.m_graphsRemaining.load(std::memory_order_acquire))
        , m_tasksInFlight(dying.m_tasksInFlight.load(std::memory_order_acquire))
    {
        dying.m_workers = nullptr;
        dying.m_threadCount = 0;
        for (u32 index = 0; index < m_threadCount; ++index)
        {
            m_workers[index].SetExecutor(*this);
        }
    }

    TaskExecutor::~TaskExecutor()
    {
        // Stopping the workers now would drop what is queued: a successor readied on a worker
        // already stopped never runs, its graph's event never fires and a graph that is not
        // retained is never freed.
        if (GetTaskWorker() != nullptr)
        {
            HandOverFromOwnTask();
            return;
        }
        {
            std::unique_lock<std::mutex> lock(m_idleMutex);
            m_idle.wait(lock, [this]() { return m_tasksInFlight.load(std::memory_order_acquire) == 0; });
        }
        for (u32 index = 0; index < m_threadCount; ++index)
        {
            m_workers[index].Join();
        }
        for (u32 index = 0; index < m_threadCount; ++index)
        {
            m_workers[index].~TaskWorker();
        }
        AllocatorInstance<SystemAllocator>::Get().deallocate(m_workers, sizeof(Internal::TaskWorker) * m_threadCount, alignof(Internal::TaskWorker));
    }

    void TaskExecutor::HandOverFromOwnTask()
    {
        // The calling task still returns into its worker, readies its successors through its
        // executor and counts itself finished, all after this object is gone; and a worker cannot
        // join itself. Once every other task has run, no worker reads this object: the workers
        // then belong to an heir, and a thread outside them destroys the heir, which waits for
        // the calling task and all it readies before it stops them.
        // A task queued on the calling worker can only run on it, and it is busy with this call:
        // it runs them here while it waits, or the wait would never end.
        Internal::TaskWorker* const worker = GetTaskWorker();
        {
            std::unique_lock<std::mutex> lock(m_idleMutex);
            while (m_tasksInFlight.load(std::memory_order_acquire) > 1)
            {
                lock.unlock();
                const bool ran = worker->RunQueuedTask();
                lock.lock();
                if (!ran)
                {
                    // Woken when a task finishes; a task readied onto this worker meanwhile is
                    // found at the next look.
                    m_idle.wait_for(lock, std::chrono::milliseconds(1),
                        [this]() { return m_tasksInFlight.load(std::memory_order_acquire) <= 1; });
                }
            }
        }
        TaskExecutor* heir = new TaskExecutor(*this);
        VQStd::thread_desc desc;
        desc.m_name = "TaskExecutor shutdown";
        TheReapers().Add(VQStd::thread(desc, [heir]() { delete heir; }));
    }

    Internal::TaskWorker& TaskExecutor::PickWorker()
    {
        for (;;)
        {
            const u32 index = (m_lastQueueIndex.fetch_add(1, std::memory_order_acq_rel) + 1) % m_threadCount;
            if (m_workers[index].IsEnabled())
            {
                return m_workers[index];
            }
        }
    }

    void TaskExecutor::Submit(Internal::Task& task)
    {
        m_tasksInFlight.fetch_add(1, std::memory_order_acq_rel);
        PickWorker().Enqueue(&task);
    }

    void TaskExecutor::TaskFinished()
    {
        // Down to one: a destructor running inside the last task waits for that.
        if (m_tasksInFlight.fetch_sub(1, std::memory_order_acq_rel) <= 2)
        {
            // Under the lock, so that the destructor cannot miss the wake between its check and its wait.
            std::lock_guard<std::mutex> lock(m_idleMutex);
            m_idle.notify_all();
        }
    }

    void TaskExecutor::Submit(Internal::CompiledTaskGraph& graph, TaskGraphEvent* waitEvent)
    {
        if (waitEvent != nullptr)
        {
            waitEvent->IncWaitCount();
            waitEvent->SetExecutor(this);
            if (graph.m_tasks.empty())
            {
                waitEvent->Signal();
                return;
            }
        }
        else if (graph.m_tasks.empty())
        {
            return;
        }
        m_graphsRemaining.fetch_add(1, std::memory_order_acq_rel);

        // Each root is queued only once the next one is found: a root not yet
        // queued keeps the graph from completing (and being freed) while the
        // task list is still being read.
        Internal::Task* pendingRoot = nullptr;
        for (Internal::Task& task : graph.m_tasks)
        {
            if (task.m_inboundLinkCount == 0)
            {
                if (pendingRoot != nullptr)
                {
                    Submit(*pendingRoot);
                }
                pendingRoot = &task;
            }
        }
        if (pendingRoot != nullptr)
        {
            Submit(*pendingRoot);
        }
    }

    Internal::TaskWorker* TaskExecutor::GetTaskWorker()
    {
        Internal::TaskWorker* worker = Internal::TaskWorker::Current();
        return (worker != nullptr && worker->GetExecutor() == this) ? worker : nullptr;
    }

    void TaskExecutor::ReleaseGraph()
    {
        m_graphsRemaining.fetch_sub(1, std::memory_order_acq_rel);
    }

    void TaskExecutor::ReactivateTaskWorker()
    {
        if (Internal::TaskWorker* worker = GetTaskWorker())
        {
            worker->Enable();
        }
    }
} // namespace VQ
