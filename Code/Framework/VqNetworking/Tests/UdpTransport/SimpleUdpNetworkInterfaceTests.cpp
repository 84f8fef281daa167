/*
 * Drives a SimpleUdpNetworkInterface over real loopback sockets and checks what its listener is
 * handed. Each test opens a bare peer socket on port 0, looks up the port it was bound to,
 * connects or listens with the interface, and writes datagrams straight to the interface's socket
 * with sendto. Received bytes reach the listener through two steps in a fixed order,
 * m_reader.FlipBuffers() and then Update(), which the tests repeat inside WaitFor because arrival
 * is asynchronous. RawListener keeps a record of the bytes, and the assertions compare that record
 * with what was sent.
 */
#include "Utilities/DestroyingOwnerListener.h"
#include "Utilities/SocketTestHelpers.h"

#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/UdpTransport/SimpleUdpNetworkInterface.h>
#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>

#include "Console/ConsoleFixture.h"

#include <VqCore/Time/TimeSystem.h>

#include <sys/socket.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqNetworking;
    using VqNetworkingTest::BoundPort;
    using VqNetworkingTest::Loopback;
    using Bytes = std::vector<VQ::u8>;

    // Keeps counts of connects and parsed packets, and a copy of each raw datagram in the order of
    // the callbacks. Losses and disconnects leave no trace here.
    class RawListener final : public IConnectionListener
    {
    public:
        // The answer does not depend on the sender or its payload, so no result in these tests
        // hinges on approval.
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override { ++m_connects; }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override
        {
            ++m_packets;
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override {}
        void OnRawDatagramReceived(IConnection*, const VQ::u8* data, VQ::u32 size) override
        {
            // The bytes are copied because the callback gets only a pointer and a size, while the
            // tests compare the contents after Update() has returned.
            m_datagrams.emplace_back(data, data + size);
            // Tests that do not set m_heard leave it empty, and calling an empty std::function
            // throws. The record is made first, so the callback already finds the new datagram
            // counted in m_datagrams.
            if (m_heard)
            {
                m_heard();
            }
        }

        int m_connects = 0;
        int m_packets = 0;
        std::vector<Bytes> m_datagrams;
        //! Runs after each datagram is recorded: what a listener does from inside the update.
        std::function<void()> m_heard;
    };

    class SimpleUdpNetworkInterfaceTest : public VqTests::ConsoleFixture
    {
    protected:
        VQ::TimeSystem m_time;
        // The reader and the heartbeat are handed to each interface's constructor. As fixture
        // members they outlive the interfaces, which live no longer than a test body.
        UdpReaderThread m_reader;
        UdpHeartbeatThread m_heartbeat;
        RawListener m_listener;
    };

    // The listener owns the interface and drops it from inside a callback, so Update() has to
    // return although its own object is gone. The bytes are not compared: the test passes once
    // m_owner is empty and nothing has crashed on the way.
    TEST_F(SimpleUdpNetworkInterfaceTest, AnOwnerMayDestroyTheInterfaceWhenItIsHandedADatagram)
    {
        VqNetworkingTest::DestroyingOwnerListener<SimpleUdpNetworkInterface> listener;
        listener.m_when = decltype(listener)::When::RawReceived;
        UdpSocket peer;
        ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        // The listener is both a constructor argument and the owner of the result, so it has to
        // exist first and gets its owner pointer filled in afterwards.
        listener.m_owner = std::make_unique<SimpleUdpNetworkInterface>(
            VQ::Name::FromStringLiteral("simple", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
        ASSERT_NE(listener.m_owner->Connect(Loopback(BoundPort(peer.GetSocketFd())), 0), InvalidConnectionId);
        ::sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(BoundPort(listener.m_owner->GetSocket().GetSocketFd()));
        // The constant is the IPv4 loopback address in host byte order. htonl turns it into the
        // network order that sockaddr_in expects, as htons does for the port.
        target.sin_addr.s_addr = htonl(0x7F000001u);
        // Two datagrams, so that the update has more to hand over after the first.
        const Bytes raw{ 0xFF, 1, 2, 3 };
        for (int sent = 0; sent < 2; ++sent)
        {
            // sendto returns the number of bytes it took, so 4 means that the whole of raw went
            // out as one datagram.
            ASSERT_EQ(::sendto(peer.GetSocketFd(), raw.data(), raw.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)), 4);
        }
        EXPECT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                m_reader.FlipBuffers();
                // The lambda is called until it returns true, and the listener may empty m_owner
                // during any Update(). The pointer is therefore tested before the call and read
                // again for the result.
                if (listener.m_owner)
                {
                    listener.m_owner->Update();
                }
                return !listener.m_owner;
            }));
    }

    // The order of the checks matters. The id is invalid before Connect() and equals its return
    // value afterwards, and the peer's socket is read last, so that the silence it proves covers
    // the updates as well as Connect().
    TEST_F(SimpleUdpNetworkInterfaceTest, ConnectsSilentlyAndHandsOverDatagramsAsTheyArrived)
    {
        UdpSocket peer;
        ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        SimpleUdpNetworkInterface simple(VQ::Name::FromStringLiteral("simple", nullptr), m_listener, TrustZone::ExternalClientToServer, m_reader,
            m_heartbeat);
        EXPECT_EQ(simple.GetConnectionId(), InvalidConnectionId);
        EXPECT_EQ(simple.GetType(), ProtocolType::Udp);
        const ConnectionId id = simple.Connect(Loopback(BoundPort(peer.GetSocketFd())), 0);
        ASSERT_NE(id, InvalidConnectionId);
        EXPECT_EQ(simple.GetConnectionId(), id);
        EXPECT_FALSE(m_heartbeat.IsRunning()) << "the simple interface is not kept alive by heartbeats";

        // Whatever arrives, even bytes that are no datagram of the layer, is handed over unchanged.
        const Bytes raw{ 0xFF, 1, 2, 3 };
        ::sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(BoundPort(simple.GetSocket().GetSocketFd()));
        target.sin_addr.s_addr = htonl(0x7F000001u);
        ASSERT_EQ(::sendto(peer.GetSocketFd(), raw.data(), raw.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)), 4);
        // This is an ASSERT because the next check reads m_datagrams[0], which does not exist if
        // the wait ran out with nothing received.
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                m_reader.FlipBuffers();
                simple.Update();
                return !m_listener.m_datagrams.empty();
            }));
        EXPECT_EQ(m_listener.m_datagrams[0], raw);
        // The datagram must come through OnRawDatagramReceived alone; a count above 0 would mean
        // it was also treated as a parsed packet.
        EXPECT_EQ(m_listener.m_packets, 0);

        // Connecting sent nothing to the peer.
        VQ::u8 buffer[64];
        // MSG_DONTWAIT makes recv return -1 at once when nothing is queued, so a negative result
        // means that no datagram came. Even an empty datagram would give 0 and fail the check.
        EXPECT_LT(::recv(peer.GetSocketFd(), buffer, sizeof(buffer), MSG_DONTWAIT), 0);
    }

    // Three datagrams go out but only two are expected in the record. The first initiate makes the
    // connection and is not handed over raw; the second initiate and raw then belong to an
    // existing connection and arrive as plain bytes, without a second OnConnect.
    TEST_F(SimpleUdpNetworkInterfaceTest, AnAcceptedPeerIsAcceptedOnceAndItsLaterDatagramsAreHandedOver)
    {
        SimpleUdpNetworkInterface simple(VQ::Name::FromStringLiteral("simple", nullptr), m_listener, TrustZone::ExternalClientToServer, m_reader,
            m_heartbeat);
        ASSERT_TRUE(simple.Listen(0));
        UdpSocket peer;
        ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        ::sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(BoundPort(simple.GetSocket().GetSocketFd()));
        target.sin_addr.s_addr = htonl(0x7F000001u);
        // Flag byte, an unreliable header of type 1, an empty handshake buffer.
        const Bytes initiate{ 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        const Bytes raw{ 0xFF, 1, 2, 3 };
        for (const Bytes* datagram : { &initiate, &initiate, &raw })
        {
            // sendto returns a signed ssize_t, so the size is cast to keep the comparison between
            // values of the same signedness.
            ASSERT_EQ(::sendto(peer.GetSocketFd(), datagram->data(), datagram->size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)),
                static_cast<ssize_t>(datagram->size()));
        }
        EXPECT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                m_reader.FlipBuffers();
                simple.Update();
                // Using >= lets the wait end even if too many datagrams come in; the exact
                // comparison below then reports the surplus.
                return m_listener.m_datagrams.size() >= 2;
            }));
        EXPECT_EQ(m_listener.m_connects, 1) << "the peer's first datagram made its connection";
        EXPECT_EQ(m_listener.m_datagrams, (std::vector<Bytes>{ initiate, raw })) << "what follows goes to that connection";
        EXPECT_EQ(simple.GetConnectionSet().GetConnectionCount(), 1u);
        EXPECT_EQ(simple.GetConnectionId(), InvalidConnectionId) << "accepting does not change the connection it connected";
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
    // The interface has connected but not called Listen(), so the second socket's datagram has no
    // connection to go to and may not open one. Both payloads are four bytes long and start with
    // 0xFF, so only the last three bytes tell them apart.
    TEST_F(SimpleUdpNetworkInterfaceTest, ADatagramFromAnotherSenderIsNeverHandedOverAsTheConnectedPeers)
    {
        UdpSocket peer;
        UdpSocket stranger;
        ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        ASSERT_TRUE(stranger.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        SimpleUdpNetworkInterface simple(VQ::Name::FromStringLiteral("simple", nullptr), m_listener, TrustZone::ExternalClientToServer, m_reader,
            m_heartbeat);
        ASSERT_NE(simple.Connect(Loopback(BoundPort(peer.GetSocketFd())), 0), InvalidConnectionId);
        ::sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(BoundPort(simple.GetSocket().GetSocketFd()));
        target.sin_addr.s_addr = htonl(0x7F000001u);
        // The stranger's datagram is sent first, so that it is read before the peer's.
        const Bytes forged{ 0xFF, 6, 6, 6 };
        const Bytes genuine{ 0xFF, 1, 2, 3 };
        ASSERT_EQ(::sendto(stranger.GetSocketFd(), forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)), 4);
        ASSERT_EQ(::sendto(peer.GetSocketFd(), genuine.data(), genuine.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)), 4);
        // Waits for the genuine datagram rather than for just any. The forged one was sent
        // earlier, so its absence from the record means something only once the later one is
        // there.
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                m_reader.FlipBuffers();
                simple.Update();
                return std::find(m_listener.m_datagrams.begin(), m_listener.m_datagrams.end(), genuine) != m_listener.m_datagrams.end();
            }));
        EXPECT_EQ(m_listener.m_datagrams, std::vector<Bytes>{ genuine }) << "another sender's bytes came in as the connection's";
        EXPECT_EQ(simple.GetConnectionSet().GetConnectionCount(), 1u) << "an interface that does not listen accepted the stranger";
    }
} // namespace

