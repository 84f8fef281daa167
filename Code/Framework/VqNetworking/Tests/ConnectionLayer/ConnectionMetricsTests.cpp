#include <VqNetworking/ConnectionLayer/ConnectionMetrics.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>

#include "Console/ConsoleFixture.h"

#include <cmath>
#include <limits>

namespace
{
    using namespace VqNetworking;

    VQ::TimeMs At(VQ::s64 ms) { return VQ::TimeMs{ ms }; }

    class ConnectionMetricsTest : public VqTests::ConsoleFixture
    {
    protected:
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            m_lossScalar = net_rttIncreaseOnPacketLoss;
        }

        void TearDown() override
        {
            net_rttIncreaseOnPacketLoss = m_lossScalar;
            ConsoleFixture::TearDown();
        }

        float m_lossScalar = 0.0f;
    };

    TEST_F(ConnectionMetricsTest, AcknowledgedPacketsMoveTheLatencyByATenth)
    {
        struct Case
        {
            VQ::s64 m_rttMs;
            float m_latency;
        };
        for (const Case& c : { Case{ 100, 0.1f }, Case{ 300, 0.12f }, Case{ 0, 0.09f } })
        {
            SCOPED_TRACE(c.m_rttMs);
            RoundTripEstimator estimator;
            estimator.NotePacketSent(8, At(1000));
            estimator.LogPacketAcked(8, At(1000 + c.m_rttMs));
            EXPECT_FLOAT_EQ(estimator.GetLatency(), c.m_latency);
            EXPECT_EQ(estimator.GetSlot(0).m_packetId, 0xFFFFFFFFu);
        }
    }

    TEST_F(ConnectionMetricsTest, TracksAtMostEightPackets)
    {
        RoundTripEstimator estimator;
        for (VQ::u32 id = 0; id < 9; ++id)
        {
            estimator.NotePacketSent(id * 8, At(100));
        }
        estimator.LogPacketAcked(64, At(400)); // the ninth was never tracked
        EXPECT_FLOAT_EQ(estimator.GetLatency(), RoundTripEstimator::InitialLatency);
        estimator.LogPacketAcked(56, At(400));
        EXPECT_FLOAT_EQ(estimator.GetLatency(), 0.12f);
    }

    TEST_F(ConnectionMetricsTest, StalePendingSlotsBeforeTheAckedOneAreGivenUp)
    {
        m_console->PerformCommand("LoggerSystemComponent.EnableLog NET_Rtt");
        m_logged.clear();
        RoundTripEstimator estimator;
        estimator.NotePacketSent(16, At(0));    // slot 0: 2500 ms old at the ack
        estimator.NotePacketSent(24, At(2400)); // slot 1: the acked one
        estimator.NotePacketSent(32, At(0));    // slot 2: stale, but after the match
        estimator.LogPacketAcked(24, At(2500));
        EXPECT_EQ(estimator.GetSlot(0).m_packetId, 0xFFFFFFFFu);
        EXPECT_EQ(estimator.GetSlot(1).m_packetId, 0xFFFFFFFFu);
        EXPECT_EQ(estimator.GetSlot(2).m_packetId, 32u);
        const std::vector<std::string> logged = LoggedMessages();
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_EQ(logged[0], "Giving up on tracking packetid 16, timeout exceeded");
        EXPECT_EQ(logged[1].rfind("Packet id 24 acked after 100 milliseconds, new latency 0.1", 0), 0u);
    }

    TEST_F(ConnectionMetricsTest, ATimedOutPacketRaisesTheLatencyOnce)
    {
        RoundTripEstimator estimator;
        estimator.NotePacketSent(8, At(0));
        estimator.NotePacketTimedOut(8);
        EXPECT_FLOAT_EQ(estimator.GetLatency(), 0.12f);
        estimator.NotePacketTimedOut(8);
        EXPECT_FLOAT_EQ(estimator.GetLatency(), 0.12f);
        EXPECT_TRUE(LoggedMessages().empty()) << "untagged runs log nothing";
    }

    // A long run of losses raised the estimate without bound: past float range it is infinite, a packet's
    // timeout is then the end of time (nothing is ever resent) and no acknowledgement brings it back. The
    // estimate stops at the tracking limit, past which no round trip is measured anyway.
    TEST_F(ConnectionMetricsTest, ARunOfLossesKeepsTheEstimateWithinTheTrackingLimitAndAcksBringItBack)
    {
        for (const int losses : { 20, 600 })
        {
            SCOPED_TRACE(losses);
            RoundTripEstimator estimator;
            for (int loss = 0; loss < losses; ++loss)
            {
                estimator.NotePacketSent(8, At(0));
                estimator.NotePacketTimedOut(8);
            }
            EXPECT_LE(estimator.GetLatency(), 2.0f) << "net_maxPacketTrackTimeMs is 2000";
            EXPECT_GT(estimator.GetLatency(), 1.0f) << "losses still raise it";
            for (VQ::s64 ack = 0; ack < 40; ++ack)
            {
                estimator.NotePacketSent(16, At(ack * 1000));
                estimator.LogPacketAcked(16, At(ack * 1000 + 100));
            }
            EXPECT_LT(estimator.GetLatency(), 0.2f);
        }
    }

    TEST_F(ConnectionMetricsTest, TheSamplerSwitchesSamplesWhenTheWindowIsFull)
    {
        DataRateSampler sampler;
        // The first packet adds now − 2000 to sample 0.
        sampler.RecordPacket(10, At(2400));
        EXPECT_EQ(sampler.GetSample(0).m_elapsedTime, At(400));
        sampler.RecordPacket(20, At(3200));
        sampler.RecordLostPacket();
        EXPECT_EQ(sampler.GetActiveIndex(), 0u);
        sampler.RecordPacket(30, At(4000)); // elapsed reaches 2000
        EXPECT_EQ(sampler.GetActiveIndex(), 1u);
        EXPECT_EQ(sampler.GetSample(0).m_bytes, 60u);
        EXPECT_EQ(sampler.GetSample(0).m_packets, 3u);
        EXPECT_EQ(sampler.GetSample(0).m_lostPackets, 1u);
        EXPECT_EQ(sampler.GetSample(0).m_elapsedTime, At(2000));
        sampler.RecordPacket(5, At(4100));
        EXPECT_EQ(sampler.GetSample(1).m_bytes, 5u);
        EXPECT_EQ(sampler.GetSample(1).m_elapsedTime, At(100));
        EXPECT_EQ(sampler.GetLastLoggedTime(), At(4100));
    }

    TEST_F(ConnectionMetricsTest, AResetRecordEqualsANewOne)
    {
        ConnectionMetrics metrics;
        metrics.m_packetEvents.m_packetsSent = 4;
        metrics.m_sendDataRate.RecordPacket(100, At(5000));
        metrics.m_roundTrip.NotePacketSent(8, At(5000));
        metrics.m_roundTrip.NotePacketTimedOut(8);
        ASSERT_FALSE(metrics == ConnectionMetrics());
        metrics.Reset();
        EXPECT_TRUE(metrics == ConnectionMetrics());
    }

    // A loss scalar that is no number made the estimate NaN, and one below zero made it a negative time of
    // up to -1e29 seconds: acknowledgements only ever take a tenth of a measured round trip, so neither came
    // back, and every packet timed out at the minimum. Such a loss leaves the estimate where it was.
    TEST_F(ConnectionMetricsTest, ALossScalarOfNoNumberOrBelowZeroLeavesTheEstimate)
    {
        for (const float scalar : { std::numeric_limits<float>::quiet_NaN(), -1.0f, -1e30f, -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE(scalar);
            net_rttIncreaseOnPacketLoss = scalar;
            RoundTripEstimator estimator;
            estimator.NotePacketSent(8, At(0));
            estimator.NotePacketTimedOut(8);
            EXPECT_FLOAT_EQ(estimator.GetLatency(), RoundTripEstimator::InitialLatency);
            estimator.NotePacketSent(16, At(1000));
            estimator.LogPacketAcked(16, At(1300));
            EXPECT_FLOAT_EQ(estimator.GetLatency(), 0.12f);
        }
    }
} // namespace
