/*
 * Runs real TCP connections over loopback between a server and a client interface that share one
 * listen thread, and checks framing, connection states, removal and listener calls. Tests drive
 * the interfaces by calling Update in a loop until a condition holds, while recording listeners
 * collect what they are told. The listen thread opens ports on its own schedule, so the first
 * connect after a Listen is retried. Where exact bytes or a silent peer matter, a plain TcpSocket
 * takes one side. Many tests let a listener delete a connection or destroy the interface during a
 * call, so the order of declarations and of resets matters. The last test exercises the ring
 * buffer alone.
 */
#include "Utilities/SocketTestHelpers.h"

#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/PacketLayer/IPacketHeader.h>
#include <VqNetworking/Serialization/ISerializer.h>
#include <VqNetworking/TcpTransport/TcpConnection.h>
#include <VqNetworking/TcpTransport/TcpListenThread.h>
#include <VqNetworking/TcpTransport/TcpNetworkInterface.h>
#include <VqNetworking/TcpTransport/TcpRingBuffer.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>

#include "Console/ConsoleFixture.h"
#include "Utilities/CompressorOnlyNetworking.h"
#include "Utilities/DestroyingOwnerListener.h"
#include "Utilities/GreetingOnConnect.h"
#include <Tests/Support/FreePort.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/StressDuration.h>