namespace
{
    // The datagrams of one flip are handed over once, however often the interface is updated before the next
    // flip: again by its owner, or by the listener from inside a datagram it is handed.
    TEST_F(SimpleUdpNetworkInterfaceTest, EachDatagramIsHandedOverOnceWhateverUpdatesItBeforeTheNextFlip)
    {
        // Each round builds its own listener, peer and interface, so the record starts empty; only
        // the fixture's members are shared between the two rounds.
        for (const bool fromInside : { false, true })
        {
            // Both rounds would fail on the same lines, so the trace adds the case to the failure
            // message.
            SCOPED_TRACE(fromInside ? "updated by the listener from inside" : "updated twice by its owner");
            // Locals are destroyed in reverse order, so the interface declared below goes before
            // the listener it was given.
            RawListener listener;
            UdpSocket peer;
            ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
            SimpleUdpNetworkInterface simple(
                VQ::Name::FromStringLiteral("simple", nullptr), listener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
            if (fromInside)
            {
                listener.m_heard = [&listener, &simple]
                {
                    // Limits the nesting to one level. The callback sees sizes 1, 2 and 3 for the
                    // three datagrams and updates at size 1 only, so those handed over by the
                    // inner call do not start another.
                    if (listener.m_datagrams.size() == 1)
                    {
                        simple.Update();
                    }
                };
            }
            ASSERT_NE(simple.Connect(Loopback(BoundPort(peer.GetSocketFd())), 0), InvalidConnectionId);
            ::sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_port = htons(BoundPort(simple.GetSocket().GetSocketFd()));
            target.sin_addr.s_addr = htonl(0x7F000001u);
            // The second byte numbers the datagrams, so a repeated, missing or swapped one shows
            // up in the comparison.
            const std::vector<Bytes> sent{ { 0xFF, 1 }, { 0xFF, 2 }, { 0xFF, 3 } };
            for (const Bytes& datagram : sent)
            {
                ASSERT_EQ(::sendto(peer.GetSocketFd(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)),
                    static_cast<ssize_t>(datagram.size()));
            }
            // Flip until every datagram has come; each flip's update runs twice when the owner updates.
            ASSERT_TRUE(VqNetworkingTest::WaitFor(
                [&]
                {
                    m_reader.FlipBuffers();
                    simple.Update();
                    if (!fromInside)
                    {
                        // There is no flip between the two calls, so anything the second one hands
                        // over again is a duplicate.
                        simple.Update();
                    }
                    // Duplicates count towards the size too: a record of 1, 1, 2 would end the
                    // wait at three entries and then fail the comparison with sent.
                    return listener.m_datagrams.size() >= sent.size();
                }));
            EXPECT_EQ(listener.m_datagrams, sent) << "each datagram once, in the order sent";
        }
    }
} // namespace
