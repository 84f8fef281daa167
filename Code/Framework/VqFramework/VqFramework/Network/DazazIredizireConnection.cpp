#include <VqFramework/Network/DazazIredizireConnection.h>

#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/Network/EngineConnectionEvents.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Socket/VqSocket.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include <pthread.h>
#include <unistd.h>

namespace VqFramework::AssetSystem
{
    namespace
    {
        constexpr std::chrono::milliseconds s_retryDelay{ 100 };
        // How often a blocked request looks whether its connection is going away.
        constexpr std::chrono::milliseconds s_abandonPoll{ 100 };
        constexpr std::size_t s_receiveChunk = 1024;
        //! The connection whose receive thread the calling thread is, if any.
        thread_local const DazazIredizireConnection* t_receivingFor = nullptr;
        //! The connection whose disconnect routine the calling thread runs, if any.
        thread_local const DazazIredizireConnection* t_disconnectingFor = nullptr;

        //! Work of a connection under way on this thread, which code it calls may end by destroying the connection:
        //! the destructor marks every watch of it on the destroying thread, and the work stops where it stands. Only
        //! the destroying thread's own work can be under way inside that call, so the watches are per thread.
        struct DestructionWatch
        {
            const DazazIredizireConnection* m_connection;
            bool m_destroyed = false;
            DestructionWatch* m_outer;
        };

        void MarkDestroyed(DestructionWatch* innermost, const DazazIredizireConnection* connection)
        {
            for (DestructionWatch* watch = innermost; watch != nullptr; watch = watch->m_outer)
            {
                if (watch->m_connection == connection)
                {
                    watch->m_destroyed = true;
                }
            }
        }

        //! Dispatches on a thread other than the receive thread (a caller handing a frame on itself).
        thread_local DestructionWatch* t_dispatchWatches = nullptr;

        //! The flag a dispatch reads after each handler: the receive thread's own, or one of this thread's watches.
        class DispatchGuard
        {
        public:
            DispatchGuard(const DazazIredizireConnection* connection, bool* receiving)
                : m_watch{ connection, false, t_dispatchWatches }
                , m_destroyed(receiving)
            {
                if (m_destroyed == nullptr)
                {
                    t_dispatchWatches = &m_watch;
                    m_destroyed = &m_watch.m_destroyed;
                }
            }
            ~DispatchGuard()
            {
                if (m_destroyed == &m_watch.m_destroyed)
                {
                    t_dispatchWatches = m_watch.m_outer;
                }
            }
            DispatchGuard(const DispatchGuard&) = delete;
            DispatchGuard& operator=(const DispatchGuard&) = delete;

            bool Destroyed() const { return *m_destroyed; }

        private:
            DestructionWatch m_watch;
            bool* m_destroyed;
        };

        //! Connect, listen and disconnect routines under way on this thread: their events reach listeners here, and
        //! a listener may destroy the connection (an owner letting go once it drops).
        thread_local DestructionWatch* t_routines = nullptr;

        class RoutineGuard
        {
        public:
            explicit RoutineGuard(const DazazIredizireConnection* connection)
                : m_watch{ connection, false, t_routines }
            {
                t_routines = &m_watch;
            }
            ~RoutineGuard() { t_routines = m_watch.m_outer; }
            RoutineGuard(const RoutineGuard&) = delete;
            RoutineGuard& operator=(const RoutineGuard&) = delete;

            //! Whether a listener destroyed the connection: nothing of it may be touched any more.
            bool Destroyed() const { return m_watch.m_destroyed; }

        private:
            DestructionWatch m_watch;
        };

        int SendRecvCpu()
        {
            return static_cast<int>(std::min(VQStd::thread::hardware_concurrency(), 5u)) - 1;
        }
    } // namespace

    DazazIredizireConnection::DazazIredizireConnection()
    {
        m_sendThread.m_main = [this]() { SendThread(); };
        m_sendThread.m_desc.m_name = "APConnectSend";
        m_sendThread.m_desc.m_cpuId = SendRecvCpu();
        m_recvThread.m_main = [this]() { RecvThread(); };
        m_recvThread.m_desc.m_name = "APConnectRecv";
        m_recvThread.m_desc.m_cpuId = SendRecvCpu();
        m_listenThread.m_main = [this]() { ListenThread(); };
        m_listenThread.m_desc.m_name = "APConnection::ListenThread";
        m_connectThread.m_main = [this]() { ConnectThread(); };
        m_connectThread.m_desc.m_name = "APConnection::ConnectThread";
        m_disconnectThread.m_main = [this]() { DisconnectThread(); };
        m_disconnectThread.m_desc.m_name = "APConnection::DisconnectThread";

        const VQ::s32 result = VQ::VqSock::Startup();
        VQ_Error("DazazIredizireConnection", result >= 0, "VQ::VqSock::startup returned an error (%s)", VQ::VqSock::GetStringForError(result));
    }

