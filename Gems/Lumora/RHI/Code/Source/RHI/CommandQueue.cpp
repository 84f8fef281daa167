#include <Lumora/RHI/CommandQueue.h>
#include <Lumora/RHI/RHIBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Statistics/StatisticalProfilerProxy.h>

#include <pthread.h>

namespace VQ::RHI
{
    namespace
    {
        // The queue whose worker runs on this thread; cleared when a command shuts that queue down, so that the
        // worker leaves without touching a queue that the command may go on to destroy or restart.
        thread_local const CommandQueue* t_workerOf = nullptr;
    } // namespace

    CommandQueue::~CommandQueue() = default;

    ResultCode CommandQueue::Init(Device& device, const CommandQueueDescriptor& descriptor)
    {
        VQ_PROFILE_SCOPE(RHI, "CommandQueue: Init");
        if (IsInitialized())
        {
            // A second worker would take commands from the same queue out of order, and the first
            // would outlive the queue, since Shutdown joins only the newer one.
            VQ_Error("CommandQueue", false, "CommandQueue '%s' is already initialized.", GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        if (auto* proxy = VQ::Statistics::StatisticalProfilerProxy::TimedScope::GetProfilerProxy())
        {
            if (auto* profiler = proxy->GetProfiler(static_cast<uint32_t>(VQ::Crc32("rhi"))))
            {
                profiler->AddStatistic(VQ::Crc32("present"), "Present", "clocks");
                if (!GetName().IsEmpty())
                {
                    profiler->AddStatistic(VQ::Crc32(GetName().GetHash()), GetName().GetCStr(), "clocks");
                }
            }
        }

        const ResultCode result = InitInternal(device, descriptor);
        if (result != ResultCode::Success)
        {
            return result;
        }
        DeviceObject::Init(device);
        m_descriptor = descriptor;
        {
            std::lock_guard lock(m_commandMutex);
            m_isAccepting = true;
            m_isStopping = false;
            m_isIdle = true;
        }

        VQStd::thread_desc threadDescriptor;
        threadDescriptor.m_name = GetName().GetCStr();
        m_workerThread = VQStd::thread(threadDescriptor, [this]() { ProcessQueue(); });
        return ResultCode::Success;
    }

    void CommandQueue::QueueCommand(Command command)
    {
        if (t_workerOf == this)
        {
            // A command queueing another: waiting for the worker would wait for itself. An empty one is reported as
            // the worker reports it: called, it would throw out of the worker thread and end the process.
            if (!command)
            {
                VQ_Assert(false, "Bad function call!");
                return;
            }
            command(GetQueueHandle());
            return;
        }
        std::unique_lock lock(m_commandMutex);
        if (!m_isAccepting)
        {
            // No worker to run it: kept, it would run on a later start long after its caller gave up on it,
            // and a flush before that start would wait for it for ever.
            lock.unlock();
            return;
        }
        m_commands.push_back(std::move(command));
        m_commandSignal.notify_all();
        m_isIdle = false;
    }

    void CommandQueue::ProcessQueue()
    {
        t_workerOf = this;
        for (;;)
        {
            std::unique_lock lock(m_commandMutex);
            if (m_commands.empty())
            {
                {
                    std::lock_guard idle(m_idleMutex);
                    m_isIdle = true;
                    m_idleSignal.notify_all();
                }
                m_commandSignal.wait(lock, [this] { return !m_commands.empty() || m_isStopping; });
            }
            if (m_isStopping)
            {
                return;
            }
            Command command = std::move(m_commands.front());
            m_commands.pop_front();
            lock.unlock();

            VQ_PROFILE_SCOPE(RHI, "CommandQueue - Execute Command");
            if (!command)
            {
                VQ_Assert(false, "Bad function call!");
                continue;
            }
            command(GetQueueHandle());
            if (t_workerOf != this)
            {
                // The command shut the queue down: it may be gone, or run by a new worker.
                return;
            }
        }
    }

    void CommandQueue::FlushCommands()
    {
        VQ_PROFILE_SCOPE(RHI, "CommandQueue: FlushCommands");
        if (t_workerOf == this)
        {
            // A command flushing its own queue would wait for itself to finish; whatever it
            // queued has already run, since commands queued by the worker run at once.
            return;
        }
        std::unique_lock lock(m_idleMutex);
        m_idleSignal.wait(lock, [this] { return m_isIdle || m_isStopping; });
    }

    void CommandQueue::Shutdown()
    {
        if (!IsInitialized())
        {
            return;
        }
        // The commands left are dropped, and destroyed outside the lock: a command's captures may queue or flush.
        std::deque<Command> dropped;
        // Taking each mutex before waking its waiters keeps a waiter that has just tested
        // the flag from missing the wake-up and sleeping for ever.
        {
            std::lock_guard lock(m_commandMutex);
            m_isStopping = true;
            m_isAccepting = false;
            dropped.swap(m_commands);
            m_commandSignal.notify_all();
        }
        {
            std::lock_guard lock(m_idleMutex);
            m_idleSignal.notify_all();
        }
        if (t_workerOf == this)
        {
            // Called by one of its commands: the worker cannot join itself, and the thread class detaches only
            // other threads. The worker detaches itself and leaves as soon as the command returns, so that the
            // command may go on to destroy the queue or start it again.
            pthread_detach(m_workerThread.native_handle());
            m_workerThread = VQStd::thread();
            t_workerOf = nullptr;
        }
        else if (m_workerThread.joinable())
        {
            m_workerThread.join();
        }
        else
        {
            VQ_Error("CommandQueue", false, "CommandQueue was shut down but thread was not joinable!");
        }
        dropped.clear();
        ShutdownInternal();
        DeviceObject::Shutdown();
    }
} // namespace VQ::RHI
