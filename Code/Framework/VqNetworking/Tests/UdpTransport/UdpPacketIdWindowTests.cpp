/*
 * Checks how 16-bit sequences are compared, tracked and widened to packet ids, from the bare
 * arithmetic up to UdpPacketIdWindow. The window works in both directions: it numbers outgoing
 * packets, records the sequences received and builds an ack vector from them, and turns the peer's
 * ack vectors into one callback per local packet. In an ack vector, bit n stands for the head
 * sequence minus n, so bit 0 is the head itself.
 */
#include <VqNetworking/UdpTransport/SequenceArithmetic.h>
#include <VqNetworking/UdpTransport/SequenceTracker.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/UdpTransport/UdpPacketIdWindow.h>

#include "Console/ConsoleFixture.h"
#include "ManualClock.h"

#include <utility>
#include <vector>

namespace
{
    using namespace VqNetworking;

    TEST(SequenceArithmetic, ComparesAcrossWrapAroundAndSkipsTheInvalidSequence)
    {
        EXPECT_TRUE(SequenceIsNewer(11, 10));
        EXPECT_FALSE(SequenceIsNewer(10, 10));
        // 0xFFFF is 65525 ahead of 10, more than half of the 65536 values, so it counts as 11
        // behind; the next check is the same pair seen from the other side.
        EXPECT_FALSE(SequenceIsNewer(0xFFFF, 10));
        EXPECT_TRUE(SequenceIsNewer(10, 0xFFFF));
        // At a distance of exactly 32768 neither side is nearer, and the numerically smaller
        // sequence counts as the newer. That keeps the comparison one-sided: only one order of the
        // pair returns true.
        EXPECT_FALSE(SequenceIsNewer(32778, 10)) << "exactly half the space ahead and numerically larger";
        EXPECT_TRUE(SequenceIsNewer(10, 32778));
        EXPECT_FALSE(SequenceIsNewer(40010, 10));

        EXPECT_EQ(NextPacketId(InvalidPacketId), 0u);
        EXPECT_EQ(NextPacketId(0xFFFD), 0xFFFEu);
        // An id whose low 16 bits are 0xFFFF is left out, so the round after 0xFFFE starts at
        // 0x10000.
        EXPECT_EQ(NextPacketId(0xFFFE), 0x10000u);
        EXPECT_EQ(NextSequenceId(InvalidSequenceId), 0);
        EXPECT_EQ(NextSequenceId(0xFFFE), 0);
    }

    TEST(SequenceTracker, TellsNewDuplicateAndTooOldSequencesApart)
    {
        SequenceTracker tracker;
        // The first sequence is new whatever its value; a fresh tracker does not expect to start
        // at 0.
        EXPECT_EQ(tracker.Update(10), SequenceRecord::New);
        EXPECT_EQ(tracker.Update(10), SequenceRecord::Duplicate);
        EXPECT_EQ(tracker.Update(11), SequenceRecord::New);
        EXPECT_EQ(tracker.GetHeadSequence(), 11);

        // Late arrivals at the edge of the window.
        SequenceTracker edge;
        ASSERT_EQ(edge.Update(20000), SequenceRecord::New);
        // The window reaches 16351 behind the head: 3649 is still recorded and then recognised as
        // a duplicate, while 3648 is refused.
        EXPECT_EQ(edge.Update(20000 - 16351), SequenceRecord::New);
        EXPECT_EQ(edge.Update(20000 - 16351), SequenceRecord::Duplicate);
        EXPECT_EQ(edge.Update(20000 - 16352), SequenceRecord::TooOld);
        // More than half the space ahead counts as behind, and that far behind is too old.
        EXPECT_EQ(edge.Update(static_cast<SequenceId>(20000 + 40000)), SequenceRecord::TooOld);
        // A refused sequence must not move the head. 60000 is the larger number, yet it lies 25536
        // behind 20000.
        EXPECT_EQ(edge.GetHeadSequence(), 20000);
    }