    DazazIredizireConnection::~DazazIredizireConnection()
    {
        m_destroying = true;
        Disconnect(true);
        if (t_disconnectingFor == this)
        {
            // Destroyed by a listener of the disconnect routine on its own thread: the routine cannot go on, so
            // what it had left to end is ended here.
            StopWorkers();
        }
        MarkDestroyed(t_routines, this);
        for (ThreadState* state : { &m_connectThread, &m_listenThread, &m_disconnectThread })
        {
            // One of the connection's own threads, destroying it from a listener, cannot join itself: it is let go,
            // and its routine returns as soon as the listener does.
            if (state->m_thread.joinable() && state->m_thread.get_id() == VQStd::this_thread::get_id())
            {
                state->m_thread.detach();
            }
        }
        MarkDestroyed(t_dispatchWatches, this);
        if (t_receivingFor == this && m_recvThread.m_thread.joinable() && m_recvThread.m_thread.get_id() == VQStd::this_thread::get_id())
        {
            // Destroyed by a handler, on the receive thread, which cannot join itself: it is let go (the thread
            // object allows its own thread to drop it), and touches nothing of the connection once the handler
            // returns. Detached, the system frees the thread when it ends.
            if (m_destroyedWhileReceiving != nullptr)
            {
                *m_destroyedWhileReceiving = true;
            }
            pthread_detach(m_recvThread.m_thread.native_handle());
        }
        VQ::VqSock::Cleanup();
    }

    void DazazIredizireConnection::Configure(const char* branchToken, const char* assetPlatform, const char* identifier, const char* projectName)
    {
        m_branchToken = branchToken ? branchToken : "";
        m_assetPlatform = assetPlatform ? assetPlatform : "";
        m_identifier = identifier ? identifier : "";
        m_projectName = projectName ? projectName : "";
        VQ_Error("DazazIredizireConnection", !m_projectName.empty(), "projectName should not be empty");
    }

    DazazIredizireConnection::Endpoint DazazIredizireConnection::GetEndpoint() const
    {
        std::lock_guard<std::mutex> lock(m_endpointMutex);
        return m_endpoint;
    }

    void DazazIredizireConnection::SetEndpoint(Endpoint endpoint)
    {
        std::lock_guard<std::mutex> lock(m_endpointMutex);
        m_endpoint = std::move(endpoint);
    }

    bool DazazIredizireConnection::Connect(const char* address, VQ::u16 port)
    {
        if (m_destroying)
        {
            // Asked by a listener of the connection's own ending, as it is destroyed.
            return false;
        }
        SetEndpoint({ address ? address : "", port, false });
        m_negotiationFailed = false;
        m_connectRefused = false;
        m_retryAfterDisconnect = true;
        StartDisconnecting();
        return true;
    }

    bool DazazIredizireConnection::Listen(VQ::u16 port)
    {
        if (m_destroying)
        {
            // Asked by a listener of the connection's own ending, as it is destroyed.
            return false;
        }
        SetEndpoint({ VQStd::string(), port, true });
        m_negotiationFailed = false;
        m_connectRefused = false;
        m_retryAfterDisconnect = true;
        StartDisconnecting();
        return true;
    }

    bool DazazIredizireConnection::Disconnect(bool completeDisconnect)
    {
        m_retryAfterDisconnect = false;
        bool expected = false;
        if (!m_disconnecting.compare_exchange_strong(expected, true))
        {
            // A listener of Disconnecting or Disconnected runs on the thread that has to finish the
            // routine: with retry cleared the routine ends the connection, and waiting here would wait
            // for this very thread.
            // So does a handler on the receive thread: the routine under way elsewhere may be waiting to join it.
            while (t_disconnectingFor != this && t_receivingFor != this && m_disconnecting.load())
            {
                std::this_thread::yield();
            }
        }
        else
        {
            // No lock is held while the routine runs here: it notifies listeners under the notification bus's lock,
            // and a listener on a connection thread may start the next routine from inside, which takes the
            // disconnect thread's lock. Winning the flag above keeps any other routine from starting meanwhile.
            { std::lock_guard<std::mutex> tail(m_retryMutex); }
            JoinThread(m_disconnectThread);
            // The routine tells its listeners on this thread, and one may destroy the connection there: then
            // nothing of it is left to wait for or to touch.
            const RoutineGuard guard(this);
            DisconnectThread();
            if (guard.Destroyed())
            {
                return true;
            }
        }
        // From inside the routine there is nothing to wait for (it is this thread, or it runs on it), and its
        // thread's lock must not be taken here: the routine's own caller may hold it while it notifies, and this
        // listener runs inside that notification's bus lock. Nor from a handler on the receive thread: the
        // routine under way on its own thread joins this one, and each would wait for the other for good.
        if (completeDisconnect && t_disconnectingFor != this && t_receivingFor != this)
        {
            JoinThread(m_disconnectThread);
        }
        return true;
    }

    bool DazazIredizireConnection::SendMsg(VQ::u32 typeId, const void* data, VQ::u32 dataLength)
    {
        return SendMsg(typeId, 0, data, dataLength);
    }

    namespace
    {
        //! The asset processor closes the connection on a frame over the bound, as this side does: such a message
        //! would not be delivered but cost the connection, and every request waiting on it.
        bool FitsThePayloadBound(VQ::u32 typeId, VQ::u32 dataLength)
        {
            if (dataLength <= DazazIredizireConnection::MaxPayloadSize)
            {
                return true;
            }
            VQ_Error("DazazIredizireConnection", false, "A message of type 0x%08x has %u bytes, over the %u a peer takes; it is not sent", typeId,
                dataLength, DazazIredizireConnection::MaxPayloadSize);
            return false;
        }
    } // namespace

