/*
 * Keeps both halves of reliable delivery, which share no state. When sending, NextSequence hands
 * out a sequence and PrepareForSend files a copy under the packet id; OnPacketAcked then drops
 * that copy, or OnPacketLost takes it out and passes it to the hooks. A second index, sorted by
 * issue order, gives HasRoomForNewPacket the oldest waiting sequence without a walk over the
 * copies. No method locks, so calls on one queue must not overlap.
 */
#include <VqNetworking/UdpTransport/SequenceArithmetic.h>
#include <VqNetworking/UdpTransport/UdpConnectionHooks.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/UdpTransport/UdpReliableQueue.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VqNetworking
{
    UdpReliableQueue::UdpReliableQueue()
        : m_received(InvalidSequenceId) // so that the peer's first reliable sequence, 0, is newer
    {
    }

    SequenceId UdpReliableQueue::NextSequence()
    {
        // m_nextSequence holds the newest sequence handed out, not the one to come. The count must
        // move with it, because IssueOrderOf takes the newest to be number m_issuedCount - 1. The
        // first call gives sequence 0 and count 1.
        m_nextSequence = NextSequenceId(m_nextSequence);
        ++m_issuedCount;
        return m_nextSequence;
    }

    VQ::u64 UdpReliableQueue::IssueOrderOf(SequenceId sequence) const
    {
        if (sequence == InvalidSequenceId || m_issuedCount == 0)
        {
            return NotCounted;
        }
        // Steps back from the newest sequence; counting from above it back past the wrap skips 0xFFFF.
        VQ::u32 behind = SequenceDistance(m_nextSequence, sequence);
        // With newest 2 and sequence 0xFFFE the distance is 4, but the path 2, 1, 0, 0xFFFE has 3
        // steps.
        if (sequence > m_nextSequence)
        {
            --behind;
        }
        // With 5 issued (0 to 4), sequence 1 is 3 behind and gets order 1. Sequence 0xFFFE comes
        // out 5 behind, before the first one issued, and is not counted.
        return behind < m_issuedCount ? m_issuedCount - 1 - behind : NotCounted;
    }

    bool UdpReliableQueue::HasRoomForNewPacket() const
    {
        if (m_waitingSequences.empty())
        {
            return true;
        }
        const VQ::u64 limit = std::min<VQ::u64>(net_MaxReliablePacketsInWindow.Get(), RingbufferBitset::WindowSize - ChunkAllowance);
        // The map is sorted, so its first key is the oldest waiting order. With a limit of 16384
        // and 16400 issued, oldest order 17 spans 16383 and leaves room; order 16 spans 16384 and
        // does not.
        return m_issuedCount - m_waitingSequences.begin()->first < limit;
    }

    bool UdpReliableQueue::PrepareForSend(PacketId packetId, SequenceId reliableSequence, const IPacket& packet)
    {
        VQ_NET_LOG_TAGGED("NET_ReliableQueueDebug", "Inserting packetId %u with reliable sequenceId %u", packetId,
            static_cast<unsigned>(reliableSequence));
        if (m_pendingPackets.size() > net_MaxReliablePacketsInWindow.Get())
        {
            return false;
        }
        if (m_pendingPackets.count(packetId) != 0)
        {
            VQ_Assert(false, "Attempted to reinsert an existing packetId into the reliable queue");
            return false;
        }
        // The order is worked out once and kept: after the numbers wrap, the same sequence would
        // map to a later issue.
        const VQ::u64 issueOrder = IssueOrderOf(reliableSequence);
        m_pendingPackets.emplace(packetId, PendingPacket{ reliableSequence, packet.Clone(), issueOrder });
        if (issueOrder != NotCounted)
        {
            ++m_waitingSequences[issueOrder];
        }
        return true;
    }

    bool UdpReliableQueue::OnPacketReceived(const UdpPacketHeader& header)
    {
        const SequenceId sequence = header.m_reliableSequence;
        switch (m_received.Update(sequence))
        {
        case SequenceRecord::TooOld:
            VQ_NET_LOG_TAGGED("NET_ReliableQueue", "Reliable sequenceId is outside our tracked reliable packet window");
            return false;
        case SequenceRecord::Duplicate:
            VQ_NET_LOG_TAGGED("NET_ReliableQueue", "Received duplicate of reliable packetId %u, discarding", static_cast<unsigned>(sequence));
            return false;
        default:
            return true;
        }
    }

    void UdpReliableQueue::OnPacketAcked(PacketId packetId)
    {
        VQ_NET_LOG_TAGGED("NET_ReliableQueueDebug", "Acked packetId %u", packetId);
        Forget(packetId);
    }

    void UdpReliableQueue::Forget(PacketId packetId)
    {
        const auto found = m_pendingPackets.find(packetId);
        if (found == m_pendingPackets.end())
        {
            return;
        }
        // NotCounted is never a key here, so such an entry skips the index. Two packet ids may
        // carry one sequence, so the key goes only with its last copy.
        const auto waiting = m_waitingSequences.find(found->second.m_issueOrder);
        if (waiting != m_waitingSequences.end() && --waiting->second == 0)
        {
            m_waitingSequences.erase(waiting);
        }
        m_pendingPackets.erase(found);
    }

    bool UdpReliableQueue::OnPacketLost(PacketId packetId, IReliableResendHooks& hooks)
    {
        VQ_NET_LOG_TAGGED("NET_ReliableQueueDebug", "Lost packetId %u", packetId);
        const auto found = m_pendingPackets.find(packetId);
        if (found == m_pendingPackets.end())
        {
            VQ_NET_LOG_ERROR("Failed to find timed out packetId %u in reliable queue", packetId);
            return false;
        }
        // The copy is moved out before Forget destroys its entry, and the entry goes before the
        // hook runs. A resend can then file the packet again with a slot free, and the reference
        // it was given stays valid through the call.
        const std::unique_ptr<IPacket> packet = std::move(found->second.m_packet);
        const SequenceId reliableSequence = found->second.m_reliableSequence;
        Forget(packetId);
        if (!packet)
        {
            VQ_Assert(false, "Timed out reliable packet was nullptr");
            return true;
        }
        if (reliableSequence == InvalidSequenceId)
        {
            return true;
        }
        VQ_NET_LOG_TAGGED("NET_ReliableQueue", "Resending reliable packetId %u due to loss", static_cast<unsigned>(reliableSequence));
        if (hooks.ResendReliablePacket(*packet, reliableSequence) == InvalidPacketId)
        {
            hooks.OnReliableResendFailed();
        }
        hooks.CountResentPacket();
        return true;
    }
} // namespace VqNetworking
