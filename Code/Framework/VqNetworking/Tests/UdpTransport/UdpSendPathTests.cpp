/*
 * These tests send real datagrams over loopback from a UdpNetworkInterface and check what leaves
 * it. In most of them the other end is a bare UdpSocket that never answers, so the connection
 * stays in its connecting phase and the raw bytes can be compared. Connecting already sends a
 * reliable initiating packet, which comes first in the received list and must be counted or
 * drained before later datagrams are examined. One test replaces the bare socket with a listening
 * interface to read a compressed payload back through the listener.
 */
#include "Utilities/CompressorOnlyNetworking.h"
#include "Utilities/SocketTestHelpers.h"

#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/Framework/INetworking.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/PacketLayer/IPacketHeader.h>
#include <VqNetworking/Serialization/ISerializer.h>
#include <VqNetworking/UdpTransport/UdpConnection.h>
#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>

#include "Console/ConsoleFixture.h"

#include <VqCore/Interface/Interface.h>
#include <VqCore/Time/TimeSystem.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
    using namespace VqNetworking;
    using VqNetworkingTest::BoundPort;
    using VqNetworkingTest::CompressorOnlyNetworking;
    using VqNetworkingTest::Loopback;
    using Bytes = std::vector<VQ::u8>;

    class QuietListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader& header, ISerializer& serializer) override
        {
            CorePackets::InitiateConnectionPacket packet; // any packet with a byte buffer
            m_types.push_back(header.GetPacketType());
            // Records -1 when the payload cannot be read, so m_types and m_sizes keep one entry
            // per packet and a failed read cannot pass for an empty buffer.
            m_sizes.push_back(packet.Serialize(serializer) ? packet.m_handshakeBuffer.GetSize() : -1);
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override {}
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        std::vector<PacketType> m_types;
        std::vector<int> m_sizes;
    };

    //! An application packet with the wire form of a handshake buffer.
    class BlobPacket final : public IPacket
    {
    public:
        explicit BlobPacket(const Bytes& bytes)
            : m_data(bytes.data(), static_cast<VQ::u32>(bytes.size()))
        {
        }
        PacketType GetPacketType() const override { return 9; }
        std::unique_ptr<IPacket> Clone() const override { return std::make_unique<BlobPacket>(*this); }
        // Writes the same buffer type that QuietListener reads, which lets the listener recover
        // the size. On the wire the buffer takes 4 bytes plus its contents.
        bool Serialize(ISerializer& serializer) override { return serializer.SerializeObject(m_data, "handshakeBuffer") && serializer.IsValid(); }

        CorePackets::HandshakeBuffer m_data;
    };

    //! An application packet that cannot be written.
    class UnwritablePacket final : public IPacket
    {
    public:
        PacketType GetPacketType() const override { return 9; }
        std::unique_ptr<IPacket> Clone() const override { return std::make_unique<UnwritablePacket>(*this); }
        // Failing here stops the send while the payload is being written, before there is a
        // datagram to hand to the socket.
        bool Serialize(ISerializer&) override { return false; }
    };

    class UdpSendPathTest : public VqTests::ConsoleFixture
    {
    protected:
        //! Datagrams that reached the raw peer socket, in order; the sender keeps ticking so it never looks stalled.
        std::vector<Bytes> ReceiveRaw(size_t count, UdpNetworkInterface& sender)
        {
            std::vector<Bytes> datagrams;
            VqNetworkingTest::WaitFor(
                [&]
                {
                    sender.Update();
                    // Larger than the 1024-byte MTU on purpose: recv drops the part of a datagram
                    // that does not fit, which would hide an oversized one.
                    VQ::u8 buffer[2048];
                    // Does not block, so the loop keeps returning to Update. With nothing waiting
                    // recv returns -1, and the size check below skips that round.
                    const ssize_t size = ::recv(m_peer.GetSocketFd(), buffer, sizeof(buffer), MSG_DONTWAIT);
                    if (size > 0)
                    {
                        datagrams.emplace_back(buffer, buffer + size);
                    }
                    return datagrams.size() >= count;
                });
            // The outcome of the wait is not passed on, so the list can be shorter than asked for.
            // Callers check its size before they index into it.
            return datagrams;
        }

        void SetUp() override
        {
            ConsoleFixture::SetUp();
            // Port 0 lets the system pick a free port, which the tests read back with BoundPort. A
            // fatal failure here keeps the test body from running.
            ASSERT_TRUE(m_peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        }

        // Declared first, so it is built before the reader and heartbeat objects and destroyed
        // after them. The interfaces are locals of the test bodies and hence go before any of
        // these members they were given.
        VQ::TimeSystem m_time;
        UdpReaderThread m_reader;
        UdpHeartbeatThread m_heartbeat;
        QuietListener m_listener;
        UdpSocket m_peer;
    };

    TEST_F(UdpSendPathTest, DatagramsHaveTheirExactBytesAndALargeOneIsCutAtTheMtu)
    {
        UdpNetworkInterface sender(VQ::Name::FromStringLiteral("sender", nullptr), m_listener, TrustZone::ExternalClientToServer, m_reader,
            m_heartbeat);
        const ConnectionId id = sender.Connect(Loopback(BoundPort(m_peer.GetSocketFd())), 0);
        IConnection* connection = sender.GetConnectionSet().GetConnection(id);
        ASSERT_NE(connection, nullptr);
        // The sizes worked out further down rest on this MTU.
        EXPECT_EQ(connection->GetMtu(), 1024u);
        EXPECT_EQ(connection->GetConnectionState(), ConnectionState::Connecting);

        // The id is 1 because the initiating packet sent by Connect has already taken 0.
        EXPECT_EQ(connection->SendUnreliablePacket(CorePackets::HeartbeatPacket(true)), 1u);
        const std::vector<Bytes> first = ReceiveRaw(2, sender);
        ASSERT_EQ(first.size(), 2u);
        // The reliable initiating packet: flag, 13-byte header with reliable sequence 0, an empty handshake.
        EXPECT_EQ(first[0], (Bytes{ 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0 }));
        // The unreliable header has no reliable sequence and is 11 bytes instead of 13: 1 flag
        // byte + 11 + 1 byte of heartbeat payload = 13.
        EXPECT_EQ(first[1], (Bytes{ 0, 0, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1 }));
        // Each datagram is charged 28 bytes on top of its own size, and the heartbeat a further 13
        // that a handshake packet is spared: 46 + 54 = 100.
        EXPECT_EQ(sender.GetStatistics().m_sendBytesUncompressed, (18u + 28u) + (13u + 28u + 13u)) << "the initiating packet is a handshake packet";

        // An encoded datagram of exactly the MTU goes whole; one byte more is cut into 992 + 33.
        const VQ::u32 overhead = 1 + 11 + 4;
        EXPECT_NE(connection->SendUnreliablePacket(BlobPacket(Bytes(1024 - overhead, 7))), InvalidPacketId);
        EXPECT_NE(connection->SendUnreliablePacket(BlobPacket(Bytes(1025 - overhead, 7))), InvalidPacketId);
        const std::vector<Bytes> next = ReceiveRaw(3, sender);
        ASSERT_EQ(next.size(), 3u);
        EXPECT_EQ(next[0].size(), 1024u);
        // A chunk carries the MTU less the overhead variable's 32, so 1024 - 32 = 992, and the
        // second takes the remaining 1025 - 992 = 33. Both parts come from the encoded datagram,
        // not from the blob alone.
        EXPECT_EQ(next[1].size(), 1u + 11u + 10u + 992u) << "chunk 0, sent unreliably";
        EXPECT_EQ(next[2].size(), 1u + 11u + 10u + 33u);
        EXPECT_EQ(next[1][2], CorePackets::Fragmented);
    }

    TEST_F(UdpSendPathTest, NothingIsSentToTheZeroAddress)
    {
        UdpNetworkInterface sender(VQ::Name::FromStringLiteral("sender", nullptr), m_listener, TrustZone::ExternalClientToServer, m_reader,
            m_heartbeat);
        // Connecting still yields a connection for this address; the failure shows in the result
        // of each send.
        const ConnectionId id = sender.Connect(IpAddress(ByteOrder::Host, 0, 5000), 0);
        IConnection* connection = sender.GetConnectionSet().GetConnection(id);
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(connection->SendUnreliablePacket(CorePackets::HeartbeatPacket(false)), InvalidPacketId);
        EXPECT_FALSE(connection->SendReliablePacket(CorePackets::HeartbeatPacket(false)));
    }

    TEST_F(UdpSendPathTest, PayloadsAreCompressedWhenThatPaysAndNeverForTheInitiatingPacket)
    {
        // Must exist before the connection is created, because that is when the transport asks for
        // its compressor by name. As the first local it also outlives the interfaces below.
        CompressorOnlyNetworking networking;
        UdpNetworkInterface sender(VQ::Name::FromStringLiteral("sender", nullptr), m_listener, TrustZone::ExternalClientToServer, m_reader,
            m_heartbeat);
        const ConnectionId id = sender.Connect(Loopback(BoundPort(m_peer.GetSocketFd())), 0);
        IConnection* connection = sender.GetConnectionSet().GetConnection(id);
        ASSERT_NE(connection, nullptr);

        Bytes varied(100);
        for (size_t i = 0; i < varied.size(); ++i)
        {
            // No byte equals its neighbour, so the run-length codec needs a pair for each: 100
            // bytes would grow to 200. The 100 zeros sent first shrink to a single pair.
            varied[i] = static_cast<VQ::u8>(i);
        }
        ASSERT_NE(connection->SendUnreliablePacket(BlobPacket(Bytes(100, 0))), InvalidPacketId);
        ASSERT_NE(connection->SendUnreliablePacket(BlobPacket(varied)), InvalidPacketId);
        const std::vector<Bytes> sent = ReceiveRaw(3, sender);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0][0], 0) << "the initiating packet is never compressed";
        EXPECT_EQ(sent[1][0], 1) << "a run of zeros compresses";
        EXPECT_LT(sent[1].size(), 40u);
        EXPECT_EQ(sent[2][0], 0) << "varied bytes do not: sent as encoded";
        EXPECT_EQ(sent[2].size(), 1u + 11u + 4u + 100u);
        // The zeros would take 1 + 11 + 4 + 100 = 116 bytes as encoded and went out in fewer than
        // 40, which saves at least 77.
        EXPECT_GT(sender.GetStatistics().m_sendGainBytes, 60);
        EXPECT_EQ(sender.GetStatistics().m_sendCompressedPacketsNoGain, 1u);

        // A receiving interface with the same compressor reads the compressed payload back.
        UdpNetworkInterface receiver(VQ::Name::FromStringLiteral("receiver", nullptr), m_listener, TrustZone::ExternalClientToServer, m_reader,
            m_heartbeat);
        ASSERT_TRUE(receiver.Listen(0));
        UdpNetworkInterface client(VQ::Name::FromStringLiteral("client", nullptr), m_listener, TrustZone::ExternalClientToServer, m_reader,
            m_heartbeat);
        client.SetTimeoutMs(VQ::TimeMs{ 250 });
        const ConnectionId clientId = client.Connect(Loopback(BoundPort(receiver.GetSocket().GetSocketFd())), 0);
        // A run is limited to 255, so these 300 equal bytes become the pairs (255, 5) and (45, 5).
        // Decompression has to join them again for the listener to read a size of 300.
        client.SendReliablePacket(clientId, BlobPacket(Bytes(300, 5)));
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                // Each round flips the reader's buffers first and then updates both ends, since
                // the connection has to be set up between them before the blob can be delivered.
                m_reader.FlipBuffers();
                receiver.Update();
                client.Update();
                return !m_listener.m_sizes.empty();
            }));
        EXPECT_EQ(m_listener.m_sizes, std::vector<int>{ 300 });
    }

    TEST_F(UdpSendPathTest, AReliablePacketThatDoesNotLeaveKeepsNoCopyForResending)
    {
        struct Case
        {
            const char* m_name;
            bool m_closeTheSocket;
        };
        const Case cases[] = { { "the payload cannot be written", false }, { "the socket sends nothing", true } };
        for (const Case& row : cases)
        {
            // A new interface for each row, so the socket closed in one case cannot affect
            // another.
            UdpNetworkInterface sender(VQ::Name::FromStringLiteral("sender", nullptr), m_listener, TrustZone::ExternalClientToServer, m_reader,
                m_heartbeat);
            const ConnectionId id = sender.Connect(Loopback(BoundPort(m_peer.GetSocketFd())), 0);
            auto* connection = static_cast<UdpConnection*>(sender.GetConnectionSet().GetConnection(id));
            ASSERT_NE(connection, nullptr);
            // Read here instead of assumed to be 0, because the initiating packet is itself
            // reliable and may still be waiting for its acknowledgement.
            const std::size_t pending = connection->GetReliableQueue().GetPendingCount();
            if (row.m_closeTheSocket)
            {
                // Closes the socket while the connection object stays usable, so the payload can
                // be written but no datagram leaves.
                EXPECT_TRUE(sender.StopListening());
                EXPECT_FALSE(connection->SendReliablePacket(BlobPacket(Bytes(10, 1)))) << row.m_name;
            }
            else
            {
                EXPECT_FALSE(connection->SendReliablePacket(UnwritablePacket())) << row.m_name;
            }
            // A copy left behind would take up room in the reliable window for a packet that the
            // caller was told had failed.
            EXPECT_EQ(connection->GetReliableQueue().GetPendingCount(), pending) << row.m_name;
        }
    }

    TEST_F(UdpSendPathTest, AChunksOwnDatagramFitsTheMtuWhateverTheOverheadVariableSays)
    {
        UdpNetworkInterface sender(VQ::Name::FromStringLiteral("sender", nullptr), m_listener, TrustZone::ExternalClientToServer, m_reader,
            m_heartbeat);
        const ConnectionId id = sender.Connect(Loopback(BoundPort(m_peer.GetSocketFd())), 0);
        IConnection* connection = sender.GetConnectionSet().GetConnection(id);
        ASSERT_NE(connection, nullptr);
        // Takes the initiating packet off the socket, so that the four datagrams read later are
        // chunks alone.
        ASSERT_EQ(ReceiveRaw(1, sender).size(), 1u); // the initiating packet
        // A chunk's datagram adds a flag byte, a header of up to 13 bytes and 10 bytes of chunk fields.
        net_FragmentedHeaderOverhead = 20u;
        const PacketId sent = connection->SendUnreliablePacket(BlobPacket(Bytes(3000, 7)));
        // Put back before the checks, so a fatal one cannot leave the small value in place for
        // other tests.
        net_FragmentedHeaderOverhead = 32u;
        EXPECT_NE(sent, InvalidPacketId);
        // The blob encodes to 3000 + 16 = 3016 bytes. Three chunks that fit the MTU hold at most 3
        // * 1002 = 3006 of them, so a fourth is needed.
        const std::vector<Bytes> chunks = ReceiveRaw(4, sender);
        ASSERT_EQ(chunks.size(), 4u);
        for (const Bytes& chunk : chunks)
        {
            EXPECT_LE(chunk.size(), 1024u);
            EXPECT_EQ(chunk[2], CorePackets::Fragmented);
        }
    }
} // namespace
