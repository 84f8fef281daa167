#include <VqNetworking/ConnectionLayer/ConnectionMetrics.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>

#include <algorithm>

namespace VqNetworking
{
    namespace
    {
        constexpr VQ::u32 FreeSlot = 0xFFFFFFFF;

        VQ::s64 Ms(VQ::TimeMs time) { return static_cast<VQ::s64>(time); }
    } // namespace

    void DataRateSampler::RecordPacket(VQ::u32 bytes, VQ::TimeMs now)
    {
        Sample& sample = m_samples[m_activeIndex];
        sample.m_bytes += bytes;
        sample.m_packets += 1;
        sample.m_elapsedTime = VQ::TimeMs{ Ms(sample.m_elapsedTime) + Ms(now) - Ms(m_lastLoggedTime) };
        if (Ms(sample.m_elapsedTime) >= Ms(m_windowLength))
        {
            m_activeIndex = 1 - m_activeIndex;
            m_samples[m_activeIndex] = Sample();
        }
        m_lastLoggedTime = now;
    }

    void DataRateSampler::RecordLostPacket() { m_samples[m_activeIndex].m_lostPackets += 1; }

    void RoundTripEstimator::NotePacketSent(VQ::u32 packetId, VQ::TimeMs now)
    {
        for (Slot& slot : m_slots)
        {
            if (slot.m_packetId == FreeSlot)
            {
                slot.m_packetId = packetId;
                slot.m_sentTime = now;
                return;
            }
        }
    }

    void RoundTripEstimator::LogPacketAcked(VQ::u32 packetId, VQ::TimeMs now)
    {
        for (Slot& slot : m_slots)
        {
            if (slot.m_packetId == packetId)
            {
                const VQ::s64 rtt = Ms(now) - Ms(slot.m_sentTime);
                m_latency = static_cast<float>(rtt) * 0.001f * 0.1f + m_latency * 0.9f;
                slot.m_packetId = FreeSlot;
                VQ_NET_LOG_TAGGED("NET_Rtt", "Packet id %d acked after %d milliseconds, new latency %f seconds", static_cast<int>(packetId),
                    static_cast<int>(rtt), static_cast<double>(m_latency));
                return;
            }
            if (slot.m_packetId == FreeSlot)
            {
                continue;
            }
            if (Ms(now) - Ms(slot.m_sentTime) > Ms(net_maxPacketTrackTimeMs.Get()))
            {
                VQ_NET_LOG_TAGGED("NET_Rtt", "Giving up on tracking packetid %d, timeout exceeded", static_cast<int>(slot.m_packetId));
                slot.m_packetId = FreeSlot;
            }
        }
    }

    void RoundTripEstimator::NotePacketTimedOut(VQ::u32 packetId)
    {
        for (Slot& slot : m_slots)
        {
            if (slot.m_packetId == packetId)
            {
                slot.m_packetId = FreeSlot;
                // Unbounded, a run of losses takes the estimate to infinity, where no acknowledgement brings it
                // back and no packet times out again. No round trip beyond the tracking limit is measured, so
                // the estimate stays within it.
                const float limit = static_cast<float>(Ms(net_maxPacketTrackTimeMs.Get())) * 0.001f;
                // A scalar that is no number or below zero would leave a NaN or a negative time, which the tenth
                // of a round trip an acknowledgement adds never repairs: such a loss keeps the estimate.
                const float raised = m_latency * net_rttIncreaseOnPacketLoss.Get();
                if (raised >= 0.0f)
                {
                    m_latency = std::min(raised, std::max(limit, m_latency));
                }
                return;
            }
        }
    }
} // namespace VqNetworking