    TEST(SequenceTracker, KeepsMarksThroughLongAdvancesAndAroundTheRing)
    {
        // Sequences in steps that cross chunk borders, many times around the ring.
        SequenceTracker tracker;
        std::vector<SequenceId> seen;
        SequenceId sequence = 0;
        for (int i = 0; i < 3000; ++i)
        {
            // Steps run from 1 to 45 and add up to 68955, so the cast also wraps the 16-bit
            // sequence once on the way.
            sequence = static_cast<SequenceId>(sequence + 1 + (i * 7) % 45);
            ASSERT_EQ(tracker.Update(sequence), SequenceRecord::New);
            seen.push_back(sequence);
        }
        // The last 200 sequences span at most 200 * 45 = 9000, well inside the window, so their
        // marks must still be there.
        for (size_t i = seen.size() - 200; i < seen.size(); ++i)
        {
            const VQ::u32 distance = SequenceDistance(tracker.GetHeadSequence(), seen[i]);
            EXPECT_TRUE(tracker.IsMarked(distance)) << distance;
            if (i + 1 < seen.size() && seen[i + 1] != seen[i] + 1)
            {
                // Distance counts back from the head, so distance - 1 is the sequence right after
                // seen[i], which was skipped whenever the step was larger than 1.
                EXPECT_FALSE(tracker.IsMarked(distance - 1)) << "a skipped sequence stays unmarked";
            }
        }
    }

    // Gives each test its own window and a clock set by hand, so the times handed to the ack
    // handler are exact. The clock is declared before the window and therefore outlives it.
    class UdpPacketIdWindowTest : public VqTests::ConsoleFixture
    {
    protected:
        // The defaults carry an empty ack vector, for tests that only care about the receiving
        // side.
        static UdpPacketHeader Received(SequenceId local, SequenceId remote = 0, VQ::u32 vector = 0)
        {
            UdpPacketHeader header;
            header.m_localSequence = local;
            header.m_remoteSequence = remote;
            header.m_sequenceWindow = vector;
            return header;
        }

        std::vector<std::pair<PacketId, VQ::s64>> m_acked;
        UdpPacketIdWindow::AckedPacketHandler Recorder()
        {
            // Appends in call order, so comparing m_acked checks the order of the callbacks and
            // any repeats as well as the ids.
            return [this](PacketId id, VQ::TimeMs time) { m_acked.emplace_back(id, static_cast<VQ::s64>(time)); };
        }

        VqNetworkingTest::ManualClock m_clock;
        UdpPacketIdWindow m_window;
    };

    TEST_F(UdpPacketIdWindowTest, NumbersOutgoingPacketsSkippingTheInvalidSequence)
    {
        EXPECT_EQ(m_window.AllocatePacketId(), 0u);
        EXPECT_EQ(m_window.AllocatePacketId(), 1u);
        EXPECT_EQ(m_window.AllocatePacketId(), 2u);
        // Walks through the whole first round; the next id then has to jump over 0xFFFF.
        while (m_window.GetLastLocalPacketId() < 0xFFFE)
        {
            m_window.AllocatePacketId();
        }
        EXPECT_EQ(m_window.AllocatePacketId(), 0x10000u);
    }

    TEST_F(UdpPacketIdWindowTest, TheFirstDatagramStartsTheHeadAndTheNextAdvancesIt)
    {
        // Nothing came before the first datagram: it is packet 0 of the first round, not a late one of the round before.
        UdpPacketHeader first = Received(0);
        EXPECT_TRUE(m_window.UpdateForReceivedPacket(first));
        EXPECT_EQ(first.m_sequenceRollover, 0);
        EXPECT_EQ(first.GetPacketId(), 0u);
        EXPECT_EQ(m_window.GetRemoteSequence(), 0);
        EXPECT_EQ(m_window.GetAckVector(), 0x1u);
        UdpPacketHeader second = Received(1);
        EXPECT_TRUE(m_window.UpdateForReceivedPacket(second));
        EXPECT_EQ(second.m_sequenceRollover, 0);
        EXPECT_EQ(m_window.GetAckVector(), 0x3u) << "positions 0 and 1 are marked";

        UdpPacketHeader duplicate = Received(1);
        // The discard message is only compared after its log channel is switched on, and the log
        // is cleared so that nothing logged earlier, by the command included, takes part in the
        // comparison.
        m_console->PerformCommand("LoggerSystemComponent.EnableLog NET_DebugUdp");
        m_logged.clear();
        EXPECT_FALSE(m_window.UpdateForReceivedPacket(duplicate));
        EXPECT_EQ(LoggedMessages(), std::vector<std::string>{ "Discarding packet due to duplicated sequence id" });
    }

