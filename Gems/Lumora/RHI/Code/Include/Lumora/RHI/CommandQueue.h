#pragma once
// The shared part of a back end's GPU queue: one worker thread, named after
// the queue, that runs queued commands in submission order, each receiving the
// back end's native queue object; a flush that waits until everything queued
// so far has run; and a shutdown that stops the worker and drops what is left.
// A command may queue further commands: those run at once on the worker. A
// command may also shut the queue down, then start it again or release it.
// Commands queued while the queue is not running are dropped, never kept for
// a later start.

#include <Lumora/RHI/DeviceObject.h>

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace VQ::RHI
{
    struct CommandQueueDescriptor
    {
        HardwareQueueClass m_hardwareQueueClass = HardwareQueueClass::Graphics;
    };

    class CommandQueue : public DeviceObject
    {
    public:
        VQ_RTTI(CommandQueue, "{6F0B2E47-8C1D-4A95-B3E6-0D9A7C5F2B18}", DeviceObject);

        using Command = VQStd::function<void(void* queue)>;

        ~CommandQueue() override = 0;

        //! The back end's failure is returned unchanged and starts no worker; an initialised
        //! queue is refused with InvalidOperation.
        ResultCode Init(Device& device, const CommandQueueDescriptor& descriptor);
        //! Stops the worker (queued commands never run) and shuts the back end down.
        void Shutdown() override;

        void QueueCommand(Command command);
        //! Returns once every command queued before the call has run, or at once after shutdown
        //! and when called by a command of this queue.
        void FlushCommands();

        const CommandQueueDescriptor& GetDescriptor() const { return m_descriptor; }
        HardwareQueueClass GetHardwareQueueClass() const { return m_descriptor.m_hardwareQueueClass; }

    protected:
        CommandQueue() = default;

        virtual ResultCode InitInternal(Device& device, const CommandQueueDescriptor& descriptor) = 0;
        virtual void ShutdownInternal() = 0;
        //! The native queue object every command receives.
        virtual void* GetQueueHandle() = 0;

    private:
        void ProcessQueue();

        CommandQueueDescriptor m_descriptor;
        VQStd::thread m_workerThread;
        std::mutex m_commandMutex;
        std::deque<Command> m_commands;
        std::condition_variable m_commandSignal;
        std::mutex m_idleMutex;
        std::condition_variable m_idleSignal;
        std::atomic<bool> m_isIdle{ true };
        std::atomic<bool> m_isStopping{ false };
        //! From Init until Shutdown, under m_commandMutex: commands queued outside it are dropped.
        bool m_isAccepting = false;
    };
} // namespace VQ::RHI
