/*
 * Runs queued tasks on one thread and passes on the work that each finished task unblocks. Enqueue
 * publishes a task on a ring and wakes the thread; Run sleeps until then, drains the queues
 * through TryDequeue and gives each task to Execute, which submits the successors that became
 * ready and then drops the task's hold on its graph. The ring indices are shared through atomics,
 * while the wake flag is guarded by the mutex.
 */
#include <VqCore/Task/Internal/TaskWorker.h>

#include <VqCore/Task/Internal/CompiledTaskGraph.h>
#include <VqCore/Task/Internal/Task.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/std/parallel/spin_backoff.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace VQ::Internal
{
    namespace
    {
        thread_local TaskWorker* t_currentWorker = nullptr;
    }

    TaskWorker* TaskWorker::Current()
    {
        return t_currentWorker;
    }

    void TaskWorker::Spawn(TaskExecutor& executor, u32 id, VQStd::semaphore& initSemaphore, bool affinitize)
    {
        m_executor = &executor;
        char name[32];
        std::snprintf(name, sizeof(name), "TaskWorker %u", id);
        m_name = name;
        // Set before the thread starts, as Run tests it first and would return at once on false.
        m_active.store(true, std::memory_order_release);

        VQStd::thread_desc desc;
        desc.m_name = m_name.c_str();
        desc.m_stackSize = -1;
        desc.m_priority = -100000;
        // Pinning workers is not used by the executor; every worker may run anywhere.
        desc.m_cpuId = affinitize ? static_cast<int>(id) : -1;
        desc.m_isJoinable = true;
        m_thread = VQStd::thread(desc, [this, &initSemaphore]() {
            t_currentWorker = this;
            // Captured by reference: the semaphore must live until the spawning side has acquired
            // it once per worker, as the executor's constructor does.
            initSemaphore.release(1);
            Run();
            t_currentWorker = nullptr;
        });
    }

    void TaskWorker::Join()
    {
        // Cleared before the wake, so that the woken thread sees it and leaves Run.
        m_active.store(false, std::memory_order_release);
        Wake();
        if (m_thread.joinable())
        {
            m_thread.join();
        }
    }

    void TaskWorker::Wake()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wakeFlag = true;
        m_condition.notify_one();
    }

    void TaskWorker::Enqueue(Task* task)
    {
        const u32 level = std::min<u32>(task->GetPriorityNumber(), PriorityLevels - 1);
        Ring& ring = m_rings[level];
        VQStd::Internal::spin_backoff backoff;
        u16 reserved = ring.m_reserve.load(std::memory_order_acquire);
        for (;;)
        {
            // One slot stays empty to tell a full ring from an empty one, leaving room for 65535
            // tasks. Indices wrap as u16: with head 0 and reserve 65535, the sum becomes 0 and the
            // ring counts as full.
            if (static_cast<u16>(reserved + 1) == ring.m_head.load(std::memory_order_acquire))
            {
                TaskWorker* current = Current();
                if (current != nullptr && current->m_executor == m_executor)
                {
                    // Waiting here could wait for this very worker; it runs the task once its current one is done.
                    current->m_overflow[level].m_tasks.push_back(task);
                    return;
                }
                // Full: the worker frees slots as it takes tasks.
                backoff.pause();
                reserved = ring.m_reserve.load(std::memory_order_acquire);
                continue;
            }
            if (ring.m_reserve.compare_exchange_weak(reserved, static_cast<u16>(reserved + 1), std::memory_order_acq_rel, std::memory_order_acquire))
            {
                break;
            }
        }
        std::atomic_ref<Task*>(ring.m_slots[reserved]).store(task, std::memory_order_release);
        // Earlier reservations publish first.
        for (;;)
        {
            // Set anew on each pass, since a failed exchange overwrites it. With slots 5 and 6
            // reserved, the writer of 6 spins until commit goes from 5 to 6, then moves it to 7.
            u16 expected = reserved;
            if (ring.m_commit.compare_exchange_weak(expected, static_cast<u16>(reserved + 1), std::memory_order_acq_rel, std::memory_order_relaxed))
            {
                break;
            }
        }
        Wake();
    }

    Task* TaskWorker::TryDequeue()
    {
        for (u32 level = 0; level < PriorityLevels; ++level)
        {
            Ring& ring = m_rings[level];
            u16 head = ring.m_head.load(std::memory_order_acquire);
            for (;;)
            {
                if (head == ring.m_commit.load(std::memory_order_acquire))
                {
                    break;
                }
                // Read before the head advances: after that a writer may reserve the slot again
                // and overwrite it.
                Task* task = std::atomic_ref<Task*>(ring.m_slots[head]).load(std::memory_order_acquire);
                if (ring.m_head.compare_exchange_weak(head, static_cast<u16>(head + 1), std::memory_order_acq_rel, std::memory_order_acquire))
                {
                    return task;
                }
            }
            // Looked at only once this level's ring is empty, but still before any lower level.
            Overflow& overflow = m_overflow[level];
            if (overflow.m_next < overflow.m_tasks.size())
            {
                Task* task = overflow.m_tasks[overflow.m_next++];
                if (overflow.m_next == overflow.m_tasks.size())
                {
                    overflow.m_tasks.clear();
                    overflow.m_next = 0;
                }
                return task;
            }
        }
        return nullptr;
    }

    bool TaskWorker::RunQueuedTask()
    {
        Task* task = TryDequeue();
        if (task == nullptr)
        {
            return false;
        }
        Execute(*task);
        return true;
    }

    void TaskWorker::Execute(Task& task)
    {
        // A task may run inside another one of this worker (see RunQueuedTask): the outer one
        // goes on with its own event afterwards.
        const TaskGraphEvent* const outer = std::exchange(m_runningSubmissionEvent, task.m_graph->m_waitEvent);
        task.Invoke();
        m_runningSubmissionEvent = outer;
        CompiledTaskGraph* graph = task.m_graph;
        for (u32 link = 0; link < task.m_outboundLinkCount; ++link)
        {
            Task* successor = graph->m_links[task.m_outboundLinkOffset + link];
            // Only the predecessor that takes the count from 1 to 0 submits the successor, so it
            // is queued once even when several finish together. m_executor is read after the
            // invoke because the task may have handed this worker to another executor.
            if (successor->m_inboundLinksRemaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
            {
                m_executor->Submit(*successor);
            }
        }
        // The graph may be gone after its release.
        bool completedSubmission = false;
        graph->Release(&completedSubmission);
        if (completedSubmission)
        {
            m_executor->ReleaseGraph();
        }
        // Comes last: Submit has already counted the readied successors, so the in-flight count
        // cannot reach zero between them and this task and let the executor stop its workers.
        m_executor->TaskFinished();
    }

    void TaskWorker::Run()
    {
        while (m_active.load(std::memory_order_acquire))
        {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait(lock, [this]() { return m_wakeFlag; });
                // Cleared before draining: a task queued meanwhile sets it again, at worst costing
                // an empty pass, whereas clearing it afterwards could lose that wake.
                m_wakeFlag = false;
            }
            if (!m_active.load(std::memory_order_acquire))
            {
                break;
            }
            while (Task* task = TryDequeue())
            {
                Execute(*task);
            }
        }
    }
} // namespace VQ::Internal