    bool DazazIredizireConnection::SendMsg(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength)
    {
        if (!FitsThePayloadBound(typeId, dataLength))
        {
            return false;
        }
        QueueMessageForSend(typeId, serial, data, dataLength);
        return true;
    }

    bool DazazIredizireConnection::SendRequest(VQ::u32 typeId, const void* data, VQ::u32 dataLength, TMessageCallback handler)
    {
        const VQ::u32 serial = typeId == MessageFrame::NegotiationTypeId ? MessageFrame::NegotiationSerial : MessageFrame::DrawSerial(m_requestSerial);
        return SendRequest(typeId, serial, data, dataLength, std::move(handler));
    }

    bool DazazIredizireConnection::RequestAbandoned(VQ::u32 typeId) const
    {
        const ConnectionState state = m_connectionState.load();
        if (typeId == MessageFrame::NegotiationTypeId)
        {
            return state == ConnectionState::Disconnecting || state == ConnectionState::Disconnected;
        }
        return state != ConnectionState::Connected;
    }

    bool DazazIredizireConnection::SendRequest(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength, TMessageCallback handler)
    {
        // A handler runs on the receive thread, the one thread that delivers
        // answers: waiting there would keep its own answer, and everything the
        // peer sends after it, from ever being dispatched.
        if (t_receivingFor == this)
        {
            VQ_Error("DazazIredizireConnection", false,
                "A request of type 0x%08x was made from inside a message handler, on the receive thread that alone delivers its answer; it is not sent",
                typeId);
            return false;
        }
        if (typeId != MessageFrame::NegotiationTypeId && !IsConnected())
        {
            return false;
        }
        if (!FitsThePayloadBound(typeId, dataLength))
        {
            return false;
        }

        struct Wait
        {
            std::mutex m_mutex;
            std::condition_variable m_condition;
            bool m_done = false;
            bool m_answered = false;
            bool m_running = false;
            bool m_abandoned = false;
        };
        auto wait = VQStd::make_shared<Wait>();
        // The table holds one waiter per key and keeps the first: a second request under a key still outstanding
        // would lose its handler and wait, with no time limit, for an answer that goes to the first.
        std::unique_lock<std::recursive_mutex> registering(m_handlerMutex);
        if (ResponseKeyTaken(typeId, serial))
        {
            registering.unlock();
            VQ_Warning("DazazIredizireConnection", false,
                "A request of type 0x%08x with serial %u is already waiting for its answer; the second one is not sent", typeId, serial);
            return false;
        }
        AddResponseHandler(typeId, serial,
            [wait, handler](VQ::u32 type, VQ::u32 answerSerial, const void* answer, VQ::u32 size)
            {
                {
                    std::lock_guard<std::mutex> lock(wait->m_mutex);
                    if (wait->m_abandoned)
                    {
                        return;
                    }
                    wait->m_running = true;
                }
                const bool answered = type != 0;
                if (answered && handler)
                {
                    handler(type, answerSerial, answer, size);
                }
                std::lock_guard<std::mutex> lock(wait->m_mutex);
                wait->m_answered = answered;
                wait->m_done = true;
                wait->m_condition.notify_all();
            });
        registering.unlock();
        QueueMessageForSend(typeId, serial, data, dataLength);

        // The disconnect routine's flush releases every registered request; a
        // request registered just after that flush would otherwise wait
        // forever, so the wait also ends once its connection is going away.
        std::unique_lock<std::mutex> lock(wait->m_mutex);
        while (!wait->m_done)
        {
            if (wait->m_condition.wait_for(lock, s_abandonPoll, [&wait]() { return wait->m_done; }))
            {
                break;
            }
            if (RequestAbandoned(typeId))
            {
                lock.unlock();
                RemoveResponseHandler(typeId, serial);
                lock.lock();
                // A callback that has started writes into what the caller owns: it is waited for, and its answer
                // counts. One that has not started never will.
                if (!wait->m_running)
                {
                    wait->m_abandoned = true;
                    return false;
                }
                wait->m_condition.wait(lock, [&wait]() { return wait->m_done; });
                return wait->m_answered;
            }
        }
        return wait->m_answered;
    }

    bool DazazIredizireConnection::ResponseKeyTaken(VQ::u32 typeId, VQ::u32 serial) const
    {
        const ResponseKey key(typeId, serial);
        bool taken = m_responseHandlers.count(key) != 0;
        // Deferred changes apply in order: an addition leaves the key taken, a removal frees it.
        for (const auto& [pendingKey, pending] : m_pendingResponseHandlerChanges)
        {
            if (pendingKey == key)
            {
                taken = static_cast<bool>(pending);
            }
        }
        return taken;
    }

    VQ::u32 DazazIredizireConnection::AddMessageHandler(VQ::u32 typeId, TMessageCallback callback)
    {
        if (!callback)
        {
            return 0;
        }
        const VQ::u32 handle = m_handlerHandle.fetch_add(1);
        std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
        if (m_dispatchDepth > 0)
        {
            m_pendingMessageHandlerAdditions.emplace_back(typeId, MessageHandler{ handle, std::move(callback) });
        }
        else
        {
            m_messageHandlers.emplace(typeId, MessageHandler{ handle, std::move(callback) });
        }
        return handle;
    }

