/*
 * These tests drive the reliable queue directly, with packet ids and reliable sequences chosen by
 * hand, so no socket or connection takes part. A packet is stored under its id by PrepareForSend
 * and leaves the queue by an acknowledgement or by a loss report. A loss report goes through the
 * resend hooks, which the tests implement to record or re-enter. The receiving side is checked on
 * a second queue, because duplicate detection works on the sequences a peer has seen and not on
 * what is pending.
 */
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/UdpTransport/UdpConnectionHooks.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/UdpTransport/UdpReliableQueue.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>

#include "Console/ConsoleFixture.h"

#include <utility>
#include <vector>

namespace
{
    using namespace VqNetworking;

    //! Records resends the way the connection's send path would answer them.
    class RecordingResend final : public IReliableResendHooks
    {
    public:
        struct Resend
        {
            PacketType m_type;
            SequenceId m_reliableSequence;
        };

        // Notes the call and does not store the packet in the queue again, so after a loss
        // reported through this class the old entry is gone and no new one takes its place.
        PacketId ResendReliablePacket(const IPacket& packet, SequenceId reliableSequence) override
        {
            m_resends.push_back({ packet.GetPacketType(), reliableSequence });
            return m_answer;
        }
        void OnReliableResendFailed() override { ++m_failures; }
        void CountResentPacket() override { ++m_resentCount; }

        // The packet id returned for each resend. Setting it to InvalidPacketId makes the queue
        // treat the resend as failed.
        PacketId m_answer = 100;
        std::vector<Resend> m_resends;
        int m_failures = 0;
        int m_resentCount = 0;
    };

    class UdpReliableQueueTest : public VqTests::ConsoleFixture
    {
    protected:
        static UdpPacketHeader WithReliableSequence(SequenceId sequence)
        {
            UdpPacketHeader header;
            header.m_reliableSequence = sequence;
            return header;
        }

        // GoogleTest builds a new fixture for each test, so the sequences of this queue start at 0
        // every time.
        UdpReliableQueue m_queue;
        RecordingResend m_resend;
    };

    TEST_F(UdpReliableQueueTest, SequencesStartAtZeroAndTheFirstOneIsAcceptedByThePeer)
    {
        EXPECT_EQ(m_queue.NextSequence(), 0);
        EXPECT_EQ(m_queue.NextSequence(), 1);
        EXPECT_EQ(m_queue.NextSequence(), 2);

        UdpReliableQueue peer;
        EXPECT_TRUE(peer.OnPacketReceived(WithReliableSequence(0)));
        EXPECT_TRUE(peer.OnPacketReceived(WithReliableSequence(2)));
        EXPECT_TRUE(peer.OnPacketReceived(WithReliableSequence(1))) << "a late sequence is let through: no ordering";
        m_console->PerformCommand("LoggerSystemComponent.EnableLog NET_ReliableQueue");
        // Drops whatever was logged so far, so that the comparison below sees the duplicate's
        // message alone.
        m_logged.clear();
        EXPECT_FALSE(peer.OnPacketReceived(WithReliableSequence(1)));
        EXPECT_EQ(LoggedMessages(), std::vector<std::string>{ "Received duplicate of reliable packetId 1, discarding" });
        EXPECT_TRUE(peer.OnPacketReceived(WithReliableSequence(20000)));
        // 20000 - 16352 is 3648, a sequence this peer never received. It is still refused, because
        // it lies too far behind the newest one, 20000.
        EXPECT_FALSE(peer.OnPacketReceived(WithReliableSequence(20000 - 16352)));
    }

