#pragma once
// One peer of a UDP network interface: the application sends through it, and
// the interface feeds it every datagram from the peer's address. It owns the
// per-peer transport state (packet id window, reliable and fragment queues,
// metrics, DTLS endpoint, MTU, heartbeat bookkeeping), handles the core
// packets itself and leaves application packets to the listener.
//
// Threads: sends may come from any thread. The connection's lock is held for
// each whole send and by the interface's update while it processes this
// connection's datagrams and timeouts, so a send never runs beside the update
// on the same connection. The lock is recursive: a disconnect started inside
// a send (a full reliable queue) sends its termination packet under it.

#include <VqNetworking/ConnectionLayer/IConnection.h>
#include <VqNetworking/DataStructures/TimeoutQueue.h>
#include <VqNetworking/UdpTransport/DtlsEndpoint.h>
#include <VqNetworking/UdpTransport/UdpConnectionHooks.h>
#include <VqNetworking/UdpTransport/UdpFragmentQueue.h>
#include <VqNetworking/UdpTransport/UdpPacketIdWindow.h>
#include <VqNetworking/UdpTransport/UdpReliableQueue.h>

#include <atomic>
#include <mutex>

namespace VqNetworking
{
    class UdpNetworkInterface;

    class UdpConnection final
        : public IConnection
        , private IReliableResendHooks
        , private IFragmentDispatchHooks
    {
    public:
        static constexpr VQ::u32 DefaultMtu = 1024;

        UdpConnection(ConnectionId connectionId, const IpAddress& remoteAddress, UdpNetworkInterface& networkInterface, ConnectionRole role);
        //! A connected connection tells the listener it was deleted.
        ~UdpConnection() override;

        //! False when nothing was sent; while too many reliable packets wait for their acknowledgements it
        //! refuses at once, and the caller sends again after later updates.
        bool SendReliablePacket(const IPacket& packet) override;
        PacketId SendUnreliablePacket(const IPacket& packet) override;
        bool IsPacketAcked(PacketId packetId) override;
        ConnectionState GetConnectionState() const override { return m_state; }
        ConnectionRole GetConnectionRole() const override { return m_role; }
        //! True when it starts disconnecting (or already is disconnected); false, with a warning, while disconnecting.
        bool Disconnect(DisconnectReason reason, DisconnectSide side) override;
        void SetMtu(VQ::u32 mtu) override { m_mtu = mtu; }
        VQ::u32 GetMtu() const override { return m_mtu; }

        // ---- used by the interface
        void SetConnectionState(ConnectionState state) { m_state = state; }
        void SetTimeoutId(TimeoutId timeoutId) { m_timeoutId = timeoutId; }
        TimeoutId GetTimeoutId() const { return m_timeoutId; }
        VQ::u32 GetUnackedHeartbeats() const { return m_unackedHeartbeats; }
        void SetUnackedHeartbeats(VQ::u32 count) { m_unackedHeartbeats = count; }
        DtlsEndpoint& GetDtlsEndpoint() { return m_dtlsEndpoint; }
        const ConnectionQuality& GetConnectionQuality() const { return m_connectionQuality; }
        std::recursive_mutex& GetLock() { return m_sendMutex; }

        //! Records the datagram in the window and the reliable queue; false when it must be dropped.
        bool AcceptReceivedHeader(UdpPacketHeader& header, VQ::u32 size, VQ::TimeMs now);
        PacketDispatchResult HandleCorePacket(IConnectionListener& listener, UdpPacketHeader& header, ISerializer& serializer) override;
        //! Answers with a heartbeat once "net_UdpMaxUnackedPacketCount" datagrams arrived without a send.
        void UpdateHeartbeat();
        PacketTimeoutResult ProcessTimeout(PacketId packetId, bool unreliable);

        // ---- used by the send path and the window
        void RecordSend(PacketId packetId, VQ::u32 size, bool unreliable);
        void RecordAck(PacketId packetId, VQ::TimeMs now) override;
        UdpPacketIdWindow& GetPacketIdWindow() override { return m_packetIdWindow; }
        UdpReliableQueue& GetReliableQueue() { return m_reliableQueue; }
        UdpFragmentQueue& GetFragmentQueue() { return m_fragmentQueue; }

    private:
        //! Disconnecting: sends are refused (and logged) until the connection is removed.
        bool IsEnding() const;

        // IReliableResendHooks
        PacketId ResendReliablePacket(const IPacket& packet, SequenceId reliableSequence) override;
        void OnReliableResendFailed() override;
        void CountResentPacket() override;
        // IFragmentDispatchHooks
        IConnection* GetConnection() override { return this; }

        ConnectionQuality m_connectionQuality;
        UdpNetworkInterface* m_networkInterface;
        UdpPacketIdWindow m_packetIdWindow;
        UdpReliableQueue m_reliableQueue;
        UdpFragmentQueue m_fragmentQueue;
        ConnectionState m_state = ConnectionState::Disconnected;
        ConnectionRole m_role;
        DtlsEndpoint m_dtlsEndpoint;
        VQ::u32 m_receivedSinceLastSend = 0;
        VQ::u32 m_mtu = DefaultMtu;
        TimeoutId m_timeoutId = 0;
        VQ::u32 m_unackedHeartbeats = 0;
        //! When a refused sender last asked the peer for its acknowledgements, and whether the peer has sent anything since.
        VQ::TimeMs m_lastAckRequest{ 0 };
        std::atomic<bool> m_ackRequestOutstanding{ false };
        std::recursive_mutex m_sendMutex;
    };
} // namespace VqNetworking