    void DazazIredizireConnection::RemoveMessageHandler(VQ::u32 typeId, VQ::u32 callbackHandle)
    {
        std::unique_lock<std::recursive_mutex> lock(m_handlerMutex);
        if (m_dispatchDepth > 0)
        {
            m_pendingMessageHandlerRemovals.emplace_back(typeId, callbackHandle);
        }
        else
        {
            const auto range = m_messageHandlers.equal_range(typeId);
            for (auto it = range.first; it != range.second; ++it)
            {
                if (it->second.m_handle == callbackHandle)
                {
                    m_messageHandlers.erase(it);
                    break;
                }
            }
        }
        // Owners remove their handler on their way out, from another thread than the one it runs on: a call under
        // way there is waited for, or it would go on in an owner that is gone. One running on this thread is the
        // caller itself, or the handler it was called from, and goes on as it would.
        const std::thread::id self = std::this_thread::get_id();
        m_handlerReturned.wait(lock,
            [&]()
            {
                return std::none_of(m_runningMessageHandlers.begin(), m_runningMessageHandlers.end(),
                    [&](const RunningHandler& running)
                    { return running.m_type == typeId && running.m_handle == callbackHandle && running.m_thread != self; });
            });
    }

    void DazazIredizireConnection::AddResponseHandler(VQ::u32 typeId, VQ::u32 serial, TMessageCallback callback)
    {
        if (!callback)
        {
            return;
        }
        std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
        if (m_dispatchDepth > 0)
        {
            m_pendingResponseHandlerChanges.emplace_back(ResponseKey(typeId, serial), std::move(callback));
        }
        else
        {
            m_responseHandlers.emplace(ResponseKey(typeId, serial), std::move(callback));
        }
    }

    void DazazIredizireConnection::RemoveResponseHandler(VQ::u32 typeId, VQ::u32 serial)
    {
        std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
        if (m_dispatchDepth > 0)
        {
            m_pendingResponseHandlerChanges.emplace_back(ResponseKey(typeId, serial), TMessageCallback());
        }
        else
        {
            m_responseHandlers.erase(ResponseKey(typeId, serial));
        }
    }

    // Handlers run without the handler mutex: a handler may disconnect, and the
    // disconnect takes the connection's thread locks before it flushes the
    // response table under the handler mutex, so holding it here would order
    // the two locks one way on this thread and the other way on the caller's.
    // While the dispatching flag is set every change to either table is
    // deferred, so what a handler registers or removes still waits for the
    // end of the dispatch.
    void DazazIredizireConnection::InvokeMessageHandler(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength)
    {
        VQStd::vector<MessageHandler> handlers;
        {
            std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
            const auto range = m_messageHandlers.equal_range(typeId);
            for (auto it = range.first; it != range.second; ++it)
            {
                handlers.push_back(it->second);
            }
            ++m_dispatchDepth;
        }
        // A handler may destroy the connection: nothing of it is touched after that.
        const DispatchGuard guard(this, t_receivingFor == this ? m_destroyedWhileReceiving : nullptr);
        for (const MessageHandler& handler : handlers)
        {
            const RunningHandler running{ typeId, handler.m_handle, std::this_thread::get_id() };
            {
                // One removed by an earlier handler of this dispatch is not called: its owner may be gone
                // (a component that removed it on its way out). One removed from now on waits for this call.
                std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
                const std::pair<VQ::u32, VQ::u32> entry(typeId, handler.m_handle);
                if (std::find(m_pendingMessageHandlerRemovals.begin(), m_pendingMessageHandlerRemovals.end(), entry) !=
                    m_pendingMessageHandlerRemovals.end())
                {
                    continue;
                }
                m_runningMessageHandlers.push_back(running);
            }
            handler.m_callback(typeId, serial, data, dataLength);
            if (guard.Destroyed())
            {
                return;
            }
            {
                std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
                m_runningMessageHandlers.erase(std::find(m_runningMessageHandlers.begin(), m_runningMessageHandlers.end(), running));
            }
            m_handlerReturned.notify_all();
        }
        std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
        // A handler may dispatch in turn: the changes wait for the end of the outermost dispatch.
        if (--m_dispatchDepth == 0)
        {
            ApplyDeferredHandlerChanges();
        }
    }

    // Both tables at the end of either dispatch: a request registered from another thread while a message
    // handler ran must be in the table before its answer, the next frame, is routed. Message handlers are
    // told apart by handles never given twice, so their additions can go first: one added and removed during
    // one dispatch ends removed.
    void DazazIredizireConnection::ApplyDeferredHandlerChanges()
    {
        for (auto& [type, handler] : m_pendingMessageHandlerAdditions)
        {
            m_messageHandlers.emplace(type, std::move(handler));
        }
        m_pendingMessageHandlerAdditions.clear();
        for (const auto& [type, handle] : m_pendingMessageHandlerRemovals)
        {
            RemoveMessageHandler(type, handle);
        }
        m_pendingMessageHandlerRemovals.clear();
        // A key can be asked for again (a fixed serial, or a caller replacing its own handler): the response
        // changes keep their order.
        for (auto& [key, pending] : m_pendingResponseHandlerChanges)
        {
            if (pending)
            {
                m_responseHandlers.emplace(key, std::move(pending));
            }
            else
            {
                m_responseHandlers.erase(key);
            }
        }
        m_pendingResponseHandlerChanges.clear();
    }

