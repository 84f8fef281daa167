#include <VqNetworking/UdpTransport/SequenceArithmetic.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/UdpTransport/UdpPacketIdWindow.h>
#include <VqNetworking/Utilities/NetworkLog.h>

#include <VqCore/Interface/Interface.h>

namespace VqNetworking
{
    PacketId UdpPacketIdWindow::AllocatePacketId()
    {
        m_lastLocalPacketId = NextPacketId(m_lastLocalPacketId);
        return m_lastLocalPacketId;
    }

    bool UdpPacketIdWindow::ProcessReceivedHeader(UdpPacketHeader& header, const AckedPacketHandler& onAcked)
    {
        if (!UpdateForReceivedPacket(header))
        {
            return false;
        }
        UpdateForRemoteAckStatus(header, onAcked);
        return true;
    }

    bool UdpPacketIdWindow::UpdateForReceivedPacket(UdpPacketHeader& header)
    {
        SequenceTracker& tracker = m_received.m_tracker;
        const SequenceId sequence = header.m_localSequence;
        const SequenceId oldHead = tracker.GetHeadSequence();
        // Before the first datagram the head is no sequence at all: whatever arrives first starts the window,
        // in the first round. Taken as a late arrival, sequence 0 would be given the round before the first.
        const bool first = m_received.m_headPacketId == InvalidPacketId;
        if (first || SequenceIsNewer(sequence, oldHead))
        {
            tracker.AdvanceTo(sequence, true);
            if (!first && sequence < oldHead)
            {
                ++m_received.m_rollover;
            }
            m_received.m_headPacketId = (static_cast<PacketId>(m_received.m_rollover) << 16) | sequence;
            header.m_sequenceRollover = m_received.m_rollover;
            return true;
        }
        const VQ::u32 distance = SequenceDistance(oldHead, sequence);
        if (distance >= RingbufferBitset::WindowSize)
        {
            VQ_NET_LOG_TAGGED("NET_DebugUdp", "Discarding old packet, sequence is too old to process");
            return false;
        }
        if (tracker.IsMarked(distance))
        {
            VQ_NET_LOG_TAGGED("NET_DebugUdp", "Discarding packet due to duplicated sequence id");
            return false;
        }
        tracker.Mark(distance);
        // A late packet numerically at or above the head was sent before the last wrap.
        header.m_sequenceRollover = static_cast<VQ::u16>(m_received.m_rollover - (sequence >= oldHead ? 1 : 0));
        return true;
    }

    void UdpPacketIdWindow::UpdateForRemoteAckStatus(const UdpPacketHeader& header, const AckedPacketHandler& onAcked)
    {
        SequenceTracker& tracker = m_acked.m_tracker;
        const SequenceId remote = header.m_remoteSequence;
        const VQ::u32 vector = header.m_sequenceWindow;
        const SequenceId oldHead = tracker.GetHeadSequence();
        // Every ack vector the peer sends is read: one that repeats the head, or lags behind it because the
        // datagram was overtaken, still names packets of ours that reached the peer late. The marks keep each
        // packet from being counted twice.
        VQ::u32 behindHead = 0;
        if (m_acked.m_headPacketId == InvalidPacketId)
        {
            // Until the peer has received something its RemoteSequence names nothing.
            if (vector == 0)
            {
                return;
            }
            m_acked.m_headPacketId = remote;
            tracker.AdvanceTo(remote, false);
        }
        else if (SequenceIsNewer(remote, oldHead))
        {
            if (remote < oldHead)
            {
                ++m_acked.m_rollover;
            }
            m_acked.m_headPacketId = (static_cast<PacketId>(m_acked.m_rollover) << 16) | remote;
            tracker.AdvanceTo(remote, false);
        }
        else
        {
            behindHead = SequenceDistance(oldHead, remote);
        }
        VQ_NET_LOG_TAGGED("NET_DebugUdp", "Updating ack data, old head sequence %u, new head sequence %u, ack vector %X",
            static_cast<unsigned>(oldHead), static_cast<unsigned>(remote), vector);
        VQ::ITime* time = VQ::Interface<VQ::ITime>::Get();
        const VQ::TimeMs now = time ? time->GetElapsedTimeMs() : VQ::TimeMs{ 0 };

        for (VQ::u32 k = 0; k < 32; ++k)
        {
            const VQ::u32 distance = behindHead + k;
            // Past the window, or before our first packet, a bit names nothing that can still be told apart.
            if (((vector >> k) & 1) == 0 || distance >= RingbufferBitset::WindowSize || distance > m_acked.m_headPacketId ||
                tracker.IsMarked(distance))
            {
                continue;
            }
            tracker.Mark(distance);
            const PacketId packetId = m_acked.m_headPacketId - distance;
            VQ_NET_LOG_TAGGED("NET_DebugUdp", "Acking packet ID %u", packetId);
            if (onAcked)
            {
                onAcked(packetId, now);
            }
        }
    }

    PacketAckState UdpPacketIdWindow::GetPacketAckStatus(PacketId packetId) const
    {
        const PacketId head = m_acked.m_headPacketId;
        if (head == InvalidPacketId)
        {
            return PacketAckState::Nacked;
        }
        if (packetId > head)
        {
            VQ_NET_LOG_TAGGED("NET_Acks", "Requested ack status for %u, head %u, too new", packetId, head);
            return PacketAckState::Unknown_TooNew;
        }
        if (head - packetId > RingbufferBitset::WindowSize - 1)
        {
            VQ_NET_LOG_TAGGED("NET_Acks", "Requested ack status for %u, head %u, too old", packetId, head);
            return PacketAckState::Unknown_TooOld;
        }
        return m_acked.m_tracker.IsMarked(head - packetId) ? PacketAckState::Acked : PacketAckState::Nacked;
    }
} // namespace VqNetworking
