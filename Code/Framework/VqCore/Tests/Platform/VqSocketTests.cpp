/*
 * Exercises the VqSock wrappers on real loopback sockets, and the address type on its own.
 * Failures come back as VqSockError values in a plain int, which is why Code converts the enum for
 * comparison. The fixture listens on a port chosen by the system, Connect builds a client and
 * server pair from that listener, and tracked sockets are closed in TearDown. Tests that expect a
 * report create a RecordingTrace before the call under test and then read what it caught.
 */
#include <VqCore/Socket/VqSocket.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <vector>

namespace
{
    namespace Sock = VQ::VqSock;
    using VQ::VqSockError;

    constexpr VQ::u32 Loopback = 0x7F000001; // 127.0.0.1, host order

    int Code(VqSockError error) { return static_cast<int>(error); }

    // A listener on an ephemeral loopback port; every socket is closed at the end.
    class LoopbackSockets : public testing::Test
    {
    protected:
        void SetUp() override
        {
            m_listener = Sock::Socket();
            ASSERT_GE(m_listener, 0);
            ASSERT_EQ(Sock::SetSocketOption(m_listener, Sock::VqSocketOption::REUSEADDR, true), 0);
            Sock::VqSocketAddress bindAddress;
            // Port 0 asks the system for a free port, so parallel runs do not collide. GetSockName
            // below reads back the port it picked, which the clients need.
            bindAddress.SetAddress(Loopback, 0);
            ASSERT_EQ(Sock::Bind(m_listener, bindAddress), 0);
            ASSERT_EQ(Sock::Listen(m_listener, 4), 0);
            ASSERT_EQ(Sock::GetSockName(m_listener, m_listenAddress), 0);
            ASSERT_NE(m_listenAddress.GetAddrPort(), 0);
        }

        void TearDown() override
        {
            for (Sock::VQSOCKET sock : m_open)
            {
                Sock::CloseSocket(sock);
            }
            // Negative when SetUp got no socket or when a test has closed the listener itself.
            if (m_listener >= 0)
            {
                Sock::CloseSocket(m_listener);
            }
        }

        Sock::VQSOCKET Track(Sock::VQSOCKET sock)
        {
            // Called before the handle is checked, so a failed assertion later in the test still
            // leaves the socket to TearDown.
            m_open.push_back(sock);
            return sock;
        }

        //! A connected client and its accepted peer.
        void Connect(Sock::VQSOCKET& client, Sock::VQSOCKET& server)
        {
            client = Track(Sock::Socket());
            ASSERT_GE(client, 0);
            // One thread can connect first and accept afterwards, because the system completes the
            // connection in the listener's backlog without waiting for Accept.
            ASSERT_EQ(Sock::Connect(client, m_listenAddress), 0);
            Sock::VqSocketAddress peer;
            server = Track(Sock::Accept(m_listener, peer));
            ASSERT_GE(server, 0);
            EXPECT_EQ(peer.GetIP(), "127.0.0.1");
        }

        Sock::VQSOCKET m_listener = -1;
        Sock::VqSocketAddress m_listenAddress;
        std::vector<Sock::VQSOCKET> m_open;
    };

    TEST(VqSocketErrors, TextsOfKnownAndUnknownCodes)
    {
        // The rows probe the edges of the table: -30 is the last of the consecutive codes and -31
        // lies just past it, while -1000 stands alone, so its neighbour -999 is invalid. A
        // positive number such as 5 is not a code either.
        const struct
        {
            int m_code;
            const char* m_text;
        } cases[] = {
            {0, "VqSockError::eVSE_NO_ERROR"},
            {-1, "VqSockError::eVSE_SOCKET_INVALID"},
            {-5, "VqSockError::eVSE_EAFNOSUPPORT"},
            {-23, "VqSockError::eVSE_ENOTINITIALISED"},
            {-29, "VqSockError::eVSE_EWOULDBLOCK"},
            {-30, "VqSockError::eVSE_EWOULDBLOCK_CONN"},
            {-1000, "VqSockError::eVSE_MISC_ERROR"},
            {-31, "(invalid)"},
            {5, "(invalid)"},
            {-999, "(invalid)"},
        };
        for (const auto& c : cases)
        {
            EXPECT_STREQ(Sock::GetStringForError(c.m_code), c.m_text) << c.m_code;
        }
    }

