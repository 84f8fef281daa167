#pragma once
// Reliable delivery of a UDP connection: every reliable packet gets a
// reliable sequence and a kept copy until the datagram that carried it is
// acknowledged; a lost one is resent under a new packet id with the same
// reliable sequence. The receiving side lets each reliable sequence through
// once, in whatever order it arrives. At most "net_MaxReliablePacketsInWindow"
// + 1 packets wait for their acknowledgement. New reliable packets are refused
// while the oldest one still waiting lies too far behind the newest: the
// receiver would take its resends for stale ones, acknowledge and drop them.

#include <VqNetworking/PacketLayer/IPacket.h>
#include <VqNetworking/UdpTransport/SequenceTracker.h>

#include <map>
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
            //! The sequence's place among all sequences handed out, NotCounted for one this queue did not hand out.
            VQ::u64 m_issueOrder = NotCounted;
        };
        static constexpr VQ::u64 NotCounted = ~VQ::u64(0);
        //! Room kept behind the receiver's window for the chunks of one large packet cut at a small MTU.
        static constexpr VQ::u32 ChunkAllowance = 1024;

        UdpReliableQueue();

        //! 0, 1, ..., 0xFFFE, 0, ...
        SequenceId NextSequence();
        //! Whether a new reliable packet may be sent: false while the sequences from the oldest one waiting for
        //! its acknowledgement to the next one span the limit ("net_MaxReliablePacketsInWindow", at most the
        //! receiver's window less ChunkAllowance). The sender must wait for acknowledgements and try again.
        bool HasRoomForNewPacket() const;
        //! Keeps a copy of the packet under its packet id; false when the queue is full or the id is pending.
        bool PrepareForSend(PacketId packetId, SequenceId reliableSequence, const IPacket& packet);
        //! False when the datagram's reliable sequence was already received or lies outside the window.
        bool OnPacketReceived(const UdpPacketHeader& header);
        //! Drops the kept copy of an acknowledged packet; an id that is not pending does nothing.
        void OnPacketAcked(PacketId packetId);
        //! Drops the kept copy of a packet that will never be sent itself (one cut into reliable chunks).
        void Forget(PacketId packetId);
        //! Resends the kept copy of a lost packet; false when the id is not pending.
        bool OnPacketLost(PacketId packetId, IReliableResendHooks& hooks);

        std::size_t GetPendingCount() const { return m_pendingPackets.size(); }
        bool IsPending(PacketId packetId) const { return m_pendingPackets.count(packetId) != 0; }

    private:
        //! The place of a handed-out sequence among all handed out, or NotCounted.
        VQ::u64 IssueOrderOf(SequenceId sequence) const;

        SequenceId m_nextSequence = InvalidSequenceId;
        VQ::u64 m_issuedCount = 0;
        //! Issue order of each sequence waiting for an acknowledgement, with the number of kept copies carrying it.
        std::map<VQ::u64, VQ::u32> m_waitingSequences;
        SequenceTracker m_received;
        std::unordered_map<PacketId, PendingPacket> m_pendingPackets;
    };
} // namespace VqNetworking