    TEST_F(UdpPacketIdWindowTest, TheAckVectorNamesTheSequencesReceived)
    {
        for (SequenceId s = 0; s <= 40; ++s)
        {
            if (s == 38)
            {
                continue;
            }
            UdpPacketHeader header = Received(s);
            ASSERT_TRUE(m_window.UpdateForReceivedPacket(header));
        }
        EXPECT_EQ(m_window.GetRemoteSequence(), 40);
        // The head is 40, so the missing 38 is bit 2, the only zero in 0xFFFFFFFB. Its late
        // arrival fills that bit without moving the head.
        EXPECT_EQ(m_window.GetAckVector(), 0xFFFFFFFBu);
        UdpPacketHeader late = Received(38);
        ASSERT_TRUE(m_window.UpdateForReceivedPacket(late));
        EXPECT_EQ(m_window.GetAckVector(), 0xFFFFFFFFu);
    }

    TEST_F(UdpPacketIdWindowTest, RolloverFollowsTheWrapOfTheSequence)
    {
        VQ::u16 lastRollover = 0;
        // The loop sends 1, 1001 and so on up to 69001; after 65001 the next sequence is 66001 -
        // 65536 = 465, which starts the second round.
        for (VQ::u32 i = 1; i < 70000; i += 1000)
        {
            UdpPacketHeader header = Received(static_cast<SequenceId>(i));
            ASSERT_TRUE(m_window.UpdateForReceivedPacket(header));
            lastRollover = header.m_sequenceRollover;
        }
        EXPECT_EQ(lastRollover, 1) << "69001 is sequence 3465 of the second round";
        // A late packet from before the wrap gets the previous rollover.
        UdpPacketHeader late = Received(65000);
        // 65000 is 4001 behind the head at 3465, inside the window and not seen before, so it is
        // accepted, and the rollover written into its header is one less than the head's.
        ASSERT_TRUE(m_window.UpdateForReceivedPacket(late));
        EXPECT_EQ(late.m_sequenceRollover, 0);
    }

    TEST_F(UdpPacketIdWindowTest, AckVectorsOfTheRemoteMarkLocalPacketsOnce)
    {
        EXPECT_EQ(m_window.GetPacketAckStatus(5), PacketAckState::Nacked) << "no ack vector examined yet";
        m_clock.SetMs(250);
        UdpPacketHeader header = Received(1, 10, 0b1011); // acks 10, 9 and 7
        m_window.UpdateForRemoteAckStatus(header, Recorder());
        // Acks are reported from the newest packet down, each with the clock's current time. No
        // packet was allocated first: the header alone decides what is acked.
        EXPECT_EQ(m_acked, (std::vector<std::pair<PacketId, VQ::s64>>{ { 10, 250 }, { 9, 250 }, { 7, 250 } }));
        EXPECT_EQ(m_window.GetPacketAckStatus(9), PacketAckState::Acked);
        EXPECT_EQ(m_window.GetPacketAckStatus(8), PacketAckState::Nacked);
        // 11 lies beyond the newest sequence the peer has named, so its fate is still open,
        // whereas 8 was covered by the vector and found missing.
        EXPECT_EQ(m_window.GetPacketAckStatus(11), PacketAckState::Unknown_TooNew);

        // The same RemoteSequence again acks only its new bit: packet 8 reached the peer late.
        m_acked.clear();
        UdpPacketHeader same = Received(2, 10, 0b1111);
        m_window.UpdateForRemoteAckStatus(same, Recorder());
        EXPECT_EQ(m_acked, (std::vector<std::pair<PacketId, VQ::s64>>{ { 8, 250 } }));
        EXPECT_EQ(m_window.GetPacketAckStatus(8), PacketAckState::Acked);

        // A newer one acks only what was not acked before.
        m_acked.clear();
        // The five bits name 12 down to 8, but 10, 9 and 8 were already reported, which leaves 12
        // and 11.
        UdpPacketHeader newer = Received(3, 12, 0b11111);
        m_window.UpdateForRemoteAckStatus(newer, Recorder());
        EXPECT_EQ(m_acked, (std::vector<std::pair<PacketId, VQ::s64>>{ { 12, 250 }, { 11, 250 } }));

        UdpPacketHeader far = Received(4, 16364, 1); // 12 lies 16352 behind, 13 just inside
        m_window.UpdateForRemoteAckStatus(far, Recorder());
        // Being acked earlier does not help: once 12 falls out of the window its state is gone. 13
        // is 16364 - 16351, the oldest one still held, and was never acked.
        EXPECT_EQ(m_window.GetPacketAckStatus(12), PacketAckState::Unknown_TooOld);
        EXPECT_EQ(m_window.GetPacketAckStatus(13), PacketAckState::Nacked);
    }

