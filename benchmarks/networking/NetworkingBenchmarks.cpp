// The network serializers beside memcpy (SerializerTable.cpp), then the UDP
// and TCP network interfaces on loopback beside the floor of plain
// blocking sockets and, for UDP, ENet's reliable packets, in the same run and
// in turn: the round trip of one message (the far end sends it back) and a
// bulk send of many, at 64 B, 1 KiB, 16 KiB and 64 KiB. Our interfaces are
// ticked by the calling thread as the networking component ticks them (UDP:
// flip the reader thread's buffers, then update both ends); a packet carries
// at most 16000 bytes, so a larger message goes as several. Reliable sends
// that are refused (too many waiting for acknowledgements, or a full TCP send
// buffer) are sent again after the next tick.

#include "Link.h"
#include "RawSockets.h"
#include "SerializerTable.h"
#if VQ_BENCHMARK_WITH_ENET
#include "EnetPeer.h"
#endif

#include <support/PairedTable.h>

#include <VqNetworking/ConnectionLayer/IConnection.h>
#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/ConnectionLayer/IConnectionSet.h>
#include <VqNetworking/PacketLayer/BoundedByteBuffer.h>
#include <VqNetworking/PacketLayer/IPacket.h>
#include <VqNetworking/PacketLayer/IPacketHeader.h>
#include <VqNetworking/Serialization/ISerializer.h>
#include <VqNetworking/TcpTransport/TcpListenThread.h>
#include <VqNetworking/TcpTransport/TcpNetworkInterface.h>
#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>
#include <VqNetworking/Utilities/UdpSocket.h>

#include <Tests/Support/FreePort.h>

