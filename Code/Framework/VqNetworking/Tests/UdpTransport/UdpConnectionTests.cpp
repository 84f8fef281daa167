/*
 * Tests a UdpNetworkInterface connection from the remote end, where a bare socket writes
 * hand-built datagrams and reads back what the connection sends. SetUp() connects and drains the
 * opening traffic, PeerSends() serializes and sends one datagram, Tick() flips the reader and
 * updates the interface so that it is processed, and ReceiveCore() collects the answers of one
 * packet type. ReceiveCore() empties the peer's socket, so each call also marks the point from
 * which the next one counts. Two tests skip the socket for acknowledgements and feed headers and
 * timeouts directly to the UdpConnection.
 */
#include "Utilities/SocketTestHelpers.h"

#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/PacketLayer/IPacketHeader.h>
#include <VqNetworking/Serialization/NetworkSerializers.h>
#include <VqNetworking/UdpTransport/UdpConnection.h>
#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>

#include "Console/ConsoleFixture.h"

#include <VqCore/Time/TimeSystem.h>

#include <sys/socket.h>

#include <vector>

namespace
{
    using namespace VqNetworking;
    using VqNetworkingTest::BoundPort;
    using VqNetworkingTest::Loopback;
    using Bytes = std::vector<VQ::u8>;