    void DazazIredizireConnection::InvokeResponseHandler(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength)
    {
        TMessageCallback handler;
        {
            std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
            // Taken out before it runs: a flush from another thread meanwhile
            // must neither call it a second time nor move the table under it.
            const auto found = m_responseHandlers.find(ResponseKey(typeId, serial));
            if (found != m_responseHandlers.end())
            {
                handler = std::move(found->second);
                m_responseHandlers.erase(found);
            }
            ++m_dispatchDepth;
        }
        if (handler)
        {
            const DispatchGuard guard(this, t_receivingFor == this ? m_destroyedWhileReceiving : nullptr);
            handler(typeId, 0, data, dataLength);
            if (guard.Destroyed())
            {
                return;
            }
        }
        std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
        // A handler may dispatch in turn: the changes wait for the end of the outermost dispatch.
        if (--m_dispatchDepth == 0)
        {
            ApplyDeferredHandlerChanges();
        }
    }

    void DazazIredizireConnection::FlushResponseHandlers()
    {
        // Taken out first: a released caller may register a new request at once.
        std::map<ResponseKey, TMessageCallback> handlers;
        {
            std::lock_guard<std::recursive_mutex> lock(m_handlerMutex);
            handlers.swap(m_responseHandlers);
        }
        for (auto& [key, handler] : handlers)
        {
            handler(0, 0, nullptr, 0);
        }
    }

    VQStd::string DazazIredizireConnection::GetLastErrorMessage() const
    {
        std::lock_guard<std::mutex> lock(m_lastErrorMutex);
        return m_lastErrorMessage;
    }

    void DazazIredizireConnection::SetLastFailure(VQ::s32 result, const VQStd::string& message)
    {
        m_lastResult = result;
        std::lock_guard<std::mutex> lock(m_lastErrorMutex);
        m_lastErrorMessage = message;
    }

    void DazazIredizireConnection::SetState(ConnectionState state)
    {
        m_connectionState = state;
        void (EngineConnectionEvents::*event)(SocketConnection*) = nullptr;
        switch (state)
        {
        case ConnectionState::Connected:
            event = &EngineConnectionEvents::Connected;
            break;
        case ConnectionState::Connecting:
            event = &EngineConnectionEvents::Connecting;
            break;
        case ConnectionState::Listening:
            event = &EngineConnectionEvents::Listening;
            break;
        case ConnectionState::Disconnecting:
            event = &EngineConnectionEvents::Disconnecting;
            break;
        case ConnectionState::Disconnected:
            event = &EngineConnectionEvents::Disconnected;
            break;
        }
        if (event == nullptr)
        {
            return;
        }
        // Listener by listener: once a newer state was told (a listener ended the connection from inside, say),
        // the listeners still to come would otherwise be left believing this older one.
        const std::shared_ptr<std::atomic<VQ::u64>> told = m_statesTold;
        const VQ::u64 change = ++*told;
        SocketConnection* const self = this;
        EngineConnectionEventBus::Broadcast(
            [told, change, event, self](EngineConnectionEvents* handler)
            {
                if (told->load() == change)
                {
                    (handler->*event)(self);
                }
            });
    }

    void DazazIredizireConnection::StartThread(ThreadState& state)
    {
        std::lock_guard<std::recursive_mutex> lock(state.m_mutex);
        state.m_stop = false;
        VQ_Assert(!state.m_thread.joinable(), "Starting %s over a thread that was not joined", state.m_desc.m_name);
        state.m_thread = VQStd::thread(state.m_desc, state.m_main);
    }

    void DazazIredizireConnection::JoinThread(ThreadState& state, std::condition_variable* wake)
    {
        std::lock_guard<std::recursive_mutex> lock(state.m_mutex);
        if (state.m_thread.joinable() && state.m_thread.get_id() != VQStd::this_thread::get_id())
        {
            state.m_stop = true;
            if (wake != nullptr)
            {
                // Taken so that a waiter between its check and its wait cannot miss the wake-up.
                { std::lock_guard<std::mutex> queueLock(m_sendQueueMutex); }
                wake->notify_all();
            }
            state.m_thread.join();
        }
    }

    void DazazIredizireConnection::StartSendRecvThreads()
    {
        StartThread(m_recvThread);
        StartThread(m_sendThread);
    }

    void DazazIredizireConnection::JoinSendRecvThreads()
    {
        JoinThread(m_sendThread, &m_sendQueueCondition);
        JoinThread(m_recvThread);
    }

    void DazazIredizireConnection::StartDisconnecting()
    {
        bool expected = false;
        if (!m_disconnecting.compare_exchange_strong(expected, true))
        {
            return;
        }
        // The routine before may still be in its tail, about to start its retry: it ends first.
        { std::lock_guard<std::mutex> tail(m_retryMutex); }
        std::lock_guard<std::recursive_mutex> lock(m_disconnectThread.m_mutex);
        JoinThread(m_disconnectThread);
        StartThread(m_disconnectThread);
    }