    TEST(VqSocketErrors, FailedCallsReturnTranslatedCodes)
    {
        EXPECT_EQ(Sock::CloseSocket(-1), Code(VqSockError::eVSE_EBADF));
        // An unsupported protocol and an unsupported family read the same.
        EXPECT_EQ(Sock::Socket(AF_INET, SOCK_STREAM, 253), Code(VqSockError::eVSE_EAFNOSUPPORT));
        EXPECT_EQ(Sock::Socket(12345, SOCK_STREAM, 0), Code(VqSockError::eVSE_EAFNOSUPPORT));
        char byte = 0;
        EXPECT_EQ(Sock::Recv(-1, &byte, 1, 0), Code(VqSockError::eVSE_EBADF));
        // With a null time limit as well, the bad socket must be answered with an error instead of
        // a wait.
        EXPECT_EQ(Sock::IsRecvPending(-1, nullptr), Code(VqSockError::eVSE_EBADF));
    }

    TEST(VqSocketErrors, UnknownOptionIsPrintedAndPassedAsOptionZero)
    {
        const Sock::VQSOCKET sock = Sock::Socket();
        ASSERT_GE(sock, 0);
        VqTest::RecordingTrace trace;
        const int result = Sock::SetSocketOption(sock, static_cast<Sock::VqSocketOption>(0x40), true);
        // Closed before the first check on the result, so a failing assertion cannot leave the
        // socket open.
        Sock::CloseSocket(sock);
        EXPECT_EQ(result, Code(VqSockError::eVSE_ENOPROTOOPT));
        const auto reports = trace.Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].m_window, "VqSock");
        // The option is printed in hexadecimal: 0x40 appears as 40, not as 64.
        EXPECT_EQ(reports[0].m_message, "VqSocket option 40 not yet supported");
    }

    TEST_F(LoopbackSockets, SendAndReceiveOverAConnectedPair)
    {
        Sock::VQSOCKET client = -1;
        Sock::VQSOCKET server = -1;
        Connect(client, server);
        EXPECT_EQ(Sock::EnableTCPNoDelay(client, true), 0);

        // A zero time limit polls: nothing has been sent, so the server has 0 sockets ready to
        // read, while the client's empty send buffer makes it writable at once.
        Sock::VqSockTimeVal zero = {0, 0};
        EXPECT_EQ(Sock::IsRecvPending(server, &zero), 0);
        EXPECT_EQ(Sock::WaitForWritableSocket(client, &zero), 1);

        const char message[] = "frame";
        // Five bytes leave out the terminating NUL. The receive buffer is zeroed and larger, so
        // the text is still terminated when it is compared as a string.
        ASSERT_EQ(Sock::Send(client, message, 5, 0), 5);
        Sock::VqSockTimeVal wait = {5, 0};
        // Waits up to five seconds for the bytes to arrive, so that the receive below does not
        // depend on timing.
        EXPECT_EQ(Sock::IsRecvPending(server, &wait), 1);
        char received[8] = {};
        ASSERT_EQ(Sock::Recv(server, received, sizeof(received), 0), 5);
        EXPECT_STREQ(received, "frame");

        // Nothing is waiting on a non-blocking socket.
        EXPECT_EQ(Sock::SetSocketBlockingMode(server, false), 0);
        EXPECT_EQ(Sock::Recv(server, received, sizeof(received), 0), Code(VqSockError::eVSE_EWOULDBLOCK));
    }

    // A negative length is no size: passed on as a huge one, a receive wrote every waiting byte past
    // the caller's buffer and a send read on past it and sent the process's memory. Both are refused.
    TEST_F(LoopbackSockets, ANegativeLengthIsRefusedAndNoBytePassesTheBuffer)
    {
        Sock::VQSOCKET client = -1;
        Sock::VQSOCKET server = -1;
        Connect(client, server);
        ASSERT_EQ(Sock::SetSocketBlockingMode(client, false), 0); // an unchecked send must not block the test
        ASSERT_EQ(Sock::SetSocketBlockingMode(server, false), 0);
        const std::string message(40, 'm');
        ASSERT_EQ(Sock::Send(client, message.data(), 40, 0), 40);
        Sock::VqSockTimeVal wait = {5, 0};
        ASSERT_EQ(Sock::IsRecvPending(server, &wait), 1);

        // Eight bytes handed out, the rest of the block watched.
        std::vector<char> block(64, '#');
        EXPECT_EQ(Sock::Recv(server, block.data(), -1, 0), Code(VqSockError::eVSE_EINVAL));
        // Skips the eight bytes counted as the caller's and checks the other 64 - 8 = 56, which a
        // receive of the 40 waiting bytes would have overwritten.
        EXPECT_EQ(std::string(block.begin() + 8, block.end()), std::string(56, '#'));

        const std::vector<char> small(4, 's');
        EXPECT_EQ(Sock::Send(client, small.data(), -4, 0), Code(VqSockError::eVSE_EINVAL));
        std::vector<char> received(256, 0);
        // Exactly the first 40 bytes, though 256 were asked for: the refused receive consumed none
        // and the refused send added none. The empty socket on the next call confirms that nothing
        // follows.
        EXPECT_EQ(Sock::Recv(server, received.data(), 256, 0), 40);
        EXPECT_EQ(Sock::Recv(server, received.data(), 256, 0), Code(VqSockError::eVSE_EWOULDBLOCK));
    }

    TEST_F(LoopbackSockets, SendAfterShutdownIsAnErrorNotASignal)
    {
        Sock::VQSOCKET client = -1;
        Sock::VQSOCKET server = -1;
        Connect(client, server);
        ASSERT_EQ(Sock::Shutdown(client, SHUT_WR), 0);
        // EPIPE has no code of its own; without the no-signal flag this would kill the process.
        EXPECT_EQ(Sock::Send(client, "x", 1, 0), Code(VqSockError::eVSE_MISC_ERROR));
    }

    TEST_F(LoopbackSockets, NonBlockingConnectInProgressIsReportedAsWouldBlock)
    {
        const Sock::VQSOCKET client = Track(Sock::Socket());
        ASSERT_GE(client, 0);
        ASSERT_EQ(Sock::SetSocketBlockingMode(client, false), 0);
        const int result = Sock::Connect(client, m_listenAddress);
        // The in-progress state has to arrive as the connect flavour of would-block, never under
        // its own code. Loopback may also finish at once, so 0 is accepted below.
        ASSERT_NE(result, Code(VqSockError::eVSE_EINPROGRESS));
        EXPECT_TRUE(result == 0 || result == Code(VqSockError::eVSE_EWOULDBLOCK_CONN)) << result;
        Sock::VqSockTimeVal wait = {5, 0};
        // A connecting socket turns writable when the attempt ends, so this waits for the outcome
        // without an Accept on the listener.
        EXPECT_EQ(Sock::WaitForWritableSocket(client, &wait), 1);
    }

    TEST_F(LoopbackSockets, ConnectToAClosedPortIsRefused)
    {
        // Read before closing: a port that was in use a moment ago and now has no listener gives a
        // refusal.
        const VQ::u16 port = m_listenAddress.GetAddrPort();
        Sock::CloseSocket(m_listener);
        // Keeps TearDown from closing the old handle again. The system may give the same number to
        // the client made next, which TearDown closes through the tracked list.
        m_listener = -1;
        const Sock::VQSOCKET client = Track(Sock::Socket());
        Sock::VqSocketAddress target;
        target.SetAddress(Loopback, port);
        EXPECT_EQ(Sock::Connect(client, target), Code(VqSockError::eVSE_ECONNREFUSED));
    }

    TEST(VqSocketAddress, ResolvesLocalhostIntoThePlatformRecord)
    {
        Sock::VqSocketAddress address;
        ASSERT_TRUE(address.SetAddress("localhost", 80));
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&address);
        // The start of a sockaddr_in as it lies in memory: family 2 in little-endian order, port
        // 80 as 0x0050 in network order, then 127.0.0.1. The comparison starts at the object's own
        // address, so the record must stay its first member and the class must not gain a virtual
        // table.
        const unsigned char expected[8] = {2, 0, 0x00, 0x50, 127, 0, 0, 1};
        EXPECT_EQ(memcmp(bytes, expected, sizeof(expected)), 0);
        EXPECT_EQ(address.GetTargetAddress()->sa_family, AF_INET);
        EXPECT_EQ(address.GetAddress(), "127.0.0.1:80");
        EXPECT_EQ(address.GetAddrPort(), 80);
    }

    TEST(VqSocketAddress, EmptyHostAssertsAndDoesNotResolve)
    {
        VqTest::RecordingTrace trace;
        Sock::VqSocketAddress address;
        // Starts from a real address, so the zero address expected at the end shows that the
        // failed call cleared the old value instead of keeping it.
        address.SetAddress(Loopback, 7);
        // A null host cannot be asked for its canonical name, so resolution fails too,
        // even when errno has nothing to tell.
        errno = 0;
        EXPECT_FALSE(address.SetAddress("", 45663));
        const auto asserts = trace.Messages("assert");
        ASSERT_EQ(asserts.size(), 2u);
        EXPECT_EQ(asserts[0], "Invalid address string!");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the reason that follows is left open.
        EXPECT_EQ(asserts[1].rfind("VqSocketAddress could not resolve address  with port 45663. (reason - ", 0), 0u) << asserts[1];
        EXPECT_EQ(address.GetAddress(), "0.0.0.0:0");
    }

    TEST(VqSocketAddress, AnUnknownHostIsNotReportedAsASocketError)
    {
        // The resolver's own failure codes are small negative numbers too: read as socket codes,
        // a name that does not exist was reported as "access denied" or "address in use".
        VqTest::RecordingTrace trace;
        Sock::VqSocketAddress address;
        // The .invalid domain is reserved and never resolves, so the test does not depend on which
        // names exist.
        EXPECT_FALSE(address.SetAddress("no-such-host.invalid", 7));
        const auto asserts = trace.Messages("assert");
        ASSERT_EQ(asserts.size(), 1u);
        EXPECT_EQ(asserts[0], "VqSocketAddress could not resolve address no-such-host.invalid with port 7. (reason - VqSockError::eVSE_MISC_ERROR)");
    }

    TEST(VqSocketAddress, AHostTextWithANulIsNotResolvedAsItsFirstPart)
    {
        // A host text read from settings may carry a NUL: cut there, it would name another host than the
        // text does ("localhost" here) and the connection would go there without a word.
        VqTest::RecordingTrace trace;
        Sock::VqSocketAddress address;
        using namespace std::string_view_literals;
        // The sv suffix keeps the full length. As a plain C string the argument would end at the
        // NUL, and the test would merely resolve localhost.
        EXPECT_FALSE(address.SetAddress("localhost\0.example.invalid"sv, 80));
        EXPECT_EQ(address.GetAddress(), "0.0.0.0:0");
        const auto asserts = trace.Messages("assert");
        ASSERT_EQ(asserts.size(), 1u);
        // The message is checked in two pieces, its start and its end, which leaves open how the
        // NUL and the text after it are printed.
        EXPECT_EQ(asserts[0].rfind("VqSocketAddress could not resolve address localhost", 0), 0u) << asserts[0];
        EXPECT_NE(asserts[0].find("with port 80. (reason - VqSockError::eVSE_EINVAL)"), std::string::npos) << asserts[0];
    }

    TEST(VqSocketAddress, EqualityIgnoresPaddingAndAssignmentCopiesTheRecord)
    {
        Sock::VqSocketAddress a;
        Sock::VqSocketAddress b;
        a.SetAddress(Loopback, 1234);
        b.SetAddress(Loopback, 1234);
        // Makes the two records differ in padding alone, which must not count; the port change
        // from 1234 to 1235 below must.
        b.m_padding[3] = 0x7F;
        EXPECT_TRUE(a == b);
        b.SetAddrPort(1235);
        EXPECT_FALSE(a == b);

        sockaddr_in record = {};
        record.sin_family = AF_INET;
        // The platform record holds port and address in network order, so they are converted here
        // and should read back as plain 9 and 127.0.0.1.
        record.sin_port = htons(9);
        record.sin_addr.s_addr = htonl(Loopback);
        Sock::VqSocketAddress c;
        c = *reinterpret_cast<const sockaddr*>(&record);
        EXPECT_EQ(c.GetAddress(), "127.0.0.1:9");
        c.Reset();
        EXPECT_EQ(c.GetAddress(), "0.0.0.0:0");
        // Reset clears address and port but must leave the family at AF_INET.
        EXPECT_EQ(c.GetTargetAddress()->sa_family, AF_INET);
    }

    TEST(VqSocketByteOrder, SwapsAndHostName)
    {
        // The expected values are byte swaps, 0x12 0x34 becoming 0x34 0x12, which holds on a
        // little-endian host; a big-endian one would leave the numbers unchanged.
        EXPECT_EQ(Sock::HostToNetShort(0x1234), 0x3412);
        EXPECT_EQ(Sock::NetToHostShort(0x3412), 0x1234);
        EXPECT_EQ(Sock::HostToNetLong(0x11223344u), 0x44332211u);
        EXPECT_EQ(Sock::NetToHostLong(0x44332211u), 0x11223344u);
        // Filled beforehand, so a call that reports success without writing a name is caught.
        VQStd::string name = "stale";
        EXPECT_EQ(Sock::GetHostName(name), 0);
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name, "stale");
    }
} // namespace
