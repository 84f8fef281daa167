#pragma once
// One per UDP connection: numbers outgoing packets, records which of the
// peer's datagrams arrived (rejecting old and duplicate ones), produces the
// ack vector sent back, and learns from the peer's ack vectors which of this
// side's packets arrived. No lock: sends are serialised by the connection's
// send mutex, receives run on the thread that updates the interface.

#include <VqNetworking/UdpTransport/SequenceTracker.h>

#include <VqCore/Time/ITime.h>

#include <functional>

namespace VqNetworking
{
    class UdpPacketHeader;

    class UdpPacketIdWindow
    {
    public:
        //! Told of each of this side's packets that the peer acknowledged, with the time the ack vector was read.
        using AckedPacketHandler = std::function<void(PacketId, VQ::TimeMs)>;

        //! The next local packet id: its low half is the LocalSequence, its high half the rollover.
        PacketId AllocatePacketId();
        //! Sent as SequenceWindow, beside GetRemoteSequence as RemoteSequence.
        VQ::u32 GetAckVector() const { return m_received.m_tracker.GetAckVector(); }
        SequenceId GetRemoteSequence() const { return m_received.m_tracker.GetHeadSequence(); }

        //! False when the datagram is old or a duplicate and must be dropped; otherwise its acks are processed.
        bool ProcessReceivedHeader(UdpPacketHeader& header, const AckedPacketHandler& onAcked);
        //! Records the datagram's LocalSequence and sets the header's rollover.
        bool UpdateForReceivedPacket(UdpPacketHeader& header);
        //! Learns from RemoteSequence and SequenceWindow which local packets arrived.
        void UpdateForRemoteAckStatus(const UdpPacketHeader& header, const AckedPacketHandler& onAcked);
        PacketAckState GetPacketAckStatus(PacketId packetId) const;

        PacketId GetLastLocalPacketId() const { return m_lastLocalPacketId; }

    private:
        struct RolloverTracker
        {
            SequenceTracker m_tracker;
            VQ::u16 m_rollover = 0;
            PacketId m_headPacketId = InvalidPacketId;
        };

        PacketId m_lastLocalPacketId = InvalidPacketId;
        RolloverTracker m_received; //!< over the peer's LocalSequence values
        RolloverTracker m_acked;    //!< over the peer's RemoteSequence values
    };
} // namespace VqNetworking