    void DazazIredizireConnection::ConnectThread()
    {
        ThreadState& self = m_connectThread;
        if (self.m_stop || !m_retryAfterDisconnect)
        {
            return;
        }
        VQ_Assert(GetConnectionState() != ConnectionState::Listening, "Connect started while listening");
        const RoutineGuard guard(this);
        SetState(ConnectionState::Connecting);
        if (guard.Destroyed())
        {
            return;
        }

        // A Connect on another thread may change the endpoint meanwhile; it starts an attempt of its own for it.
        const Endpoint endpoint = GetEndpoint();
        VQ::VqSock::VqSocketAddress socketAddress;
        if (!socketAddress.SetAddress(VQStd::string_view(endpoint.m_address), endpoint.m_port))
        {
            if (!self.m_stop)
            {
                StartDisconnecting();
            }
            return;
        }
        if (m_socket.load() < 0)
        {
            const VQ::VqSock::VQSOCKET sock = VQ::VqSock::Socket();
            if (sock < 0)
            {
                VQ_Error("DazazIredizireConnection", false, "DazazIredizireConnection - GetValidVqSocket - VQ::VqSock::Socket returned %d", sock);
                if (!self.m_stop)
                {
                    StartDisconnecting();
                }
                return;
            }
            m_socket = sock;
        }
        VQ::s32 result = VQ::VqSock::Connect(m_socket.load(), socketAddress);
        if (result < 0)
        {
            m_connectRefused = result == static_cast<VQ::s32>(VQ::VqSockError::eVSE_ECONNREFUSED);
            SetLastFailure(result,
                VQStd::string("Network connection attempt failure, Connect returned error ") + VQ::VqSock::GetStringForError(result));
            if (!self.m_stop)
            {
                StartDisconnecting();
            }
            return;
        }
        result = VQ::VqSock::EnableTCPNoDelay(m_socket.load(), true);
        if (result != 0)
        {
            SetLastFailure(result,
                VQStd::string("Network connection attempt failure, EnableTCPNoDelay returned an error ") + VQ::VqSock::GetStringForError(result));
            if (!self.m_stop)
            {
                StartDisconnecting();
            }
            return;
        }
        m_connectRefused = false;
        SetLastFailure(0, VQStd::string());
        StartSendRecvThreads();

        const bool negotiated = NegotiateWithServer();
        // A refusal is told to listeners from inside the negotiation.
        if (guard.Destroyed())
        {
            return;
        }
        if (negotiated)
        {
            SetState(ConnectionState::Connected);
            return;
        }
        if (self.m_stop)
        {
            return;
        }
        VQ_Warning("DazazIredizireConnection::ConnectThread", false, "Network connection attempt failure, negotiation with %s:%u failed.",
            endpoint.m_address.c_str(), static_cast<unsigned>(endpoint.m_port));
        m_retryAfterDisconnect = false;
        StartDisconnecting();
    }

    void DazazIredizireConnection::ListenThread()
    {
        ThreadState& self = m_listenThread;
        if (self.m_stop)
        {
            return;
        }
        VQ_Assert(GetConnectionState() != ConnectionState::Connecting, "Listen started while connecting");
        if (m_socket.load() < 0)
        {
            const VQ::VqSock::VQSOCKET sock = VQ::VqSock::Socket();
            if (sock < 0)
            {
                VQ_Error("DazazIredizireConnection", false, "DazazIredizireConnection - GetValidVqSocket - VQ::VqSock::Socket returned %d", sock);
                StartDisconnecting();
                return;
            }
            m_socket = sock;
        }
        const VQ::VqSock::VQSOCKET listenSocket = m_socket.load();
        VQ::VqSock::VqSocketAddress localAddress;
        localAddress.SetAddrPort(GetEndpoint().m_port);
        VQ::VqSock::SetSocketOption(listenSocket, VQ::VqSock::VqSocketOption::REUSEADDR, true);
        VQ::VqSock::SetSocketOption(listenSocket, VQ::VqSock::VqSocketOption::LINGER, false);
        if (VQ::VqSock::Bind(listenSocket, localAddress) < 0)
        {
            StartDisconnecting();
            return;
        }
        const RoutineGuard guard(this);
        SetState(ConnectionState::Listening);
        if (guard.Destroyed())
        {
            return;
        }
        if (VQ::VqSock::Listen(listenSocket, 1) < 0)
        {
            StartDisconnecting();
            return;
        }
        VQ::VqSock::VqSocketAddress peerAddress;
        const VQ::VqSock::VQSOCKET peer = VQ::VqSock::Accept(listenSocket, peerAddress);
        if (peer < 0)
        {
            if (!self.m_stop)
            {
                StartDisconnecting();
            }
            return;
        }
        if (self.m_stop)
        {
            VQ::VqSock::CloseSocket(peer);
            return;
        }
        if (VQ::VqSock::EnableTCPNoDelay(peer, true) != 0)
        {
            VQ::VqSock::CloseSocket(peer);
            if (!self.m_stop)
            {
                StartDisconnecting();
            }
            return;
        }
        m_socket = peer;
        VQ::VqSock::CloseSocket(listenSocket);
        SetState(ConnectionState::Connecting);
        if (guard.Destroyed())
        {
            return;
        }

        const bool negotiated = NegotiateWithClient();
        if (guard.Destroyed())
        {
            return;
        }
        if (!negotiated)
        {
            if (!self.m_stop)
            {
                StartDisconnecting();
            }
            return;
        }
        SetState(ConnectionState::Connected);
    }

