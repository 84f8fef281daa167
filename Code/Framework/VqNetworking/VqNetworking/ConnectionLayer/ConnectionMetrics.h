#pragma once
// What a connection knows about its own traffic: counts of packet events,
// the bytes and packets of the last two windows sent and received, and a
// smoothed round-trip estimate from a sample of acknowledged packets. The
// estimate is what the send path consumes (it sets each packet's ack
// timeout); the rest is kept for inspection. No lock: a connection says
// which threads may touch its record.

#include <VqCore/Time/ITime.h>
#include <VqCore/base.h>

namespace VqNetworking
{
    struct PacketEventCounts
    {
        VQ::u32 m_packetsSent = 0;
        VQ::u32 m_packetsReceived = 0;
        VQ::u32 m_packetsLost = 0;
        VQ::u32 m_packetsAcked = 0;

        bool operator==(const PacketEventCounts&) const = default;
    };

    //! Two samples: one fills while the other holds the previous complete window.
    class DataRateSampler
    {
    public:
        struct Sample
        {
            VQ::TimeMs m_elapsedTime = VQ::TimeMs{ 0 };
            VQ::u32 m_bytes = 0;
            VQ::u32 m_packets = 0;
            VQ::u32 m_lostPackets = 0;

            bool operator==(const Sample&) const = default;
        };

        static constexpr VQ::TimeMs DefaultWindow = VQ::TimeMs{ 2000 };

        void RecordPacket(VQ::u32 bytes, VQ::TimeMs now);
        void RecordLostPacket();

        VQ::u32 GetActiveIndex() const { return m_activeIndex; }
        const Sample& GetSample(VQ::u32 index) const { return m_samples[index & 1]; }
        VQ::TimeMs GetLastLoggedTime() const { return m_lastLoggedTime; }
        VQ::TimeMs GetWindowLength() const { return m_windowLength; }

        bool operator==(const DataRateSampler&) const = default;

    private:
        VQ::TimeMs m_windowLength = DefaultWindow;
        VQ::TimeMs m_lastLoggedTime = DefaultWindow;
        VQ::u32 m_activeIndex = 0;
        Sample m_samples[2];
    };

    //! Tracks up to eight packets at a time and folds each round trip into the
    //! latency with a weight of 0.1.
    class RoundTripEstimator
    {
    public:
        static constexpr int SlotCount = 8;
        static constexpr float InitialLatency = 0.1f;

        struct Slot
        {
            VQ::u32 m_packetId = 0xFFFFFFFF; //!< 0xFFFFFFFF marks a free slot
            VQ::TimeMs m_sentTime = VQ::TimeMs{ 0 };

            bool operator==(const Slot&) const = default;
        };

        //! Takes the first free slot; with all eight in use the packet is not tracked.
        void NotePacketSent(VQ::u32 packetId, VQ::TimeMs now);
        //! Completes the round trip of a tracked packet; slots before it that are
        //! older than "net_maxPacketTrackTimeMs" are given up on the way.
        void LogPacketAcked(VQ::u32 packetId, VQ::TimeMs now);
        //! Frees the packet's slot and raises the latency by "net_rttIncreaseOnPacketLoss".
        void NotePacketTimedOut(VQ::u32 packetId);

        float GetLatency() const { return m_latency; }
        const Slot& GetSlot(int index) const { return m_slots[index]; }

        bool operator==(const RoundTripEstimator&) const = default;

    private:
        float m_latency = InitialLatency; //!< seconds
        Slot m_slots[SlotCount];
    };

    struct ConnectionMetrics
    {
        PacketEventCounts m_packetEvents;
        DataRateSampler m_sendDataRate;
        DataRateSampler m_receiveDataRate;
        RoundTripEstimator m_roundTrip;

        //! Back to the values of a new record.
        void Reset() { *this = ConnectionMetrics(); }
        bool operator==(const ConnectionMetrics&) const = default;
    };
} // namespace VqNetworking