    TEST_F(UdpReliableQueueTest, HoldsOneMorePacketThanTheWindowVariableSays)
    {
        // With a limit of 2, ids 1, 2 and 3 are stored and id 4 is the first to be refused.
        net_MaxReliablePacketsInWindow = 2u;
        const CorePackets::HeartbeatPacket packet(true);
        EXPECT_TRUE(m_queue.PrepareForSend(1, 0, packet));
        EXPECT_TRUE(m_queue.PrepareForSend(2, 1, packet));
        EXPECT_TRUE(m_queue.PrepareForSend(3, 2, packet));
        EXPECT_FALSE(m_queue.PrepareForSend(4, 3, packet));
        EXPECT_EQ(m_queue.GetPendingCount(), 3u);
        // Widens the window before the next check. Three packets are pending, so under the limit
        // of 2 the refusal below could come from a full queue instead of the repeated id.
        net_MaxReliablePacketsInWindow = 16384u;

        // Id 3 is still pending. The new sequence 4 does not help, since entries are told apart by
        // packet id.
        EXPECT_FALSE(m_queue.PrepareForSend(3, 4, packet));
        EXPECT_TRUE(m_trace.Saw("Attempted to reinsert an existing packetId into the reliable queue"));
        m_queue.OnPacketAcked(2);
        // Id 77 was never stored, so its acknowledgement changes nothing: three pending less id 2
        // leaves two.
        m_queue.OnPacketAcked(77);
        EXPECT_EQ(m_queue.GetPendingCount(), 2u);
        EXPECT_FALSE(m_queue.IsPending(2));
    }

    TEST_F(UdpReliableQueueTest, NewPacketsWaitWhileTheOldestUnacknowledgedOneWouldFallOutOfThePeersReach)
    {
        net_MaxReliablePacketsInWindow = 4u;
        const CorePackets::HeartbeatPacket packet(true);
        // Stores ids 0 to 3 with sequences 0 to 3. The next sequence would be 4, a full window of
        // 4 ahead of the unacknowledged 0, so there is no room.
        for (PacketId id = 0; id < 4; ++id)
        {
            ASSERT_TRUE(m_queue.HasRoomForNewPacket());
            ASSERT_TRUE(m_queue.PrepareForSend(id, m_queue.NextSequence(), packet));
        }
        EXPECT_FALSE(m_queue.HasRoomForNewPacket());
        for (PacketId id = 1; id < 4; ++id)
        {
            m_queue.OnPacketAcked(id);
        }
        EXPECT_FALSE(m_queue.HasRoomForNewPacket()) << "the first one still waits, however few are pending";
        // Room depends on the oldest waiting sequence and not on the pending count, so this one
        // acknowledgement opens the window where the three before it did not.
        m_queue.OnPacketAcked(0);
        EXPECT_TRUE(m_queue.HasRoomForNewPacket());
        net_MaxReliablePacketsInWindow = 16384u;
    }

    TEST_F(UdpReliableQueueTest, ALostPacketIsResentWithItsReliableSequence)
    {
        const CorePackets::TerminateConnectionPacket packet(DisconnectReason::Timeout);
        // Id 8 and sequence 5 differ on purpose, so passing the id on as the sequence would show.
        ASSERT_TRUE(m_queue.PrepareForSend(8, 5, packet));
        EXPECT_TRUE(m_queue.OnPacketLost(8, m_resend));
        ASSERT_EQ(m_resend.m_resends.size(), 1u);
        EXPECT_EQ(m_resend.m_resends[0].m_type, CorePackets::TerminateConnection);
        EXPECT_EQ(m_resend.m_resends[0].m_reliableSequence, 5);
        EXPECT_EQ(m_resend.m_resentCount, 1);
        EXPECT_EQ(m_resend.m_failures, 0);
        EXPECT_FALSE(m_queue.IsPending(8));

        // The old id is gone: a late ack does nothing, and a second loss report fails.
        m_queue.OnPacketAcked(8);
        m_logged.clear();
        EXPECT_FALSE(m_queue.OnPacketLost(8, m_resend));
        EXPECT_EQ(LoggedMessages(), std::vector<std::string>{ "Failed to find timed out packetId 8 in reliable queue" });
        EXPECT_EQ(m_resend.m_resends.size(), 1u);
    }