    // Answers Handled to each packet unless m_deleteOnPacket is set. Lost packets and raw
    // datagrams leave no trace here.
    class CountingListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection* connection, const IPacketHeader&, ISerializer&) override
        {
            ++m_packets;
            if (m_deleteOnPacket)
            {
                // The application deletes the connection and says the packet was not handled.
                m_deleteOnPacket->DeleteConnection(connection->GetConnectionId());
                // The connection is not touched after its deletion; its id was read to make the
                // call. Failed is returned on purpose, so that the caller holds a bad result for a
                // connection that no longer exists.
                return PacketDispatchResult::Failed;
            }
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason reason, DisconnectSide side) override { m_disconnects.emplace_back(reason, side); }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        // Borrowed, and null unless a test sets it; the set belongs to the fixture's interface. It
        // is not cleared after use, so each later packet would delete its connection as well.
        IConnectionSet* m_deleteOnPacket = nullptr;
        int m_packets = 0;
        std::vector<std::pair<DisconnectReason, DisconnectSide>> m_disconnects;
    };

    //! Plays the remote end with a bare socket: writes datagrams by hand and reads what the connection sends.
    class UdpConnectionTest : public VqTests::ConsoleFixture
    {
    protected:
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            // The peer has to be open before the interface connects, because Connect() is given
            // the port this socket was bound to.
            ASSERT_TRUE(m_peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
            m_interface = std::make_unique<UdpNetworkInterface>(VQ::Name::FromStringLiteral("local", nullptr), m_listener,
                TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
            m_id = m_interface->Connect(Loopback(BoundPort(m_peer.GetSocketFd())), 0);
            ASSERT_NE(m_id, InvalidConnectionId);
            // A borrowed pointer to the set's own connection. It must not be used once that
            // connection has been deleted or the interface reset.
            m_connection = m_interface->GetConnectionSet().GetConnection(m_id);
            // Called to drain the peer's socket, so its result is dropped. Without it, what
            // connecting sent would still be queued when a test starts to read.
            ReceiveCore(CorePackets::InitiateConnection);
        }

        void TearDown() override
        {
            // The interface goes first, while the listener, reader and heartbeat it was given
            // still exist and before the base fixture is torn down.
            m_interface.reset();
            ConsoleFixture::TearDown();
        }

        //! Sends a datagram of the layer from the peer, unreliably, with the next peer sequence.
        void PeerSends(PacketType type, const Bytes& payload)
        {
            // The 64 extra bytes are room for the flags and the header, whose size is known only
            // after they have been written.
            Bytes datagram(64 + payload.size());
            NetworkInputSerializer writer(datagram.data(), static_cast<VQ::u32>(datagram.size()));
            UdpPacketHeader header;
            header.m_packetType = type;
            // The first datagram of a test carries sequence 0 and each later one the next number,
            // across all calls of this helper.
            header.m_localSequence = m_peerSequence++;
            // Fixed at 0, so datagrams written here never name a later sequence of the connection
            // as received. Tests that need such an acknowledgement build the header themselves.
            header.m_remoteSequence = 0;
            // The flags go before the header, the same order in which ReceiveCore() reads them
            // back.
            ASSERT_TRUE(header.GetPacketFlags().Serialize(writer) && header.Serialize(writer));
            // Cuts the buffer to the bytes actually written, so that the payload follows the
            // header directly. With an empty payload the 64 bytes shrink to flags and header
            // alone.
            datagram.resize(writer.GetSize());
            datagram.insert(datagram.end(), payload.begin(), payload.end());
            ::sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_port = htons(BoundPort(m_interface->GetSocket().GetSocketFd()));
            target.sin_addr.s_addr = htonl(0x7F000001u);
            ASSERT_EQ(::sendto(m_peer.GetSocketFd(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)),
                static_cast<ssize_t>(datagram.size()));
        }

        //! Ticks until the peer's datagrams have been processed: the interface sees all that were sent.
        void Tick(int rounds = 30)
        {
            // Runs a fixed number of rounds instead of waiting for a condition, because several
            // tests assert that something did not happen. The default of 30 rounds with a sleep of
            // 1 ms gives the reader at least 30 ms to pick up the datagrams.
            for (int i = 0; i < rounds; ++i)
            {
                m_reader.FlipBuffers();
                m_interface->Update();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }

        //! The payloads of the core packets of one type that reached the peer since the last call.
        std::vector<Bytes> ReceiveCore(PacketType type)
        {
            std::vector<Bytes> payloads;
            VQ::u8 buffer[2048];
            ssize_t size = 0;
            // MSG_DONTWAIT ends the loop with -1 once the queue is empty, so a call with nothing
            // waiting returns an empty list. Datagrams of other types are consumed too: asking for
            // heartbeats discards a waiting termination.
            while ((size = ::recv(m_peer.GetSocketFd(), buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
            {
                NetworkOutputSerializer reader(buffer, static_cast<VQ::u32>(size));
                UdpPacketHeader header;
                if (header.GetPacketFlags().Serialize(reader) && header.Serialize(reader) && header.GetPacketType() == type)
                {
                    // After the header has been read, reader.GetSize() is the offset of the
                    // payload, which runs to the end of the datagram. A heartbeat with one payload
                    // byte becomes a vector of one element.
                    payloads.emplace_back(buffer + reader.GetSize(), buffer + size);
                }
            }
            return payloads;
        }

        VQ::TimeSystem m_time;
        UdpReaderThread m_reader;
        UdpHeartbeatThread m_heartbeat;
        CountingListener m_listener;
        UdpSocket m_peer;
        std::unique_ptr<UdpNetworkInterface> m_interface;
        ConnectionId m_id = InvalidConnectionId;
        IConnection* m_connection = nullptr;
        SequenceId m_peerSequence = 0;
    };

    // A payload of 1 asks for an answer and 0 does not. The answer itself carries 0, which keeps
    // two ends from answering each other without end. The peer's first heartbeat also takes the
    // connection from Connecting to Connected.
    TEST_F(UdpConnectionTest, AHeartbeatAskingForAnAnswerGetsExactlyOneAndConnectsTheConnector)
    {
        EXPECT_EQ(m_connection->GetConnectionState(), ConnectionState::Connecting);
        PeerSends(CorePackets::Heartbeat, { 1 });
        Tick();
        EXPECT_EQ(ReceiveCore(CorePackets::Heartbeat), std::vector<Bytes>{ Bytes{ 0 } });
        EXPECT_EQ(m_connection->GetConnectionState(), ConnectionState::Connected);
        PeerSends(CorePackets::Heartbeat, { 0 });
        Tick();
        EXPECT_TRUE(ReceiveCore(CorePackets::Heartbeat).empty()) << "a heartbeat that asks nothing is not answered";
    }

    // Traced with a limit of 10: the answered heartbeat puts the count back to 0, nine packets
    // raise it to 9 and nothing is sent, and the tenth reaches 10 and draws one heartbeat.
    TEST_F(UdpConnectionTest, TheTenthDatagramWithoutASendInBetweenIsAnsweredWithAHeartbeat)
    {
        PeerSends(CorePackets::Heartbeat, { 1 }); // answered: the answer resets the count
        Tick();
        // Discards the answer to the first heartbeat, so that the emptiness check below sees only
        // what the nine packets caused.
        ReceiveCore(CorePackets::Heartbeat);
        for (int i = 0; i < 9; ++i)
        {
            // Type 7 goes to the listener and does not itself ask for an answer, so a heartbeat
            // seen after these packets can come only from the count.
            PeerSends(7, {});
        }
        Tick();
        EXPECT_EQ(m_listener.m_packets, 9);
        EXPECT_TRUE(ReceiveCore(CorePackets::Heartbeat).empty());
        PeerSends(7, {});
        Tick();
        EXPECT_EQ(ReceiveCore(CorePackets::Heartbeat), std::vector<Bytes>{ Bytes{ 0 } });
    }

    TEST_F(UdpConnectionTest, AnUnackedCountLimitOfZeroAnswersEachDatagramWithOneHeartbeat)
    {
        net_UdpMaxUnackedPacketCount = 0u;
        PeerSends(7, {});
        Tick();
        const std::vector<Bytes> answers = ReceiveCore(CorePackets::Heartbeat);
        // Restored ahead of the expectations, because the variable outlives this test and a limit
        // of 0 would change the heartbeat counts in others.
        net_UdpMaxUnackedPacketCount = 10u;
        EXPECT_EQ(m_listener.m_packets, 1);
        EXPECT_EQ(answers, std::vector<Bytes>{ Bytes{ 0 } }) << "a heartbeat answers what arrived; nothing arrived after it";
    }

    // The update gets Failed for a connection deleted during the callback. It has to notice the
    // deletion before acting on the result; otherwise it would disconnect an object that is gone,
    // which would show up as a termination or an OnDisconnect.
    TEST_F(UdpConnectionTest, AConnectionTheListenerDeletesWhileHandedAPacketIsLeftAlone)
    {
        m_listener.m_deleteOnPacket = &m_interface->GetConnectionSet();
        PeerSends(7, {});
        Tick();
        EXPECT_EQ(m_listener.m_packets, 1);
        EXPECT_EQ(m_interface->GetConnectionSet().GetConnectionCount(), 0u);
        EXPECT_TRUE(ReceiveCore(CorePackets::TerminateConnection).empty()) << "a deleted connection is not disconnected afterwards";
        EXPECT_TRUE(m_listener.m_disconnects.empty());
    }

    TEST_F(UdpConnectionTest, AWalkWithAnEmptyVisitorIsReportedForEachConnectionAndThrowsNothing)
    {
        // A default-constructed visitor holds nothing to call. SetUp() left one connection in the
        // set, so exactly one message is expected.
        EXPECT_NO_THROW(m_interface->GetConnectionSet().ForEachConnection(IConnectionSet::ConnectionVisitor()));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Bad function call!" });
    }

    TEST_F(UdpConnectionTest, ATerminationFromThePeerDisconnectsWithItsReasonAndSendsNothingBack)
    {
        PeerSends(CorePackets::TerminateConnection, { 0x80, 0, 0, 9 });
        Tick();
        // An ASSERT, since the following lines read element 0.
        ASSERT_EQ(m_listener.m_disconnects.size(), 1u);
        EXPECT_EQ(m_listener.m_disconnects[0].first, DisconnectReason::TerminatedByClient);
        EXPECT_EQ(m_listener.m_disconnects[0].second, DisconnectSide::Remote);
        EXPECT_TRUE(ReceiveCore(CorePackets::TerminateConnection).empty());
        EXPECT_EQ(m_interface->GetConnectionSet().GetConnectionCount(), 0u);
    }

    TEST_F(UdpConnectionTest, ALocalDisconnectSendsATerminationOnlyWhileTheLinkStands)
    {
        // The termination is read from the peer's socket before any tick, so Disconnect() has to
        // send it itself rather than leave it to the next Update().
        EXPECT_TRUE(m_connection->Disconnect(DisconnectReason::TerminatedByUser, DisconnectSide::Local));
        EXPECT_EQ(m_connection->GetConnectionState(), ConnectionState::Disconnecting);
        // A connection that is disconnecting no longer counts as active, although no update has
        // run since.
        EXPECT_EQ(m_interface->GetConnectionSet().CountActiveConnections(), 0u);
        EXPECT_EQ(ReceiveCore(CorePackets::TerminateConnection), std::vector<Bytes>{ Bytes({ 0x80, 0, 0, 11 }) });
        Tick(1);
        EXPECT_EQ(m_listener.m_disconnects.size(), 1u);

        // A second connection whose link is gone leaves without a word.
        UdpSocket otherPeer;
        ASSERT_TRUE(otherPeer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        const ConnectionId other = m_interface->Connect(Loopback(BoundPort(otherPeer.GetSocketFd())), 0);
        IConnection* connection = m_interface->GetConnectionSet().GetConnection(other);
        ASSERT_NE(connection, nullptr);
        // The reason makes the difference: with the remote host already gone, Disconnect() still
        // returns true but has nobody to tell.
        EXPECT_TRUE(connection->Disconnect(DisconnectReason::RemoteHostClosedConnection, DisconnectSide::Local));
        VQ::u8 buffer[2048];
        int terminations = 0;
        ssize_t size = 0;
        while ((size = ::recv(otherPeer.GetSocketFd(), buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
        {
            // The packet type is read at index 2 of the raw datagram, so at least three bytes are
            // needed first. The type check matters because datagrams sent by Connect() may be in
            // this queue as well.
            terminations += size > 2 && buffer[2] == CorePackets::TerminateConnection ? 1 : 0;
        }
        EXPECT_EQ(terminations, 0);
    }

    TEST_F(UdpConnectionTest, ATimeoutOfAPacketTheAcksHaveNotReachedIsPending)
    {
        // The cast is unchecked and relies on the fixture's UdpNetworkInterface creating
        // UdpConnection objects.
        auto& connection = static_cast<UdpConnection&>(*m_connection);
        EXPECT_EQ(connection.ProcessTimeout(0, false), PacketTimeoutResult::Lost) << "no ack vector examined: not acknowledged";
        // The peer acknowledges sequence 1 only: packet 5 lies beyond what its acks have reached.
        connection.SendUnreliablePacket(CorePackets::HeartbeatPacket(false));
        UdpPacketHeader header;
        header.m_localSequence = 0;
        header.m_remoteSequence = 1;
        // With a window of 1 and a remote sequence of 1, the header reports sequence 1 as
        // received.
        header.m_sequenceWindow = 1;
        // The header is handed over directly, without socket or reader, so the acknowledgement
        // takes effect at once and no tick is needed.
        connection.AcceptReceivedHeader(header, 40, VQ::TimeMs{ 0 });
        // Packet 5 is past the highest acknowledged sequence, 1, so its fate is still open and it
        // may not be called lost. Sequence 1 has been reached and is marked, so the next call
        // gives Acked.
        EXPECT_EQ(connection.ProcessTimeout(5, true), PacketTimeoutResult::Pending);
        EXPECT_EQ(connection.ProcessTimeout(1, true), PacketTimeoutResult::Acked);
        EXPECT_TRUE(connection.IsPacketAcked(1));
    }

    TEST_F(UdpConnectionTest, AReliablePacketWhoseTimeoutFallsBehindTheAckHistoryIsResent)
    {
        auto& connection = static_cast<UdpConnection&>(*m_connection);
        ASSERT_TRUE(connection.GetReliableQueue().IsPending(0)) << "the initiating packet waits for its acknowledgement";
        // More datagrams go out than the ack history holds, and the peer acknowledges the newest.
        PacketId newest = 0;
        // Going 100 beyond the window size puts the newest id more than a full window ahead of
        // packet 0, so the history can no longer tell whether packet 0 arrived.
        for (VQ::u32 count = 0; count < RingbufferBitset::WindowSize + 100; ++count)
        {
            newest = connection.SendUnreliablePacket(CorePackets::HeartbeatPacket(false));
        }
        UdpPacketHeader header;
        header.m_localSequence = 0;
        header.m_remoteSequence = static_cast<SequenceId>(newest);
        header.m_sequenceWindow = 1;
        connection.AcceptReceivedHeader(header, 40, VQ::TimeMs{ 0 });
        // Checks the set-up: only if the newest packet is acknowledged has the history really
        // moved past packet 0.
        ASSERT_TRUE(connection.IsPacketAcked(newest));

        EXPECT_EQ(connection.ProcessTimeout(0, false), PacketTimeoutResult::Lost);
        EXPECT_FALSE(connection.GetReliableQueue().IsPending(0));
        EXPECT_EQ(connection.GetReliableQueue().GetPendingCount(), 1u) << "resent under a new id, not dropped";
    }

    TEST_F(UdpConnectionTest, ARefusedSenderAsksThePeerOnceForItsAcknowledgements)
    {
        // The initiating packet still waits, so with a limit of one nothing new may go out.
        net_MaxReliablePacketsInWindow = 1u;
        const bool first = m_connection->SendReliablePacket(CorePackets::HeartbeatPacket(false));
        const bool second = m_connection->SendReliablePacket(CorePackets::HeartbeatPacket(false));
        const std::vector<Bytes> asked = ReceiveCore(CorePackets::Heartbeat);
        // This answer does not free the initiating packet, so the window stays full and the third
        // send is refused as well. What it does change is that the connection may ask again.
        PeerSends(CorePackets::Heartbeat, { 0 });
        Tick();
        const bool afterAnswer = m_connection->SendReliablePacket(CorePackets::HeartbeatPacket(false));
        // The results are held in locals and checked only after the limit is back, so a failed
        // expectation cannot leave a limit of 1 behind for other tests.
        net_MaxReliablePacketsInWindow = 16384u;
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
        EXPECT_EQ(asked, std::vector<Bytes>{ Bytes{ 1 } }) << "one heartbeat that asks for an answer, however often the sender tries";
        EXPECT_FALSE(afterAnswer);
        // The earlier request was already drained into asked, so this list holds only what was
        // sent after the peer's answer.
        EXPECT_EQ(ReceiveCore(CorePackets::Heartbeat), std::vector<Bytes>{ Bytes{ 1 } }) << "the peer answered, so it is asked again";
    }
} // namespace
