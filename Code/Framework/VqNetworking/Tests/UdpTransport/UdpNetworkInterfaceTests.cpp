/*
 * Runs real UdpNetworkInterface objects over loopback sockets and checks connecting, sending,
 * disconnecting, time-outs and destruction, including changes made from inside callbacks.
 * Datagrams reach an interface in two steps: the shared UdpReaderThread collects them, and
 * FlipBuffers() has to hand them over before the interface's Update() can dispatch them to its
 * listener. UdpNetworkInterfaceTest ticks a server and a client in real time, with polling loops
 * bounded by deadlines. UdpClockTest sets a manual clock before each update and mostly plays the
 * peer with a raw socket, so time-outs and budgets can be checked to the millisecond. Interfaces
 * keep using the listener, reader and heartbeat thread they were given, so those have to outlive
 * them.
 */
#include "UdpTransport/UdpTestPeers.h"
#include "Utilities/DestroyingOwnerListener.h"
#include "Utilities/SocketTestHelpers.h"

#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/PacketLayer/IPacketHeader.h>
#include <VqNetworking/Serialization/ISerializer.h>
#include <VqNetworking/UdpTransport/UdpConnection.h>
#include <VqNetworking/UdpTransport/UdpConnectionSet.h>
#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>

#include "Console/ConsoleFixture.h"
#include "Common/PoisonFreedMemory.h"
#include "ManualClock.h"
#include <Tests/Support/FreePort.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Time/TimeSystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace UdpNetworkInterfaceTests
{
    using namespace VqNetworking;
    using VqNetworkingTest::BoundPort;
    using VqNetworkingTest::Loopback;
    using VqNetworkingTest::SendDrained;

    using VqNetworkingTest::AppPacket;
    using VqNetworkingTest::RecordingListener;

    // A server and a client on one reader and one heartbeat thread. Neither listens nor connects
    // after SetUp, so a test can change time-outs, greetings or ports before it calls Connect().
    class UdpNetworkInterfaceTest : public VqTests::ConsoleFixture
    {
    protected:
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            m_server = std::make_unique<UdpNetworkInterface>(VQ::Name::FromStringLiteral("server", nullptr), m_serverListener, TrustZone::ExternalClientToServer, m_reader,
                m_heartbeat);
            m_client = std::make_unique<UdpNetworkInterface>(VQ::Name::FromStringLiteral("client", nullptr), m_clientListener, TrustZone::ExternalClientToServer, m_reader,
                m_heartbeat);
        }

        void TearDown() override
        {
            // Destroying an interface reports its remaining connected connections to the listener,
            // so both go while the console fixture and the listeners still exist.
            m_client.reset();
            m_server.reset();
            ConsoleFixture::TearDown();
        }

        //! Ticks both interfaces, as the networking component does, until done() or five seconds have passed.
        template<class Done>
        bool TickUntil(Done done)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (std::chrono::steady_clock::now() < deadline)
            {
                // The flip comes first: it hands over what the reader has collected so far, and
                // the two updates then work on it. An answer sent during an update is seen in a
                // later round, so an exchange takes several rounds.
                m_reader.FlipBuffers();
                m_server->Update();
                m_client->Update();
                // Asked after the updates and at least once, so a condition that sends packets, as
                // some tests use, gets its turn in each round.
                if (done())
                {
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return false;
        }

        //! Listens, connects and ticks until both sides see a connected connection.
        ConnectionId Connect()
        {
            // Port 0 lets the system choose a free port, so parallel runs do not collide. The
            // number is then read back from the bound socket.
            EXPECT_TRUE(m_server->Listen(0));
            m_port = BoundPort(m_server->GetSocket().GetSocketFd());
            m_client->SetTimeoutMs(VQ::TimeMs{ 250 }); // probes every 50 ms, which completes the connect quickly
            const ConnectionId id = m_client->Connect(Loopback(m_port), 0);
            EXPECT_NE(id, InvalidConnectionId);
            // Both ends are checked because they finish at different moments: the server holds a
            // connection as soon as it accepts the first datagram, while the client counts as
            // connected only after an answer.
            EXPECT_TRUE(TickUntil(
                [&]
                {
                    IConnection* connection = m_client->GetConnectionSet().GetConnection(id);
                    return connection && connection->GetConnectionState() == ConnectionState::Connected &&
                        m_server->GetConnectionSet().GetConnectionCount() == 1;
                }));
            return id;
        }

        // Returns the connection visited last, which is the one connection after Connect(), or
        // null when the server has none. The pointer is good only until an update or a delete
        // removes the connection, so tests fetch it again instead of keeping it.
        IConnection* ServerConnection()
        {
            IConnection* found = nullptr;
            m_server->GetConnectionSet().ForEachConnection([&](IConnection& connection) { found = &connection; });
            return found;
        }

        // Real time drives this fixture, unlike UdpClockTest below. Its time-outs therefore take
        // real milliseconds, and the tests wait for a result instead of counting updates.
        VQ::TimeSystem m_time;
        UdpReaderThread m_reader;
        UdpHeartbeatThread m_heartbeat;
        RecordingListener m_serverListener;
        RecordingListener m_clientListener;
        // Declared after the reader, the heartbeat thread and the listeners they refer to, so even
        // without TearDown they would be destroyed before them.
        std::unique_ptr<UdpNetworkInterface> m_server;
        std::unique_ptr<UdpNetworkInterface> m_client;
        VQ::u16 m_port = 0;
    };

    TEST_F(UdpNetworkInterfaceTest, ConnectsAndExchangesReliableUnreliableAndFragmentedPackets)
    {
        const ConnectionId id = Connect();
        EXPECT_EQ(m_clientListener.m_connected, std::vector<ConnectionId>{ id });
        ASSERT_EQ(m_serverListener.m_connected.size(), 1u);
        ASSERT_NE(ServerConnection(), nullptr);
        EXPECT_EQ(ServerConnection()->GetConnectionRole(), ConnectionRole::Acceptor);

        const std::vector<VQ::u8> small{ 1, 2, 3 };
        std::vector<VQ::u8> large(3000);
        for (size_t i = 0; i < large.size(); ++i)
        {
            // The odd factor gives 256 different byte values before the pattern repeats, so a
            // chunk put back in the wrong place would show in the comparison.
            large[i] = static_cast<VQ::u8>(i * 31);
        }
        EXPECT_TRUE(m_client->SendReliablePacket(id, AppPacket(small)));
        EXPECT_NE(m_client->SendReliablePacket(id, AppPacket(large)), false);
        ASSERT_TRUE(TickUntil([&] { return m_serverListener.m_received.size() == 2; }));
        EXPECT_EQ(m_serverListener.m_received[0], small);
        EXPECT_EQ(m_serverListener.m_received[1], large) << "the 3000-byte packet travelled in chunks and was reassembled";

        // Sent through the connection itself and not the interface, so the packet id comes back
        // directly. That id is what IsPacketAcked is asked about below, once client traffic has
        // carried the acknowledgement back.
        const PacketId reply = ServerConnection()->SendUnreliablePacket(AppPacket(small));
        EXPECT_NE(reply, InvalidPacketId);
        ASSERT_TRUE(TickUntil([&] { return m_clientListener.m_received.size() == 1; }));
        EXPECT_EQ(m_clientListener.m_received[0], small);
        ASSERT_TRUE(TickUntil([&] { return ServerConnection()->IsPacketAcked(reply); })) << "the client's traffic acknowledges it";

        EXPECT_GT(m_client->GetStatistics().m_sendPackets, 3u);
        EXPECT_EQ(m_client->GetStatistics().m_connectionCount, 1u);
        EXPECT_GT(m_server->GetStatistics().m_receiveBytes, 3000u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // A peer whose MTU lets a packet go out unfragmented past the 1024 bytes a read takes:
    // the system cuts that datagram, and a cut packet must be dropped, not parsed.
    TEST_F(UdpNetworkInterfaceTest, APacketInADatagramTooLargeToReadIsDroppedAndTheConnectionGoesOn)
    {
        const ConnectionId id = Connect();
        IConnection* connection = m_client->GetConnectionSet().GetConnection(id);
        ASSERT_NE(connection, nullptr);
        // With the MTU raised to 2000, the 1100-byte packet leaves in one datagram instead of
        // being cut into chunks, and is longer than the 1024 bytes the receiver reads.
        connection->SetMtu(2000);
        const std::vector<VQ::u8> large(1100, 0x3C);
        const std::vector<VQ::u8> small{ 1, 2, 3 };
        ASSERT_NE(connection->SendUnreliablePacket(AppPacket(large)), InvalidPacketId);
        ASSERT_NE(connection->SendUnreliablePacket(AppPacket(small)), InvalidPacketId);
        // The small packet is sent second, so its arrival shows that the cut one has already been
        // dealt with. The wait also ends on a disconnect, so a failure is reported at once and not
        // after five seconds.
        ASSERT_TRUE(TickUntil([&] { return !m_serverListener.m_received.empty() || !m_serverListener.m_disconnects.empty(); }));
        EXPECT_EQ(m_serverListener.m_received, std::vector<std::vector<VQ::u8>>{ small });
        // The streamed text is evaluated only when the assertion fails, and then the list holds at
        // least one entry, so reading its first element is valid.
        ASSERT_EQ(m_serverListener.m_disconnects.size(), 0u)
            << "the cut packet ended the connection, reason " << static_cast<int>(m_serverListener.m_disconnects[0].m_reason);
        ASSERT_NE(ServerConnection(), nullptr);
        EXPECT_EQ(ServerConnection()->GetConnectionState(), ConnectionState::Connected);
    }

    TEST_F(UdpNetworkInterfaceTest, AListenerToldOfAConnectionReachesItThroughItsInterface)
    {
        // Told of a new connection, each side's listener greets it through its interface by its id. On both the
        // connecting and the accepting side the interface told the listener before it held the connection, so the
        // lookup failed and the greeting was dropped.
        m_serverListener.m_greeting.m_interface = m_server.get();
        m_clientListener.m_greeting.m_interface = m_client.get();
        Connect();
        for (const RecordingListener* listener : { &m_serverListener, &m_clientListener })
        {
            // One entry per side: each listener was told of its connection once, found it by id
            // and could send on it within that same call.
            EXPECT_EQ(listener->m_greeting.m_found, std::vector<bool>{ true });
            EXPECT_EQ(listener->m_greeting.m_sent, std::vector<bool>{ true });
        }
        ASSERT_TRUE(TickUntil([&] { return !m_serverListener.m_received.empty() && !m_clientListener.m_received.empty(); }))
            << "packets received: server " << m_serverListener.m_received.size() << ", client " << m_clientListener.m_received.size();
        const std::vector<std::vector<VQ::u8>> greeting{ { 5 } };
        EXPECT_EQ(m_serverListener.m_received, greeting) << "the client's greeting";
        EXPECT_EQ(m_clientListener.m_received, greeting) << "the server's greeting";
    }

    TEST_F(UdpNetworkInterfaceTest, ALocalDisconnectTellsBothSidesOnceWithTheReason)
    {
        const ConnectionId id = Connect();
        EXPECT_TRUE(m_client->Disconnect(id, DisconnectReason::TerminatedByUser));
        m_logged.clear();
        // The first call has only marked the connection as disconnecting. It stays in the set
        // until the next update, which is why the lookup still finds it and a second disconnect is
        // refused with a log line instead of being reported twice.
        EXPECT_FALSE(m_client->GetConnectionSet().GetConnection(id)->Disconnect(DisconnectReason::TerminatedByUser, DisconnectSide::Local));
        EXPECT_EQ(LoggedMessages(), std::vector<std::string>{ "Disconnecting an already disconnecting connection due to TerminatedByUser" });
        ASSERT_TRUE(TickUntil([&] { return !m_serverListener.m_disconnects.empty() && !m_clientListener.m_disconnects.empty(); }));
        ASSERT_EQ(m_clientListener.m_disconnects.size(), 1u);
        EXPECT_EQ(m_clientListener.m_disconnects[0].m_reason, DisconnectReason::TerminatedByUser);
        // The same event has two views: the side that asked for the disconnect sees Local, the one
        // that received the termination sees Remote, both with the same reason.
        EXPECT_EQ(m_clientListener.m_disconnects[0].m_side, DisconnectSide::Local);
        ASSERT_EQ(m_serverListener.m_disconnects.size(), 1u);
        EXPECT_EQ(m_serverListener.m_disconnects[0].m_reason, DisconnectReason::TerminatedByUser);
        EXPECT_EQ(m_serverListener.m_disconnects[0].m_side, DisconnectSide::Remote);
        EXPECT_EQ(m_client->GetConnectionSet().GetConnectionCount(), 0u);
        EXPECT_EQ(m_server->GetConnectionSet().GetConnectionCount(), 0u);
    }

    // Between a local disconnect and the update that removes the connection, a send answered success for a
    // packet that went out after the termination and that the peer drops.
    TEST_F(UdpNetworkInterfaceTest, ASendAfterALocalDisconnectIsRefused)
    {
        const ConnectionId id = Connect();
        EXPECT_TRUE(m_client->Disconnect(id, DisconnectReason::TerminatedByUser));
        const std::vector<VQ::u8> late{ 7 };
        // No update has run since the disconnect, so the connection can still be found by id. The
        // refusal therefore comes from its state, in the two forms a caller checks: false for a
        // reliable packet, InvalidPacketId for an unreliable one.
        EXPECT_FALSE(m_client->SendReliablePacket(id, AppPacket(late)));
        EXPECT_EQ(m_client->SendUnreliablePacket(id, AppPacket(late)), InvalidPacketId);
        ASSERT_TRUE(TickUntil([&] { return !m_serverListener.m_disconnects.empty() && !m_clientListener.m_disconnects.empty(); }));
        EXPECT_EQ(m_serverListener.m_disconnects[0].m_reason, DisconnectReason::TerminatedByUser) << "the termination still goes out";
        EXPECT_TRUE(m_serverListener.m_received.empty());
    }

    //! Records the disconnects it is told of; while the first one is reported it deletes m_victim through m_set.
    class DeletingListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override { return PacketDispatchResult::Handled; }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection* connection, DisconnectReason, DisconnectSide) override
        {
            m_reported.push_back(connection->GetConnectionId());
            if (m_set && m_victim != InvalidConnectionId)
            {
                // The exchange clears the victim before the delete runs, so a report caused by
                // that delete could not start the same delete again.
                m_set->DeleteConnection(std::exchange(m_victim, InvalidConnectionId));
            }
        }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        IConnectionSet* m_set = nullptr;
        ConnectionId m_victim = InvalidConnectionId;
        std::vector<ConnectionId> m_reported;
    };

    TEST_F(UdpNetworkInterfaceTest, AConnectionDeletedBeforeItsDisconnectIsReportedIsNotReported)
    {
        UdpSocket peers[3];
        ConnectionId ids[3] = {};
        DeletingListener listener;
        UdpNetworkInterface client(VQ::Name::FromStringLiteral("deleting", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        // The peers have open sockets but nobody answers on them, so these connections stay in
        // their handshake. Deleting one in that state brings no report of its own, and what the
        // listener records comes from the queued disconnects.
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(peers[i].Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
            ids[i] = client.Connect(Loopback(BoundPort(peers[i].GetSocketFd())), 0);
            ASSERT_NE(ids[i], InvalidConnectionId);
        }
        // Between updates: the third is disconnected, then deleted through the set.
        EXPECT_TRUE(client.Disconnect(ids[2], DisconnectReason::TerminatedByUser));
        EXPECT_TRUE(client.GetConnectionSet().DeleteConnection(ids[2]));
        // Within the update: reporting the first deletes the second, whose disconnect is queued after it.
        EXPECT_TRUE(client.Disconnect(ids[0], DisconnectReason::TerminatedByUser));
        EXPECT_TRUE(client.Disconnect(ids[1], DisconnectReason::TerminatedByUser));
        listener.m_set = &client.GetConnectionSet();
        listener.m_victim = ids[1];
        // Three disconnects were asked for and one is reported. The third connection was already
        // gone before this update, and the second is deleted while the first is being reported, so
        // its queued entry must be looked up again and found missing.
        m_reader.FlipBuffers();
        client.Update();
        EXPECT_EQ(listener.m_reported, std::vector<ConnectionId>{ ids[0] }) << "only a connection that still exists is reported";
        EXPECT_EQ(client.GetConnectionSet().GetConnectionCount(), 0u);
    }

    TEST_F(UdpNetworkInterfaceTest, AWalkOverTheConnectionsMayDeleteThemAsItGoes)
    {
        struct Case
        {
            const char* m_name;
            ConnectionId m_deleteOffset; //!< the visited connection deletes the one this many ids after it
            std::vector<ConnectionId> m_visited;
            VQ::u32 m_left;
        };
        // A new interface per row hands out ids from 0, so the rows can name them. In the second
        // row, visiting 0 deletes 1, the walk goes on to 2, and 2 asks for the deletion of 3,
        // which does not exist. Connections 0 and 2 are left.
        const Case cases[] = {
            { "each deletes itself", 0, { 0, 1, 2 }, 0 },
            { "each deletes the next", 1, { 0, 2 }, 2 },
        };
        for (const Case& row : cases)
        {
            UdpSocket peers[3];
            RecordingListener listener;
            UdpNetworkInterface client(VQ::Name::FromStringLiteral("walker", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
            for (UdpSocket& peer : peers)
            {
                ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
                ASSERT_NE(client.Connect(Loopback(BoundPort(peer.GetSocketFd())), 0), InvalidConnectionId);
            }
            IConnectionSet& set = client.GetConnectionSet();
            std::vector<ConnectionId> visited;
            set.ForEachConnection(
                [&](IConnection& connection)
                {
                    visited.push_back(connection.GetConnectionId());
                    // The id is read before the delete. With an offset of 0 the visited connection
                    // itself is deleted, so its reference must not be used afterwards.
                    set.DeleteConnection(connection.GetConnectionId() + row.m_deleteOffset);
                });
            EXPECT_EQ(visited, row.m_visited) << row.m_name;
            EXPECT_EQ(set.GetConnectionCount(), row.m_left) << row.m_name;
        }
    }

    // The visitor may end the interface that owns the walked set (an application shutting the interface down as
    // it goes over its connections): the walk ends there instead of reading the destroyed set.
    TEST_F(UdpNetworkInterfaceTest, AWalkOverTheConnectionsEndsWhereItsVisitorDestroysTheInterface)
    {
        UdpSocket peers[3];
        RecordingListener listener;
        auto client = std::make_unique<UdpNetworkInterface>(
            VQ::Name::FromStringLiteral("walker", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        for (UdpSocket& peer : peers)
        {
            ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
            ASSERT_NE(client->Connect(Loopback(BoundPort(peer.GetSocketFd())), 0), InvalidConnectionId);
        }
        // Its scope has to cover the reset inside the walk, so that a read of the destroyed set
        // would not quietly find the old values.
        const VqTest::ScopedFreedMemoryPoison poison;
        int visits = 0;
        client->GetConnectionSet().ForEachConnection(
            [&](IConnection&)
            {
                ++visits;
                // Destroys the set while ForEachConnection is still running on it. Two more
                // connections were due a visit, so a count above 1 would mean that the walk went
                // on in freed memory.
                client.reset();
            });
        EXPECT_EQ(visits, 1);
    }

    // Walks on two threads overlap (the heartbeat thread walks a stalled interface's set) and end in any order:
    // the first one to end leaves the other able to see its visitor destroy the interface.
    TEST_F(UdpNetworkInterfaceTest, AWalkOverlappedByAnotherThreadsStillEndsWhereItsVisitorDestroysTheInterface)
    {
        UdpSocket peers[2];
        RecordingListener listener;
        auto client = std::make_unique<UdpNetworkInterface>(
            VQ::Name::FromStringLiteral("walker", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        for (UdpSocket& peer : peers)
        {
            ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
            ASSERT_NE(client->Connect(Loopback(BoundPort(peer.GetSocketFd())), 0), InvalidConnectionId);
        }
        // Orders the two walks: 1 means the other thread is inside its first visit, 2 means this
        // thread is inside its own. Together they make sure both walks are open at the same time.
        std::atomic<int> stage{ 0 };
        const auto waitFor = [&stage](int wanted)
        {
            // Bounded, so that a walk that never reaches its stage makes the test fail instead of
            // hanging it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (stage < wanted && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::yield();
            }
        };
        IConnectionSet& set = client->GetConnectionSet();
        std::thread other(
            [&]
            {
                bool first = true;
                set.ForEachConnection(
                    [&](IConnection&)
                    {
                        // Only the first visit waits. The second connection's visit passes
                        // straight through, and the other walk can end while this thread is still
                        // in its visitor.
                        if (std::exchange(first, false))
                        {
                            stage = 1;
                            waitFor(2);
                        }
                    });
            });
        waitFor(1);
        const VqTest::ScopedFreedMemoryPoison poison;
        int visits = 0;
        set.ForEachConnection(
            [&](IConnection&)
            {
                ++visits;
                stage = 2;
                // The order matters twice: the other thread must be out of the set before the set
                // is destroyed, and its walk ending first must not take away this walk's means of
                // noticing the destruction.
                other.join(); // the other walk is over before this visitor destroys the interface
                client.reset();
            });
        // Still joinable only if the visitor above never ran. Destroying a joinable std::thread
        // would terminate the whole test program.
        if (other.joinable())
        {
            other.join();
        }
        EXPECT_EQ(visits, 1);
    }

    //! Counts, whenever it is told of a disconnect, the connections a walk over m_set still finds.
    class WalkingListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override { return PacketDispatchResult::Handled; }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason reason, DisconnectSide) override
        {
            int found = 0;
            // The set is used without a null check, so a test has to assign m_set before a
            // disconnect can be reported.
            m_set->ForEachConnection([&](IConnection&) { ++found; });
            m_found.push_back(found);
            m_reasons.push_back(reason);
        }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        IConnectionSet* m_set = nullptr;
        std::vector<int> m_found;
        std::vector<DisconnectReason> m_reasons;
    };

    TEST_F(UdpNetworkInterfaceTest, DestroyingAnInterfaceReportsEachConnectedConnectionFromAnEmptiedSet)
    {
        WalkingListener listener;
        auto server = std::make_unique<UdpNetworkInterface>(VQ::Name::FromStringLiteral("walked", nullptr), listener,
            TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        listener.m_set = &server->GetConnectionSet();
        ASSERT_TRUE(server->Listen(0));
        const IpAddress address = Loopback(BoundPort(server->GetSocket().GetSocketFd()));
        RecordingListener otherListener;
        UdpNetworkInterface other(VQ::Name::FromStringLiteral("other", nullptr), otherListener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        ASSERT_NE(m_client->Connect(address, 0), InvalidConnectionId);
        ASSERT_NE(other.Connect(address, 0), InvalidConnectionId);
        // The fixture's TickUntil flips the reader and updates m_client, while the two local
        // interfaces are updated inside the condition. Waiting for two active connections matters,
        // because a connection still in its handshake would report no deletion.
        ASSERT_TRUE(TickUntil(
            [&]
            {
                server->Update();
                other.Update();
                return server->GetConnectionSet().CountActiveConnections() == 2;
            }));
        // Destroyed here explicitly, so that both reports are in before they are checked. A walk
        // from inside either report must find nothing, not even the connection that has yet to
        // report.
        server.reset();
        EXPECT_EQ(listener.m_reasons, (std::vector<DisconnectReason>{ DisconnectReason::ConnectionDeleted, DisconnectReason::ConnectionDeleted }));
        EXPECT_EQ(listener.m_found, (std::vector<int>{ 0, 0 })) << "the set is emptied before its connections are destroyed";
    }

    TEST_F(UdpNetworkInterfaceTest, AnAcceptorTimesOutAnIdlePeerAndDestroyingAnInterfaceReportsItsConnections)
    {
        // Set before the connection is made. The client's own 250 ms setting inside Connect()
        // belongs to the client and leaves the server's time-out alone.
        m_server->SetTimeoutMs(VQ::TimeMs{ 300 });
        Connect();
        // The client stops ticking: no more probes or acks reach the server.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // TickUntil cannot be used, since it would update the client as well. The reader is still
        // flipped because it is shared, but what it holds for the client is not handled.
        while (m_serverListener.m_disconnects.empty() && std::chrono::steady_clock::now() < deadline)
        {
            m_reader.FlipBuffers();
            m_server->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(m_serverListener.m_disconnects.size(), 1u);
        EXPECT_EQ(m_serverListener.m_disconnects[0].m_reason, DisconnectReason::Timeout);

        // The client has not run an update since the server gave up, so it still holds its
        // connection as connected. Its destruction reports that as ConnectionDeleted, not as a
        // time-out.
        m_client.reset();
        ASSERT_EQ(m_clientListener.m_disconnects.size(), 1u);
        EXPECT_EQ(m_clientListener.m_disconnects[0].m_reason, DisconnectReason::ConnectionDeleted);
    }

    TEST_F(UdpNetworkInterfaceTest, RefusesWhatItCannotDo)
    {
        ASSERT_TRUE(m_server->Listen(0));
        EXPECT_FALSE(m_server->Listen(0));
        EXPECT_TRUE(m_trace.Saw("Listen cannot be invoked on an already opened network interface"));
        // Stopping works once, and a second stop finds nothing to stop. The listen after it shows
        // that a stopped interface can be started again.
        EXPECT_TRUE(m_server->StopListening());
        EXPECT_FALSE(m_server->StopListening());
        EXPECT_TRUE(m_server->Listen(0));
        m_port = BoundPort(m_server->GetSocket().GetSocketFd());

        const ConnectionId id = m_client->Connect(Loopback(m_port), 0);
        ASSERT_NE(id, InvalidConnectionId);
        m_logged.clear();
        // The first connection still awaits its handshake, but its endpoint is already taken. A
        // second connect to the same address and port is refused and leaves the first one alone.
        EXPECT_EQ(m_client->Connect(Loopback(m_port), 0), InvalidConnectionId);
        EXPECT_EQ(LoggedMessages(), std::vector<std::string>{ "Attempting to connect to an endpoint (127.0.0.1:" + std::to_string(m_port) +
                                                               ") that already has a connection" });
        // Ids are handed out in ascending order, so id + 1 belongs to no connection yet. Each call
        // reports that with its own failure value.
        EXPECT_FALSE(m_client->SendReliablePacket(id + 1, AppPacket()));
        EXPECT_EQ(m_client->SendUnreliablePacket(id + 1, AppPacket()), InvalidPacketId);
        EXPECT_FALSE(m_client->Disconnect(id + 1, DisconnectReason::TerminatedByUser));

        // A peer that sends anything but an initiating packet does not become a connection.
        UdpReaderThread otherReader;
        UdpHeartbeatThread otherHeartbeat;
        RecordingListener otherListener;
        UdpNetworkInterface stranger(VQ::Name::FromStringLiteral("stranger", nullptr), otherListener, TrustZone::ExternalClientToServer, otherReader, otherHeartbeat);
        ASSERT_TRUE(stranger.Listen(0));
        const VQ::u8 heartbeat[] = { 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
        ::sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(BoundPort(stranger.GetSocket().GetSocketFd()));
        target.sin_addr.s_addr = htonl(0x7F000001u);
        // Sent straight through the client's socket, past its interface, since the client would
        // not send a heartbeat to an endpoint it holds no connection to.
        ASSERT_EQ(::sendto(m_client->GetSocket().GetSocketFd(), heartbeat, sizeof(heartbeat), 0, reinterpret_cast<sockaddr*>(&target),
                      sizeof(target)),
            static_cast<ssize_t>(sizeof(heartbeat)));
        // Nothing signals that a datagram was ignored, so the stranger gets about 100 ms of
        // updates to take it in before the count is checked.
        for (int i = 0; i < 50; ++i)
        {
            otherReader.FlipBuffers();
            stranger.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(stranger.GetConnectionSet().GetConnectionCount(), 0u);
        EXPECT_TRUE(otherListener.m_connected.empty());
    }

    TEST_F(UdpNetworkInterfaceTest, AFailedListenLeavesTheInterfaceAsItWasAndAcceptingNobody)
    {
        ASSERT_TRUE(m_server->Listen(0));
        m_port = BoundPort(m_server->GetSocket().GetSocketFd());
        ASSERT_FALSE(m_client->Listen(m_port)) << "the port is taken";
        EXPECT_EQ(m_client->GetPort(), 0) << "no port it listens on";

        // Connected out to the server, the client must not take in a peer that asks it for a connection.
        const ConnectionId outgoing = m_client->Connect(Loopback(m_port), 0);
        ASSERT_NE(outgoing, InvalidConnectionId);
        const VQ::u16 clientPort = BoundPort(m_client->GetSocket().GetSocketFd());
        UdpReaderThread otherReader;
        UdpHeartbeatThread otherHeartbeat;
        RecordingListener otherListener;
        UdpNetworkInterface stranger(VQ::Name::FromStringLiteral("stranger", nullptr), otherListener, TrustZone::ExternalClientToServer, otherReader, otherHeartbeat);
        // The stranger's connect succeeds locally whatever the client does: an id says that an
        // attempt has begun, not that the other side agreed.
        ASSERT_NE(stranger.Connect(Loopback(clientPort), 0), InvalidConnectionId);
        for (int i = 0; i < 100; ++i)
        {
            // The stranger has a reader of its own, so two flips are needed per round. The server
            // is updated too, so that the client's own connection can complete and stays the one
            // that is counted.
            otherReader.FlipBuffers();
            stranger.Update();
            m_reader.FlipBuffers();
            m_client->Update();
            m_server->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(m_client->GetConnectionSet().GetConnectionCount(), 1u) << "only its own connection";
    }

    TEST_F(UdpNetworkInterfaceTest, AConnectReportsOnlyAPortItOpened)
    {
        ASSERT_TRUE(m_server->Listen(0));
        m_port = BoundPort(m_server->GetSocket().GetSocketFd());
        struct Case
        {
            const char* what;
            bool listenFirst;
            VQ::u16 localPort;
            bool connects;
        };
        // Both rows expect a reported port of 0. In the first, the socket cannot open, so the port
        // it was asked for must not be reported. In the second, the socket is already open, so the
        // local port 1 is not used and the 0 given to Listen stays.
        const Case cases[] = {
            { "a connect whose socket cannot open on the taken port", false, static_cast<VQ::u16>(m_port), false },
            { "a connect over the socket already listening", true, 1, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            UdpNetworkInterface client(VQ::Name::FromStringLiteral("probe", nullptr), m_clientListener, TrustZone::ExternalClientToServer,
                m_reader, m_heartbeat);
            if (c.listenFirst)
            {
                ASSERT_TRUE(client.Listen(0)); // the port asked for is the one reported
            }
            EXPECT_EQ(client.Connect(Loopback(m_port), c.localPort) != InvalidConnectionId, c.connects);
            EXPECT_EQ(client.GetPort(), 0);
        }
    }

    TEST_F(UdpNetworkInterfaceTest, EveryReliablePacketArrivesOnceWhenTheSenderWaitsForRoom)
    {
        const ConnectionId id = Connect();
        // A small limit makes refusals certain: the loop below tries to send far more than 64
        // packets before an acknowledgement can come back.
        net_MaxReliablePacketsInWindow = 64u;
        constexpr int count = 2000;
        int next = 0;
        int refusals = 0;
        // The sender sends until it is refused, then lets the updates bring the acknowledgements in.
        const bool allArrived = TickUntil(
            [&]
            {
                for (; next < count; ++next)
                {
                    // The number is packed low byte first: 1999 travels as 207 and 7 and is read
                    // back as 207 + 7 * 256. On a refusal the break skips the increment, so the
                    // next round tries the same number again and none is left out.
                    if (!m_client->SendReliablePacket(id, AppPacket({ static_cast<VQ::u8>(next), static_cast<VQ::u8>(next >> 8) })))
                    {
                        ++refusals;
                        break;
                    }
                }
                return m_serverListener.m_received.size() >= count;
            });
        // Put back before the assertions, because an ASSERT that fails would leave the test at
        // once and the low limit would stay in force for the tests after it.
        net_MaxReliablePacketsInWindow = 16384u;
        EXPECT_TRUE(m_clientListener.m_disconnects.empty()) << "a sender that is told to wait is not cut off";
        ASSERT_TRUE(allArrived) << m_serverListener.m_received.size() << " of " << count << " arrived, " << next << " were sent";
        EXPECT_GT(refusals, 0) << "no more than the limit was ever in flight";
        std::vector<int> arrived;
        for (const std::vector<VQ::u8>& bytes : m_serverListener.m_received)
        {
            arrived.push_back(bytes[0] | (bytes[1] << 8));
        }
        // Reliable delivery promises arrival, not order, so the numbers are sorted first.
        // Comparing with the full sequence from 0 to 1999 then reveals both a missing and a
        // doubled packet.
        std::sort(arrived.begin(), arrived.end());
        std::vector<int> expected(count);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(arrived, expected) << "each packet once";
    }

    TEST_F(UdpNetworkInterfaceTest, AReliablePacketCutIntoChunksKeepsACopyOfEachChunkOnly)
    {
        const ConnectionId id = Connect();
        auto* connection = static_cast<UdpConnection*>(m_client->GetConnectionSet().GetConnection(id));
        ASSERT_NE(connection, nullptr);
        // Only the client updates, so that its counters refresh while no acknowledgement can come back.
        m_client->Update();
        const std::size_t pendingBefore = connection->GetReliableQueue().GetPendingCount();
        const VQ::u64 sentBefore = m_client->GetStatistics().m_sendPackets;
        // The flip is left out on purpose between the two updates, so an acknowledgement that has
        // arrived stays with the reader and cannot lower the pending count. A copy of the uncut
        // datagram would show as one pending packet too many.
        ASSERT_TRUE(m_client->SendReliablePacket(id, AppPacket(std::vector<VQ::u8>(3000, 7))));
        m_client->Update();
        const VQ::u64 chunks = m_client->GetStatistics().m_sendPackets - sentBefore;
        EXPECT_GT(chunks, 1u);
        EXPECT_EQ(connection->GetReliableQueue().GetPendingCount() - pendingBefore, chunks)
            << "the datagram that was cut never goes out, so nothing waits for its acknowledgement";
    }

    // A packet whose datagram the socket refuses is reported as not sent, whether it left whole or
    // in chunks: a reliable chunk that did not leave is never resent, so the packet can never arrive.
    TEST_F(UdpNetworkInterfaceTest, APacketTheSocketRefusesIsNotSentWholeOrInChunks)
    {
        // The socket may not send to the broadcast address, so every datagram to this peer is refused.
        ASSERT_TRUE(m_client->Listen(0));
        // Connect still returns an id, although the initiating packet could not leave either. A
        // refused send shows in the result of the send calls below and not in the connect.
        const ConnectionId id = m_client->Connect(IpAddress(ByteOrder::Host, 0xFFFFFFFFu, 9), 0);
        ASSERT_NE(id, InvalidConnectionId);
        struct Case
        {
            const char* name;
            std::size_t size;
        };
        for (const Case& c : { Case{ "whole", 100 }, Case{ "in chunks", 3000 } })
        {
            EXPECT_FALSE(m_client->SendReliablePacket(id, AppPacket(std::vector<VQ::u8>(c.size, 7)))) << c.name;
            EXPECT_EQ(m_client->SendUnreliablePacket(id, AppPacket(std::vector<VQ::u8>(c.size, 7))), InvalidPacketId) << c.name;
        }
    }

    //! Takes every connection and spends one millisecond of the test's clock on each packet it is handed.
    class SlowListener final : public IConnectionListener
    {
    public:
        explicit SlowListener(VqNetworkingTest::ManualClock& clock)
            : m_clock(clock)
        {
        }
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override
        {
            ++m_handled;
            // The clock moves only here while an update runs, so the time an update spends equals
            // the number of packets it has handled.
            m_clock.AdvanceMs(1);
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override {}
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        int m_handled = 0;

    private:
        VqNetworkingTest::ManualClock& m_clock;
    };

    class UdpClockTest : public VqTests::ConsoleFixture
    {
    protected:
        //! The interface's update at the clock reading, after the reader hands over what it has read.
        void UpdateAt(UdpNetworkInterface& networkInterface, VQ::s64 ms)
        {
            // The clock is set before the update, since the timers compare against it. Nothing is
            // touched after Update() returns, which lets a listener destroy the interface during
            // the call.
            m_clock.SetMs(ms);
            m_reader.FlipBuffers();
            networkInterface.Update();
        }

        //! The datagrams waiting at a raw socket, taken off it.
        static std::vector<std::vector<VQ::u8>> Drain(const UdpSocket& socket)
        {
            std::vector<std::vector<VQ::u8>> datagrams;
            VQ::u8 buffer[2048];
            // Does not block: it reads until the socket has nothing more and recv returns -1.
            // Datagrams still on their way are missed, so callers that expect one repeat the call
            // inside WaitFor.
            for (ssize_t size; (size = ::recv(socket.GetSocketFd(), buffer, sizeof(buffer), MSG_DONTWAIT)) > 0;)
            {
                datagrams.emplace_back(buffer, buffer + size);
            }
            return datagrams;
        }

        static sockaddr_in TargetOf(const UdpSocket& socket)
        {
            sockaddr_in target{};
            // Port and address go into the structure in network byte order, hence htons and htonl
            // around host values. The port is the one the system assigned when the socket was
            // opened.
            target.sin_family = AF_INET;
            target.sin_port = htons(BoundPort(socket.GetSocketFd()));
            target.sin_addr.s_addr = htonl(0x7F000001u);
            return target;
        }

        //! A server listening on the test's reader, with m_peer opened to send to it at m_target.
        std::unique_ptr<UdpNetworkInterface> Serve(IConnectionListener& listener)
        {
            auto server = std::make_unique<UdpNetworkInterface>(
                VQ::Name::FromStringLiteral("server", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
            // Null on failure, so callers have to check the result before using it. The peer's
            // socket must be closed when this is called again within a test, as the test that runs
            // through several listeners does after each row.
            if (!server->Listen(0) || !m_peer.Open(0, UdpSocket::CanAcceptConnections::False, TrustZone::ExternalClientToServer))
            {
                return nullptr;
            }
            m_target = TargetOf(server->GetSocket());
            return server;
        }

        //! The reliable initiating datagram a connector sends first: flag, 13-byte header, an empty handshake.
        static std::vector<VQ::u8> Initiating() { return { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0 }; }

        VqNetworkingTest::ManualClock m_clock;
        UdpReaderThread m_reader;
        UdpHeartbeatThread m_heartbeat;
        UdpSocket m_peer;
        sockaddr_in m_target{};
    };

    TEST_F(UdpClockTest, DatagramsBeyondTheTimeBudgetOfAnUpdateAreDiscardedAndCounted)
    {
        SlowListener listener(m_clock);
        const std::unique_ptr<UdpNetworkInterface> server = Serve(listener);
        ASSERT_NE(server, nullptr);
        const int serverFd = server->GetSocket().GetSocketFd();
        // The reader has to know the socket before the peer sends. This flip comes before the
        // first datagram for that reason.
        m_reader.FlipBuffers(); // the reader takes the server's socket from now on

        // The peer's reliable initiating datagram (flag, 13-byte header, an empty handshake) makes the connection.
        ASSERT_TRUE(SendDrained(m_peer.GetSocketFd(), m_target, serverFd, 1, [](int) { return Initiating(); }));
        m_reader.FlipBuffers();
        server->Update();
        ASSERT_EQ(server->GetConnectionSet().GetConnectionCount(), 1u);

        // 1024 application datagrams of newer sequences wait for one update.
        ASSERT_TRUE(SendDrained(m_peer.GetSocketFd(), m_target, serverFd, 1024,
            [](int i)
            {
                // Sequence 0 went to the initiating datagram, so these count from 1 to 1024. The
                // high byte comes first: i = 299 gives sequence 300, sent as 1 and 44.
                const int sequence = i + 1;
                return std::vector<VQ::u8>{ 0, 0, 7, static_cast<VQ::u8>(sequence >> 8), static_cast<VQ::u8>(sequence), 0, 0, 0, 0, 0, 0, 0 };
            }));
        m_reader.FlipBuffers();
        // Confirms that the whole burst is in one buffer. If part of it came with a later flip,
        // the counts below would be off.
        ASSERT_EQ(m_reader.PacketsForSocket(server->GetSocket())->size(), 1024u);
        m_logged.clear();
        server->Update();

        // Handled at 0 to 8 ms of the default 8 ms budget; the rest is dropped.
        EXPECT_EQ(listener.m_handled, 9);
        EXPECT_EQ(server->GetStatistics().m_discardedPackets, 1015u);
        const std::vector<std::string> logged = LoggedMessages();
        EXPECT_NE(std::find(logged.begin(), logged.end(), "Processing time exceeded, discarding 1015/1024 received packets"), logged.end());
    }

    TEST_F(UdpClockTest, AConnectorProbesAnIdleLinkAndTimesOutAfterItsLastUnansweredProbe)
    {
        RecordingListener listener;
        UdpNetworkInterface client(VQ::Name::FromStringLiteral("client", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        UdpSocket peer; // takes datagrams and never answers
        ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        const ConnectionId id = client.Connect(Loopback(BoundPort(peer.GetSocketFd())), 0);
        ASSERT_NE(id, InvalidConnectionId);
        UdpConnection* connection = static_cast<UdpConnection*>(client.GetConnectionSet().GetConnection(id));
        ASSERT_NE(connection, nullptr);

        // With the defaults a probe goes every 10000 / 5 ms, each at the first update strictly past its timer.
        UpdateAt(client, 2000);
        EXPECT_EQ(connection->GetUnackedHeartbeats(), 0u);
        // The updates that send probes come at 2001, 4002, 6003, 8004 and 10005 ms. Each re-arms
        // the timer from its own time, so the steps are 2001 ms and not 2000. The last timer is
        // due at 12005 ms, and the update at 12006 ms ends the connection.
        VQ::s64 expiry = 2000;
        for (VQ::u32 probe = 1; probe <= 5; ++probe)
        {
            UpdateAt(client, expiry + 1);
            EXPECT_EQ(connection->GetUnackedHeartbeats(), probe) << "at " << expiry + 1;
            expiry += 2001; // re-armed from the update that sent the probe
            UpdateAt(client, expiry);
            EXPECT_EQ(connection->GetUnackedHeartbeats(), probe) << "at " << expiry;
        }
        EXPECT_TRUE(listener.m_disconnects.empty());
        UpdateAt(client, expiry + 1);
        ASSERT_EQ(listener.m_disconnects.size(), 1u) << "reported in the update that timed it out";
        EXPECT_EQ(listener.m_disconnects[0].m_reason, DisconnectReason::Timeout);
        EXPECT_EQ(listener.m_disconnects[0].m_side, DisconnectSide::Local);
        // The connection object is gone from the set at this point, so the pointer taken above
        // must not be used any more.
        EXPECT_EQ(client.GetConnectionSet().GetConnection(id), nullptr);

        // What reached the peer: five heartbeats asking for an answer among the initiating packet and its resends.
        int probes = 0;
        const bool arrived = VqNetworkingTest::WaitFor(
            [&]
            {
                for (const std::vector<VQ::u8>& datagram : Drain(peer))
                {
                    // Length and type together pick out the probes: the initiating packet and its
                    // resends have another type, and byte 2 of a datagram holds the type here.
                    if (datagram.size() == 13 && datagram[2] == CorePackets::Heartbeat)
                    {
                        EXPECT_EQ(datagram.back(), 1) << "requestResponse";
                        ++probes;
                    }
                }
                return probes >= 5;
            });
        EXPECT_TRUE(arrived);
        EXPECT_EQ(probes, 5);
    }

    TEST_F(UdpClockTest, APacketTimeoutBeyondTheClocksRangeNeverExpiresAndAnUndefinedOneIsTheMinimum)
    {
        struct Case
        {
            const char* m_name;
            float m_fudge;
            int m_lostBy1000Ms;
        };
        // C++ defines no result for converting a float to an integer that cannot hold it, and none
        // for a NaN. Both inputs therefore need an outcome of their own: a timer that never runs
        // out, and the minimum time-out.
        const Case cases[] = {
            { "0.1 s x 1000 x 1e30 ms: beyond any clock reading", 1e30f, 0 },
            { "not a number: the minimum of 200 ms", std::numeric_limits<float>::quiet_NaN(), 1 },
        };
        for (const Case& row : cases)
        {
            m_clock.SetMs(0);
            RecordingListener listener;
            UdpNetworkInterface client(VQ::Name::FromStringLiteral("client", nullptr), listener, TrustZone::ExternalClientToServer, m_reader,
                m_heartbeat);
            UdpSocket peer; // takes datagrams and never answers
            ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
            // Changed only around Connect, because the initiating packet's timer is set there.
            // With the normal factor back in place, later packets get ordinary timers and cannot
            // blur the count.
            net_RttFudgeScalar = row.m_fudge;
            const ConnectionId id = client.Connect(Loopback(BoundPort(peer.GetSocketFd())), 0); // the initiating packet's timer
            net_RttFudgeScalar = 2.0f;
            ASSERT_NE(id, InvalidConnectionId);
            // At 1000 ms a timer at the 200 ms minimum has run out and one loss is reported, while
            // the oversized one must still be waiting.
            UpdateAt(client, 1000);
            EXPECT_EQ(listener.m_lost, row.m_lostBy1000Ms) << row.m_name;
        }
    }

    TEST_F(UdpClockTest, APacketTheListenerCannotReadEndsTheConnectionWithAStreamErrorThePeerIsTold)
    {
        RecordingListener listener;
        const std::unique_ptr<UdpNetworkInterface> server = Serve(listener);
        ASSERT_NE(server, nullptr);
        const int serverFd = server->GetSocket().GetSocketFd();
        m_reader.FlipBuffers();

        // A heartbeat from a stranger makes no connection; the initiating datagram does.
        ASSERT_TRUE(SendDrained(m_peer.GetSocketFd(), m_target, serverFd, 1, [](int) { return std::vector<VQ::u8>{ 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }; }));
        UpdateAt(*server, 1);
        EXPECT_EQ(server->GetConnectionSet().GetConnectionCount(), 0u);
        ASSERT_TRUE(SendDrained(m_peer.GetSocketFd(), m_target, serverFd, 1, [](int) { return Initiating(); }));
        UpdateAt(*server, 2);
        ASSERT_EQ(server->GetConnectionSet().GetConnectionCount(), 1u);
        // Throws away what the server answered to the handshake, so the search below starts with
        // an empty socket.
        Drain(m_peer);

        // Type 8 is no packet the listener reads: it answers Failed.
        ASSERT_TRUE(SendDrained(m_peer.GetSocketFd(), m_target, serverFd, 1, [](int) { return std::vector<VQ::u8>{ 0, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0 }; }));
        UpdateAt(*server, 3);
        ASSERT_EQ(listener.m_disconnects.size(), 1u);
        EXPECT_EQ(listener.m_disconnects[0].m_reason, DisconnectReason::StreamError);
        EXPECT_EQ(listener.m_disconnects[0].m_side, DisconnectSide::Local);
        // The connection is removed in the same update that handled the bad packet. The side is
        // Local because this server ended it, not the peer.
        EXPECT_EQ(server->GetConnectionSet().GetConnectionCount(), 0u);

        std::vector<std::vector<VQ::u8>> terminations;
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                for (std::vector<VQ::u8>& datagram : Drain(m_peer))
                {
                    if (datagram.size() > 2 && datagram[2] == CorePackets::TerminateConnection)
                    {
                        terminations.push_back(std::move(datagram));
                    }
                }
                return !terminations.empty();
            }));
        ASSERT_EQ(terminations.size(), 1u);
        // The reason travels as its offset from the least 32-bit value: StreamError is 2.
        const std::vector<VQ::u8> reason(terminations[0].end() - 4, terminations[0].end());
        EXPECT_EQ(reason, (std::vector<VQ::u8>{ 0x80, 0, 0, 2 }));
    }

    // What a peer sends is outside input: neither its first datagram nor a packet of a type
    // that no one handles (0) raises an assertion; the unknown type ends the connection.
    TEST_F(UdpClockTest, APeersDatagramsRaiseNoAssertion)
    {
        RecordingListener listener;
        const std::unique_ptr<UdpNetworkInterface> server = Serve(listener);
        ASSERT_NE(server, nullptr);
        const int serverFd = server->GetSocket().GetSocketFd();
        m_reader.FlipBuffers();
        ASSERT_TRUE(SendDrained(m_peer.GetSocketFd(), m_target, serverFd, 1, [](int) { return Initiating(); }));
        UpdateAt(*server, 1);
        ASSERT_EQ(server->GetConnectionSet().GetConnectionCount(), 1u);
        // The handshake's packet id is available to the listener during approval already, before a
        // connection exists.
        EXPECT_EQ(listener.m_approvedPacketIds, std::vector<PacketId>{ 0 }) << "the initiating datagram is the peer's packet 0";
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{}) << "the first datagram";

        // Type 0 falls among the core types, so it does not go to the listener. The connection
        // logs it as unhandled and ends with StreamError, the same reason as for a packet the
        // listener fails to read.
        ASSERT_TRUE(SendDrained(m_peer.GetSocketFd(), m_target, serverFd, 1, [](int) { return std::vector<VQ::u8>{ 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 }; }));
        UpdateAt(*server, 2);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{}) << "a packet of type 0";
        const std::vector<std::string> logged = LoggedMessages();
        EXPECT_NE(std::find(logged.begin(), logged.end(), "Unhandled core packet type!"), logged.end());
        ASSERT_EQ(listener.m_disconnects.size(), 1u);
        EXPECT_EQ(listener.m_disconnects[0].m_reason, DisconnectReason::StreamError);
    }

    TEST_F(UdpClockTest, AnOwnerMayDestroyTheInterfaceFromInsideAListenersCall)
    {
        using Listener = VqNetworkingTest::DestroyingOwnerListener<UdpNetworkInterface>;
        using When = Listener::When;
        struct Case
        {
            When m_when;
            bool m_accepting; //!< a listening interface a peer connects to, or one that connects to a silent peer
            const char* m_name;
        };
        // Each row names the call in which the listener destroys its owner. The accepting rows run
        // through the same three updates and stop at the one that reaches their call; the last two
        // need only a connect and, for the loss, a later update.
        const Case cases[] = {
            { When::Approving, true, "approving the peer's first datagram" },
            { When::Connected, true, "told of the accepted peer" },
            { When::Received, true, "handed the peer's packet" },
            { When::Disconnected, true, "told the peer's connection ended" },
            { When::Connected, false, "told of its own connect" },
            { When::Lost, false, "told its initiating packet was lost" },
        };
        for (const Case& row : cases)
        {
            SCOPED_TRACE(row.m_name);
            // The clock belongs to the fixture and stands where the previous row left it, so it is
            // set back before a new interface starts its timers.
            m_clock.SetMs(0);
            Listener listener;
            listener.m_when = row.m_when;
            UdpSocket silent; // takes datagrams and never answers
            if (row.m_accepting)
            {
                // The listener owns the interface that calls it, so resetting m_owner in a
                // callback destroys the interface whose Update() or Connect() is still on the
                // stack.
                listener.m_owner = Serve(listener);
                ASSERT_NE(listener.m_owner, nullptr);
                const int serverFd = listener.m_owner->GetSocket().GetSocketFd();
                m_reader.FlipBuffers();
                ASSERT_TRUE(SendDrained(m_peer.GetSocketFd(), m_target, serverFd, 1, [](int) { return Initiating(); }));
                UpdateAt(*listener.m_owner, 1);
                // Checked before each further step, since the update above may have destroyed the
                // interface. A row whose call has been reached skips what remains.
                if (listener.m_owner)
                {
                    ASSERT_TRUE(SendDrained(m_peer.GetSocketFd(), m_target, serverFd, 1,
                        [](int) { return std::vector<VQ::u8>{ 0, 0, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0 }; }));
                    UpdateAt(*listener.m_owner, 2);
                }
                if (listener.m_owner)
                {
                    ASSERT_TRUE(listener.m_owner->Disconnect(listener.m_connected, DisconnectReason::TerminatedByUser));
                    UpdateAt(*listener.m_owner, 3);
                }
                // Closed so that Serve() can open it again in the next row.
                m_peer.Close();
            }
            else
            {
                listener.m_owner = std::make_unique<UdpNetworkInterface>(
                    VQ::Name::FromStringLiteral("client", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
                ASSERT_TRUE(silent.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
                listener.m_owner->Connect(Loopback(BoundPort(silent.GetSocketFd())), 0);
                if (listener.m_owner)
                {
                    // The silent peer acknowledges nothing, so by 1000 ms the initiating packet
                    // sent at 0 ms has timed out and is reported lost.
                    UpdateAt(*listener.m_owner, 1000);
                }
            }
            EXPECT_EQ(listener.m_owner, nullptr) << "the listener's call was reached";
        }
    }

    TEST_F(UdpClockTest, AnOwnerMayDestroyTheInterfaceWhenTheFirstOfSeveralDeletedConnectionsReports)
    {
        // The connections deleted inside a listener's call are destroyed when it ends; the first to report may
        // destroy the interface, and the others must then report from its destruction, not after it.
        VqNetworkingTest::DeletingEveryConnectionListener<UdpNetworkInterface> listener;
        // Asked by the listener whether to delete now. It answers no until both connects have been
        // reported, so the deletion happens inside the second Connect() call, with two connections
        // to remove.
        listener.m_deleteNow = [&listener](IConnectionSet& set)
        {
            if (listener.m_connected.size() < 2)
            {
                return false;
            }
            // Connections that never finished their handshake report no deletion: these count as connected.
            for (const ConnectionId id : listener.m_connected)
            {
                // The state is set by hand because the silent peers never complete a handshake.
                // Without it, neither deletion would be reported and the case would not arise.
                static_cast<UdpConnection*>(set.GetConnection(id))->SetConnectionState(ConnectionState::Connected);
            }
            return true;
        };
        listener.m_owner = std::make_unique<UdpNetworkInterface>(
            VQ::Name::FromStringLiteral("client", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        UdpSocket first;
        UdpSocket second;
        ASSERT_TRUE(first.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        ASSERT_TRUE(second.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        listener.m_owner->Connect(Loopback(BoundPort(first.GetSocketFd())), 0);
        listener.m_owner->Connect(Loopback(BoundPort(second.GetSocketFd())), 0);
        // The interface is already gone when the second Connect() returns, so nothing may use
        // m_owner after that call except to compare it with null.
        EXPECT_EQ(listener.m_owner, nullptr) << "the first deletion's report was reached";
        EXPECT_EQ(listener.m_deletionReports, 2) << "each connected connection reports its deletion once";
        EXPECT_EQ(listener.m_toldAfterTheInterfaceWent, 0);
    }

    TEST_F(UdpClockTest, AnInterfaceListedTwiceWithItsHeartbeatThreadLeavesItWithItsOneRemoval)
    {
        // Listed twice, the interface's destructor took one entry off and the thread went on beating through the
        // other into the freed interface.
        RecordingListener listener;
        auto client = std::make_unique<UdpNetworkInterface>(
            VQ::Name::FromStringLiteral("client", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        // Building the client has already listed it with the heartbeat thread and started the
        // worker, so the AddInterface below is the second listing of the same interface.
        ASSERT_TRUE(m_heartbeat.IsRunning());
        m_heartbeat.AddInterface(*client);
        client.reset();
        EXPECT_FALSE(m_heartbeat.IsRunning()) << "no interface is left to keep alive";
    }

    TEST_F(UdpClockTest, TheFirstInterfaceAddedAgainRightAfterTheLastWentDoesNotWaitOutTheHeartbeatsSleep)
    {
        // The worker beats at once on its start and then sleeps 500 ms; the last removal stops it, and the next
        // interface's AddInterface joins it before starting another.
        RecordingListener listener;
        const auto make = [&]
        {
            return std::make_unique<UdpNetworkInterface>(
                VQ::Name::FromStringLiteral("client", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        };
        auto client = make();
        for (int round = 0; round < 3; ++round)
        {
            // About 450 ms of the worker's 500 ms sleep are left after this. A join that waited
            // them out would go well past the 150 ms allowed below, so a pass means that the stop
            // wakes the worker.
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the worker is in its sleep by now
            client.reset();
            EXPECT_FALSE(m_heartbeat.IsRunning());
            const auto start = std::chrono::steady_clock::now();
            client = make();
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_LT(took, std::chrono::milliseconds(150)) << "round " << round << ": the re-add waited for the stopped worker's sleep";
            EXPECT_TRUE(m_heartbeat.IsRunning());
        }
    }

    // Listening is the interface's start and StopListening its stop; a listen on a port another socket holds is
    // the failing start. The state reads the port it says it listens on, its socket and its connections; the
    // work in flight at destruction is a client's connect the interface has not answered yet and its own connect.
    TEST_F(UdpNetworkInterfaceTest, ListeningAndStoppingInEveryOrderHoldOnePortOrNone)
    {
        const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
        UdpNetworkInterface holder(VQ::Name::FromStringLiteral("holder", nullptr), m_clientListener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        VqTest::LifecycleCalls<UdpNetworkInterface> calls;
        calls.make = [this]
        {
            return std::make_unique<UdpNetworkInterface>(
                VQ::Name::FromStringLiteral("udpMatrix", nullptr), m_serverListener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        };
        // Each new server listens on the same fixed port. A stop or destruction that left the
        // socket open would therefore make a later start fail.
        calls.start = [port](UdpNetworkInterface& server) { return server.Listen(port); };
        calls.stop = [](UdpNetworkInterface& server) { server.StopListening(); };
        calls.state = [port](UdpNetworkInterface& server)
        {
            const bool open = server.IsOpen();
            // A listening server reads as "listening, open on its port" with its connection count.
            // The socket is asked for its port only when the interface is open, because there is
            // no bound socket to ask otherwise.
            return std::string(server.GetPort() == port ? "listening" : "not listening") + (open ? ", open" : ", closed") +
                (open && BoundPort(server.GetSocket().GetSocketFd()) == port ? " on its port" : "") + ", " +
                std::to_string(server.GetConnectionSet().GetConnectionCount()) + " connections";
        };
        calls.failingStart = [&holder](UdpNetworkInterface& server)
        {
            // The holder takes a port of its own, so the server's listen has to fail there
            // whatever the server did before. It lets go again afterwards, so that its next Listen
            // does not fail as already open.
            EXPECT_TRUE(holder.Listen(VqFrameworkTest::FreeLoopbackPort()));
            const bool listened = server.Listen(BoundPort(holder.GetSocket().GetSocketFd()));
            holder.StopListening();
            return listened;
        };
        calls.launchWork = [this, port](UdpNetworkInterface& server)
        {
            // The client's first datagram is flipped to the server without an update to handle it,
            // and the server then connects to its own port. Both pieces of work are unfinished
            // when the server is destroyed.
            m_client->Connect(Loopback(port), 0);
            m_reader.FlipBuffers();
            server.Connect(Loopback(port), 0);
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    // Uses a set without an interface. Asking for an id advances the counter although no
    // connection is added, so three calls give 0, 1 and 2. Lookups by an unknown id or address
    // give null, and deleting an unknown id gives false.
    TEST(UdpConnectionSet, HandsOutIdsSkippingTheInvalidOneAndIdsInUse)
    {
        UdpConnectionSet set;
        EXPECT_EQ(set.GetNextConnectionId(), 0u);
        EXPECT_EQ(set.GetNextConnectionId(), 1u);
        EXPECT_EQ(set.GetNextConnectionId(), 2u);
        EXPECT_FALSE(set.DeleteConnection(7));
        EXPECT_EQ(set.GetConnection(7), nullptr);
        EXPECT_EQ(set.GetConnection(Loopback(1)), nullptr);
    }
} // namespace UdpNetworkInterfaceTests
