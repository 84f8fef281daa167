#pragma once
// The connection to the asset processor: one TCP socket, either connected to
// the asset processor or accepted from it, negotiated before it counts as
// connected. It keeps trying, 100 ms after every failed attempt or lost
// connection, until its owner disconnects it or a negotiation is refused.
// Outgoing frames go through a queue that a send thread writes; a receive
// thread reassembles incoming frames and routes them to message handlers or to
// the one-shot callbacks of blocked requests.

#include <VqFramework/Network/DazazIredizireMessage.h>
#include <VqFramework/Network/MessageFrame.h>
#include <VqFramework/Network/SocketConnection.h>

#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace VqFramework::AssetSystem
{
    class DazazIredizireConnection : public SocketConnection
    {
    public:
        VQ_RTTI(DazazIredizireConnection, "{C205009B-74EF-4C47-8623-917883756330}", SocketConnection);

        //! The largest payload accepted from the peer, and sent to it. A header announcing more ends
        //! the connection: the frame would be buffered whole before anything could look at it.
        static constexpr VQ::u32 MaxPayloadSize = 16u * 1024u * 1024u;

        DazazIredizireConnection();
        ~DazazIredizireConnection() override;

        //! The four texts of the negotiation; called before Connect or Listen.
        void Configure(const char* branchToken, const char* assetPlatform, const char* identifier, const char* projectName);

        bool Connect(const char* address, VQ::u16 port) override;
        bool Disconnect(bool completeDisconnect = false) override;
        bool Listen(VQ::u16 port) override;

        ConnectionState GetConnectionState() const override { return m_connectionState.load(); }
        bool IsConnected() const override { return m_connectionState.load() == ConnectionState::Connected; }
        bool IsDisconnected() const override { return m_connectionState.load() == ConnectionState::Disconnected; }

        bool SendMsg(VQ::u32 typeId, const void* data, VQ::u32 dataLength) override;
        bool SendMsg(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength) override;
        bool SendRequest(VQ::u32 typeId, const void* data, VQ::u32 dataLength, TMessageCallback handler) override;
        //! Blocks until the response for (type, serial) or the connection's end.
        bool SendRequest(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength, TMessageCallback handler);

        VQ::u32 AddMessageHandler(VQ::u32 typeId, TMessageCallback callback) override;
        void RemoveMessageHandler(VQ::u32 typeId, VQ::u32 callbackHandle) override;

        void AddResponseHandler(VQ::u32 typeId, VQ::u32 serial, TMessageCallback callback);
        void RemoveResponseHandler(VQ::u32 typeId, VQ::u32 serial);
        void InvokeMessageHandler(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength);
        void InvokeResponseHandler(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength);
        //! Releases every outstanding request with an empty answer.
        void FlushResponseHandlers();

        VQ::s32 GetLastResult() const override { return m_lastResult.load(); }
        VQStd::string GetLastErrorMessage() const override;

        //! Set when the peer's negotiation was refused.
        bool NegotiationFailed() const { return m_negotiationFailed.load(); }
        //! Set when the latest connect attempt since Connect was refused: nothing listens
        //! at the address, so waiting for this attempt to succeed is pointless.
        bool ConnectRefused() const { return m_connectRefused.load(); }

        //! The negotiation as the connecting side; true when the peer is accepted.
        bool NegotiateWithServer();
        //! The negotiation as the listening side, after a peer was accepted.
        bool NegotiateWithClient();

    private:
        struct ThreadState
        {
            VQStd::function<void()> m_main;
            VQStd::thread_desc m_desc;
            VQStd::thread m_thread;
            std::atomic<bool> m_stop{ false };
            std::recursive_mutex m_mutex;
        };

        void StartThread(ThreadState& state);
        void JoinThread(ThreadState& state, std::condition_variable* wake = nullptr);
        void StartSendRecvThreads();
        void JoinSendRecvThreads();
        void StartDisconnecting();

        void ConnectThread();
        void ListenThread();
        void DisconnectThread();
        //! The disconnect routine's work between its two events: ends the workers and the socket, releases the
        //! waiting requests and drops the queued frames.
        void StopWorkers();
        void SendThread();
        void RecvThread();

        void QueueMessageForSend(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength);
        void SetState(ConnectionState state);
        void SetLastFailure(VQ::s32 result, const VQStd::string& message);
        void RouteFrame(const MessageFrame::Header& header, const VQ::u8* payload);
        //! Makes the handler-table changes deferred by a dispatch; under the handler mutex.
        void ApplyDeferredHandlerChanges();
        //! Whether a wait for an answer must give up: the connection it was sent on is going away.
        bool RequestAbandoned(VQ::u32 typeId) const;
        //! Whether an answer under the key already has someone waiting for it, counting the changes a dispatch
        //! has deferred; under the handler mutex.
        bool ResponseKeyTaken(VQ::u32 typeId, VQ::u32 serial) const;
        NegotiationMessage BuildNegotiationMessage() const;
        bool AcceptNegotiation(const NegotiationMessage& peer) const;
        void RefuseNegotiation();

        std::atomic<int> m_socket{ -1 };
        std::mutex m_sendQueueMutex;
        std::recursive_mutex m_handlerMutex;
        std::atomic<ConnectionState> m_connectionState{ ConnectionState::Disconnected };
        //! Set as the destructor begins: a listener of the ending may not start another attempt, which would run
        //! on a connection that is gone.
        std::atomic<bool> m_destroying{ false };
        //! Counts the states told: a listener (or another thread) that changes the state while one is told has
        //! everyone told the newer state, and the older one must reach nobody after that. Shared, as a listener
        //! may destroy the connection while its news is told.
        std::shared_ptr<std::atomic<VQ::u64>> m_statesTold = std::make_shared<std::atomic<VQ::u64>>(0);
        std::atomic<VQ::u32> m_requestSerial{ 1 };
        std::atomic<VQ::u32> m_handlerHandle{ 0 };
        //! Where the next attempt connects or listens, and which of the two. Connect and Listen write it on the
        //! caller's thread while an attempt or a retry on the connection's own threads reads it: both sides hold
        //! the lock, and an attempt takes its copy as it starts.
        struct Endpoint
        {
            VQStd::string m_address;
            VQ::u16 m_port = 0;
            bool m_listen = false;
        };
        Endpoint GetEndpoint() const;
        void SetEndpoint(Endpoint endpoint);
        mutable std::mutex m_endpointMutex;
        Endpoint m_endpoint;
        VQStd::string m_branchToken;
        VQStd::string m_projectName;
        VQStd::string m_assetPlatform;
        VQStd::string m_identifier;
        std::atomic<bool> m_negotiationFailed{ false };
        std::atomic<bool> m_connectRefused{ false };
        std::atomic<bool> m_retryAfterDisconnect{ false };
        //! Nested dispatches: a handler may dispatch in turn.
        int m_dispatchDepth = 0;
        //! A flag on the receive thread's own stack, raised by the destructor when a handler destroys the connection:
        //! only that thread sets or reads it.
        bool* m_destroyedWhileReceiving = nullptr;

        struct MessageHandler
        {
            VQ::u32 m_handle;
            TMessageCallback m_callback;
        };
        std::multimap<VQ::u32, MessageHandler> m_messageHandlers;
        //! The message handlers being called, and on which thread: a removal from another thread waits for them.
        struct RunningHandler
        {
            VQ::u32 m_type;
            VQ::u32 m_handle;
            std::thread::id m_thread;
            bool operator==(const RunningHandler& other) const
            {
                return m_type == other.m_type && m_handle == other.m_handle && m_thread == other.m_thread;
            }
        };
        VQStd::vector<RunningHandler> m_runningMessageHandlers;
        std::condition_variable_any m_handlerReturned;
        VQStd::vector<std::pair<VQ::u32, VQ::u32>> m_pendingMessageHandlerRemovals;
        VQStd::vector<std::pair<VQ::u32, MessageHandler>> m_pendingMessageHandlerAdditions;
        using ResponseKey = std::pair<VQ::u32, VQ::u32>;
        std::map<ResponseKey, TMessageCallback> m_responseHandlers;
        //! Additions and removals of response handlers asked for during a dispatch, in the order asked: a
        //! handler replaced under its own key must end replaced, and one added and removed again must end
        //! removed. An entry without a callback is a removal.
        VQStd::vector<std::pair<ResponseKey, TMessageCallback>> m_pendingResponseHandlerChanges;

        std::deque<VQStd::vector<VQ::u8>> m_sendQueue;
        std::condition_variable m_sendQueueCondition;

        ThreadState m_sendThread;
        ThreadState m_recvThread;
        ThreadState m_listenThread;
        ThreadState m_connectThread;
        ThreadState m_disconnectThread;

        std::atomic<bool> m_disconnecting{ false };
        //! Held by the disconnect routine's tail (from the end of the routine through the start of its retry), which
        //! notifies nobody: the next routine waits on it for the tail to end before it starts.
        std::mutex m_retryMutex;
        std::atomic<VQ::s32> m_lastResult{ 0 };
        mutable std::mutex m_lastErrorMutex;
        VQStd::string m_lastErrorMessage;
    };
} // namespace VqFramework::AssetSystem
