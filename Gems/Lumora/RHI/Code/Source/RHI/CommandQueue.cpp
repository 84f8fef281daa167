#include <Lumora/RHI/CommandQueue.h>
#include <Lumora/RHI/RHIBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Statistics/StatisticalProfilerProxy.h>

namespace VQ::RHI
{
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
        m_isStopping = false;
        m_isIdle = true;

        VQStd::thread_desc threadDescriptor;
        threadDescriptor.m_name = GetName().GetCStr();
        m_workerThread = VQStd::thread(threadDescriptor, [this]() { ProcessQueue(); });
        return ResultCode::Success;
    }

    void CommandQueue::QueueCommand(Command command)
    {
        if (m_workerThread.get_id() == VQStd::this_thread::get_id())
        {
            // A command queueing another: waiting for the worker would wait for itself.
            command(GetQueueHandle());
            return;
        }
        std::lock_guard lock(m_commandMutex);
        m_commands.push_back(std::move(command));
        m_commandSignal.notify_all();
        m_isIdle = false;
    }

    void CommandQueue::ProcessQueue()
    {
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
        }
    }

    void CommandQueue::FlushCommands()
    {
        VQ_PROFILE_SCOPE(RHI, "CommandQueue: FlushCommands");
        if (m_workerThread.get_id() == VQStd::this_thread::get_id())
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
        m_isStopping = true;
        // Taking each mutex before waking its waiters keeps a waiter that has just tested
        // the flag from missing the wake-up and sleeping for ever.
        {
            std::lock_guard lock(m_commandMutex);
            m_commandSignal.notify_all();
        }
        {
            std::lock_guard lock(m_idleMutex);
            m_idleSignal.notify_all();
        }
        if (m_workerThread.joinable() && m_workerThread.get_id() != VQStd::this_thread::get_id())
        {
            m_workerThread.join();
        }
        else
        {
            VQ_Error("CommandQueue", false, "CommandQueue was shut down but thread was not joinable!");
        }
        ShutdownInternal();
        DeviceObject::Shutdown();
    }
} // namespace VQ::RHI