#include <VqCore/Time/TimeSystem.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    using namespace VqNetworking;
    using VqBenchmark::Link;

    // Acts both as the capacity of a packet's buffer and as the size at which Send splits a
    // message, so the two cannot drift apart.
    constexpr VQ::u32 MaxPayload = 16000;

    // A packet that carries nothing but bytes. The same Serialize call writes it when sending and
    // reads it back on arrival, and the buffer's size tells the listener how much payload came in.
    class BlobPacket final : public IPacket
    {
    public:
        // The listener compares the header's type with this value and ignores every other packet.
        static constexpr PacketType Type = 7;

        BlobPacket() = default;
        // The size may be at most MaxPayload, the capacity of the buffer. Every byte gets the same
        // filler value, as only the amount matters here.
        explicit BlobPacket(VQ::u32 size)
        {
            const std::vector<VQ::u8> bytes(size, 0x5A);
            m_data.CopyValues(bytes.data(), size);
        }
        PacketType GetPacketType() const override { return Type; }
        std::unique_ptr<IPacket> Clone() const override { return std::make_unique<BlobPacket>(*this); }
        bool Serialize(ISerializer& serializer) override { return serializer.SerializeObject(m_data, "data") && serializer.IsValid(); }

        BoundedByteBuffer<MaxPayload> m_data;
    };

    // Records what an interface reports so that the ticking loops can test it: the latest
    // connection, the payload bytes received and whether a disconnect occurred. Nothing here
    // clears the disconnect flag, so whoever wants to carry on after one has to reset it.
    class CountingListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection* connection) override { m_connection = connection; }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader& header, ISerializer& serializer) override
        {
            // Unpacks into one reused member instead of building a packet with a 16000-byte buffer
            // for every arrival. Bytes are counted only after the packet has been read
            // successfully.
            if (header.GetPacketType() != BlobPacket::Type || !m_packet.Serialize(serializer))
            {
                return PacketDispatchResult::Ignored;
            }
            m_bytes += m_packet.m_data.GetSize();
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override { m_disconnected = true; }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        IConnection* m_connection = nullptr;
        std::size_t m_bytes = 0;
        bool m_disconnected = false;
        BlobPacket m_packet;
    };

    IpAddress Loopback(VQ::u16 port) { return IpAddress(ByteOrder::Host, 0x7F000001u, port); }

    //! Our interfaces: the client sends, the server's listener counts and, for a round trip, sends the message back.
    class TransportLink : public Link
    {
    public:
        // Runs in two legs: the server begins to send back only when the whole message has
        // arrived, not packet by packet. At 16384 bytes, packets of 16000 and 384 bytes go over,
        // and then two of the same sizes return.
        void RoundTrip(std::size_t bytes) override
        {
            m_serverListener.m_bytes = 0;
            // Cleared as well because the client may already have counted bytes, such as the
            // one-byte packet the TCP link sends while connecting.
            m_clientListener.m_bytes = 0;
            Send(m_client, bytes, 1, m_serverListener);
            // The server's connection is known only once its listener has been told of it; without
            // one the second leg is left out.
            if (IConnection* back = m_serverListener.m_connection)
            {
                Send(back, bytes, 1, m_clientListener);
            }
        }

        void Bulk(std::size_t bytes, int count) override
        {
            m_serverListener.m_bytes = 0;
            Send(m_client, bytes, count, m_serverListener);
        }

    protected:
        // Derived constructors already reach this through TickUntil. That works because by then
        // the object counts as the derived class; a call from this class's own constructor would
        // not find an override.
        virtual void Tick() = 0;

        //! Ticks until done, for at most 30 seconds.
        bool TickUntil(const std::function<bool()>& done)
        {
            // The condition is tested before the deadline, so work that completes in the last tick
            // still counts as done. A disconnect on either side gives up at once, since waiting
            // longer could not help.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!done())
            {
                if (std::chrono::steady_clock::now() > deadline || m_serverListener.m_disconnected || m_clientListener.m_disconnected)
                {
                    return false;
                }
                Tick();
            }
            return true;
        }

        //! Sends count messages of the size on the connection, sending refused packets again after a tick.
        void Send(IConnection* connection, std::size_t bytes, int count, const CountingListener& receiver)
        {
            // Reached when a link never connected; the failure is recorded and the run ends
            // without ticking.
            if (!connection)
            {
                Fail("no connection");
                return;
            }
            // Rounds up to whole packets, and the tail takes what the full ones leave. For 65536
            // bytes that is 81535 / 16000 = 5 packets, four full ones and a tail of 65536 - 64000
            // = 1536. For 64 bytes it is a single tail of 64. The size must be at least 1, as the
            // packet count is used as a divisor below.
            const std::size_t perMessage = (bytes + MaxPayload - 1) / MaxPayload;
            const std::size_t total = perMessage * static_cast<std::size_t>(count);
            const BlobPacket& full = m_full;
            const BlobPacket tail(static_cast<VQ::u32>(bytes - (perMessage - 1) * MaxPayload));
            std::size_t sent = 0;
            // Counted from what the receiver already holds, so the target is right even if its
            // counter does not start at zero.
            const std::size_t expected = receiver.m_bytes + bytes * static_cast<std::size_t>(count);
            const bool arrived = TickUntil(
                [&]()
                {
                    // Sends until a packet is refused; sent then stays put, so the same packet is
                    // tried again after the next tick. The last packet of each message is the
                    // tail: with 5 per message those are the ones sent when the count stands at 4,
                    // 9, 14 and so on. Both choices are const lvalues, so picking one copies no
                    // buffer.
                    while (sent < total && connection->SendReliablePacket((sent + 1) % perMessage == 0 ? tail : full))
                    {
                        ++sent;
                    }
                    // Done means received, not merely accepted for sending: the loop keeps ticking
                    // after the last packet is taken until every byte has been counted.
                    return receiver.m_bytes >= expected;
                });
            if (!arrived)
            {
                // Gives both figures, which tells packets that were never accepted apart from
                // packets accepted but not delivered.
                Fail(std::to_string(receiver.m_bytes) + " of " + std::to_string(expected) + " bytes arrived, " + std::to_string(sent) +
                     " of " + std::to_string(total) + " packets were taken");
            }
        }

        // The listeners sit in the base class, so they are destroyed after the interfaces of the
        // derived classes that refer to them.
        CountingListener m_serverListener;
        CountingListener m_clientListener;
        IConnection* m_client = nullptr;
        const BlobPacket m_full{ MaxPayload };
    };

    class UdpLink final : public TransportLink
    {
    public:
        UdpLink()
        {
            m_server = std::make_unique<UdpNetworkInterface>(
                VQ::Name::FromStringLiteral("server", nullptr), m_serverListener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
            m_clientInterface = std::make_unique<UdpNetworkInterface>(
                VQ::Name::FromStringLiteral("client", nullptr), m_clientListener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
            // Listening on port 0 lets the system choose. The port is then read from the socket
            // itself, in network byte order, which is why it passes through ntohs below.
            m_server->Listen(0);
            sockaddr_in address{};
            socklen_t length = sizeof(address);
            ::getsockname(m_server->GetSocket().GetSocketFd(), reinterpret_cast<sockaddr*>(&address), &length);
            m_clientInterface->SetTimeoutMs(VQ::TimeMs{ 2000 }); // probes every 400 ms: the connect completes quickly
            const ConnectionId id = m_clientInterface->Connect(Loopback(ntohs(address.sin_port)), 0);
            const bool connected = TickUntil(
                [&]()
                {
                    // Looked up again on every pass, so m_client is set by the time the wait
                    // succeeds. The server's listener must know its connection too, or the first
                    // round trip would have nothing to answer on.
                    m_client = m_clientInterface->GetConnectionSet().GetConnection(id);
                    return m_client && m_client->GetConnectionState() == ConnectionState::Connected && m_serverListener.m_connection;
                });
            if (!connected)
            {
                Fail("the UDP interfaces did not connect");
            }
        }
        ~UdpLink() override
        {
            // The interfaces go before the reader and heartbeat threads they were given, the
            // client first.
            m_clientInterface.reset();
            m_server.reset();
        }

        //! Where datagrams went: the loss the reliable layer had to make up for.
        void PrintCounts() const
        {
            // The statistics are cast in the call below so that they match the %llu format
            // whatever their own integer type is.
            const InterfaceStatistics& client = m_clientInterface->GetStatistics();
            const InterfaceStatistics& server = m_server->GetStatistics();
            std::printf(
                "\nUDP interface over the whole run: the client sent %llu datagrams and resent %llu reliable packets; the server "
                "received %llu datagrams and discarded %llu for want of time\n",
                static_cast<unsigned long long>(client.m_sendPackets), static_cast<unsigned long long>(client.m_resentPackets),
                static_cast<unsigned long long>(server.m_receivePackets), static_cast<unsigned long long>(server.m_discardedPackets));
        }

    private:
        void Tick() override
        {
            // One flip serves both ends, because the two interfaces share the reader. It comes
            // first so that both updates work on what the reader has gathered since the last tick.
            m_reader.FlipBuffers();
            m_server->Update();
            m_clientInterface->Update();
        }

        UdpReaderThread m_reader;
        UdpHeartbeatThread m_heartbeat;
        std::unique_ptr<UdpNetworkInterface> m_server;
        std::unique_ptr<UdpNetworkInterface> m_clientInterface;
    };

    class TcpLink final : public TransportLink
    {
    public:
        TcpLink()
        {
            m_server = std::make_unique<TcpNetworkInterface>(
                VQ::Name::FromStringLiteral("tcpServer", nullptr), m_serverListener, TrustZone::ExternalClientToServer, m_listenThread);
            m_clientInterface = std::make_unique<TcpNetworkInterface>(
                VQ::Name::FromStringLiteral("tcpClient", nullptr), m_clientListener, TrustZone::ExternalClientToServer, m_listenThread);
            // The port is picked beforehand here, as the client needs the number before the listen
            // thread has opened it.
            const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
            m_server->Listen(port);
            ConnectionId id = InvalidConnectionId;
            // The listen thread opens the port at its next update.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Retries every 5 ms for up to 5 seconds, until Connect returns a usable id.
            while (id == InvalidConnectionId && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Clears what a refused attempt may have left behind; a flag still set would make
                // the first TickUntil give up at once.
                m_clientListener.m_disconnected = false;
                id = m_clientInterface->Connect(Loopback(port), 0);
            }
            m_client = m_clientInterface->GetConnectionSet().GetConnection(id);
            // Each step runs only if the one before succeeded: without a client connection nothing
            // is ticked, and without a server connection no packet is sent on it.
            bool connected = m_client && TickUntil([&]() { return m_serverListener.m_connection != nullptr; });
            // The connecting side is connected once it has received the accepting side's first packet.
            connected = connected && m_serverListener.m_connection->SendReliablePacket(BlobPacket(1)) &&
                TickUntil([&]() { return m_client->GetConnectionState() == ConnectionState::Connected; });
            if (!connected)
            {
                Fail("the TCP interfaces did not connect");
            }
        }
        ~TcpLink() override
        {
            // Both interfaces are gone before the listen thread they share is destroyed.
            m_clientInterface.reset();
            m_server.reset();
        }

    private:
        void Tick() override
        {
            // The server updates first, then the client; there is no shared reader to flip as
            // there is for UDP.
            m_server->Update();
            m_clientInterface->Update();
        }

        TcpListenThread m_listenThread;
        std::unique_ptr<TcpNetworkInterface> m_server;
        std::unique_ptr<TcpNetworkInterface> m_clientInterface;
    };

    // Keeps small messages numerous and large ones within 4 MiB in total: 64 and 1024 bytes give
    // 2000 messages, 16384 gives 256 and 65536 gives 64.
    int BulkCount(std::size_t bytes) { return bytes <= 1024 ? 2000 : static_cast<int>((std::size_t(4) << 20) / bytes); }

    // The returned function keeps a reference to the link, so the link must outlive it; size and
    // count are held by value. The same goes for BulkOf.
    std::function<void()> RoundTripOf(Link& link, std::size_t bytes)
    {
        return [&link, bytes]() { link.RoundTrip(bytes); };
    }

    std::function<void()> BulkOf(Link& link, std::size_t bytes, int count)
    {
        return [&link, bytes, count]() { link.Bulk(bytes, count); };
    }
} // namespace

int main(int argc, char** argv)
{
    // "serializers" runs that table alone, without sockets: short enough to run under a profiler.
    const int serializerFailures = VqBenchmark::RunSerializerTable();
    // The check comes after the table has run, so the serializers are measured with or without the
    // argument; with it, the program ends before any socket is opened.
    if (argc > 1 && std::strcmp(argv[1], "serializers") == 0)
    {
        return serializerFailures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    VQ::TimeSystem time;
    // A single thread drives both ends: a full TCP send buffer must refuse at once, not wait for a reader that cannot run.
    net_TcpSendTimeoutMs = VQ::TimeMs{ 0 };
    const std::vector<std::size_t> sizes{ 64, 1024, 16384, 65536 };
    const auto nothing = []() {};

    // Each link is connected once and reused for every row below. A failure on any row therefore
    // stays recorded on its link until the end, where it decides the exit code.
    UdpLink udp;
    TcpLink tcp;
    const std::unique_ptr<Link> rawUdp = VqBenchmark::CreateRawUdpLink();
    const std::unique_ptr<Link> rawTcp = VqBenchmark::CreateRawTcpLink();
#if VQ_BENCHMARK_WITH_ENET
    const std::unique_ptr<Link> enet = VqBenchmark::CreateEnetLink();
    const std::vector<std::string> udpColumns{ "UDP interface", "raw UDP", "ENet" };
#else
    const std::vector<std::string> udpColumns{ "UDP interface", "raw UDP" };
#endif
    // Builds one row's runs by applying the same maker to each UDP link. The order has to match
    // udpColumns, since times and headings are paired by position; ENet is last in both.
    const auto udpRuns = [&](const std::function<std::function<void()>(Link&)>& of)
    {
        std::vector<std::function<void()>> runs{ of(udp), of(*rawUdp) };
#if VQ_BENCHMARK_WITH_ENET
        runs.push_back(of(*enet));
#endif
        return runs;
    };

    std::vector<VqBenchmark::PairedRow> udpRows;
    std::vector<VqBenchmark::PairedRow> tcpRows;
    for (const std::size_t bytes : sizes)
    {
        udpRows.push_back(VqBenchmark::TimeInTurn("round trip", double(bytes), 15, nothing, udpRuns([bytes](Link& link) { return RoundTripOf(link, bytes); })));
        tcpRows.push_back(VqBenchmark::TimeInTurn("round trip", double(bytes), 201, nothing, { RoundTripOf(tcp, bytes), RoundTripOf(*rawTcp, bytes) }));
    }
    for (const std::size_t bytes : sizes)
    {
        // Computed once per size, so every link in a row moves the same number of messages.
        const int count = BulkCount(bytes);
        const std::string label = "bulk of " + std::to_string(count);
        udpRows.push_back(VqBenchmark::TimeInTurn(label, double(bytes), 5, nothing, udpRuns([bytes, count](Link& link) { return BulkOf(link, bytes, count); })));
        tcpRows.push_back(VqBenchmark::TimeInTurn(label, double(bytes), 5, nothing, { BulkOf(tcp, bytes, count), BulkOf(*rawTcp, bytes, count) }));
    }
    // Far more reliable packets than the receiver's window holds, sent as fast as they are taken.
    udpRows.push_back(VqBenchmark::TimeInTurn("bulk of 20000", 64, 3, nothing, udpRuns([](Link& link) { return BulkOf(link, 64, 20000); })));

    VqBenchmark::PrintTable("UDP on loopback (median ms of runs in turn; size in bytes per message)", udpColumns, udpRows);
    VqBenchmark::PrintTable("TCP on loopback (median ms of runs in turn; size in bytes per message)", { "TCP interface", "raw TCP" }, tcpRows);
    // Printed while the link is still alive, as the counts come from its interfaces.
    udp.PrintCounts();

    // Starts from the serializer table's failures and adds one for each link that recorded any.
    // The tables have been printed by then, so a failed link still shows its times, and the
    // message on stderr and the exit code tell that they do not count.
    int failures = serializerFailures;
    std::vector<std::pair<const char*, const Link*>> links{ { "UDP interface", &udp }, { "TCP interface", &tcp }, { "raw UDP", rawUdp.get() },
                                                            { "raw TCP", rawTcp.get() } };
#if VQ_BENCHMARK_WITH_ENET
    links.emplace_back("ENet", enet.get());
#endif
    for (const auto& [name, link] : links)
    {
        if (!link->Failure().empty())
        {
            std::fprintf(stderr, "%s: %s\n", name, link->Failure().c_str());
            ++failures;
        }
    }
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
