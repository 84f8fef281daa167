/*
 * Carries text commands from later instances of a tool to the first one through a named shared
 * memory ring buffer. A client writes a record under the buffer's lock; the primary's reader
 * thread polls for records, puts each command on a pending list and queues a call on the system
 * tick, and that call runs the handlers. Handlers therefore never run on the reader thread. The
 * pending list has a mutex, but the handler table has none, so registering and unregistering
 * belong on the thread that executes the system tick.
 */
#include <VqToolsFramework/UI/LegacyFramework/Core/IPCComponent.h>

#include <VqToolsFramework/UI/LegacyFramework/Core/EditorFrameworkAPI.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace LegacyFramework
{
    IPCComponent::~IPCComponent()
    {
        // Covers destruction without a Deactivate: destroying a std::thread that is still joinable
        // ends the process, and the loop uses members that are about to go.
        if (m_readerThread.joinable())
        {
            m_shutdownThread = true;
            m_readerThread.join();
        }
        IPCCommandBus::Handler::BusDisconnect();
    }

    void IPCComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<IPCComponent, VQ::Component>()->Version(1);
        }
    }

    VQStd::string IPCComponent::ApplicationName() const
    {
        const char* name = appName();
        return name ? VQStd::string(name) : VQStd::string();
    }

    void IPCComponent::Init()
    {
        // Connected from Init until destruction, not just while active, so other components can
        // register their handlers before this one is activated.
        IPCCommandBus::Handler::BusConnect();
    }

    void IPCComponent::Activate()
    {
        // Fixes the role for this activation: the primary only reads and the others only write.
        m_isPrimary = isPrimary();
        char bufferName[256];
        // Both sides must arrive at the same name to meet: "Foo" gives "Foo-IPCComponent".
        // Anything beyond 255 characters is cut.
        std::snprintf(bufferName, sizeof(bufferName), "%s-IPCComponent", ApplicationName().c_str());
        m_bufferOpen = true;
        if (!m_buffer.Create(bufferName, BufferSize, true))
        {
            VQ_Warning("App", false, "PRIMARY: Could not Open IPC buffer, open files will not work.");
            m_bufferOpen = false;
        }
        else if (!m_buffer.Map(VQ::SharedMemory::AccessMode::ReadWrite))
        {
            VQ_Warning("App", false, "PRIMARY: Could not Map IPC buffer, open files will not work.");
            m_bufferOpen = false;
            // A buffer that could not be mapped is closed at once, because Deactivate skips its
            // cleanup when m_bufferOpen is false.
            m_buffer.Close();
        }
        if (m_isPrimary && m_bufferOpen)
        {
            // Cleared here, not by the thread: a Deactivate right after would otherwise be missed.
            m_shutdownThread = false;
            m_readerThread = std::thread([this]() { ReaderLoop(); });
        }
    }

    void IPCComponent::Deactivate()
    {
        m_shutdownThread = true;
        if (m_bufferOpen)
        {
            if (m_readerThread.joinable())
            {
                // The thread must have ended before the memory is unmapped, as it may be in the
                // middle of a read. An idle reader sleeps 10 ms at a time, so the wait is normally
                // short.
                m_readerThread.join();
            }
            m_buffer.UnMap();
            m_buffer.Close();
            m_bufferOpen = false;
        }
    }

    // Each pass takes the buffer lock and has to release it on every way out, or clients would
    // block in SendIPCCommand and the next pass would lock again.
    void IPCComponent::ReaderLoop()
    {
        const VQStd::string name = ApplicationName();
        bool flush = true;
        const IPCByteReader read = [this](void* buffer, VQ::u32 size) { return m_buffer.Read(buffer, size); };
        while (!m_shutdownThread)
        {
            m_buffer.lock();
            if (flush)
            {
                // Whatever was written before this reader started, or around damage, is dropped.
                m_buffer.Clear();
                m_buffer.unlock();
                flush = false;
                continue;
            }
            // The lock's previous holder ended without releasing it and may have left half a
            // record, so the content is dropped on the next pass.
            if (m_buffer.IsLockAbandoned())
            {
                m_buffer.unlock();
                flush = true;
                continue;
            }
            VQStd::string command;
            VQStd::string parameters;
            const IPCRecordRead result = ReadIPCRecord(read, name, command, parameters);
            switch (result)
            {
            case IPCRecordRead::Empty:
                // Unlocked before sleeping, so that clients can write during the pause.
                m_buffer.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            case IPCRecordRead::ShortHeader:
                VQ_Warning("Application", false, "Invalid size of IPC receieved on the IPC SHM socket - flushing.");
                break;
            case IPCRecordRead::ForeignHeader:
                VQ_Warning("Application", false, "Invalid header of IPC receieved on the IPC SHM socket.");
                break;
            case IPCRecordRead::Oversized:
                VQ_Warning("Application", false, "Invalid size of read-in IPC receieved on the IPC SHM.");
                break;
            case IPCRecordRead::Truncated:
                VQ_Warning("Application", false, "Truncated read in IPC SHM.");
                break;
            case IPCRecordRead::Complete:
                // Released before queuing, so clients need not wait for the pending list. The
                // continue skips the flush below, which is for damaged records only.
                m_buffer.unlock();
                QueuePendingCommand(std::move(command), std::move(parameters));
                continue;
            }
            // After a bad record the start of the next one is unknown, so the whole buffer is
            // cleared on the next pass, intact records behind the damage included.
            flush = true;
            m_buffer.unlock();
        }
    }

    // Runs on the reader thread, hence the guard around the list.
    void IPCComponent::QueuePendingCommand(VQStd::string command, VQStd::string parameters)
    {
        {
            std::lock_guard<std::recursive_mutex> guard(m_pendingMutex);
            m_pendingCommands.emplace_back(std::move(command), std::move(parameters));
        }
        // The call may run on a tick after this component was destroyed (an entity torn down while the
        // reader had a record queued); it then finds the token gone and touches nothing.
        VQ::SystemTickBus::QueueFunction([this, alive = std::weak_ptr<int>(m_aliveToken)]() {
            if (!alive.expired())
            {
                ExecuteIPCHandlers();
            }
        });
    }

    VQ::u32 IPCComponent::RegisterIPCHandler(const char* commandName, IPCHandler handler)
    {
        // Ids only count upwards, which is what lets ExecuteIPCHandlers sort by id to get
        // registration order. Several handlers may share one command name.
        const VQ::u32 id = ++m_nextHandlerId;
        m_handlers[id] = RegisteredIPCHandler{ commandName ? commandName : "", std::move(handler) };
        return id;
    }

    void IPCComponent::UnregisterIPCHandler(VQ::u32 handlerId)
    {
        m_handlers.erase(handlerId);
    }

    void IPCComponent::ExecuteIPCHandlers()
    {
        VQStd::vector<std::pair<VQStd::string, VQStd::string>> pending;
        {
            std::lock_guard<std::recursive_mutex> guard(m_pendingMutex);
            // Swapping empties the list in one step, so the mutex is not held while handlers run
            // and the reader can go on queuing. With three commands queued before the tick, the
            // first call handles all three and the other two find nothing.
            pending.swap(m_pendingCommands);
        }
        // A handler may destroy the component (a command that closes the tool): nothing of it is touched after.
        const std::weak_ptr<int> alive = m_aliveToken;
        for (const auto& [command, parameters] : pending)
        {
            // A handler may register or unregister handlers, itself included, while it runs: the
            // matching ones are listed first (in registration order), each runs from a copy, and one
            // unregistered by an earlier one is skipped.
            VQStd::vector<VQ::u32> matching;
            for (const auto& [id, registered] : m_handlers)
            {
                // Names must match exactly, and an empty handler is passed over because it cannot
                // be called.
                if (registered.m_name == command && registered.m_handler)
                {
                    matching.push_back(id);
                }
            }
            std::sort(matching.begin(), matching.end());
            bool handled = false;
            for (const VQ::u32 id : matching)
            {
                const auto found = m_handlers.find(id);
                if (found == m_handlers.end())
                {
                    continue;
                }
                const IPCHandler handler = found->second.m_handler;
                handler(parameters);
                // The remaining commands are dropped with the component; pending and alive are
                // locals, so reading them here is still valid.
                if (alive.expired())
                {
                    return;
                }
                handled = true;
            }
            if (!handled)
            {
                VQ_Warning("Application", false, "No handler for IPC: '%s' '%s", command.c_str(), parameters.c_str());
            }
        }
    }

    // Returns once the record is written; no answer comes back from the primary.
    void IPCComponent::SendIPCCommand(const char* command, const char* parameters)
    {
        if (m_isPrimary)
        {
            VQ_Assert(false, "Only clients may send commands");
            return;
        }
        if (!m_bufferOpen)
        {
            VQ_Warning("IPC", false, "Unable to send IPC command - we never were able to attach to the Shared Memory");
            return;
        }
        const VQStd::string_view commandText = command ? command : "";
        const VQStd::string_view parameterText = parameters ? parameters : "";
        // The limit applies to both texts together, without terminators. Beyond it the command is
        // dropped before anything reaches the buffer.
        if (commandText.size() + parameterText.size() > MaxIPCPayload)
        {
            return;
        }
        const VQStd::string name = ApplicationName();
        // Held for the whole record, so that the reader never sees half of it and two clients
        // cannot mix their pieces.
        std::lock_guard<VQ::SharedMemoryRingBuffer> guard(m_buffer);
        WriteIPCRecord([this](const void* data, VQ::u32 size) { return m_buffer.Write(data, size); }, name, commandText, parameterText);
    }
} // namespace LegacyFramework
