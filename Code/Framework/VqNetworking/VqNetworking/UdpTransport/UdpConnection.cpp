/*
 * One peer's link over UDP: it sends through the network interface and keeps the acknowledgement,
 * reliability, fragment and metric state. A received header passes the packet id window first and
 * then, if it carries a reliable sequence, the reliable queue; acknowledgements found on the way
 * settle earlier sends. Timeouts ask the same window what became of a packet and have lost
 * reliable ones sent again. Disconnecting marks the state first and queues the removal with the
 * interface, so that sends through the public methods are refused from then on.
 */
#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/Serialization/ISerializer.h>
#include <VqNetworking/UdpTransport/UdpConnection.h>
#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqNetworking
{
    namespace
    {
        VQ::TimeMs Now()
        {
            // Without a registered time source the answer is 0, so intervals measured with it do
            // not elapse.
            VQ::ITime* time = VQ::Interface<VQ::ITime>::Get();
            return time ? time->GetElapsedTimeMs() : VQ::TimeMs{ 0 };
        }

        //! Reasons after which the link is gone or broken: no termination packet is sent for them.
        bool LinkIsGone(DisconnectReason reason)
        {
            switch (reason)
            {
            case DisconnectReason::Unknown:
            case DisconnectReason::NetworkError:
            case DisconnectReason::TransportError:
            case DisconnectReason::RemoteHostClosedConnection:
            case DisconnectReason::SslFailure:
            case DisconnectReason::DtlsHandshakeError:
                return true;
            default:
                return false;
            }
        }

        template<class Packet>
        bool ReadPacket(ISerializer& serializer, Packet& packet)
        {
            return serializer.SerializeObject(packet, "Packet");
        }
    } // namespace

    // The interface is held as a bare pointer and used up to the destructor, so it must outlive
    // the connection.
    UdpConnection::UdpConnection(
        ConnectionId connectionId, const IpAddress& remoteAddress, UdpNetworkInterface& networkInterface, ConnectionRole role)
        : IConnection(connectionId, remoteAddress)
        , m_networkInterface(&networkInterface)
        , m_role(role)
    {
    }

    UdpConnection::~UdpConnection()
    {
        // A connection that already went through Disconnect is not reported here. The state
        // changes before the listener is called, so a send it tries from OnDisconnect is refused
        // and a Disconnect queues nothing.
        if (m_state == ConnectionState::Connected)
        {
            m_state = ConnectionState::Disconnecting;
            m_networkInterface->GetConnectionListener().OnDisconnect(this, DisconnectReason::ConnectionDeleted, DisconnectSide::Local);
            m_state = ConnectionState::Disconnected;
        }
    }

    bool UdpConnection::SendReliablePacket(const IPacket& packet)
    {
        // The mutex must be recursive: the acknowledgement request below goes through
        // SendUnreliablePacket, which locks it again on the same thread.
        std::scoped_lock lock(m_sendMutex);
        if (IsEnding())
        {
            return false;
        }
        if (!m_reliableQueue.HasRoomForNewPacket())
        {
            VQ_NET_LOG_TAGGED("NET_ReliableQueue", "Reliable packet refused until the peer acknowledges older ones");
            // A peer answers only every tenth datagram unasked, so the last few sent may wait for their
            // acknowledgements as long as nothing else flows; ask for them once, and again when the
            // answer seems lost.
            const VQ::TimeMs now = Now();
            // The difference is taken signed, so a clock reading below the last request gives a
            // negative age and not a huge one that would pass as expired.
            if (!m_ackRequestOutstanding ||
                static_cast<VQ::s64>(now) - static_cast<VQ::s64>(m_lastAckRequest) >= static_cast<VQ::s64>(net_MinPacketTimeoutMs.Get()))
            {
                m_ackRequestOutstanding = true;
                m_lastAckRequest = now;
                SendUnreliablePacket(CorePackets::HeartbeatPacket(true));
            }
            return false;
        }
        // A sequence is drawn after the room check, so a refused packet uses up none and leaves no
        // gap for the peer to wait on.
        const SequenceId reliableSequence = m_reliableQueue.NextSequence();
        return m_networkInterface->SendPacket(*this, packet, reliableSequence) != InvalidPacketId;
    }

    PacketId UdpConnection::SendUnreliablePacket(const IPacket& packet)
    {
        std::scoped_lock lock(m_sendMutex);
        if (IsEnding())
        {
            return InvalidPacketId;
        }
        // InvalidSequenceId marks the packet as unreliable; AcceptReceivedHeader skips the
        // reliable queue for such a header.
        return m_networkInterface->SendPacket(*this, packet, InvalidSequenceId);
    }

    bool UdpConnection::IsEnding() const
    {
        // Between a disconnect and the update that removes the connection, the peer has been sent the
        // termination, or is gone: it drops whatever follows, so a send must not answer success.
        if (m_state != ConnectionState::Disconnecting)
        {
            return false;
        }
        VQ_NET_LOG_WARN("Refusing to send on a connection that is disconnecting");
        return true;
    }

    bool UdpConnection::IsPacketAcked(PacketId packetId)
    {
        std::scoped_lock lock(m_sendMutex);
        // False covers lost, still undecided and too old to tell, so it does not prove that the
        // packet failed to arrive.
        return m_packetIdWindow.GetPacketAckStatus(packetId) == PacketAckState::Acked;
    }

    void UdpConnection::RecordSend(PacketId packetId, VQ::u32 size, bool)
    {
        const VQ::TimeMs now = Now();
        // One id in eight is sampled for the round trip: 16 is timed, 17 to 23 are not. RecordAck
        // and ProcessTimeout must use the same test, or samples would be started and never
        // settled.
        if (packetId % 8 == 0)
        {
            m_connectionMetrics.m_roundTrip.NotePacketSent(packetId, now);
        }
        if (size != 0)
        {
            ++m_connectionMetrics.m_packetEvents.m_packetsSent;
        }
        m_connectionMetrics.m_sendDataRate.RecordPacket(size, now);
        m_receivedSinceLastSend = 0;
    }

    bool UdpConnection::AcceptReceivedHeader(UdpPacketHeader& header, VQ::u32 size, VQ::TimeMs now)
    {
        // The window runs before the reliable queue, so acknowledgements in the header count even
        // when its reliable sequence is then refused. A refused datagram returns false before the
        // receive metrics and the heartbeat count.
        if (!m_packetIdWindow.ProcessReceivedHeader(header, [this](PacketId packetId, VQ::TimeMs ackTime) { RecordAck(packetId, ackTime); }))
        {
            return false;
        }
        if (header.m_reliableSequence != InvalidSequenceId && !m_reliableQueue.OnPacketReceived(header))
        {
            return false;
        }
        // Whatever the peer sent shows that it is answering, so the next refused reliable send may
        // ask for acknowledgements at once.
        m_ackRequestOutstanding = false;
        // Each accepted datagram counts once in the receive metrics.
        ++m_connectionMetrics.m_packetEvents.m_packetsReceived;
        m_connectionMetrics.m_receiveDataRate.RecordPacket(size, now);
        ++m_receivedSinceLastSend;
        // This must follow the increment, so that the datagram just accepted counts towards the
        // limit.
        UpdateHeartbeat();
        return true;
    }

    void UdpConnection::UpdateHeartbeat()
    {
        const VQ::u32 limit = net_UdpMaxUnackedPacketCount.Get();
        // Nothing received since the last send leaves nothing to acknowledge, whatever the limit (0 included).
        if (m_receivedSinceLastSend == 0 || m_receivedSinceLastSend < limit)
        {
            return;
        }
        VQ_NET_LOG_TAGGED("NET_Acks", "Unacked packet count exceeded, sending client heartbeat (curr %u : max %u)", m_receivedSinceLastSend, limit);
        m_fragmentQueue.Update();
        SendUnreliablePacket(CorePackets::HeartbeatPacket(false));
    }

    void UdpConnection::RecordAck(PacketId packetId, VQ::TimeMs now)
    {
        ++m_connectionMetrics.m_packetEvents.m_packetsAcked;
        // The queue is told of every acknowledged id, since the acknowledgement does not say
        // whether the packet was reliable.
        m_reliableQueue.OnPacketAcked(packetId);
        if (packetId % 8 == 0)
        {
            m_connectionMetrics.m_roundTrip.LogPacketAcked(packetId, now);
        }
    }

    PacketTimeoutResult UdpConnection::ProcessTimeout(PacketId packetId, bool unreliable)
    {
        // Held across the whole decision, because a lost reliable packet may be sent again from
        // inside OnPacketLost, which gets this connection to send through.
        std::scoped_lock lock(m_sendMutex);
        if (packetId % 8 == 0)
        {
            m_connectionMetrics.m_roundTrip.NotePacketTimedOut(packetId);
        }
        // The elapsed time alone does not make a packet lost; the peer's acknowledgements, as the
        // window recorded them, decide.
        const PacketAckState state = m_packetIdWindow.GetPacketAckStatus(packetId);
        switch (state)
        {
        case PacketAckState::Acked:
            return PacketTimeoutResult::Acked;
        case PacketAckState::Nacked:
            ++m_connectionMetrics.m_packetEvents.m_packetsLost;
            m_connectionMetrics.m_sendDataRate.RecordLostPacket();
            if (!unreliable)
            {
                m_reliableQueue.OnPacketLost(packetId, *this);
            }
            return PacketTimeoutResult::Lost;
        // No header from the peer has settled this id yet, so it is neither counted as lost nor
        // sent again.
        case PacketAckState::Unknown_TooNew:
            return PacketTimeoutResult::Pending;
        // Unlike a Nacked packet, this one leaves the loss metrics alone.
        case PacketAckState::Unknown_TooOld:
            VQ_NET_LOG_ERROR("PacketId %u timeout fell outside the ack history window", packetId);
            // Whether it arrived can no longer be known: a reliable packet is sent again, which the peer lets
            // through at most once, rather than dropped for good.
            if (!unreliable)
            {
                m_reliableQueue.OnPacketLost(packetId, *this);
            }
            return PacketTimeoutResult::Lost;
        default:
            VQ_NET_LOG_ERROR("PacketId %u ack state was unhandled (%s)", packetId, ToString(state));
            return PacketTimeoutResult::Lost;
        }
    }

    bool UdpConnection::Disconnect(DisconnectReason reason, DisconnectSide side)
    {
        std::scoped_lock lock(m_sendMutex);
        if (m_state == ConnectionState::Disconnected)
        {
            return true;
        }
        if (m_state == ConnectionState::Disconnecting)
        {
            const char* name = ToString(reason);
            // The reason may be a number read from the peer's termination packet, so a value above
            // MAX is logged as empty text.
            VQ_NET_LOG_WARN("Disconnecting an already disconnecting connection due to %s", reason > DisconnectReason::MAX ? "" : name);
            return false;
        }
        // Set before anything is sent or queued, so a nested Disconnect ends at the check above
        // and the removal is queued once, with the first reason.
        m_state = ConnectionState::Disconnecting;
        if (side == DisconnectSide::Local && !LinkIsGone(reason))
        {
            // This goes straight to the interface, because SendUnreliablePacket would refuse now
            // that the state is Disconnecting. A disconnect from the remote side sends nothing, as
            // the peer has already ended the link.
            m_networkInterface->SendPacket(*this, CorePackets::TerminateConnectionPacket(reason), InvalidSequenceId);
        }
        // Removal is left to the interface, so a caller in the middle of handling a packet, such
        // as HandleCorePacket, can still return through this object.
        m_networkInterface->QueueDisconnect(*this, reason, side);
        return true;
    }

    PacketDispatchResult UdpConnection::HandleCorePacket(IConnectionListener& listener, UdpPacketHeader& header, ISerializer& serializer)
    {
        switch (header.GetPacketType())
        {
        case CorePackets::InitiateConnection:
            VQ_NET_LOG_TAGGED("NET_CorePackets", "Received core packet %s", "InitiateConnection");
            // The connection already exists, so a repeated request changes nothing and its payload
            // stays unread.
            return PacketDispatchResult::Handled;
        case CorePackets::ConnectionHandshake:
        {
            VQ_NET_LOG_TAGGED("NET_CorePackets", "Received core packet %s", "ConnectionHandshakePacket");
            auto packet = std::make_unique<CorePackets::ConnectionHandshakePacket>();
            if (!ReadPacket(serializer, *packet))
            {
                return PacketDispatchResult::Failed;
            }
            if (m_state != ConnectionState::Connected)
            {
                // A handshake outside Connected ends the link. NetworkError counts as a link that
                // is gone, so no termination packet follows. The packet itself still answers
                // Handled.
                Disconnect(DisconnectReason::NetworkError, DisconnectSide::Local);
            }
            return PacketDispatchResult::Handled;
        }
        case CorePackets::TerminateConnection:
        {
            VQ_NET_LOG_TAGGED("NET_CorePackets", "Received core packet %s", "TerminateConnection");
            CorePackets::TerminateConnectionPacket packet;
            if (!ReadPacket(serializer, packet))
            {
                return PacketDispatchResult::Failed;
            }
            // Remote keeps Disconnect from answering with a termination of its own, which would
            // otherwise go back to a peer that has left.
            Disconnect(packet.m_disconnectReason, DisconnectSide::Remote);
            return PacketDispatchResult::Handled;
        }
        case CorePackets::Heartbeat:
        {
            VQ_NET_LOG_TAGGED("NET_CorePackets", "Received core packet %s", "Heartbeat");
            CorePackets::HeartbeatPacket packet;
            if (!ReadPacket(serializer, packet))
            {
                return PacketDispatchResult::Failed;
            }
            if (packet.m_requestResponse)
            {
                // The answer does not ask for one in return, or two peers would send heartbeats
                // back and forth without end.
                SendUnreliablePacket(CorePackets::HeartbeatPacket(false));
            }
            return PacketDispatchResult::Handled;
        }
        case CorePackets::Fragmented:
            VQ_NET_LOG_TAGGED("NET_CorePackets", "Received core packet %s", "Fragment");
            return m_fragmentQueue.ProcessReceivedChunk(*this, listener, header, serializer);
        default:
            // The type comes from the peer: a bad one ends its connection, it is no fault of ours.
            VQ_NET_LOG_WARN("Unhandled core packet type!");
            return PacketDispatchResult::Failed;
        }
    }

    PacketId UdpConnection::ResendReliablePacket(const IPacket& packet, SequenceId reliableSequence)
    {
        // The packet keeps its first reliable sequence, by which the peer can recognise a copy it
        // already has; a new one would let the packet through twice.
        return m_networkInterface->SendPacket(*this, packet, reliableSequence);
    }

    // This reason does not count as a gone link, so the peer is still sent a termination packet.
    void UdpConnection::OnReliableResendFailed() { Disconnect(DisconnectReason::ReliableTransportFailure, DisconnectSide::Local); }

    void UdpConnection::CountResentPacket() { m_networkInterface->CountResentPacket(); }
} // namespace VqNetworking
