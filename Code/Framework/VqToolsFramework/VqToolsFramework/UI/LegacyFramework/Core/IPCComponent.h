#pragma once
// Lets a second instance of a tool hand commands (such as "open this file") to
// the tool's first instance. Both map the ring buffer "<app name>-IPCComponent";
// the primary instance runs one reader thread that takes whole records out of
// it under the buffer's cross-process lock and queues them for the main thread,
// where the next system tick calls every handler registered under the command's
// name. Other instances only send. A damaged or foreign record empties the
// whole buffer. Without shared memory the component stays inert and sending
// warns. Registration and handler calls happen on the main thread only.

#include <VqToolsFramework/UI/LegacyFramework/Core/IPCRecord.h>

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/IPC/SharedMemory.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace LegacyFramework
{
    using IPCHandler = VQStd::function<bool(const VQStd::string& parameters)>;

    class IPCCommandAPI : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~IPCCommandAPI() = default;

        //! Ids start at 2 and grow by one per registration.
        virtual VQ::u32 RegisterIPCHandler(const char* commandName, IPCHandler handler) = 0;
        virtual void UnregisterIPCHandler(VQ::u32 handlerId) = 0;
        virtual void ExecuteIPCHandlers() = 0;
        virtual void SendIPCCommand(const char* command, const char* parameters) = 0;
    };
    using IPCCommandBus = VQ::EBus<IPCCommandAPI>;

    class IPCComponent
        : public VQ::Component
        , private IPCCommandBus::Handler
    {
    public:
        // Saved application entity files name the class with its namespace.
        VQ_RTTI(LegacyFramework::IPCComponent, "{798D5FE3-034B-406A-9830-A6ED2AF05E26}", VQ::Component)

        struct RegisteredIPCHandler
        {
            VQStd::string m_name;
            IPCHandler m_handler;
        };

        static constexpr VQ::u32 BufferSize = 8192;

        IPCComponent() = default;
        ~IPCComponent() override;

        static void Reflect(VQ::ReflectContext* context);

        void Init() override;
        void Activate() override;
        void Deactivate() override;

        VQ::u32 RegisterIPCHandler(const char* commandName, IPCHandler handler) override;
        void UnregisterIPCHandler(VQ::u32 handlerId) override;
        void ExecuteIPCHandlers() override;
        void SendIPCCommand(const char* command, const char* parameters) override;

        bool IsBufferOpen() const { return m_bufferOpen; }

        //! Queues a command as the reader does; for callers that received one another way.
        void QueuePendingCommand(VQStd::string command, VQStd::string parameters);

    private:
        void ReaderLoop();
        VQStd::string ApplicationName() const;

        VQStd::unordered_map<VQ::u32, RegisteredIPCHandler> m_handlers;
        VQStd::vector<std::pair<VQStd::string, VQStd::string>> m_pendingCommands;
        std::recursive_mutex m_pendingMutex;
        std::thread m_readerThread;
        std::atomic<bool> m_shutdownThread{ false };
        //! Queued tick calls hold it weakly: one that runs after the component is gone does nothing.
        std::shared_ptr<int> m_aliveToken = std::make_shared<int>(0);
        VQ::u32 m_nextHandlerId = 1;
        VQ::SharedMemoryRingBuffer m_buffer;
        bool m_isPrimary = false;
        bool m_bufferOpen = false;
    };
} // namespace LegacyFramework
