#include <VqNetworking/UdpTransport/SequenceArithmetic.h>
#include <VqNetworking/UdpTransport/UdpConnectionHooks.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/UdpTransport/UdpReliableQueue.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>

#include <VqCore/Debug/Report.h>

namespace VqNetworking
{
    UdpReliableQueue::UdpReliableQueue()
        : m_received(InvalidSequenceId) // so that the peer's first reliable sequence, 0, is newer
    {
    }

    SequenceId UdpReliableQueue::NextSequence()
    {
        m_nextSequence = NextSequenceId(m_nextSequence);
        return m_nextSequence;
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
        m_pendingPackets.emplace(packetId, PendingPacket{ reliableSequence, packet.Clone() });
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
        m_pendingPackets.erase(packetId);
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
        const std::unique_ptr<IPacket> packet = std::move(found->second.m_packet);
        const SequenceId reliableSequence = found->second.m_reliableSequence;
        m_pendingPackets.erase(found);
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