#include <VqCore/Time/TimeSystem.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace TcpNetworkInterfaceTests
{
    using namespace VqNetworking;
    using VqNetworkingTest::Loopback;
    using Bytes = std::vector<VQ::u8>;

    //! An application packet whose payload is its raw bytes: type 7.
    class RawPacket final : public IPacket
    {
    public:
        explicit RawPacket(Bytes bytes)
            : m_bytes(std::move(bytes))
        {
        }
        PacketType GetPacketType() const override { return 7; }
        std::unique_ptr<IPacket> Clone() const override { return std::make_unique<RawPacket>(*this); }
        // Single results are ignored because a failed serializer stays failed, so one IsValid at
        // the end covers the whole loop. No length is written: the payload is just the bytes, and
        // the frame header carries their count.
        bool Serialize(ISerializer& serializer) override
        {
            for (VQ::u8& byte : m_bytes)
            {
                serializer.Serialize(byte, "b", 0, 255);
            }
            return serializer.IsValid();
        }

        Bytes m_bytes;
    };

    // Records what the interface reports, in order, for the tests to check. m_types and m_payloads
    // grow together, so the same index in both describes one packet. The connection pointers it
    // keeps are not owned and go stale once the interface removes the connection.
    class RecordingListener final : public IConnectionListener
    {
    public:
        // Zero rejects the connection and a non-zero value approves it. A rejected connection is
        // disconnected and its first packet is not dispatched.
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return m_approve ? 1 : 0; }
        void OnConnect(IConnection* connection) override
        {
            m_connected.push_back(connection);
            // The greeting goes out before the optional disconnect, since a send on an ended
            // connection is refused.
            m_greeting.Greet(connection, RawPacket({ 5 }));
            if (m_disconnectOnConnect)
            {
                connection->Disconnect(DisconnectReason::TerminatedByUser, DisconnectSide::Local);
            }
        }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader& header, ISerializer& serializer) override
        {
            m_types.push_back(header.GetPacketType());
            // GetSize is the read position, so this takes whatever lies between it and the
            // capacity as the payload, without decoding it.
            const VQ::u8* rest = serializer.GetBuffer() + serializer.GetSize();
            m_payloads.emplace_back(rest, serializer.GetBuffer() + serializer.GetCapacity());
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection* connection, DisconnectReason reason, DisconnectSide side) override
        {
            m_disconnects.emplace_back(reason, side);
            if (m_walkOnDisconnect)
            {
                // Counts the connections the set still yields at this moment, which shows whether
                // it was emptied before the listener was told.
                int found = 0;
                m_walkOnDisconnect->ForEachConnection([&](IConnection&) { ++found; });
                m_foundOnDisconnect.push_back(found);
            }
            // The action is moved into a local before it runs. It may destroy the interface or
            // cause another disconnect, and by then the member is empty, so it cannot run twice. A
            // null connection uses the action up without running it.
            if (const std::function<void(IConnection&)> act = std::exchange(m_onDisconnect, nullptr); act && connection)
            {
                act(*connection);
            }
        }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        IConnectionSet* m_walkOnDisconnect = nullptr; //!< walked at each disconnect, counting what it still holds
        std::function<void(IConnection&)> m_onDisconnect; //!< run once, on the connection it is told has disconnected
        VqNetworkingTest::GreetingOnConnect m_greeting; //!< greets each connection it is told of through its interface
        std::vector<int> m_foundOnDisconnect;
        // False makes ApproveConnection return 0, which rejects the first packet of a connection.
        bool m_approve = true;
        // When set, each OnConnect ends the connection it reports from inside the call.
        bool m_disconnectOnConnect = false;
        std::vector<IConnection*> m_connected;
        std::vector<PacketType> m_types;
        std::vector<Bytes> m_payloads;
        std::vector<std::pair<DisconnectReason, DisconnectSide>> m_disconnects;
    };

    // Holds one server and one client interface with a listener each. Both use the same listen
    // thread, and tests may replace or destroy either interface.
    class TcpNetworkInterfaceTest : public VqTests::ConsoleFixture
    {
    protected:
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            m_server = std::make_unique<TcpNetworkInterface>(VQ::Name::FromStringLiteral("tcpServer", nullptr), m_serverListener,
                TrustZone::ExternalClientToServer, m_listenThread);
            m_client = std::make_unique<TcpNetworkInterface>(VQ::Name::FromStringLiteral("tcpClient", nullptr), m_clientListener,
                TrustZone::ExternalClientToServer, m_listenThread);
        }
        void TearDown() override
        {
            // The interfaces go before the base fixture is taken down, while the listeners still
            // exist: destroying an interface can report its connections to them.
            m_client.reset();
            m_server.reset();
            ConsoleFixture::TearDown();
        }

        // Updates the server, then the client, and then asks done, so the condition sees the
        // result of a full round. Both interfaces must exist, so tests that destroy one of them
        // use their own loop.
        template<class Done>
        bool TickUntil(Done done)
        {
            return VqNetworkingTest::WaitFor(
                [&]
                {
                    m_server->Update();
                    m_client->Update();
                    return done();
                });
        }

        //! Has `server` listen on a free loopback port and connects the client to it; the client's connection id.
        ConnectionId ConnectClientTo(TcpNetworkInterface& server)
        {
            // The port is kept in m_port so that a test can make further connections to the same
            // server.
            m_port = VqFrameworkTest::FreeLoopbackPort();
            EXPECT_TRUE(server.Listen(m_port));
            ConnectionId id = InvalidConnectionId;
            // The listen thread opens the port at its next update.
            EXPECT_TRUE(VqNetworkingTest::WaitFor(
                [&]
                {
                    // Each failed attempt reports a rejected connection to the client's listener.
                    // Clearing before every attempt leaves none of those reports behind once a
                    // connect succeeds.
                    m_clientListener.m_disconnects.clear();
                    id = m_client->Connect(Loopback(m_port), 0);
                    return id != InvalidConnectionId;
                }));
            return id;
        }

        //! Has `raw` listen on a free loopback port, which never accepts, and connects the client to it `times` times.
        void ConnectClientTimesTo(TcpSocket& raw, int times)
        {
            // The raw socket listens as soon as Listen returns, so one attempt per connection is
            // enough. The system completes the connects from its backlog without an accept. The
            // caller owns `raw` and must keep it alive as long as the connections are needed.
            m_port = VqFrameworkTest::FreeLoopbackPort();
            ASSERT_TRUE(raw.Listen(m_port));
            for (int i = 0; i < times; ++i)
            {
                // A fatal assertion returns from this helper only, which is why callers wrap the
                // call in ASSERT_NO_FATAL_FAILURE.
                ASSERT_NE(m_client->Connect(Loopback(m_port), 0), InvalidConnectionId);
            }
        }

        //! Listens on a free loopback port and connects; returns once the server accepted.
        ConnectionId ListenAndConnect()
        {
            const ConnectionId id = ConnectClientTo(*m_server);
            // The two packets are the initiating ones that the client sends on connecting. Exactly
            // two are expected, so a test that calls this again must clear m_types first.
            EXPECT_TRUE(TickUntil([&] { return m_serverListener.m_types.size() == 2; }));
            return id;
        }

        //! Connects the client to `raw`, a port that never accepts, and sends with the given time-out until the
        //! system's buffers and then the send ring are full; how long the refused send waited, or nothing when
        //! every send was taken.
        std::optional<std::chrono::steady_clock::duration> FillTheSendRingOfAConnectionNobodyReads(
            TcpSocket& raw, ConnectionId& id, VQ::TimeMs timeout)
        {
            using Clock = std::chrono::steady_clock;
            m_port = VqFrameworkTest::FreeLoopbackPort();
            EXPECT_TRUE(raw.Listen(m_port));
            id = m_client->Connect(Loopback(m_port), 0);
            EXPECT_NE(id, InvalidConnectionId);
            // This setting is global, so it is put back to 10000 below before returning. Callers
            // that need another limit afterwards set it themselves.
            net_TcpSendTimeoutMs = timeout;
            // 16000 bytes stay under the largest frame payload of 16384, so a refusal comes from
            // lack of room and not from the size.
            const RawPacket packet(Bytes(16000, 0x5A));
            std::optional<Clock::duration> refusedAfter;
            // At most 4000 sends, about 64 MB, so a system that keeps taking data ends the loop
            // with an empty result instead of hanging the test.
            for (int sent = 0; sent < 4000 && !refusedAfter; ++sent)
            {
                // The clock restarts for each send, so the result is the wait of the refused send
                // alone, without the time spent filling the buffers.
                const Clock::time_point start = Clock::now();
                if (!m_client->SendReliablePacket(id, packet))
                {
                    refusedAfter = Clock::now() - start;
                }
            }
            net_TcpSendTimeoutMs = VQ::TimeMs{ 10000 };
            return refusedAfter;
        }

        VQ::TimeSystem m_time;
        // Members are destroyed in reverse order, so the interfaces declared below go before the
        // listen thread and the listeners they refer to.
        TcpListenThread m_listenThread;
        RecordingListener m_serverListener;
        RecordingListener m_clientListener;
        std::unique_ptr<TcpNetworkInterface> m_server;
        std::unique_ptr<TcpNetworkInterface> m_client;
        VQ::u16 m_port = 0;
    };

    TEST_F(TcpNetworkInterfaceTest, ConnectsWithTwoInitiatingPacketsAndExchangesFramesBothWays)
    {
        // On return the server has handled both initiating packets, but the client has received
        // nothing yet and is still connecting.
        const ConnectionId id = ListenAndConnect();
        EXPECT_EQ(m_server->GetConnectionSet().GetConnection(0), m_serverListener.m_connected[0]) << "each interface counts its ids from 0";
        EXPECT_EQ(m_serverListener.m_types, (std::vector<PacketType>{ 1, 1 }));
        EXPECT_EQ(m_serverListener.m_payloads[0], (Bytes{ 0, 0, 0, 0 })) << "an empty handshake buffer";
        ASSERT_EQ(m_serverListener.m_connected.size(), 1u);
        IConnection* accepted = m_serverListener.m_connected[0];
        EXPECT_EQ(accepted->GetConnectionState(), ConnectionState::Connected);
        EXPECT_EQ(accepted->GetConnectionRole(), ConnectionRole::Acceptor);
        EXPECT_TRUE(m_server->IsOpen());
        EXPECT_TRUE(m_client->IsOpen()) << "open while any TCP interface listens";

        IConnection* connector = m_client->GetConnectionSet().GetConnection(id);
        ASSERT_NE(connector, nullptr);
        EXPECT_EQ(connector->GetConnectionState(), ConnectionState::Connecting) << "until the server's first packet is approved";
        // Ids are counted per connection and direction. The accepted side sends no initiating
        // packets, so its first id is 0, while the connector has already used 0 and 1.
        EXPECT_EQ(accepted->SendUnreliablePacket(RawPacket({ 9, 8, 7 })), 0u) << "the first packet id of an accepted connection";
        ASSERT_TRUE(TickUntil([&] { return !m_clientListener.m_types.empty(); }));
        EXPECT_EQ(m_clientListener.m_payloads[0], (Bytes{ 9, 8, 7 }));
        EXPECT_EQ(connector->GetConnectionState(), ConnectionState::Connected);

        EXPECT_EQ(connector->SendUnreliablePacket(RawPacket({ 1 })), 2u) << "after the two initiating packets 0 and 1";
        // Packet 2 counts as acknowledged right after the send, with no update in between. Id 3
        // has not been sent, so it does not.
        EXPECT_TRUE(connector->IsPacketAcked(2));
        EXPECT_TRUE(connector->IsPacketAcked(0));
        EXPECT_FALSE(connector->IsPacketAcked(3));
        ASSERT_TRUE(TickUntil([&] { return m_serverListener.m_types.size() == 3; }));
        EXPECT_EQ(m_serverListener.m_payloads[2], (Bytes{ 1 }));
        EXPECT_GT(m_server->GetStatistics().m_receiveBytes, 0u);
        EXPECT_EQ(m_server->GetStatistics().m_connectionCount, 1u);
    }

    TEST_F(TcpNetworkInterfaceTest, ADisconnectTellsTheListenerOnceAndThePeerSeesTheStreamClose)
    {
        const ConnectionId id = ListenAndConnect();
        IConnection* accepted = m_serverListener.m_connected[0];
        // A packet from the server moves the client's connection from Connecting to Connected, so
        // the disconnect below starts from an established connection on both sides.
        accepted->SendUnreliablePacket(RawPacket({ 1 }));
        ASSERT_TRUE(TickUntil([&] { return !m_clientListener.m_types.empty(); }));

        EXPECT_TRUE(m_client->Disconnect(id, DisconnectReason::TerminatedByUser));
        EXPECT_EQ(m_clientListener.m_disconnects.size(), 1u);
        // The connection is still in the set, because removal waits for the next update. That is
        // why the lookup by id can be used without a null check here.
        EXPECT_TRUE(m_client->GetConnectionSet().GetConnection(id)->Disconnect(DisconnectReason::TerminatedByUser, DisconnectSide::Local))
            << "a disconnected connection answers true without telling anyone again";
        EXPECT_EQ(m_clientListener.m_disconnects.size(), 1u);
        ASSERT_TRUE(TickUntil([&] { return !m_serverListener.m_disconnects.empty(); }));
        // The updates made while waiting for the server have removed the client's connection, so
        // the same id is unknown in the last check.
        EXPECT_EQ(m_client->GetConnectionSet().GetConnectionCount(), 0u);
        EXPECT_EQ(m_serverListener.m_disconnects[0].first, DisconnectReason::RemoteHostClosedConnection);
        EXPECT_EQ(m_serverListener.m_disconnects[0].second, DisconnectSide::Remote);
        ASSERT_TRUE(TickUntil([&] { return m_server->GetConnectionSet().GetConnectionCount() == 0; }));
        EXPECT_FALSE(m_client->Disconnect(id, DisconnectReason::TerminatedByUser)) << "no such connection any more";
    }

    // A connection that ended has told its listener so; a send on it until the interface removes it went out on
    // the open socket and answered true, and the peer dispatched a packet of a session the sender had ended.
    TEST_F(TcpNetworkInterfaceTest, ASendToAConnectionThatEndedIsRefusedAndNeverReachesThePeer)
    {
        const ConnectionId id = ListenAndConnect();
        IConnection* connector = m_client->GetConnectionSet().GetConnection(id);
        ASSERT_NE(connector, nullptr);
        // The count taken before the disconnect is the baseline: nothing may be added to it
        // afterwards.
        const std::size_t received = m_serverListener.m_types.size();
        EXPECT_TRUE(m_client->Disconnect(id, DisconnectReason::TerminatedByUser));
        ASSERT_EQ(m_client->GetConnectionSet().GetConnection(id), connector) << "still in the set until the next update";
        EXPECT_FALSE(m_client->SendReliablePacket(id, RawPacket({ 5 })));
        EXPECT_EQ(connector->SendUnreliablePacket(RawPacket({ 6 })), InvalidPacketId);
        // TCP delivers in order, so a packet sent after the end would arrive ahead of the stream
        // close. Once the server has heard the close, the count can be compared without an extra
        // delay.
        ASSERT_TRUE(TickUntil([&] { return !m_serverListener.m_disconnects.empty(); }));
        EXPECT_EQ(m_serverListener.m_types.size(), received) << "the peer was handed packets sent after the end";
    }

    TEST_F(TcpNetworkInterfaceTest, AConnectWithNothingListeningIsRejected)
    {
        const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
        // Nothing listens on the port, so the connect fails within the call. The listener hears of
        // one rejection but no OnConnect, and the set is left empty.
        EXPECT_EQ(m_client->Connect(Loopback(port), 0), InvalidConnectionId);
        ASSERT_EQ(m_clientListener.m_disconnects.size(), 1u);
        EXPECT_EQ(m_clientListener.m_disconnects[0].first, DisconnectReason::ConnectionRejected);
        EXPECT_TRUE(m_clientListener.m_connected.empty());
        EXPECT_EQ(m_client->GetConnectionSet().GetConnectionCount(), 0u);
        EXPECT_FALSE(m_client->IsOpen());
    }

    TEST_F(TcpNetworkInterfaceTest, FramesAreParsedAcrossReceivesAndAnOversizeFrameIsNeverDispatched)
    {
        m_port = VqFrameworkTest::FreeLoopbackPort();
        ASSERT_TRUE(m_server->Listen(m_port));
        // A bare socket plays the client, so the test controls exactly which bytes arrive and how
        // they are split between sends.
        TcpSocket raw;
        ASSERT_TRUE(VqNetworkingTest::WaitFor([&] { return raw.Connect(Loopback(m_port), 0); }));
        // The first frame is approved and dispatched; the next two arrive in one send.
        const Bytes frames{ 0, 0, 7, 0, 3, 1, 2, 3, 0, 0, 8, 0, 1, 4, 0xFE, 0, 9, 0, 2, 5, 6 };
        // A frame is one flags byte, a two-byte type, a two-byte size and the payload, high byte
        // first. The 21 bytes hold frames of 8, 6 and 7 bytes with types 7, 8 and 9. The flags
        // 0xFE leave the lowest bit clear, the one that marks a compressed payload.
        ASSERT_EQ(raw.Send(frames.data(), static_cast<VQ::u32>(frames.size())), static_cast<VQ::s32>(frames.size()));
        ASSERT_TRUE(TickUntil([&] { return m_serverListener.m_types.size() == 3; }));
        EXPECT_EQ(m_serverListener.m_types, (std::vector<PacketType>{ 7, 8, 9 }));
        EXPECT_EQ(m_serverListener.m_payloads[2], (Bytes{ 5, 6 })) << "unknown flag bits are ignored";

        // A frame split across two sends is dispatched after the second.
        const Bytes firstHalf{ 0, 0, 10, 0, 4, 1 };
        const Bytes secondHalf{ 2, 3, 4 };
        // The header announces 4 payload bytes and 1 is sent. The parser has to keep the partial
        // frame through the updates below and dispatch nothing.
        raw.Send(firstHalf.data(), static_cast<VQ::u32>(firstHalf.size()));
        for (int i = 0; i < 20; ++i)
        {
            m_server->Update();
        }
        EXPECT_EQ(m_serverListener.m_types.size(), 3u);
        raw.Send(secondHalf.data(), static_cast<VQ::u32>(secondHalf.size()));
        ASSERT_TRUE(TickUntil([&] { return m_serverListener.m_types.size() == 4; }));
        EXPECT_EQ(m_serverListener.m_payloads[3], (Bytes{ 1, 2, 3, 4 }));

        // A size above 16384 is never consumed, whatever follows.
        Bytes oversize{ 0, 0, 11, 0x40, 0x01 };
        // 0x4001 is 16385, one above the limit. The whole payload is appended, so the frame is
        // complete and its size is the sole reason it is not dispatched.
        oversize.resize(oversize.size() + 16385, 0);
        raw.Send(oversize.data(), static_cast<VQ::u32>(oversize.size()));
        // A missing event cannot be waited for, so a fixed 50 updates with short pauses give the
        // frame time to arrive.
        for (int i = 0; i < 50; ++i)
        {
            m_server->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(m_serverListener.m_types.size(), 4u);
    }

    TEST_F(TcpNetworkInterfaceTest, APayloadThatDoesNotCompressIntoTheFrameTravelsUncompressed)
    {
        // Has to exist before the connections are made, since they get their codec when they are
        // created.
        VqNetworkingTest::CompressorOnlyNetworking networking; // every connection gets a run-length codec
        const ConnectionId id = ListenAndConnect();
        ASSERT_NE(id, InvalidConnectionId);
        // Neighbouring bytes always differ, as i % 251 counts 0 to 250 and starts over, so a
        // run-length codec finds no runs to shorten.
        auto varied = [](VQ::u32 size)
        {
            Bytes bytes(size);
            for (VQ::u32 i = 0; i < size; ++i)
            {
                bytes[i] = static_cast<VQ::u8>(i % 251);
            }
            return bytes;
        };
        // The codec doubles varied bytes: beyond half a frame its output no longer fits the frame at all.
        const Bytes cases[] = { varied(3000), varied(9000), varied(16384), Bytes(16000, 0x5A) };
        // Doubled, 3000 bytes become 6000, which fits a frame but saves nothing, while 9000 become
        // 18000, above the limit of 16384. 16384 is the largest payload a frame can carry, and the
        // 16000 equal bytes are the case that does compress.
        for (const Bytes& payload : cases)
        {
            SCOPED_TRACE(payload.size());
            // Cleared per case so that front() below is the payload of this case, and so that the
            // wait does not end on an earlier one.
            m_serverListener.m_payloads.clear();
            EXPECT_TRUE(m_client->SendReliablePacket(id, RawPacket(payload)));
            ASSERT_TRUE(TickUntil([&] { return !m_serverListener.m_payloads.empty(); }));
            EXPECT_EQ(m_serverListener.m_payloads.front(), payload);
        }
    }

    TEST_F(TcpNetworkInterfaceTest, AFrameThatCanNeverBeReadEndsTheConnectionAtOnce)
    {
        // Frames follow each other with no marker: after a frame that cannot be read nothing can be found any more,
        // so the connection ends as soon as the frame is seen, not once a mebibyte more of data has filled the
        // receive ring.
        VqNetworkingTest::CompressorOnlyNetworking networking; // the server's connections get a run-length codec
        // One unreadable frame. The name goes into the trace so that a failure tells which row it
        // belongs to.
        struct Case
        {
            const char* m_name;
            Bytes m_frame;
        };
        const Case cases[] = {
            { "size above the largest frame", { 0, 0, 11, 0x40, 0x01 } },
            { "compressed payload that does not decode", { 1, 0, 12, 0, 3, 4, 5, 6 } },
        };
        // The first row is a bare header with the size 0x4001 = 16385, so the parser must act on
        // the header without waiting for the payload. The second has the compressed flag set and a
        // matching size of 3, so it fails in decoding and not for missing bytes.
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_serverListener.m_types.clear();
            m_serverListener.m_disconnects.clear();
            m_port = VqFrameworkTest::FreeLoopbackPort();
            ASSERT_TRUE(m_server->Listen(m_port));
            TcpSocket raw;
            ASSERT_TRUE(VqNetworkingTest::WaitFor([&] { return raw.Connect(Loopback(m_port), 0); }));
            // A good frame of type 7 comes first: it gets the connection approved, and its
            // dispatch shows that frames ahead of the bad one are still handed over.
            Bytes frames{ 0, 0, 7, 0, 1, 1 };
            frames.insert(frames.end(), c.m_frame.begin(), c.m_frame.end());
            ASSERT_EQ(raw.Send(frames.data(), static_cast<VQ::u32>(frames.size())), static_cast<VQ::s32>(frames.size()));
            ASSERT_TRUE(TickUntil([&] { return !m_serverListener.m_disconnects.empty(); }));
            EXPECT_EQ(m_serverListener.m_types, std::vector<PacketType>{ 7 });
            EXPECT_EQ(m_serverListener.m_disconnects[0].first, DisconnectReason::StreamError);
            EXPECT_EQ(m_serverListener.m_disconnects[0].second, DisconnectSide::Local);
            // The row ends with the connection removed and the port closed, because an interface
            // that still listens would refuse the Listen of the next row.
            ASSERT_TRUE(TickUntil([&] { return m_server->GetConnectionSet().GetConnectionCount() == 0; }));
            EXPECT_TRUE(m_server->StopListening());
        }
    }

    TEST_F(TcpNetworkInterfaceTest, ARejectedFirstPacketDisconnectsWithoutDispatch)
    {
        // Must be set before any packet arrives, because approval is asked for the first one.
        m_serverListener.m_approve = false;
        m_port = VqFrameworkTest::FreeLoopbackPort();
        ASSERT_TRUE(m_server->Listen(m_port));
        EXPECT_FALSE(m_server->Listen(m_port)) << "an interface listens once";
        ConnectionId id = InvalidConnectionId;
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                // As the client's listener hears of each attempt that fails while the port is not
                // open yet, the reports are dropped before the next one.
                m_clientListener.m_disconnects.clear();
                return (id = m_client->Connect(Loopback(m_port), 0)) != InvalidConnectionId;
            }));
        ASSERT_TRUE(TickUntil([&] { return !m_serverListener.m_disconnects.empty(); }));
        EXPECT_EQ(m_serverListener.m_disconnects[0].first, DisconnectReason::ConnectionRejected);
        EXPECT_EQ(m_serverListener.m_disconnects[0].second, DisconnectSide::Local);
        // The first initiating packet was used for the approval and then dropped, and the second
        // was not handed over either.
        EXPECT_TRUE(m_serverListener.m_types.empty());
        EXPECT_TRUE(m_server->StopListening());
    }

    TEST_F(TcpNetworkInterfaceTest, AListenRefusedWhileListeningKeepsThePortItListensOn)
    {
        m_port = VqFrameworkTest::FreeLoopbackPort();
        ASSERT_TRUE(m_server->Listen(m_port));
        const VQ::u16 other = VqFrameworkTest::FreeLoopbackPort();
        // The refused call must not overwrite the stored port. If it did, GetPort would name a
        // port nobody listens on.
        EXPECT_FALSE(m_server->Listen(other)) << "an interface listens once";
        EXPECT_EQ(m_server->GetPort(), m_port) << "the port it still listens on";
        EXPECT_TRUE(m_server->StopListening());
        EXPECT_TRUE(m_server->StopListening()) << "stopping twice is one stop";
        // Port 0 stands for not listening, and the second stop above leaves it so.
        EXPECT_EQ(m_server->GetPort(), 0);
        ASSERT_TRUE(m_server->Listen(other)) << "listening again after the stop";
        EXPECT_EQ(m_server->GetPort(), other);
        EXPECT_TRUE(m_server->StopListening());
    }

    TEST_F(TcpNetworkInterfaceTest, FramesLeaveAsFlagsTypeSizeAndPayload)
    {
        m_port = VqFrameworkTest::FreeLoopbackPort();
        TcpSocket raw;
        ASSERT_TRUE(raw.Listen(m_port));
        const ConnectionId id = m_client->Connect(Loopback(m_port), 0);
        ASSERT_NE(id, InvalidConnectionId);
        // The id is 2 because the two initiating packets took 0 and 1. The capture below checks
        // that all three leave in that order.
        EXPECT_EQ(m_client->SendUnreliablePacket(id, RawPacket({ 9, 8, 7 })), 2u);
        int accepted = -1;
        // Called on the descriptor directly, since the test needs the plain accepted stream and
        // not a TcpConnection.
        ASSERT_TRUE(VqNetworkingTest::WaitFor([&] { return (accepted = ::accept(raw.GetSocketFd(), nullptr, nullptr)) > 0; }));
        TcpSocket peer(accepted);
        Bytes received;
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                // TCP may deliver the frames in pieces, so they are collected until 26 bytes are
                // in: two initiating frames of 9 and one of 5 + 3 = 8. A count of zero or less
                // adds nothing and the loop tries again.
                VQ::u8 buffer[64];
                const VQ::s32 count = peer.Receive(buffer, sizeof(buffer));
                if (count > 0)
                {
                    received.insert(received.end(), buffer, buffer + count);
                }
                return received.size() >= 26;
            }));
        // Flags 0, type 1, size 4 and four zero bytes. The same frame is expected twice, followed
        // by the application packet of type 7.
        const Bytes initiate{ 0, 0, 1, 0, 4, 0, 0, 0, 0 };
        Bytes expected = initiate;
        expected.insert(expected.end(), initiate.begin(), initiate.end());
        expected.insert(expected.end(), { 0, 0, 7, 0, 3, 9, 8, 7 });
        EXPECT_EQ(received, expected);
    }

    TEST_F(TcpNetworkInterfaceTest, AConnectionDeletedThroughTheSetTakesItsQueuedRemovalAndItsDescriptorAlong)
    {
        m_port = VqFrameworkTest::FreeLoopbackPort();
        TcpSocket raw;
        ASSERT_TRUE(raw.Listen(m_port));
        // Looks the connection up anew at each call and does not check for null, so the id must
        // still be in the set.
        const auto descriptorOf = [&](ConnectionId id)
        { return static_cast<TcpConnection*>(m_client->GetConnectionSet().GetConnection(id))->GetSocket().GetSocketFd(); };

        // A disconnect queues the removal of the connection's descriptor; the application then deletes the
        // connection itself, and the next connect gets the same descriptor number from the system.
        const ConnectionId first = m_client->Connect(Loopback(m_port), 0);
        ASSERT_NE(first, InvalidConnectionId);
        const SocketFd descriptor = descriptorOf(first);
        // No update runs between the disconnect and the delete, so the queued removal is still
        // pending when the connection goes.
        EXPECT_TRUE(m_client->Disconnect(first, DisconnectReason::TerminatedByUser));
        EXPECT_TRUE(m_client->GetConnectionSet().DeleteConnection(first));
        const ConnectionId second = m_client->Connect(Loopback(m_port), 0);
        ASSERT_NE(second, InvalidConnectionId);
        // The system gives out the lowest free descriptor number, normally the one just closed. If
        // it did not, the check after the update would prove nothing, so the test stops here.
        ASSERT_EQ(descriptorOf(second), descriptor) << "the premise: the system hands the closed number out again";
        m_client->Update();
        EXPECT_NE(m_client->GetConnectionSet().GetConnection(second), nullptr) << "the earlier connection's removal is not carried out on it";

        // A connection deleted through the set leaves the wait with its descriptor.
        EXPECT_TRUE(m_client->GetConnectionSet().DeleteConnection(second));
        // Earlier messages are dropped so that the search below sees only what these updates log.
        // A closed descriptor left in the wait would make select fail.
        m_logged.clear();
        m_client->Update();
        m_client->Update();
        for (const std::string& message : LoggedMessages())
        {
            EXPECT_EQ(message.find("select returned an error"), std::string::npos) << message;
        }
    }

    // Descriptor 0 is a socket like any other: with standard input closed the connect gets it,
    // the update waits on it and sees the peer go, and the removal closes it again.
    TEST_F(TcpNetworkInterfaceTest, AConnectionOnDescriptorZeroWorksAndGivesItBack)
    {
        m_port = VqFrameworkTest::FreeLoopbackPort();
        TcpSocket raw;
        ASSERT_TRUE(raw.Listen(m_port));
        // Placed after `raw` is listening: a socket opened once standard input is closed would
        // take descriptor 0 itself, and the connect below would get another number.
        VqNetworkingTest::ScopedClosedStandardInput closedInput;
        const ConnectionId id = m_client->Connect(Loopback(m_port), 0);
        ASSERT_NE(id, InvalidConnectionId) << "connect failed on descriptor 0";
        auto* connection = static_cast<TcpConnection*>(m_client->GetConnectionSet().GetConnection(id));
        ASSERT_EQ(connection->GetSocket().GetSocketFd(), 0);
        int accepted = -1;
        ASSERT_TRUE(VqNetworkingTest::WaitFor([&] { return (accepted = ::accept(raw.GetSocketFd(), nullptr, nullptr)) >= 0; }));
        // The peer reads the two initiating packets (unread bytes would make its close a reset) and goes.
        VQ::u8 sink[256];
        ssize_t drained = 0;
        EXPECT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                // MSG_DONTWAIT returns -1 when nothing is waiting. The two initiating frames are 9
                // bytes each, 18 in all, so more than 9 drained bytes mean that the second has
                // begun to arrive.
                const ssize_t got = ::recv(accepted, sink, sizeof(sink), MSG_DONTWAIT);
                drained += got > 0 ? got : 0;
                return got < 0 && drained > 9; // both frames are in, nothing more waits
            }));
        ::close(accepted);
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                m_client->Update();
                return m_client->GetConnectionSet().GetConnectionCount() == 0;
            }))
            << "the update never saw the peer close descriptor 0";
        ASSERT_FALSE(m_clientListener.m_disconnects.empty());
        EXPECT_EQ(m_clientListener.m_disconnects.back().first, DisconnectReason::RemoteHostClosedConnection);
        // The guard object is still alive at this point, so standard input has not been put back
        // and descriptor 0 has to be closed.
        EXPECT_FALSE(VqNetworkingTest::IsDescriptorOpen(0));
    }

    TEST_F(TcpNetworkInterfaceTest, AWalkOverTheConnectionsMayDeleteTheOneItVisits)
    {
        // Declared in the test so that the listening socket outlives the walk. Closing it earlier
        // would reset the connections that were not accepted.
        TcpSocket raw;
        ASSERT_NO_FATAL_FAILURE(ConnectClientTimesTo(raw, 3));
        IConnectionSet& set = m_client->GetConnectionSet();
        std::vector<ConnectionId> visited;
        // Each visit removes the element the walk stands on. The walk must still reach the next
        // ones and visit ids 0, 1 and 2 exactly once.
        set.ForEachConnection(
            [&](IConnection& connection)
            {
                visited.push_back(connection.GetConnectionId());
                set.DeleteConnection(connection.GetConnectionId());
            });
        EXPECT_EQ(visited, (std::vector<ConnectionId>{ 0, 1, 2 }));
        EXPECT_EQ(set.GetConnectionCount(), 0u);
    }

    // The visitor may end the interface that owns the walked set, and even open a new one in its place (an
    // application restarting its interface as it goes over the connections): the walk ends there instead of reading
    // the destroyed set, or going on over the connections of the new interface, which may take the same memory.
    TEST_F(TcpNetworkInterfaceTest, AWalkOverTheConnectionsEndsWhereItsVisitorDestroysTheInterface)
    {
        TcpSocket raw;
        ASSERT_NO_FATAL_FAILURE(ConnectClientTimesTo(raw, 3));
        int visits = 0;
        m_client->GetConnectionSet().ForEachConnection(
            [&](IConnection&)
            {
                ++visits;
                // Destroys the set being walked while its ForEachConnection is still on the stack,
                // so after the visitor returns the walk may not read any member of it.
                m_client.reset();
                m_client = std::make_unique<TcpNetworkInterface>(VQ::Name::FromStringLiteral("tcpClient", nullptr), m_clientListener,
                    TrustZone::ExternalClientToServer, m_listenThread);
                // The new interface counts from 0 again, so its three connections have the same
                // ids as the old ones. A walk that went on by id would find them and raise the
                // count of visits.
                for (int i = 0; i < 3; ++i)
                {
                    m_client->Connect(Loopback(m_port), 0);
                }
            });
        EXPECT_EQ(visits, 1);
        EXPECT_EQ(m_client->GetConnectionSet().GetConnectionCount(), 3u) << "the new interface keeps its connections";
    }

    TEST_F(TcpNetworkInterfaceTest, AWalkWithAnEmptyVisitorIsReportedForEachConnectionAndThrowsNothing)
    {
        TcpSocket raw;
        ASSERT_NO_FATAL_FAILURE(ConnectClientTimesTo(raw, 2));
        // Calling an empty visitor is an error that is reported through an assert instead of an
        // exception. Two connections give two reports, so the walk goes on after the first.
        EXPECT_NO_THROW(m_client->GetConnectionSet().ForEachConnection(IConnectionSet::ConnectionVisitor()));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(2, "Bad function call!"));
    }

    //! Deletes, through m_set, the connection it is handed its first packet of.
    class DeletingOnReceiptListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection* connection, const IPacketHeader&, ISerializer&) override
        {
            ++m_received;
            // Taking the pointer out first limits the deletion to the first packet. Later packets
            // would only be counted, which is how the test notices that one was handed over too
            // many.
            if (IConnectionSet* set = std::exchange(m_set, nullptr))
            {
                set->DeleteConnection(connection->GetConnectionId());
            }
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason reason, DisconnectSide) override { m_reasons.push_back(reason); }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        IConnectionSet* m_set = nullptr;
        int m_received = 0;
        std::vector<DisconnectReason> m_reasons;
    };

    TEST_F(TcpNetworkInterfaceTest, AListenerMayDeleteTheConnectionItIsHandedAPacketOf)
    {
        DeletingOnReceiptListener listener;
        // A server of its own, with the special listener. The listener is declared first so that
        // it is still there when the server's destructor reports to it.
        TcpNetworkInterface server(VQ::Name::FromStringLiteral("deleting", nullptr), listener, TrustZone::ExternalClientToServer, m_listenThread);
        listener.m_set = &server.GetConnectionSet();
        const ConnectionId id = ConnectClientTo(server);
        ASSERT_NE(id, InvalidConnectionId);
        // With the two initiating frames this makes five for one connection, so after the deletion
        // in the first dispatch the server still has four in hand that must be dropped.
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(m_client->SendReliablePacket(id, RawPacket({ 1, 2, 3 })));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // so that the server's first read takes every frame
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                server.Update();
                return listener.m_received > 0 && server.GetConnectionSet().GetConnectionCount() == 0;
            }));
        // Extra updates after the connection has gone, to bring out any frame or report that is
        // still queued for it.
        for (int i = 0; i < 5; ++i)
        {
            server.Update();
        }
        EXPECT_EQ(listener.m_received, 1) << "nothing more is handed over for a deleted connection";
        EXPECT_EQ(listener.m_reasons, std::vector<DisconnectReason>{ DisconnectReason::ConnectionDeleted }) << "it was connected";
    }

    //! While it approves a first packet, disconnects every connection of m_set (the one it approves among them),
    //! and approves all the same.
    class DisconnectingOnApprovalListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override
        {
            // Disconnects from inside the approval, so the interface gets an answer of 1 for a
            // connection that has ended in the meantime. m_set must be assigned before the first
            // packet arrives, as it is not checked for null.
            m_set->ForEachConnection([](IConnection& connection) { connection.Disconnect(DisconnectReason::TerminatedByUser, DisconnectSide::Local); });
            return 1;
        }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override
        {
            ++m_received;
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason reason, DisconnectSide) override { m_reasons.push_back(reason); }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        IConnectionSet* m_set = nullptr;
        int m_received = 0;
        std::vector<DisconnectReason> m_reasons;
    };

    TEST_F(TcpNetworkInterfaceTest, AConnectionDisconnectedWhileItsFirstPacketIsApprovedStaysDisconnected)
    {
        DisconnectingOnApprovalListener listener;
        TcpNetworkInterface server(VQ::Name::FromStringLiteral("approving", nullptr), listener, TrustZone::ExternalClientToServer, m_listenThread);
        // Set before the client connects, because the approval callback dereferences it without a
        // check.
        listener.m_set = &server.GetConnectionSet();
        ASSERT_NE(ConnectClientTo(server), InvalidConnectionId);
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                server.Update();
                return !listener.m_reasons.empty() && server.GetConnectionSet().GetConnectionCount() == 0;
            }));
        for (int i = 0; i < 5; ++i)
        {
            server.Update();
        }
        // The approval came back positive, yet it must not bring the connection back to Connected
        // or let the initiating packets through.
        EXPECT_EQ(listener.m_received, 0) << "a disconnected connection is handed no packet";
        EXPECT_EQ(listener.m_reasons, std::vector<DisconnectReason>{ DisconnectReason::TerminatedByUser }) << "one disconnect, heard once";
    }

    TEST_F(TcpNetworkInterfaceTest, AConnectionDisconnectedWhileItsConnectIsReportedIsRemoved)
    {
        // Outgoing: the client's listener disconnects the connection it is told of.
        m_port = VqFrameworkTest::FreeLoopbackPort();
        TcpSocket raw;
        ASSERT_TRUE(raw.Listen(m_port));
        // Connect still returns a valid id even though the listener ended the connection during
        // the call. The connection remains in the set until the update below removes it.
        m_clientListener.m_disconnectOnConnect = true;
        ASSERT_NE(m_client->Connect(Loopback(m_port), 0), InvalidConnectionId);
        // Switched off again so that the client's connections in the second half are ended by the
        // server's listener alone.
        m_clientListener.m_disconnectOnConnect = false;
        m_client->Update();
        EXPECT_EQ(m_client->GetConnectionSet().GetConnectionCount(), 0u) << "an outgoing connection";
        ASSERT_EQ(m_clientListener.m_disconnects.size(), 1u);
        EXPECT_EQ(m_clientListener.m_disconnects[0].first, DisconnectReason::TerminatedByUser);

        // Accepted: the server's listener disconnects the connection it is told of.
        m_serverListener.m_disconnectOnConnect = true;
        m_port = VqFrameworkTest::FreeLoopbackPort();
        ASSERT_TRUE(m_server->Listen(m_port));
        ASSERT_TRUE(VqNetworkingTest::WaitFor([&] { return m_client->Connect(Loopback(m_port), 0) != InvalidConnectionId; }));
        // Both conditions are needed: the set is also empty before the connection is accepted, so
        // an empty set alone would end the wait too early.
        EXPECT_TRUE(TickUntil([&] { return !m_serverListener.m_connected.empty() && m_server->GetConnectionSet().GetConnectionCount() == 0; }))
            << "an accepted connection";
        EXPECT_EQ(m_serverListener.m_disconnects.size(), 1u);
    }

    TEST_F(TcpNetworkInterfaceTest, AListenerMayDeleteTheConnectionOrItsInterfaceWhenItHearsItDisconnect)
    {
        // An application disconnecting outside the update, whose listener lets the connection or the whole
        // interface go when it hears of the disconnect: nothing of either may be touched afterwards.
        using Disconnect = std::function<bool(TcpNetworkInterface&, ConnectionId)>;
        // The two ways differ in what is on the stack when the listener acts: the interface and
        // its connection, or the connection alone. With the loop over destroyInterface this gives
        // four combinations.
        const std::pair<const char*, Disconnect> ways[] = {
            { "through the interface", [](TcpNetworkInterface& client, ConnectionId id) { return client.Disconnect(id, DisconnectReason::TerminatedByUser); } },
            { "through the connection",
                [](TcpNetworkInterface& client, ConnectionId id)
                { return client.GetConnectionSet().GetConnection(id)->Disconnect(DisconnectReason::TerminatedByUser, DisconnectSide::Local); } },
        };
        for (const bool destroyInterface : { false, true })
        {
            for (const auto& [name, disconnect] : ways)
            {
                SCOPED_TRACE(std::string(name) + (destroyInterface ? ", the interface destroyed" : ", the connection deleted"));
                // The passes that destroy the interface leave m_client empty, so it is created
                // again before the next connect.
                if (!m_client)
                {
                    m_client = std::make_unique<TcpNetworkInterface>(VQ::Name::FromStringLiteral("tcpClient", nullptr), m_clientListener,
                        TrustZone::ExternalClientToServer, m_listenThread);
                }
                const ConnectionId id = ListenAndConnect();
                m_clientListener.m_disconnects.clear();
                bool heard = false;
                // The id is captured by value and the rest by reference. The handler runs once,
                // inside disconnect() below, while those locals are still alive.
                m_clientListener.m_onDisconnect = [&, id = id](IConnection&)
                {
                    heard = true;
                    if (destroyInterface)
                    {
                        m_client.reset();
                    }
                    else
                    {
                        m_client->GetConnectionSet().DeleteConnection(id);
                    }
                };
                // The reference passed in may be dangling by the time the call returns, so the
                // answer of true has to be produced without touching the interface or the
                // connection again.
                EXPECT_TRUE(disconnect(*m_client, id));
                EXPECT_TRUE(heard);
                EXPECT_EQ(m_clientListener.m_disconnects.size(), 1u) << "heard once, and not again when deleted";
                if (m_client)
                {
                    EXPECT_EQ(m_client->GetConnectionSet().GetConnection(id), nullptr);
                    m_client->Update();
                    EXPECT_EQ(m_client->GetConnectionSet().GetConnectionCount(), 0u);
                }
                // The server is updated alone, because m_client may be gone and TickUntil would
                // dereference it.
                EXPECT_TRUE(VqNetworkingTest::WaitFor(
                    [&]
                    {
                        m_server->Update();
                        return m_server->GetConnectionSet().GetConnectionCount() == 0;
                    }))
                    << "the peer sees the stream close";
                // Puts the server back for the next pass: ListenAndConnect needs an interface that
                // is not listening and waits for exactly two received packets.
                m_server->StopListening();
                m_serverListener.m_types.clear();
            }
        }
    }

    using DestroyingOwnerListener = VqNetworkingTest::DestroyingOwnerListener<TcpNetworkInterface>;

    TEST_F(TcpNetworkInterfaceTest, AnOwnerMayDestroyTheInterfaceFromInsideAListenersCallOfItsUpdate)
    {
        using When = DestroyingOwnerListener::When;
        // The three moments lie at different depths of the same update: while accepting, during
        // the approval of the first packet and during dispatch. In each of them the update must
        // return without touching the destroyed interface.
        for (const auto& [when, name] : { std::pair{ When::Connected, "told of the accepted connection" },
                 std::pair{ When::Approving, "approving its first packet" }, std::pair{ When::Received, "handed a packet" } })
        {
            SCOPED_TRACE(name);
            DestroyingOwnerListener listener;
            listener.m_when = when;
            // The listener owns the interface that reports to it, so resetting m_owner inside a
            // callback destroys the object whose Update is running.
            listener.m_owner = std::make_unique<TcpNetworkInterface>(
                VQ::Name::FromStringLiteral("destroying", nullptr), listener, TrustZone::ExternalClientToServer, m_listenThread);
            const ConnectionId id = ConnectClientTo(*listener.m_owner);
            ASSERT_NE(id, InvalidConnectionId);
            // Both initiating packets and one more are on their way, so that the update has more to hand over.
            ASSERT_TRUE(m_client->SendReliablePacket(id, RawPacket({ 1 })));
            ASSERT_TRUE(VqNetworkingTest::WaitFor(
                [&]
                {
                    // Update may have destroyed the interface in an earlier pass, so the owner is
                    // checked before each call. An empty owner is also what ends the wait.
                    if (listener.m_owner)
                    {
                        listener.m_owner->Update();
                    }
                    return !listener.m_owner;
                }));
            EXPECT_LE(listener.m_disconnects, 1) << "a connection reported gone at most once";
            // Either sign is enough: the client's listener heard of the end, or the connection has
            // already been removed from its set.
            EXPECT_TRUE(TickUntil([&] { return m_client->GetConnectionSet().GetConnectionCount() == 0 || !m_clientListener.m_disconnects.empty(); }))
                << "the peer sees the stream close";
            m_clientListener.m_disconnects.clear();
        }
    }

    TEST_F(TcpNetworkInterfaceTest, AnOwnerMayDestroyTheInterfaceWhenItHearsOfAFrameThatCanNeverBeRead)
    {
        // The frame parser ends the stream itself; the listener it tells may take the whole interface down, and
        // the receive that found the frame must not touch the connection or the interface's figures after that.
        VqNetworkingTest::CompressorOnlyNetworking networking;
        const std::pair<const char*, Bytes> frames[] = {
            { "size above the largest frame", { 0, 0, 11, 0x40, 0x01 } },
            { "compressed payload that does not decode", { 1, 0, 12, 0, 3, 4, 5, 6 } },
        };
        for (const auto& [name, frame] : frames)
        {
            SCOPED_TRACE(name);
            DestroyingOwnerListener listener;
            // The interface is destroyed from the disconnect report itself, which the parser
            // triggers in the middle of a receive.
            listener.m_when = DestroyingOwnerListener::When::Disconnected;
            listener.m_owner = std::make_unique<TcpNetworkInterface>(
                VQ::Name::FromStringLiteral("destroying", nullptr), listener, TrustZone::ExternalClientToServer, m_listenThread);
            m_port = VqFrameworkTest::FreeLoopbackPort();
            ASSERT_TRUE(listener.m_owner->Listen(m_port));
            TcpSocket raw;
            ASSERT_TRUE(VqNetworkingTest::WaitFor([&] { return raw.Connect(Loopback(m_port), 0); }));
            // The valid frame in front gets the connection approved first, so it is an established
            // connection that ends on the bad frame.
            Bytes bytes{ 0, 0, 7, 0, 1, 1 };
            bytes.insert(bytes.end(), frame.begin(), frame.end());
            ASSERT_EQ(raw.Send(bytes.data(), static_cast<VQ::u32>(bytes.size())), static_cast<VQ::s32>(bytes.size()));
            ASSERT_TRUE(VqNetworkingTest::WaitFor(
                [&]
                {
                    if (listener.m_owner)
                    {
                        listener.m_owner->Update();
                    }
                    return !listener.m_owner;
                }));
            // Exactly one report: destroying the interface from within it must not announce the
            // same connection a second time.
            EXPECT_EQ(listener.m_disconnects, 1);
        }
    }

    TEST_F(TcpNetworkInterfaceTest, AnOwnerMayDestroyTheInterfaceWhenTheFirstOfSeveralDeletedConnectionsReports)
    {
        // The connections deleted inside a listener's call are destroyed when the update ends; the first to report
        // may destroy the interface, and the others must then report from its destruction, not after it.
        VqNetworkingTest::DeletingEveryConnectionListener<TcpNetworkInterface> listener;
        // Holds the deletion back until at least two connections have been reported and all of
        // them are Connected. An unfinished one would not report its deletion and would spoil the
        // count of two. A connection missing from the set also makes the answer false.
        listener.m_deleteNow = [&listener](IConnectionSet& set)
        {
            return listener.m_connected.size() >= 2 &&
                std::all_of(listener.m_connected.begin(), listener.m_connected.end(),
                    [&set](ConnectionId id)
                    {
                        const IConnection* connection = set.GetConnection(id);
                        return connection && connection->GetConnectionState() == ConnectionState::Connected;
                    });
        };
        listener.m_owner = std::make_unique<TcpNetworkInterface>(
            VQ::Name::FromStringLiteral("destroying", nullptr), listener, TrustZone::ExternalClientToServer, m_listenThread);
        const ConnectionId first = ConnectClientTo(*listener.m_owner);
        ASSERT_NE(first, InvalidConnectionId);
        const ConnectionId second = m_client->Connect(Loopback(m_port), 0);
        ASSERT_NE(second, InvalidConnectionId);
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                if (listener.m_owner)
                {
                    // Sent again on each pass, so that packets still arrive and call the listener
                    // after both connections have been approved.
                    m_client->SendReliablePacket(first, RawPacket({ 1 }));
                    m_client->SendReliablePacket(second, RawPacket({ 2 }));
                    listener.m_owner->Update();
                }
                return !listener.m_owner;
            }));
        // The first report destroys the interface and the second has to come from within that
        // destruction. The next check makes sure that no report came later than that.
        EXPECT_EQ(listener.m_deletionReports, 2) << "each connected connection reports its deletion once";
        EXPECT_EQ(listener.m_toldAfterTheInterfaceWent, 0);
    }

    TEST_F(TcpNetworkInterfaceTest, ConnectingAConnectionAgainIsRefusedAndLeavesItAsItWas)
    {
        // A second connect disconnected the connection, which queued it for removal, swapped its socket for one
        // the interface never waits on, and answered success for a connection the next update removed.
        struct Case
        {
            const char* m_name;
            bool m_disconnectFirst;
        };
        ConnectionId id = ListenAndConnect();
        for (const Case& row : { Case{ "connected", false }, Case{ "disconnected before", true } })
        {
            SCOPED_TRACE(row.m_name);
            if (row.m_disconnectFirst)
            {
                // A second connection to the same server.
                const std::size_t accepted = m_serverListener.m_types.size();
                // The server already listens, so a single connect is enough. Its two initiating
                // packets come on top of those counted in `accepted`.
                id = m_client->Connect(Loopback(m_port), 0);
                ASSERT_TRUE(TickUntil([&] { return m_serverListener.m_types.size() == accepted + 2; }));
            }
            auto* connection = static_cast<TcpConnection*>(m_client->GetConnectionSet().GetConnection(id));
            ASSERT_NE(connection, nullptr);
            if (row.m_disconnectFirst)
            {
                ASSERT_TRUE(connection->Disconnect(DisconnectReason::TerminatedByUser, DisconnectSide::Local));
            }
            // State and report count are saved just before the call, as both must be the same
            // after it, whichever state the row starts from.
            const ConnectionState state = connection->GetConnectionState();
            const std::size_t disconnects = m_clientListener.m_disconnects.size();
            EXPECT_FALSE(connection->Connect(0));
            EXPECT_EQ(connection->GetConnectionState(), state);
            EXPECT_EQ(m_clientListener.m_disconnects.size(), disconnects) << "the listener hears nothing of a refused connect";
            if (row.m_disconnectFirst)
            {
                // The removal that the disconnect queued still has to happen. A connect that went
                // through would have cancelled or confused it.
                EXPECT_TRUE(TickUntil([&] { return m_client->GetConnectionSet().GetConnection(id) == nullptr; })) << "removed as before";
            }
            else
            {
                // Sending a packet through shows that the connection kept its working socket, and
                // the pointer comparison that it is the same object.
                ASSERT_TRUE(m_client->SendReliablePacket(id, RawPacket({ 9 })));
                EXPECT_TRUE(TickUntil([&] { return !m_serverListener.m_payloads.empty() && m_serverListener.m_payloads.back() == Bytes{ 9 }; }))
                    << "the connection still carries packets";
                EXPECT_EQ(m_client->GetConnectionSet().GetConnection(id), connection);
            }
        }
    }

    TEST_F(TcpNetworkInterfaceTest, AListenerToldOfAConnectionReachesItThroughItsInterface)
    {
        // Told of a new connection, a listener greets it through the interface by its id. The interface told the
        // listener before it held the connection, so the lookup failed and the greeting was dropped.
        m_serverListener.m_greeting.m_interface = m_server.get();
        m_clientListener.m_greeting.m_interface = m_client.get();
        ConnectClientTo(*m_server);
        // The server gets two initiating packets and one greeting, three in all, and the client
        // gets the server's greeting.
        ASSERT_TRUE(TickUntil([&] { return m_serverListener.m_types.size() == 3 && !m_clientListener.m_types.empty(); }))
            << "packets received: server " << m_serverListener.m_types.size() << " (two initiating ones first), client "
            << m_clientListener.m_types.size();
        for (const RecordingListener* listener : { &m_serverListener, &m_clientListener })
        {
            // One entry each means that each side was told of one connection. A failed connect
            // attempt makes no call to OnConnect and so adds no entry.
            EXPECT_EQ(listener->m_greeting.m_found, std::vector<bool>{ true });
            EXPECT_EQ(listener->m_greeting.m_sent, std::vector<bool>{ true });
        }
        EXPECT_EQ(m_serverListener.m_payloads.back(), (Bytes{ 5 })) << "the client's greeting";
        EXPECT_EQ(m_clientListener.m_payloads.back(), (Bytes{ 5 })) << "the server's greeting";
    }

    TEST_F(TcpNetworkInterfaceTest, APortThatCannotBeOpenedDoesNotHoldUpAcceptingOnTheOthers)
    {
        const VQ::u16 busy = VqFrameworkTest::FreeLoopbackPort();
        TcpSocket squatter;
        // Occupies the port before the interface asks for it, so the listen thread cannot open it.
        ASSERT_TRUE(squatter.Listen(busy));
        RecordingListener blockedListener;
        TcpNetworkInterface blocked(VQ::Name::FromStringLiteral("blocked", nullptr), blockedListener, TrustZone::ExternalClientToServer,
            m_listenThread);
        // Listen only registers the port, so it answers true here. It is registered before the
        // server's port, so the failing one is already there when the server starts to listen.
        ASSERT_TRUE(blocked.Listen(busy)) << "registered; the listen thread fails to open the port at each update";
        ListenAndConnect();
        EXPECT_EQ(m_serverListener.m_connected.size(), 1u) << "the server's port accepts all the same";
        EXPECT_EQ(m_serverListener.m_types.size(), 2u);
    }

    TEST_F(TcpNetworkInterfaceTest, DestroyingAnInterfaceReportsEachConnectedConnectionFromAnEmptiedSet)
    {
        ListenAndConnect();
        ASSERT_NE(m_client->Connect(Loopback(m_port), 0), InvalidConnectionId);
        // Four packets are two initiating ones from each connection, so both have been approved.
        // Only a connected connection reports its deletion.
        ASSERT_TRUE(TickUntil([&] { return m_server->GetConnectionSet().GetConnectionCount() == 2 && m_serverListener.m_types.size() == 4; }));
        // The listener walks the set while the server is being destroyed, so the set must stay
        // usable and already be empty at that time. Nothing walks it after the reset.
        m_serverListener.m_walkOnDisconnect = &m_server->GetConnectionSet();
        m_server.reset();
        ASSERT_EQ(m_serverListener.m_disconnects.size(), 2u);
        EXPECT_EQ(m_serverListener.m_disconnects[0].first, DisconnectReason::ConnectionDeleted);
        EXPECT_EQ(m_serverListener.m_foundOnDisconnect, (std::vector<int>{ 0, 0 })) << "the set is emptied before its connections are destroyed";
    }

    TEST_F(TcpNetworkInterfaceTest, AFullSendBufferRefusesThePacketWithinTheCallersLimit)
    {
        TcpSocket raw;
        ConnectionId id = InvalidConnectionId;
        // No update runs during the fill, so any room can come only from the sends themselves.
        const auto refusedAfter = FillTheSendRingOfAConnectionNobodyReads(raw, id, VQ::TimeMs{ 200 });
        ASSERT_TRUE(refusedAfter.has_value());
        // The lower bound shows that the send did wait, and the upper bound of two seconds leaves
        // slack for a busy machine.
        EXPECT_GE(*refusedAfter, std::chrono::milliseconds(200)) << "it waits for room as long as it is allowed";
        EXPECT_LT(*refusedAfter, std::chrono::seconds(2)) << "and no longer";
        EXPECT_EQ(m_client->GetConnectionSet().GetConnection(id)->GetConnectionState(), ConnectionState::Connecting)
            << "the connection keeps its state";
    }

    TEST_F(TcpNetworkInterfaceTest, ASendToAConnectionThatEndedWithAFullSendBufferIsRefusedAtOnce)
    {
        using Clock = std::chrono::steady_clock;
        TcpSocket raw;
        ConnectionId id = InvalidConnectionId;
        ASSERT_TRUE(FillTheSendRingOfAConnectionNobodyReads(raw, id, VQ::TimeMs{ 100 }).has_value());
        const RawPacket packet(Bytes(16000, 0x5A));
        // Closing the port that never accepted resets the connection waiting in it.
        raw.Close();
        // The limit of 3000 ms is well above the one second allowed below, so a send that waited
        // out its limit would fail the check.
        net_TcpSendTimeoutMs = VQ::TimeMs{ 3000 };
        // The first sends find the reset and end the connection; none of them may wait for room that cannot come.
        Clock::duration longest{};
        // The first attempts may still be the ones that discover the reset, and later ones meet a
        // connection that has already ended. Each must be refused, and the longest wait is the one
        // that is judged.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const Clock::time_point start = Clock::now();
            EXPECT_FALSE(m_client->SendReliablePacket(id, packet));
            longest = std::max(longest, Clock::now() - start);
        }
        net_TcpSendTimeoutMs = VQ::TimeMs{ 10000 };
        // Asserted before the pointer is used for its state. No update has run since the
        // connection ended, so it has not been removed yet.
        ASSERT_NE(m_client->GetConnectionSet().GetConnection(id), nullptr) << "it stays in the set until the next update";
        EXPECT_EQ(m_client->GetConnectionSet().GetConnection(id)->GetConnectionState(), ConnectionState::Disconnected);
        EXPECT_LT(longest, std::chrono::seconds(1));
        m_client->Update();
        EXPECT_EQ(m_client->GetConnectionSet().GetConnection(id), nullptr);
    }

    TEST_F(TcpNetworkInterfaceTest, AnOwnerMayDestroyTheInterfaceWhenASendWaitingForRoomFindsTheConnectionReset)
    {
        // The send that waits for room flushes, the flush finds the peer gone and ends the connection, and the
        // listener told of that lets the whole interface go: the waiting send must stop there.
        TcpSocket raw;
        ConnectionId id = InvalidConnectionId;
        ASSERT_TRUE(FillTheSendRingOfAConnectionNobodyReads(raw, id, VQ::TimeMs{ 100 }).has_value());
        raw.Close();
        // Resets the interface while its own SendReliablePacket is still on the stack, so that
        // call has to return false without reading any member again.
        m_clientListener.m_onDisconnect = [this](IConnection&) { m_client.reset(); };
        net_TcpSendTimeoutMs = VQ::TimeMs{ 3000 };
        const RawPacket packet(Bytes(16000, 0x5A));
        // The second condition stops the loop once the listener has destroyed the interface, as
        // there is nothing left to send through.
        for (int attempt = 0; attempt < 3 && m_client; ++attempt)
        {
            EXPECT_FALSE(m_client->SendReliablePacket(id, packet));
        }
        net_TcpSendTimeoutMs = VQ::TimeMs{ 10000 };
        EXPECT_EQ(m_client, nullptr);
        EXPECT_EQ(m_clientListener.m_disconnects.size(), 1u);
    }

    TEST_F(TcpNetworkInterfaceTest, AListenerMayDeleteTheConnectionWhenASendWaitingForRoomFindsItReset)
    {
        // As above, but the listener lets only the connection go, outside any update: the waiting send must not
        // touch the connection's ring again once its flush has ended it.
        TcpSocket raw;
        ConnectionId id = InvalidConnectionId;
        ASSERT_TRUE(FillTheSendRingOfAConnectionNobodyReads(raw, id, VQ::TimeMs{ 100 }).has_value());
        raw.Close();
        // The id is captured by reference, which is fine because it lives in the test and the
        // action runs inside the sends below.
        m_clientListener.m_onDisconnect = [this, &id](IConnection&) { m_client->GetConnectionSet().DeleteConnection(id); };
        net_TcpSendTimeoutMs = VQ::TimeMs{ 3000 };
        const RawPacket packet(Bytes(16000, 0x5A));
        // All three attempts run here, since the interface survives. Once the connection has been
        // deleted, a send to its unknown id must also answer false.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            EXPECT_FALSE(m_client->SendReliablePacket(id, packet));
        }
        net_TcpSendTimeoutMs = VQ::TimeMs{ 10000 };
        EXPECT_EQ(m_client->GetConnectionSet().GetConnection(id), nullptr);
        EXPECT_EQ(m_clientListener.m_disconnects.size(), 1u);
    }

    // For the stress duration the server keeps opening a new port, taking a
    // handful of connections through the listen thread, receiving one numbered
    // frame from each and closing again: every connection is accepted once,
    // every frame arrives once, and every connection ends on both sides.
    TEST_F(TcpNetworkInterfaceTest, ListeningConnectingAndClosingOverAndOverLosesNoConnectionOrFrame)
    {
        constexpr int Connections = 4;
        const VqTest::StressClock clock;
        // The check for round 0 guarantees one full round even if the clock has already run out.
        for (unsigned round = 0; round == 0 || clock.Running(); ++round)
        {
            m_port = VqFrameworkTest::FreeLoopbackPort();
            ASSERT_TRUE(m_server->Listen(m_port)) << "round " << round;
            ConnectionId first = InvalidConnectionId;
            ASSERT_TRUE(VqNetworkingTest::WaitFor(
                [&]
                {
                    // The end of the round expects exactly four client disconnects, so the
                    // rejections from attempts made before the port opened must not be counted.
                    m_clientListener.m_disconnects.clear();
                    first = m_client->Connect(Loopback(m_port), 0);
                    return first != InvalidConnectionId;
                }))
                << "round " << round << ": the listen thread never opened the port";
            std::vector<ConnectionId> ids{ first };
            // The first connect proved that the port is open, so the other three are made without
            // a retry and have to succeed.
            while (ids.size() < Connections)
            {
                const ConnectionId id = m_client->Connect(Loopback(m_port), 0);
                ASSERT_NE(id, InvalidConnectionId) << "round " << round;
                ids.push_back(id);
            }
            for (int i = 0; i < Connections; ++i)
            {
                // The round number makes a frame left over from an earlier round stand out. It is
                // cut to one byte, so round 256 is sent as 0, and the expected frames are cut in
                // the same way.
                ASSERT_TRUE(m_client->SendReliablePacket(ids[i], RawPacket({ static_cast<VQ::u8>(round), static_cast<VQ::u8>(i) })));
            }
            // Each connection brings two initiating packets and one numbered frame, so four of
            // them give 12.
            ASSERT_TRUE(TickUntil([&] { return m_serverListener.m_types.size() == 3 * Connections; }))
                << "round " << round << ": " << m_serverListener.m_types.size() << " frames";
            std::vector<Bytes> frames;
            for (std::size_t p = 0; p < m_serverListener.m_types.size(); ++p)
            {
                // Type 7 picks out the application frames. The initiating packets have type 1 and
                // are left out of the comparison.
                if (m_serverListener.m_types[p] == 7)
                {
                    frames.push_back(m_serverListener.m_payloads[p]);
                }
            }
            // Frames from different connections may arrive in any order. Sorting puts them in
            // ascending order of their second byte, which is how `expected` is built.
            std::sort(frames.begin(), frames.end());
            std::vector<Bytes> expected;
            for (int i = 0; i < Connections; ++i)
            {
                expected.push_back({ static_cast<VQ::u8>(round), static_cast<VQ::u8>(i) });
            }
            ASSERT_EQ(frames, expected) << "round " << round;
            ASSERT_EQ(m_serverListener.m_connected.size(), static_cast<std::size_t>(Connections)) << "round " << round;

            // The port is closed while the connections are still up: stopping ends the listening
            // and leaves accepted connections to be ended one by one below.
            EXPECT_TRUE(m_server->StopListening());
            for (const ConnectionId id : ids)
            {
                EXPECT_TRUE(m_client->Disconnect(id, DisconnectReason::TerminatedByUser));
            }
            ASSERT_TRUE(TickUntil(
                [&]
                {
                    return m_server->GetConnectionSet().GetConnectionCount() == 0 && m_client->GetConnectionSet().GetConnectionCount() == 0;
                }))
                << "round " << round;
            ASSERT_EQ(m_serverListener.m_disconnects.size(), static_cast<std::size_t>(Connections)) << "round " << round;
            ASSERT_EQ(m_clientListener.m_disconnects.size(), static_cast<std::size_t>(Connections)) << "round " << round;
            // The counts in a round are absolute, 12 packets and 4 connections, so both listeners
            // start the next round empty. This also drops pointers to connections that are gone.
            for (RecordingListener* listener : { &m_serverListener, &m_clientListener })
            {
                listener->m_connected.clear();
                listener->m_types.clear();
                listener->m_payloads.clear();
                listener->m_disconnects.clear();
            }
        }
    }

    // The server ends its connection first, so that connection's end waits out its time on the listening port:
    // the server stopped and started again must still take that port back at once.
    TEST_F(TcpNetworkInterfaceTest, AServerThatEndedItsConnectionListensOnTheSamePortAgain)
    {
        ListenAndConnect();
        ASSERT_EQ(m_serverListener.m_connected.size(), 1u);
        m_serverListener.m_connected[0]->Disconnect(DisconnectReason::TerminatedByUser, DisconnectSide::Local);
        // Both sides must have let the connection go before the restart, so that what remains on
        // the port is the system's own record of it.
        ASSERT_TRUE(TickUntil(
            [&] { return m_server->GetConnectionSet().GetConnectionCount() == 0 && m_client->GetConnectionSet().GetConnectionCount() == 0; }));
        EXPECT_TRUE(m_server->StopListening());

        // Reuses the port in m_port instead of asking for a free one, since taking back the same
        // port is the point.
        ASSERT_TRUE(m_server->Listen(m_port));
        ConnectionId again = InvalidConnectionId;
        // Listen succeeds before the port is really open, so only a connect that gets through
        // shows that the listen thread took it.
        EXPECT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                again = m_client->Connect(Loopback(m_port), 0);
                return again != InvalidConnectionId;
            }))
            << "the listen thread never took the port back";
        EXPECT_TRUE(TickUntil([&] { return m_server->GetConnectionSet().GetConnectionCount() == 1; }));
    }

    TEST_F(TcpNetworkInterfaceTest, ListeningAndStoppingInEveryOrderLeaveOnePortOpenOrNone)
    {
        m_port = VqFrameworkTest::FreeLoopbackPort();
        // Hooks through which the matrix creates, starts, stops and inspects an interface. They
        // all use the same port and the fixture's shared listen thread.
        VqTest::LifecycleCalls<TcpNetworkInterface> calls;
        calls.make = [this]
        {
            return std::make_unique<TcpNetworkInterface>(
                VQ::Name::FromStringLiteral("tcpMatrix", nullptr), m_serverListener, TrustZone::ExternalClientToServer, m_listenThread);
        };
        calls.start = [this](TcpNetworkInterface& server) { return server.Listen(m_port); };
        calls.stop = [](TcpNetworkInterface& server) { server.StopListening(); };
        calls.state = [this](TcpNetworkInterface& server)
        {
            // The listen thread opens and closes the port at its next update.
            const bool listening = server.GetPort() == m_port;
            // Waits for the listen thread to catch up with the last call. The result is ignored on
            // purpose: after a time-out the text below shows the mismatch in its port count or
            // open state.
            VqNetworkingTest::WaitFor([&] { return server.IsOpen() == listening && m_listenThread.GetSocketCount() == (listening ? 1u : 0u); });
            return std::string(listening ? "listening" : "not listening") + (server.IsOpen() ? ", open" : ", closed") + ", " +
                std::to_string(m_listenThread.GetSocketCount()) + " ports, " + std::to_string(server.GetConnectionSet().GetConnectionCount()) +
                " connections";
        };
        // A client connects, greets and leaves again: a round of use that leaves nothing the state could show, so
        // the matrix's row for a restart after use cannot tell anything from it. It runs below on its own.
        const auto connectAndLeave = [this](TcpNetworkInterface& server)
        {
            // The listener keeps its packets over several calls, so the count is taken as a
            // baseline instead of being expected to start at zero.
            const std::size_t before = m_serverListener.m_types.size();
            ConnectionId id = InvalidConnectionId;
            ASSERT_TRUE(VqNetworkingTest::WaitFor(
                [&]
                {
                    id = m_client->Connect(Loopback(m_port), 0);
                    return id != InvalidConnectionId;
                }));
            // TickUntil would update m_server, but here the interface made by the hook has to be
            // updated together with the client.
            const auto tick = [&](auto done)
            {
                return VqNetworkingTest::WaitFor(
                    [&]
                    {
                        server.Update();
                        m_client->Update();
                        return done();
                    });
            };
            ASSERT_TRUE(tick([&] { return m_serverListener.m_types.size() >= before + 2; })) << "the server heard the client";
            EXPECT_TRUE(m_client->Disconnect(id, DisconnectReason::TerminatedByUser));
            // Leaves no connection on either side, so the state text afterwards can be compared
            // with the one taken right after the start.
            ASSERT_TRUE(tick([&] { return server.GetConnectionSet().GetConnectionCount() == 0 && m_client->GetConnectionSet().GetConnectionCount() == 0; }));
        };
        calls.launchWork = [this](TcpNetworkInterface& server)
        {
            // A client the listen thread accepts while the interface never updates, and a connect of the interface's own.
            m_client->Connect(Loopback(m_port), 0);
            // The results are ignored, as both connects may fail when the port is not open at that
            // time. Either way the interface has to stop or be destroyed cleanly with such work
            // pending.
            server.Connect(Loopback(m_port), 0);
        };
        VqTest::RunLifecycleMatrix(calls);
        {
            SCOPED_TRACE("a client reaches the interface again after a stop that followed real use");
            std::unique_ptr<TcpNetworkInterface> server = calls.make();
            ASSERT_TRUE(calls.start(*server));
            // The reference text, which should name one open port and no connections. It must be
            // the same after use, after the restart and after a second use.
            const std::string started = calls.state(*server);
            connectAndLeave(*server);
            EXPECT_EQ(calls.state(*server), started);
            calls.stop(*server);
            ASSERT_TRUE(calls.start(*server));
            EXPECT_EQ(calls.state(*server), started);
            connectAndLeave(*server);
            EXPECT_EQ(calls.state(*server), started);
            calls.stop(*server);
        }
        // The clients left behind see their server go.
        EXPECT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                // Clients connected by the matrix are still in the client's set. Its updates
                // notice that their server side has gone and remove them.
                m_client->Update();
                return m_client->GetConnectionSet().GetConnectionCount() == 0;
            }));
        EXPECT_EQ(m_listenThread.GetSocketCount(), 0u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST(TcpRingBuffer, MovesUnreadBytesDownInsteadOfWrapping)
    {
        TcpRingBuffer ring;
        VQ::u8* first = ring.ReserveForWrite(TcpRingBuffer::Capacity - 10);
        ASSERT_NE(first, nullptr);
        first[0] = 42;
        ring.CommitWrite(TcpRingBuffer::Capacity - 10);
        // Starts at 0, so 10 unread bytes remain from Capacity - 20 to Capacity - 10, with 10 free
        // bytes behind them.
        ring.CommitRead(TcpRingBuffer::Capacity - 20); // 10 unread bytes remain near the end
        EXPECT_EQ(ring.GetReadSize(), 10u);
        // 1000 bytes do not fit into the 10 free ones at the end. Room in one piece exists only if
        // the unread bytes move to the front.
        ASSERT_NE(ring.ReserveForWrite(1000), nullptr) << "the unread bytes move to the start";
        EXPECT_EQ(ring.GetReadSize(), 10u);
        // With 10 bytes unread, at most Capacity - 10 can be free, so a request for the full
        // capacity gets null and the unread bytes are kept.
        EXPECT_EQ(ring.ReserveForWrite(TcpRingBuffer::Capacity), nullptr);
        // One more than the 10 unread bytes. The whole call is refused, not cut down to 10, so the
        // size stays as it was.
        ring.CommitRead(11);
        EXPECT_EQ(ring.GetReadSize(), 10u) << "a read beyond the unread bytes is refused";
    }
} // namespace TcpNetworkInterfaceTests