    void DazazIredizireConnection::StopWorkers()
    {
        FlushResponseHandlers();

        // Shut down first and close only after the threads that use the socket
        // have ended, so none of them can reach a descriptor number the system
        // has meanwhile handed to someone else.
        const int sock = m_socket.load();
        if (sock >= 0)
        {
            VQ::VqSock::Shutdown(sock, 2);
        }
        JoinSendRecvThreads();
        JoinThread(m_connectThread);
        JoinThread(m_listenThread);
        // An attempt already past its stop check may have reached the peer and started the send and
        // receive threads after the join above: those are ended too, now that no attempt is left to
        // start more, or they would outlive the socket and the next attempt would start over them.
        const int reached = m_socket.load();
        if (reached >= 0 && reached != sock)
        {
            VQ::VqSock::Shutdown(reached, 2);
        }
        JoinSendRecvThreads();
        // The listen thread may have swapped its listening socket (which it
        // closes itself) for an accepted peer meanwhile: close what is current.
        const int current = m_socket.exchange(-1);
        if (current >= 0)
        {
            VQ::VqSock::CloseSocket(current);
        }

        FlushResponseHandlers();
        {
            std::lock_guard<std::mutex> lock(m_sendQueueMutex);
            m_sendQueue.clear();
        }
    }

    void DazazIredizireConnection::DisconnectThread()
    {
        const DazazIredizireConnection* const outer = std::exchange(t_disconnectingFor, this);
        struct Leaving
        {
            const DazazIredizireConnection* m_outer;
            ~Leaving() { t_disconnectingFor = m_outer; }
        } leaving{ outer };
        m_recvThread.m_stop = true;
        m_sendThread.m_stop = true;
        m_listenThread.m_stop = true;
        m_connectThread.m_stop = true;

        const RoutineGuard guard(this);
        SetState(ConnectionState::Disconnecting);
        if (guard.Destroyed())
        {
            return;
        }
        StopWorkers();
        SetState(ConnectionState::Disconnected);
        if (guard.Destroyed())
        {
            return;
        }
        std::lock_guard<std::mutex> tail(m_retryMutex);
        m_disconnecting = false;

        if (m_retryAfterDisconnect)
        {
            std::this_thread::sleep_for(s_retryDelay);
            if (m_retryAfterDisconnect && !m_disconnectThread.m_stop && !m_destroying)
            {
                StartThread(GetEndpoint().m_listen ? m_listenThread : m_connectThread);
            }
        }
    }

    void DazazIredizireConnection::SendThread()
    {
        ThreadState& self = m_sendThread;
        while (!self.m_stop)
        {
            std::deque<VQStd::vector<VQ::u8>> frames;
            {
                std::unique_lock<std::mutex> lock(m_sendQueueMutex);
                m_sendQueueCondition.wait(lock, [this, &self]() { return self.m_stop || !m_sendQueue.empty(); });
                frames.swap(m_sendQueue);
            }
            if (self.m_stop)
            {
                return;
            }
            for (const VQStd::vector<VQ::u8>& frame : frames)
            {
                std::size_t written = 0;
                while (written < frame.size())
                {
                    const VQ::s32 result = VQ::VqSock::Send(m_socket.load(), reinterpret_cast<const char*>(frame.data() + written),
                        static_cast<VQ::s32>(std::min<std::size_t>(frame.size() - written, 0x7FFFFFFF)), 0);
                    if (result < 0)
                    {
                        StartDisconnecting();
                        return;
                    }
                    written += static_cast<std::size_t>(result);
                }
            }
        }
    }

    void DazazIredizireConnection::RecvThread()
    {
        ThreadState& self = m_recvThread;
        t_receivingFor = this;
        struct Leaving
        {
            ~Leaving() { t_receivingFor = nullptr; }
        } leaving;
        bool destroyed = false;
        m_destroyedWhileReceiving = &destroyed;
        MessageFrame::Assembler assembler(MaxPayloadSize);
        char chunk[s_receiveChunk];
        while (!self.m_stop)
        {
            const VQ::s32 received = VQ::VqSock::Recv(m_socket.load(), chunk, static_cast<VQ::s32>(sizeof(chunk)), 0);
            if (self.m_stop)
            {
                return;
            }
            if (received <= 0)
            {
                StartDisconnecting();
                return;
            }
            const bool intact = assembler.Append(chunk, static_cast<std::size_t>(received),
                [this, &destroyed](const MessageFrame::Header& header, const VQ::u8* payload)
                {
                    if (!destroyed)
                    {
                        RouteFrame(header, payload);
                    }
                });
            if (destroyed)
            {
                // A handler destroyed the connection; this thread was let go by its destructor.
                return;
            }
            if (!intact)
            {
                // The stream cannot be resynchronised after a refused header, so the peer is dropped.
                VQ_Warning("DazazIredizireConnection", false, "Closing the connection to the asset processor: it sent a frame over %u bytes.",
                    MaxPayloadSize);
                StartDisconnecting();
                return;
            }
        }
    }

    void DazazIredizireConnection::RouteFrame(const MessageFrame::Header& header, const VQ::u8* payload)
    {
        if (header.m_type == MessageFrame::NegotiationTypeId)
        {
            InvokeResponseHandler(header.m_type, header.m_serial, payload, header.m_size);
        }
        else if ((header.m_serial & MessageFrame::ResponseFlag) == 0)
        {
            InvokeMessageHandler(header.m_type, header.m_serial, payload, header.m_size);
        }
        else
        {
            InvokeResponseHandler(header.m_type, header.m_serial & ~MessageFrame::ResponseFlag, payload, header.m_size);
        }
    }

