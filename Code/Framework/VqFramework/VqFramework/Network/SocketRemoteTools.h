#pragma once
// A remote-tools transport over TCP. One side listens (the process that offers
// a tool service, such as the script debug agent), the other connects (the
// tool). Each accepted or made connection is one endpoint; a frame carries one
// message for one key: a 12-byte frame header (type = key), the size of the
// message's raw data block, the block, then the message as a binary object
// stream. The listener binds to loopback unless told otherwise and accepts
// only peers on loopback or the one configured peer address, since whoever
// connects can drive the tools behind it.

#include <VqFramework/Network/IRemoteTools.h>
#include <VqFramework/Network/MessageFrame.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace VQ
{
    class SerializeContext;
}

namespace VqFramework
{
    class SocketRemoteTools : public IRemoteTools
    {
    public:
        VQ_RTTI(SocketRemoteTools, "{B7E0C3A1-6F42-4D59-8E1B-2A9C5D7F3E64}", IRemoteTools);

        //! Frames above this size end the connection: the peer is not trusted with more memory.
        static constexpr VQ::u32 MaxPayloadSize = 16u * 1024u * 1024u;

        //! Messages are written and read with the given serialize context, or the application's.
        explicit SocketRemoteTools(VQ::SerializeContext* serializeContext = nullptr);
        ~SocketRemoteTools() override;
        SocketRemoteTools(const SocketRemoteTools&) = delete;
        SocketRemoteTools& operator=(const SocketRemoteTools&) = delete;

        //! Listens for the tool of the key on the address (an IPv4 text) and port; port 0 takes a free one (see GetListenPort).
        bool Listen(VQ::u32 key, const char* address = "127.0.0.1", VQ::u16 port = 0);
        //! The port it listens on; 0 when it does not listen (before Listen, after a failed one, after Stop).
        VQ::u16 GetListenPort() const { return m_listenPort.load(); }
        //! A peer address that may connect besides loopback ones; empty allows loopback only.
        void SetAllowedPeer(const char* address);
        //! Connects to a listening transport; the endpoint's persistent id, or 0 on failure.
        VQ::u32 Connect(VQ::u32 key, const char* address, VQ::u16 port);
        //! Whether a peer at the IPv4 address may connect: loopback always, otherwise only the allowed peer.
        static bool IsPeerAllowed(const VQStd::string& ip, const VQStd::string& allowedPeer);
        //! Closes every connection and the listener, and waits for their threads.
        void Stop();

        // IRemoteTools
        const ReceivedRemoteToolsMessages* GetReceivedMessages(VQ::u32 key) const override;
        void ClearReceivedMessages(VQ::u32 key) override;
        RemoteToolsEndpointInfo GetEndpointInfo(VQ::u32 key, VQ::u32 persistentId) const override;
        bool IsEndpointOnline(VQ::u32 key, VQ::u32 persistentId) const override;
        void SendRemoteToolsMessage(const RemoteToolsEndpointInfo& target, const RemoteToolsMessage& message) override;

    private:
        struct Connection
        {
            int m_socket = -1;
            RemoteToolsEndpointInfo m_info;
            std::atomic<bool> m_online{ true };
            std::mutex m_sendMutex;
            std::thread m_thread;
            //! The one key the connection carries; frames of other keys are dropped.
            VQ::u32 m_key = 0;
            //! The receive thread's last step: it has let go of the connection and may be joined at once.
            std::atomic<bool> m_finished{ false };
        };

        struct KeyQueue
        {
            std::deque<RemoteToolsMessagePointer> m_incoming;
            ReceivedRemoteToolsMessages m_received;
        };

        bool IsAllowedPeer(const VQStd::string& ip) const;
        VQ::u32 AddConnection(VQ::u32 key, int socket, const VQStd::string& name);
        void AcceptThread();
        void ReceiveThread(Connection* connection);
        void OnFrame(Connection& connection, const MessageFrame::Header& header, const VQ::u8* payload);
        std::shared_ptr<Connection> FindConnection(VQ::u32 persistentId) const;
        VQ::SerializeContext* GetSerializeContext() const;

        VQ::SerializeContext* m_serializeContext = nullptr;
        std::atomic<int> m_listenSocket{ -1 };
        std::atomic<VQ::u16> m_listenPort{ 0 };
        std::thread m_acceptThread;
        std::atomic<bool> m_stopping{ false }; //!< set only while Stop runs
        //! Held by Listen, Stop and the adding step of Connect, which a stop on another thread must not interleave.
        std::mutex m_lifecycleMutex;
        VQ::u32 m_listenKey = 0;
        VQStd::string m_allowedPeer;

        mutable std::mutex m_mutex;
        std::map<VQ::u32, std::shared_ptr<Connection>> m_connections;
        mutable std::map<VQ::u32, KeyQueue> m_queues;
        VQ::u32 m_nextId = 1;
    };
} // namespace VqFramework
