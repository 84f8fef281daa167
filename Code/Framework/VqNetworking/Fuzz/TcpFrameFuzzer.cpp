// libFuzzer entry point for the TCP frame parser, on a live loopback connection:
// the input (after its first byte) is what a peer sends once connected, written
// in pieces whose size the first byte picks, so frames arrive split across
// reads as a stream splits them. The server reads every piece and dispatches
// each complete frame. Nothing may crash or touch memory outside its buffers,
// no payload handed to the listener may exceed a frame's limit, nothing may be
// dispatched before the listener approved the connection or after it refused
// it, and a connection always ends when its peer closes.

#include "LoopbackWorld.h"

#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/PacketLayer/IPacketHeader.h>
#include <VqNetworking/Serialization/ISerializer.h>
#include <VqNetworking/TcpTransport/TcpListenThread.h>
#include <VqNetworking/TcpTransport/TcpNetworkInterface.h>
#include <VqNetworking/TcpTransport/TcpPacketHeader.h>

#include <cstdint>
#include <memory>

namespace
{
    using namespace VqNetworking;

    //! Approves a first packet of any type but 0, and reads every payload to its end.
    class Listener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader& header, ISerializer& serializer) override
        {
            Check(serializer);
            m_approved = header.GetPacketType() != 0;
            m_refused = !m_approved;
            return m_approved ? 1 : 0;
        }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer& serializer) override
        {
            if (!m_approved || m_refused)
            {
                __builtin_trap(); // dispatched without an approval, or after a refusal
            }
            Check(serializer);
            VQ::u8 byte = 0;
            while (serializer.GetSize() < serializer.GetCapacity() && serializer.Serialize(byte, "b", 0, 255))
            {
            }
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override { ++m_disconnects; }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        void Reset()
        {
            m_approved = false;
            m_refused = false;
            m_disconnects = 0;
        }

        bool m_approved = false;
        bool m_refused = false;
        int m_disconnects = 0;

    private:
        static void Check(ISerializer& serializer)
        {
            if (serializer.GetCapacity() > TcpPacketHeader::MaxPayloadSize)
            {
                __builtin_trap(); // a payload larger than any frame may carry
            }
        }
    };

    struct Server
    {
        Server()
        {
            VqFuzz::SetUpNetworkingProcess();
            m_interface = std::make_unique<TcpNetworkInterface>(
                VQ::Name::FromStringLiteral("fuzz", nullptr), m_listener, TrustZone::ExternalClientToServer, m_listenThread);
            for (int attempt = 0; attempt < 20 && m_port == 0; ++attempt)
            {
                const VQ::u16 port = VqFuzz::FreePort(SOCK_STREAM);
                if (port != 0 && m_interface->Listen(port))
                {
                    m_port = port;
                }
            }
            VqFuzz::Require(m_port != 0, "the TCP interface listens on a loopback port");
        }

        Listener m_listener;
        TcpListenThread m_listenThread;
        std::unique_ptr<TcpNetworkInterface> m_interface;
        VQ::u16 m_port = 0;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Server* server = new Server();
    if (size == 0 || size > 200000)
    {
        return 0;
    }
    TcpNetworkInterface& tcp = *server->m_interface;
    server->m_listener.Reset();
    const std::size_t piece = 1 + std::size_t(data[0]) * 97;
    ++data;
    --size;

    // The listen thread opens the port after Listen returns, so the first connects may be refused.
    int peer = -1;
    const sockaddr_in address = VqFuzz::LoopbackAddress(server->m_port);
    VqFuzz::Require(VqFuzz::StepUntil([&] { tcp.Update(); },
                        [&]
                        {
                            peer = ::socket(AF_INET, SOCK_STREAM, 0);
                            if (peer >= 0 && ::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
                            {
                                return true;
                            }
                            ::close(peer);
                            return false;
                        }),
        "a peer connects");
    VqFuzz::Require(VqFuzz::StepUntil([&] { tcp.Update(); }, [&] { return tcp.GetConnectionSet().GetConnectionCount() == 1; }),
        "the server accepts the peer");

    const VQ::u64 before = tcp.GetStatistics().m_receiveBytes;
    std::size_t sent = 0;
    while (sent < size)
    {
        const std::size_t count = std::min(piece, size - sent);
        const ssize_t written = ::send(peer, data + sent, count, MSG_NOSIGNAL);
        if (written <= 0)
        {
            break; // the server dropped the connection and the peer's socket is reset
        }
        sent += static_cast<std::size_t>(written);
        // Each piece is read before the next is written, so the reads split the stream where the input says.
        VqFuzz::StepUntil([&] { tcp.Update(); },
            [&] { return tcp.GetStatistics().m_receiveBytes - before >= sent || tcp.GetConnectionSet().GetConnectionCount() == 0; });
    }
    ::close(peer);
    if (!VqFuzz::StepUntil([&] { tcp.Update(); }, [&] { return tcp.GetConnectionSet().GetConnectionCount() == 0; }))
    {
        __builtin_trap(); // the peer left and the server still holds its connection
    }
    return 0;
}