    void DazazIredizireConnection::QueueMessageForSend(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength)
    {
        VQStd::vector<VQ::u8> frame = MessageFrame::Build(typeId, serial, data, dataLength);
        {
            std::lock_guard<std::mutex> lock(m_sendQueueMutex);
            m_sendQueue.push_back(std::move(frame));
        }
        m_sendQueueCondition.notify_one();
    }

    NegotiationMessage DazazIredizireConnection::BuildNegotiationMessage() const
    {
        NegotiationMessage message;
        message.m_apiVersion = NegotiationMessage::ApiVersion;
        message.m_identifier = m_identifier;
        message.m_negotiationInfoMap[NegotiationMessage::InfoKeyProcessId] = VQStd::string::format("%d", static_cast<int>(getpid()));
        message.m_negotiationInfoMap[NegotiationMessage::InfoKeyAssetPlatform] = m_assetPlatform;
        message.m_negotiationInfoMap[NegotiationMessage::InfoKeyBranchToken] = m_branchToken;
        message.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = m_projectName;
        return message;
    }

    namespace
    {
        //! What a peer's negotiation message is read into. A message is built with our version, so a peer whose
        //! message leaves the field out would read as speaking our protocol; it has named none, and none matches.
        NegotiationMessage UnversionedNegotiation()
        {
            NegotiationMessage message;
            message.m_apiVersion = 0;
            return message;
        }
    } // namespace

    bool DazazIredizireConnection::AcceptNegotiation(const NegotiationMessage& peer) const
    {
        // Compared whole: as C strings, a peer's "Robots\0Other" would pass for "Robots".
        const VQStd::string branchToken = peer.GetInfo(NegotiationMessage::InfoKeyBranchToken);
        const VQStd::string projectName = peer.GetInfo(NegotiationMessage::InfoKeyProjectName);
        return VQ::StringFunc::Equal(VQStd::string_view(branchToken), VQStd::string_view(m_branchToken)) &&
            VQ::StringFunc::Equal(VQStd::string_view(projectName), VQStd::string_view(m_projectName));
    }

    void DazazIredizireConnection::RefuseNegotiation()
    {
        m_negotiationFailed = true;
        AssetSystemConnectionNotificationsBus::Broadcast(&AssetSystemConnectionNotifications::NegotiationFailed);
    }

    bool DazazIredizireConnection::NegotiateWithServer()
    {
        const NegotiationMessage own = BuildNegotiationMessage();
        if (m_connectThread.m_stop)
        {
            return false;
        }
        NegotiationMessage answer = UnversionedNegotiation();
        if (!SendRequestToConnection(own, answer, this))
        {
            return false;
        }
        if (answer.m_apiVersion == NegotiationMessage::ApiVersion && answer.m_identifier == DazazIredizireIdentifier && AcceptNegotiation(answer))
        {
            m_negotiationFailed = false;
            return true;
        }
        RefuseNegotiation();
        return false;
    }

    bool DazazIredizireConnection::NegotiateWithClient()
    {
        const NegotiationMessage own = BuildNegotiationMessage();

        struct Wait
        {
            std::mutex m_mutex;
            std::condition_variable m_condition;
            VQStd::vector<VQ::u8> m_payload;
            bool m_received = false;
            bool m_done = false;
        };
        auto wait = VQStd::make_shared<Wait>();
        AddResponseHandler(MessageFrame::NegotiationTypeId, MessageFrame::NegotiationSerial,
            [wait](VQ::u32, VQ::u32, const void* data, VQ::u32 size)
            {
                std::lock_guard<std::mutex> lock(wait->m_mutex);
                if (size > 0 && data != nullptr)
                {
                    const VQ::u8* bytes = static_cast<const VQ::u8*>(data);
                    wait->m_payload.assign(bytes, bytes + size);
                    wait->m_received = true;
                }
                wait->m_done = true;
                wait->m_condition.notify_all();
            });
        StartSendRecvThreads();
        {
            std::unique_lock<std::mutex> lock(wait->m_mutex);
            while (!wait->m_condition.wait_for(lock, s_abandonPoll, [&wait]() { return wait->m_done; }))
            {
                if (RequestAbandoned(MessageFrame::NegotiationTypeId))
                {
                    break;
                }
            }
            if (!wait->m_received)
            {
                lock.unlock();
                RemoveResponseHandler(MessageFrame::NegotiationTypeId, MessageFrame::NegotiationSerial);
                return false;
            }
        }

        NegotiationMessage peer = UnversionedNegotiation();
        if (!UnpackMessage(wait->m_payload.data(), wait->m_payload.size(), peer))
        {
            VQ_Error("DazazIredizireConnection", false, "NegotiationWithClient: Unable to unpack negotiation message");
            return false;
        }
        if (peer.m_apiVersion != NegotiationMessage::ApiVersion)
        {
            RefuseNegotiation();
            return false;
        }
        if (AcceptNegotiation(peer))
        {
            if (peer.m_identifier == DazazIredizireIdentifier)
            {
                SendRequestToConnection(own, this, 0);
                m_negotiationFailed = false;
                return true;
            }
            RefuseNegotiation();
            return false;
        }
        // The peer learns why it was refused from our own message.
        SendRequestToConnection(own, this, 0);
        std::this_thread::sleep_for(s_retryDelay);
        RefuseNegotiation();
        return false;
    }
} // namespace VqFramework::AssetSystem
