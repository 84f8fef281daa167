#pragma once
// Reliable delivery of a UDP connection: every reliable packet gets a
// reliable sequence and a kept copy until the datagram that carried it is
// acknowledged; a lost one is resent under a new packet id with the same
// reliable sequence. The receiving side lets each reliable sequence through
// once, in whatever order it arrives. At most "net_MaxReliablePacketsInWindow"
// + 1 packets wait for their acknowledgement.

#include <VqNetworking/PacketLayer/IPacket.h>
#include <VqNetworking/UdpTransport/SequenceTracker.h>

#include <memory>
#include <unordered_map>

namespace VqNetworking
{
    class IReliableResendHooks;
    class UdpPacketHeader;

    class UdpReliableQueue
    {
    public:
        struct PendingPacket
        {
            SequenceId m_reliableSequence = InvalidSequenceId;
            std::unique_ptr<IPacket> m_packet;
        };

        UdpReliableQueue();

        //! 0, 1, ..., 0xFFFE, 0, ...
        SequenceId NextSequence();
        //! Keeps a copy of the packet under its packet id; false when the queue is full or the id is pending.
        bool PrepareForSend(PacketId packetId, SequenceId reliableSequence, const IPacket& packet);
        //! False when the datagram's reliable sequence was already received or lies outside the window.
        bool OnPacketReceived(const UdpPacketHeader& header);
        //! Drops the kept copy of an acknowledged packet; an id that is not pending does nothing.
        void OnPacketAcked(PacketId packetId);
        //! Resends the kept copy of a lost packet; false when the id is not pending.
        bool OnPacketLost(PacketId packetId, IReliableResendHooks& hooks);

        std::size_t GetPendingCount() const { return m_pendingPackets.size(); }
        bool IsPending(PacketId packetId) const { return m_pendingPackets.count(packetId) != 0; }

    private:
        SequenceId m_nextSequence = InvalidSequenceId;
        SequenceTracker m_received;
        std::unordered_map<PacketId, PendingPacket> m_pendingPackets;
    };
} // namespace VqNetworking