    TEST_F(UdpPacketIdWindowTest, EveryAckVectorOfThePeerIsReadAndEachPacketCountedOnce)
    {
        // One scenario: the headers' ack fields in order of arrival, and the packet ids expected
        // from the callbacks, in callback order.
        struct Row
        {
            const char* name;
            std::vector<std::pair<SequenceId, VQ::u32>> vectors; // RemoteSequence, SequenceWindow
            std::vector<PacketId> acked;
        };
        // The first two rows differ only in bit 0: a remote sequence of 0 acks nothing unless its
        // bit is set. In the overtaken row, the older vector names 10, 8 and 6; 10 is already
        // reported, so only 8 and 6 are added. In the last row, bits 2 and 3 would point below
        // packet 0 and are dropped.
        const Row rows[] = {
            { "nothing received by the peer yet", { { 0, 0 } }, {} },
            { "the peer's first ack, of packet 0", { { 0, 0b1 } }, { 0 } },
            { "a repeated head names a late packet", { { 10, 0b1011 }, { 10, 0b1111 } }, { 10, 9, 7, 8 } },
            { "the same vector twice", { { 10, 0b11 }, { 10, 0b11 } }, { 10, 9 } },
            { "an overtaken datagram with an older head", { { 12, 0b111 }, { 10, 0b10101 } }, { 12, 11, 10, 8, 6 } },
            { "bits before our first packet name nothing", { { 1, 0b1111 } }, { 1, 0 } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            // Each row starts from a fresh window, since acks remembered from the row before would
            // suppress callbacks.
            UdpPacketIdWindow window;
            std::vector<PacketId> acked;
            for (const auto& [remote, vector] : row.vectors)
            {
                window.UpdateForRemoteAckStatus(Received(1, remote, vector), [&acked](PacketId id, VQ::TimeMs) { acked.push_back(id); });
            }
            EXPECT_EQ(acked, row.acked);
            for (const PacketId id : row.acked)
            {
                EXPECT_EQ(window.GetPacketAckStatus(id), PacketAckState::Acked) << id;
            }
        }
    }

    TEST_F(UdpPacketIdWindowTest, ProcessingDropsADuplicateBeforeLookingAtItsAcks)
    {
        UdpPacketHeader first = Received(5, 3, 1);
        EXPECT_TRUE(m_window.ProcessReceivedHeader(first, Recorder()));
        EXPECT_EQ(m_acked.size(), 1u);
        // Same local sequence but a new ack, for packet 4. The header is rejected as a duplicate
        // before its acks are read, so no callback comes and 4 stays beyond the newest acked
        // packet.
        UdpPacketHeader again = Received(5, 4, 1);
        EXPECT_FALSE(m_window.ProcessReceivedHeader(again, Recorder()));
        EXPECT_EQ(m_acked.size(), 1u);
        EXPECT_EQ(m_window.GetPacketAckStatus(4), PacketAckState::Unknown_TooNew);
    }
} // namespace
