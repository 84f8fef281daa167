/*
 * Exercises the address type, the mapping of socket results and the UDP, TCP and TLS sockets,
 * mostly over real loopback traffic. Sockets usually bind port 0 and BoundPort reads back what the
 * system chose, so no test depends on a fixed port being free. Receives do not block: 0 means that
 * nothing has come yet, and tests poll through WaitFor until the result changes or its deadline
 * passes. An accepted descriptor is a bare number until a TcpSocket adopts it and takes over
 * closing it.
 */
#include "Utilities/SocketTestHelpers.h"

#include <VqNetworking/Utilities/NetworkCommon.h>
#include <VqNetworking/Utilities/TcpSocket.h>
#include <VqNetworking/Utilities/TlsSocket.h>
#include <VqNetworking/Utilities/UdpSocket.h>

#include "Console/ConsoleFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
    using namespace VqNetworking;
    using VqNetworkingTest::BoundPort;
    using VqNetworkingTest::Loopback;
    using VqNetworkingTest::WaitFor;

    class SocketTest : public VqTests::ConsoleFixture
    {
    protected:
        // Fills the endpoint parameter that the UDP calls require. No endpoint object lies behind
        // the reference, so pass it only to calls that do not read it, such as a send with encrypt
        // false.
        DtlsEndpoint& NoEndpoint() { return *reinterpret_cast<DtlsEndpoint*>(&m_placeholder); }
        const ConnectionQuality& NoQuality() { return *reinterpret_cast<const ConnectionQuality*>(&m_placeholder); }

        // Matches only the start of a message, so a test can leave out the part that varies, such
        // as the system's error text after the error number.
        bool AnyLogged(const std::string& prefix) const
        {
            for (const std::string& message : LoggedMessages())
            {
                if (message.rfind(prefix, 0) == 0)
                {
                    return true;
                }
            }
            return false;
        }

        //! A loopback stream: the listening socket, the client connected to it and the descriptor it accepted.
        struct AcceptedStream
        {
            TcpSocket m_listener;
            TcpSocket m_client;
            VQ::u16 m_port = 0;
            // Still -1 until the accept succeeds. The struct does not close it: a test hands it to
            // a TcpSocket, which does.
            int m_accepted = -1;
        };

        //! Listens on a port the system picks, connects the client and accepts it; false when any step fails.
        bool ListenConnectAndAccept(AcceptedStream& stream)
        {
            if (!stream.m_listener.Listen(0))
            {
                return false;
            }
            // Has to follow Listen, since a socket bound to port 0 has no port number before that.
            stream.m_port = BoundPort(stream.m_listener.GetSocketFd());
            // The accept is tried only once the connect has succeeded, and is repeated because the
            // stream may not be in the listener's queue at once. WaitFor stops at the first
            // descriptor that is not negative, so no later attempt overwrites it.
            return stream.m_client.Connect(Loopback(stream.m_port), 0) &&
                WaitFor([&] { return (stream.m_accepted = ::accept(stream.m_listener.GetSocketFd(), nullptr, nullptr)) >= 0; });
        }

        // Counts instead of stopping at the first match, for tests where a repeated message is the
        // failure.
        int CountLogged(const std::string& prefix) const
        {
            int count = 0;
            for (const std::string& message : LoggedMessages())
            {
                count += message.rfind(prefix, 0) == 0 ? 1 : 0;
            }
            return count;
        }

    private:
        int m_placeholder = 0; // the plain socket never touches the DTLS endpoint or the connection quality
    };

    TEST(IpAddress, ConvertsByteOrdersAndFormats)
    {
        // Address and port both go in already in network order and are read back in both orders.
        // 0x0A000001 holds the bytes 10, 0, 0 and 1, hence the text 10.0.0.1.
        const IpAddress network(ByteOrder::Network, htonl(0x0A000001u), htons(8080));
        EXPECT_EQ(network.GetAddress(ByteOrder::Network), htonl(0x0A000001u));
        EXPECT_EQ(network.GetPort(ByteOrder::Network), htons(8080));
        EXPECT_EQ(network.GetAddress(ByteOrder::Host), 0x0A000001u);
        EXPECT_EQ(network.GetPort(ByteOrder::Host), 8080);
        EXPECT_STREQ(network.GetString().c_str(), "10.0.0.1:8080");
        // The longest text an address can give, 21 characters, so a buffer too short for it would
        // show here.
        EXPECT_STREQ(IpAddress(ByteOrder::Host, 0xFFFFFFFFu, 65535).GetString().c_str(), "255.255.255.255:65535");
        EXPECT_TRUE(network == IpAddress(ByteOrder::Host, 0x0A000001u, 8080));
        // Only the port differs, so equality has to look at more than the address.
        EXPECT_FALSE(network == IpAddress(ByteOrder::Host, 0x0A000001u, 8081));
        // The port sits above the 32 address bits: 8080 is 0x1F90, so the hash is 0x1F900A000001.
        // Two different pairs of address and port therefore cannot share a hash.
        EXPECT_EQ(network.GetHash(), 0x0A000001ull | (8080ull << 32));
    }

    TEST(NetworkCommon, MapsSocketResultsToDisconnectReasons)
    {
        struct Case
        {
            VQ::s32 m_result;
            DisconnectReason m_reason;
        };
        // The codes from -1 to -4 each have their own reason. The results 0 and 512 are not
        // failures and -5 is outside the known codes; all three give MAX.
        for (const Case& c : { Case{ -4, DisconnectReason::SslFailure }, Case{ -3, DisconnectReason::TransportError },
                 Case{ -2, DisconnectReason::RemoteHostClosedConnection }, Case{ -1, DisconnectReason::Unknown },
                 Case{ 0, DisconnectReason::MAX }, Case{ 512, DisconnectReason::MAX }, Case{ -5, DisconnectReason::MAX } })
        {
            EXPECT_EQ(SocketResultToDisconnectReason(c.m_result), c.m_reason) << c.m_result;
        }
        EXPECT_TRUE(IsWouldBlockError(EAGAIN));
        EXPECT_FALSE(IsWouldBlockError(EPIPE));
        EXPECT_STREQ(SocketErrorText(EPIPE), std::strerror(EPIPE));
    }

    TEST_F(SocketTest, TheLayerStartsAndStopsWithItsMessages)
    {
        EXPECT_TRUE(SocketLayerInit());
        EXPECT_TRUE(SocketLayerShutdown());
        // Compares the whole list, so a further message or another order fails too.
        EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{ "Network layer initialized", "Network layer shut down" }));
    }

    TEST_F(SocketTest, UdpDatagramsTravelOverLoopbackAndAreCounted)
    {
        UdpSocket receiver;
        UdpSocket sender;
        ASSERT_TRUE(receiver.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        ASSERT_TRUE(sender.Open(0, UdpSocket::CanAcceptConnections::False, TrustZone::ExternalClientToServer));
        const VQ::u16 port = BoundPort(receiver.GetSocketFd());

        IpAddress from;
        VQ::u8 buffer[64];
        EXPECT_EQ(receiver.Receive(from, buffer, sizeof(buffer)), 0) << "nothing queued";

        const VQ::u8 message[] = { 1, 2, 3, 4, 5 };
        EXPECT_EQ(sender.Send(Loopback(port), message, 5, false, NoEndpoint(), NoQuality()), 5);
        VQ::s32 received = 0;
        // A negative result ends the wait as well, so a failed receive shows up as its code in the
        // next check and not as a timeout.
        ASSERT_TRUE(WaitFor([&] { return (received = receiver.Receive(from, buffer, sizeof(buffer))) != 0; }));
        EXPECT_EQ(received, 5);
        EXPECT_EQ(std::memcmp(buffer, message, 5), 0);
        // The sender asked for port 0 too, so its port has to be read from its descriptor.
        EXPECT_EQ(from, Loopback(BoundPort(sender.GetSocketFd())));
        EXPECT_EQ(sender.GetTrafficCounters().m_packetsSent, 1u);
        EXPECT_EQ(sender.GetTrafficCounters().m_bytesSent, 5u);
        // The receives that returned 0 before the datagram came are not counted; only the one that
        // delivered it is.
        EXPECT_EQ(receiver.GetTrafficCounters().m_packetsReceived, 1u);
        EXPECT_EQ(receiver.GetTrafficCounters().m_bytesReceived, 5u);
        EXPECT_FALSE(receiver.IsEncrypted());
        // A plain socket has no handshake to carry out, so it reports completion at once.
        EXPECT_EQ(receiver.StartAcceptHandshake(NoEndpoint(), from), HandshakeComplete);
        EXPECT_TRUE(LoggedMessages().empty());
    }

    TEST_F(SocketTest, UdpOpenFailsOnABusyPortAndOnAnOpenSocket)
    {
        UdpSocket first;
        ASSERT_TRUE(first.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        const VQ::u16 port = BoundPort(first.GetSocketFd());
        UdpSocket second;
        // The first socket still holds the port, so the bind fails; 98 is EADDRINUSE on Linux. The
        // failed open must leave the socket without a descriptor, which is what -1 stands for.
        EXPECT_FALSE(second.Open(port, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        EXPECT_EQ(second.GetSocketFd(), -1);
        EXPECT_TRUE(AnyLogged("Failed to bind UDP socket to port " + std::to_string(port) + " (98:"));

        // A second Open is refused without disturbing the socket, which stays open on its first
        // descriptor until Close.
        EXPECT_FALSE(first.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
        EXPECT_TRUE(m_trace.Saw("Open called on an active socket"));
        EXPECT_TRUE(first.IsOpen());
        first.Close();
        EXPECT_EQ(first.GetSocketFd(), -1);
        const VQ::u8 byte = 0;
        // A closed UDP socket answers a send with 0, while a closed TCP socket answers with
        // SocketNotOpen.
        EXPECT_EQ(first.Send(Loopback(port), &byte, 1, false, NoEndpoint(), NoQuality()), 0) << "a closed socket sends nothing";
    }

    TEST_F(SocketTest, TcpStreamsConnectTransferAndReportAClosedPeer)
    {
        AcceptedStream stream;
        ASSERT_TRUE(ListenConnectAndAccept(stream));
        TcpSocket& client = stream.m_client;
        TcpSocket server(stream.m_accepted);
        ASSERT_TRUE(server.IsOpen());

        VQ::u8 buffer[16];
        // A system read of 0 bytes means the end of the stream, but here 0 means that nothing has
        // come yet; the end is reported as SocketPeerClosed, as checked below.
        EXPECT_EQ(server.Receive(buffer, sizeof(buffer)), 0) << "nothing yet: would block";
        const VQ::u8 message[] = { 'f', 'r', 'a', 'm', 'e' };
        EXPECT_EQ(client.Send(message, 5), 5);
        VQ::s32 received = 0;
        ASSERT_TRUE(WaitFor([&] { return (received = server.Receive(buffer, sizeof(buffer))) != 0; }));
        EXPECT_EQ(received, 5);

        client.Close();
        ASSERT_TRUE(WaitFor([&] { return (received = server.Receive(buffer, sizeof(buffer))) != 0; }));
        EXPECT_EQ(received, SocketPeerClosed);
        EXPECT_EQ(SocketResultToDisconnectReason(received), DisconnectReason::RemoteHostClosedConnection);

        // Sending to the peer that has gone fails without ending the process.
        VQ::s32 sent = 0;
        // The system may still accept the first send after the peer has closed, and only the reset
        // that comes back makes a later one fail, so the send is repeated. By default, writing to
        // such a stream raises SIGPIPE, which would end the process.
        ASSERT_TRUE(WaitFor([&] { return (sent = server.Send(message, 5)) < 0; }));
        EXPECT_EQ(sent, SocketOpFailed);
        EXPECT_TRUE(AnyLogged("Failed to write to socket ("));

        EXPECT_EQ(client.Send(message, 5), SocketNotOpen);
        EXPECT_EQ(client.Receive(buffer, sizeof(buffer)), SocketNotOpen);
    }

    TEST_F(SocketTest, ATcpBindFailureIsLoggedOncePerPort)
    {
        // Two listeners keep two ports busy, so the test can tell one message per port from one
        // message per socket.
        TcpSocket busyA;
        TcpSocket busyB;
        ASSERT_TRUE(busyA.Listen(0));
        ASSERT_TRUE(busyB.Listen(0));
        const VQ::u16 portA = BoundPort(busyA.GetSocketFd());
        const VQ::u16 portB = BoundPort(busyB.GetSocketFd());

        TcpSocket socket;
        EXPECT_FALSE(socket.Listen(portA));
        // The second failure on the same port must add no message: after two attempts the count
        // for portA is still 1, and portB then gets its own.
        EXPECT_FALSE(socket.Listen(portA));
        EXPECT_EQ(CountLogged("Failed to bind TCP listen socket to port " + std::to_string(portA)), 1);
        EXPECT_FALSE(socket.Listen(portB));
        EXPECT_EQ(CountLogged("Failed to bind TCP listen socket to port " + std::to_string(portB)), 1);
        EXPECT_EQ(socket.GetSocketFd(), -1);
    }

    // A server that closed its streams first leaves them waiting out their time on the port; listening there
    // again, once the listener was closed, must not have to wait for them. A port still listened on stays refused.
    TEST_F(SocketTest, ATcpListenOnAPortThatServedAConnectionWorksAgainAfterItsClose)
    {
        AcceptedStream stream;
        ASSERT_TRUE(ListenConnectAndAccept(stream));
        // The server's end closes first, which puts the waiting state on the listener's port and
        // not on the client's.
        TcpSocket(stream.m_accepted).Close();
        VQ::u8 buffer[8];
        // Waiting until the client has seen the close fixes the order of the two closes; if the
        // client closed first, the waiting state would be on its side and the test would prove
        // nothing.
        ASSERT_TRUE(WaitFor([&] { return stream.m_client.Receive(buffer, sizeof(buffer)) == SocketPeerClosed; }));
        stream.m_client.Close();
        stream.m_listener.Close();

        const VQ::u16 port = stream.m_port;
        EXPECT_TRUE(stream.m_listener.Listen(port));
        EXPECT_FALSE(AnyLogged("Failed to bind TCP listen socket to port " + std::to_string(port)));
        TcpSocket again;
        EXPECT_TRUE(again.Connect(Loopback(port), 0));
        // Reuse extends only to streams that have ended: while m_listener listens on the port, a
        // second listener is refused.
        TcpSocket second;
        EXPECT_FALSE(second.Listen(port));
    }

    TEST_F(SocketTest, ATcpConnectWithNoListenerFails)
    {
        // Borrows a port from the system and gives it back, to get a number on which nothing is
        // listening.
        TcpSocket unused;
        ASSERT_TRUE(unused.Listen(0));
        const VQ::u16 port = BoundPort(unused.GetSocketFd());
        unused.Close(); // nothing listens on the port now

        // Enabled before the connect, because the message about its failure is looked up in the
        // log below.
        m_console->PerformCommand("LoggerSystemComponent.EnableLog NET_TcpTraffic");
        TcpSocket client;
        EXPECT_FALSE(client.Connect(Loopback(port), 0));
        EXPECT_FALSE(client.IsOpen());
        // 111 is ECONNREFUSED on Linux, the answer when no socket listens on the port.
        EXPECT_TRUE(AnyLogged("Failed to connect to remote endpoint (127.0.0.1:" + std::to_string(port) + ") (111:"));
    }

    TEST_F(SocketTest, TransferringADescriptorLeavesTheSourceClosed)
    {
        TcpSocket closed;
        // A closed source still gives a socket object, itself closed, so the result can be used
        // without a null check.
        const std::unique_ptr<TcpSocket> fromClosed = closed.TransferDescriptor();
        EXPECT_FALSE(fromClosed->IsOpen());

        TcpSocket listener;
        ASSERT_TRUE(listener.Listen(0));
        // Noted before the transfer, since the source reports -1 afterwards. The new socket must
        // carry the same number, which shows that the descriptor was moved and not duplicated.
        const SocketFd descriptor = listener.GetSocketFd();
        const std::unique_ptr<TcpSocket> moved = listener.TransferDescriptor();
        EXPECT_EQ(listener.GetSocketFd(), -1);
        EXPECT_EQ(moved->GetSocketFd(), descriptor);
        EXPECT_FALSE(moved->IsEncrypted());
    }

    // With standard input closed the system hands out descriptor 0 first: every socket carries
    // it like any other descriptor, and closing the socket gives it back.
    TEST_F(SocketTest, DescriptorZeroIsASocketLikeAnyOther)
    {
        // The listener and the peer are opened while standard input is still open, so they do not
        // take descriptor 0 from the socket that a case is about.
        TcpSocket listener;
        ASSERT_TRUE(listener.Listen(0));
        const VQ::u16 port = BoundPort(listener.GetSocketFd());
        UdpSocket peer;
        ASSERT_TRUE(peer.Open(0, UdpSocket::CanAcceptConnections::False, TrustZone::ExternalClientToServer));
        const VQ::u8 message[] = { 'z', 'e', 'r', 'o' };
        struct Case
        {
            const char* name;
            //! Opens a socket, which should get descriptor 0, uses it and closes it.
            std::function<void()> run;
        };
        const Case cases[] = {
            { "udp open, send and receive",
                [&]
                {
                    UdpSocket socket;
                    ASSERT_TRUE(socket.Open(0, UdpSocket::CanAcceptConnections::True, TrustZone::ExternalClientToServer));
                    ASSERT_EQ(socket.GetSocketFd(), 0);
                    EXPECT_TRUE(socket.IsOpen());
                    EXPECT_EQ(socket.Send(Loopback(BoundPort(peer.GetSocketFd())), message, 4, false, NoEndpoint(), NoQuality()), 4);
                    // The 0 given to BoundPort is the descriptor of the socket under test,
                    // asserted above, and not a port.
                    EXPECT_EQ(peer.Send(Loopback(BoundPort(0)), message, 4, false, NoEndpoint(), NoQuality()), 4);
                    IpAddress from;
                    VQ::u8 buffer[8];
                    VQ::s32 received = 0;
                    EXPECT_TRUE(WaitFor([&] { return (received = socket.Receive(from, buffer, sizeof(buffer))) != 0; }));
                    EXPECT_EQ(received, 4);
                    socket.Close();
                } },
            { "tcp listen",
                []
                {
                    // There is no Close in this case: the destructor has to give descriptor 0
                    // back, which the loop checks after the case returns.
                    TcpSocket socket;
                    ASSERT_TRUE(socket.Listen(0));
                    ASSERT_EQ(socket.GetSocketFd(), 0);
                    EXPECT_TRUE(socket.IsOpen());
                } },
            { "tcp connect and send",
                [&]
                {
                    TcpSocket socket;
                    ASSERT_TRUE(socket.Connect(Loopback(port), 0));
                    ASSERT_EQ(socket.GetSocketFd(), 0);
                    EXPECT_EQ(socket.Send(message, 4), 4);
                    int accepted = -1;
                    // Takes this stream out of the listener's queue; left there, it would be
                    // accepted by the next case in place of its own.
                    ASSERT_TRUE(WaitFor([&] { return (accepted = ::accept(listener.GetSocketFd(), nullptr, nullptr)) >= 0; }));
                    ::close(accepted);
                } },
            { "tcp adopting an accepted descriptor",
                [&]
                {
                    TcpSocket client;
                    int accepted = -1;
                    {
                        // The client takes another number, so that the accepted stream gets 0.
                        const int placeholder = ::open("/dev/null", O_RDONLY);
                        // The system hands out the lowest free number, so while the placeholder
                        // holds 0 the client gets a higher one. Closing the placeholder frees 0
                        // for the accept.
                        ASSERT_EQ(placeholder, 0);
                        ASSERT_TRUE(client.Connect(Loopback(port), 0));
                        ::close(placeholder);
                    }
                    ASSERT_TRUE(WaitFor([&] { return (accepted = ::accept(listener.GetSocketFd(), nullptr, nullptr)) >= 0; }));
                    ASSERT_EQ(accepted, 0);
                    TcpSocket socket(accepted);
                    EXPECT_TRUE(socket.IsOpen());
                    VQ::u8 buffer[8];
                    EXPECT_EQ(socket.Receive(buffer, sizeof(buffer)), 0) << "nothing yet: would block, not 'not open'";
                    // Ownership of descriptor 0 passes to the new socket, so it is closed when
                    // that one is destroyed at the end of the case.
                    const std::unique_ptr<TcpSocket> moved = socket.TransferDescriptor();
                    EXPECT_EQ(moved->GetSocketFd(), 0);
                } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            {
                // The inner scope keeps standard input closed until the check after the case is
                // done. Its destructor then puts standard input back on descriptor 0, so a check
                // made any later would find 0 open whatever the socket did.
                VqNetworkingTest::ScopedClosedStandardInput closedInput;
                // An ASSERT inside a case returns from its lambda only, so the descriptor check
                // and the remaining cases still run.
                c.run();
                EXPECT_FALSE(VqNetworkingTest::IsDescriptorOpen(0)) << "the socket's descriptor 0 was never closed";
            }
        }
    }

    TEST_F(SocketTest, TlsSocketsAlwaysFailForWantOfATlsLibrary)
    {
        TlsSocket listener(TrustZone::ExternalClientToServer);
        EXPECT_TRUE(listener.IsEncrypted());
        EXPECT_FALSE(listener.Listen(0));
        EXPECT_FALSE(listener.IsOpen());
        EXPECT_TRUE(AnyLogged("Listen call failed, SSL context creation failed"));

        // A real listener stands on the port, so the connect below cannot fail merely because
        // nothing answers.
        TcpSocket plain;
        ASSERT_TRUE(plain.Listen(0));
        TlsSocket connector(TrustZone::InternalServerToServer);
        EXPECT_FALSE(connector.Connect(Loopback(BoundPort(plain.GetSocketFd())), 0));
        EXPECT_FALSE(connector.IsOpen());

        const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GT(descriptor, 0);
        // Adopting takes ownership even when the TLS setup fails: the socket ends up closed and
        // the descriptor with it, so the caller must not close it again.
        TlsSocket adopted(descriptor, TrustZone::ExternalClientToServer);
        EXPECT_FALSE(adopted.IsOpen());
        // F_GETFD fails with -1 on a number that is not an open descriptor.
        EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1) << "the adopted descriptor was closed";
        const VQ::u8 byte = 0;
        EXPECT_EQ(adopted.Send(&byte, 1), SocketNotOpen);
    }
} // namespace
