#pragma once
// The connection-oriented UDP transport behind INetworkInterface. One socket,
// read by the shared reader thread; the update, once per tick on the main
// thread, turns the datagrams collected since the last flip into header
// processing and packet dispatch within "net_UdpPacketTimeSliceMs", runs the
// idle-connection and unacknowledged-packet timeouts, removes disconnected
// connections and refreshes the counters. Every datagram leaves through
// SendPacket: numbered, made reliable when asked, encoded, cut into chunks
// above the MTU, compressed when that pays, sent, and given its ack timeout.
//
// Threads: the update, connect, listen and stop run on the main thread; the
// heartbeat thread walks the connections of a stalled interface under the
// connection-set lock, which the update holds too. Sends may come from any
// thread under their connection's lock; the counters they change are changed
// atomically.

#include <VqNetworking/ConnectionLayer/ConnectionMetrics.h>
#include <VqNetworking/DataStructures/TimeoutQueue.h>
#include <VqNetworking/Framework/ICompressor.h>
#include <VqNetworking/Framework/INetworkInterface.h>
#include <VqNetworking/UdpTransport/UdpConnectionSet.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>
#include <VqNetworking/Utilities/UdpSocket.h>

#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace VqNetworking
{
    class IConnectionListener;
    class UdpConnection;
    class UdpHeartbeatThread;

    class UdpNetworkInterface : public INetworkInterface
    {
    public:
        static constexpr VQ::u32 EncodingBufferSize = 16384;
        //! The IP and UDP headers the system adds to every datagram.
        static constexpr VQ::u32 IpAndUdpHeaderSize = 28;

        UdpNetworkInterface(const VQ::Name& name, IConnectionListener& listener, TrustZone trustZone, UdpReaderThread& readerThread,
            UdpHeartbeatThread& heartbeatThread);
        ~UdpNetworkInterface() override;

        VQ::Name GetName() const override { return m_name; }
        ProtocolType GetType() const override { return ProtocolType::Udp; }
        TrustZone GetTrustZone() const override { return m_trustZone; }
        VQ::u16 GetPort() const override { return m_port; }
        IConnectionSet& GetConnectionSet() override { return m_connectionSet; }
        IConnectionListener& GetConnectionListener() override { return m_connectionListener; }
        bool Listen(VQ::u16 port) override;
        ConnectionId Connect(const IpAddress& remoteAddress, VQ::u16 localPort) override;
        void Update() override;
        bool SendReliablePacket(ConnectionId connectionId, const IPacket& packet) override;
        PacketId SendUnreliablePacket(ConnectionId connectionId, const IPacket& packet) override;
        bool IsPacketAcked(ConnectionId connectionId, PacketId packetId) override;
        bool StopListening() override;
        bool Disconnect(ConnectionId connectionId, DisconnectReason reason) override;
        void SetTimeoutMs(VQ::TimeMs timeoutMs) override { m_timeoutMs = timeoutMs; }
        VQ::TimeMs GetTimeoutMs() const override { return m_timeoutMs; }
        bool IsEncrypted() const override { return m_socket->IsEncrypted(); }
        bool IsOpen() const override { return m_socket->IsOpen(); }

        //! Sends one datagram; InvalidSequenceId sends unreliably. The packet id, or InvalidPacketId when nothing was sent.
        PacketId SendPacket(UdpConnection& connection, const IPacket& packet, SequenceId reliableSequence);
        //! The connection is removed at the next update, after the listener was told.
        void QueueDisconnect(UdpConnection& connection, DisconnectReason reason, DisconnectSide side);
        void CountResentPacket() { Add(m_statistics.m_resentPackets, 1); }

        //! Sends heartbeats on the connectors when the update has not run for over 500 ms before now (steady clock).
        void SendHeartbeatsIfStalled(VQ::TimeMs steadyNow);
        VQ::TimeMs GetLastUpdateTimeMs() const { return VQ::TimeMs{ m_lastUpdateTimeMs.load() }; }
        UdpSocket& GetSocket() { return *m_socket; }

    protected:
        //! The simple interface is not kept alive by the heartbeat thread.
        UdpNetworkInterface(const VQ::Name& name, IConnectionListener& listener, TrustZone trustZone, UdpReaderThread& readerThread,
            UdpHeartbeatThread& heartbeatThread, bool useHeartbeatThread);

        //! Connect's steps; the initiating packet is sent only when asked.
        ConnectionId ConnectInternal(const IpAddress& remoteAddress, VQ::u16 localPort, bool sendInitiatingPacket);
        void AcceptConnection(const IpAddress& from, const VQ::u8* data, VQ::u32 size);
        //! Start of an update: stamps the last update time. False when there is nothing to process.
        bool BeginUpdate(VQ::TimeMs& start, const UdpReaderThread::ReceivedPackets*& packets);
        //! End of an update: receive time, queued disconnects, counters.
        void FinishUpdate(VQ::TimeMs start, VQ::TimeMs beforeTimeouts);

        UdpConnectionSet m_connectionSet;
        std::recursive_mutex m_connectionSetMutex;
        IConnectionListener& m_connectionListener;
        UdpReaderThread& m_readerThread;
        std::unique_ptr<UdpSocket> m_socket;

    private:
        //! Held by id: the application may delete the connection through the set before the update reports it.
        struct QueuedDisconnect
        {
            ConnectionId m_connectionId = InvalidConnectionId;
            DisconnectReason m_reason = DisconnectReason::None;
            DisconnectSide m_side = DisconnectSide::Local;
        };

    protected:
        //! Held by a call that may reach the listener: it holds the connection-set lock, and connections deleted
        //! through the set meanwhile (by a listener, say) are destroyed only when it ends. A direct owner may
        //! destroy the interface from inside a listener's call: Destroyed() then answers true, the call returns at
        //! once, and the scope ends without touching the freed lock or set.
        class ListenerCallScope
        {
        public:
            explicit ListenerCallScope(UdpNetworkInterface& networkInterface);
            ~ListenerCallScope();
            ListenerCallScope(const ListenerCallScope&) = delete;
            ListenerCallScope& operator=(const ListenerCallScope&) = delete;

            bool Destroyed() const { return m_watch.Destroyed(); }

        private:
            UdpNetworkInterface& m_interface;
            std::unique_lock<std::recursive_mutex> m_lock;
            VQ::DestroyedWhileCalling m_watch;
        };

        //! For a step of a scoped call that reaches the listener and then goes on with the interface.
        VQ::DestroyedWhileCalling WatchForDestruction() { return VQ::DestroyedWhileCalling(m_destroyedWhileCalling); }

    private:
        static void Add(VQ::u64& counter, VQ::u64 amount) { std::atomic_ref<VQ::u64>(counter).fetch_add(amount); }
        static void Add(VQ::s64& counter, VQ::s64 amount) { std::atomic_ref<VQ::s64>(counter).fetch_add(amount); }

        void ProcessDatagram(UdpConnection& connection, const VQ::u8* data, VQ::u32 size, VQ::TimeMs start, VQ::TimeMs now);
        bool DecompressPacket(const VQ::u8* data, VQ::u32 size, VQ::u8* out, VQ::u32& outSize);
        void RegisterWithTimeoutQueue(ConnectionId connectionId, PacketId packetId, bool unreliable, const ConnectionMetrics& metrics);
        TimeoutResult OnConnectionTimeout(TimeoutQueue::TimeoutItem& item);
        TimeoutResult HandlePacketTimeout(TimeoutQueue::TimeoutItem& item);

        VQ::Name m_name;
        TrustZone m_trustZone;
        VQ::u16 m_port = 0;
        bool m_allowIncomingConnections = false;
        VQ::TimeMs m_timeoutMs;
        TimeoutQueue m_connectionTimeoutQueue;
        TimeoutQueue m_packetTimeoutQueue;
        std::unique_ptr<ICompressor> m_compressor;
        UdpHeartbeatThread& m_heartbeatThread;
        bool m_useHeartbeatThread = true;
        std::atomic<VQ::s64> m_lastUpdateTimeMs{ 0 };
        std::atomic<VQ::s64> m_lastUpdateSteadyMs{ 0 }; //!< the same moment on the steady clock, for the heartbeat thread
        std::vector<QueuedDisconnect> m_queuedDisconnects;
        std::mutex m_queuedDisconnectsMutex;
        VQ::u8 m_decodeBuffer[EncodingBufferSize];
        VQ::u8 m_decompressBuffer[EncodingBufferSize];
        bool* m_destroyedWhileCalling = nullptr;
        //! Levels of the connection-set lock the scopes hold; changed only under that lock. The destructor,
        //! run from inside them, lets go of those levels, since the scopes never touch the lock again.
        int m_lockLevelsOfScopes = 0;
    };
} // namespace VqNetworking