    // The resend runs the send path, which stores the copy again under a new id in the same queue; while it runs
    // the connection may also hear an acknowledgement and declare another packet lost.
    TEST_F(UdpReliableQueueTest, AResendMayStoreAckAndLoseOtherPacketsOfTheQueueFromInside)
    {
        class Reentering final : public IReliableResendHooks
        {
        public:
            explicit Reentering(UdpReliableQueue& queue)
                : m_queue(queue)
            {
            }
            PacketId ResendReliablePacket(const IPacket& packet, SequenceId reliableSequence) override
            {
                // The id is taken before the nested loss report below, which calls this method
                // again and uses up 101. The outer call must still return 100.
                const PacketId id = m_nextId++;
                m_sent.push_back({ id, reliableSequence });
                EXPECT_TRUE(m_queue.PrepareForSend(id, reliableSequence, packet));
                // Holds for the first resend alone. The nested one finds two entries in m_sent, so
                // the recursion stops after one level.
                if (m_sent.size() == 1)
                {
                    m_queue.OnPacketAcked(2);
                    EXPECT_TRUE(m_queue.OnPacketLost(3, *this));
                }
                return id;
            }
            void OnReliableResendFailed() override { ADD_FAILURE() << "no resend failed"; }
            void CountResentPacket() override { ++m_resentCount; }

            UdpReliableQueue& m_queue;
            PacketId m_nextId = 100;
            std::vector<std::pair<PacketId, SequenceId>> m_sent;
            int m_resentCount = 0;
        };
        const CorePackets::HeartbeatPacket packet(false);
        const SequenceId first = m_queue.NextSequence();
        const SequenceId second = m_queue.NextSequence();
        const SequenceId third = m_queue.NextSequence();
        ASSERT_TRUE(m_queue.PrepareForSend(1, first, packet));
        ASSERT_TRUE(m_queue.PrepareForSend(2, second, packet));
        ASSERT_TRUE(m_queue.PrepareForSend(3, third, packet));
        Reentering hooks(m_queue);
        // Losing 1 stores 100 with the first sequence. From inside that resend, 2 is acknowledged
        // and 3 is lost, which stores 101 with the third sequence. Ids 100 and 101 are left
        // pending.
        EXPECT_TRUE(m_queue.OnPacketLost(1, hooks));
        EXPECT_EQ(hooks.m_sent, (std::vector<std::pair<PacketId, SequenceId>>{ { 100, first }, { 101, third } }));
        EXPECT_EQ(hooks.m_resentCount, 2);
        EXPECT_EQ(m_queue.GetPendingCount(), 2u);
        EXPECT_TRUE(m_queue.IsPending(100));
        EXPECT_TRUE(m_queue.IsPending(101));
        m_queue.OnPacketAcked(100);
        m_queue.OnPacketAcked(101);
        EXPECT_EQ(m_queue.GetPendingCount(), 0u);
        EXPECT_TRUE(m_queue.HasRoomForNewPacket()) << "no sequence is left waiting";
    }

    TEST_F(UdpReliableQueueTest, AResendThatCannotBeSentDisconnectsAndStillCounts)
    {
        m_resend.m_answer = InvalidPacketId;
        ASSERT_TRUE(m_queue.PrepareForSend(16, 1, CorePackets::HeartbeatPacket(false)));
        // The result says that the id was found, not that the resend worked, so it is true here
        // too. The failure reaches the caller through OnReliableResendFailed.
        EXPECT_TRUE(m_queue.OnPacketLost(16, m_resend));
        EXPECT_EQ(m_resend.m_failures, 1);
        EXPECT_EQ(m_resend.m_resentCount, 1);

        // A packet kept without a reliable sequence is dropped, not resent.
        ASSERT_TRUE(m_queue.PrepareForSend(17, InvalidSequenceId, CorePackets::HeartbeatPacket(false)));
        EXPECT_TRUE(m_queue.OnPacketLost(17, m_resend));
        // The single entry is the earlier attempt for id 16; id 17 added none.
        EXPECT_EQ(m_resend.m_resends.size(), 1u);
        EXPECT_EQ(m_queue.GetPendingCount(), 0u);
    }
} // namespace
