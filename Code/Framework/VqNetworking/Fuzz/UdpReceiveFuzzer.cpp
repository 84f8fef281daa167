// libFuzzer entry point for the UDP receive path, on live loopback sockets: the
// input is a run of datagrams, each sent either from the address of a peer the
// server has a connection with or from an address it has never seen, to a
// listening interface that reads them through its reader thread and takes each
// one through connection acceptance, the packet flags, the header, the packet
// id window, the core packets and the fragment queue to the listener. Nothing
// may crash or touch memory outside its buffers, and no payload handed to the
// listener may exceed the encoding buffer a datagram is read into.
//
// A record is [source byte][size: 2 bytes, big-endian][bytes]; bit 0 of the
// source byte sends from the unknown address. At most 64 datagrams an input.

#include "LoopbackWorld.h"

#include <VqNetworking/ConnectionLayer/IConnection.h>
#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/ConnectionLayer/IConnectionSet.h>
#include <VqNetworking/PacketLayer/IPacketHeader.h>
#include <VqNetworking/Serialization/ISerializer.h>
#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
    using namespace VqNetworking;

    //! Approves every connection and reads every payload to its end.
    class Listener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer& serializer) override
        {
            if (serializer.GetCapacity() > UdpNetworkInterface::EncodingBufferSize)
            {
                __builtin_trap(); // more bytes than a datagram is read into
            }
            VQ::u8 byte = 0;
            while (serializer.GetSize() < serializer.GetCapacity() && serializer.Serialize(byte, "b", 0, 255))
            {
            }
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override {}
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}
    };

    struct World
    {
        World()
        {
            VqFuzz::SetUpNetworkingProcess();
            m_server = std::make_unique<UdpNetworkInterface>(
                VQ::Name::FromStringLiteral("server", nullptr), m_serverListener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
            VqFuzz::Require(m_server->Listen(0), "the server listens");
            m_port = VqFuzz::BoundPort(m_server->GetSocket().GetSocketFd());
            m_stranger = ::socket(AF_INET, SOCK_DGRAM, 0);
            VqFuzz::Require(m_port != 0 && m_stranger >= 0, "the loopback sockets open");
        }

        void Tick()
        {
            m_reader.FlipBuffers();
            m_server->Update();
            if (m_client)
            {
                m_client->Update();
            }
        }

        //! A client connected to the server, made again when an earlier input ended its connection.
        void EnsureConnectedClient()
        {
            IConnection* connection = m_client ? m_client->GetConnectionSet().GetConnection(m_clientConnection) : nullptr;
            if (connection && connection->GetConnectionState() == ConnectionState::Connected && ServerConnectionToClient())
            {
                return;
            }
            m_client.reset();
            VqFuzz::StepUntil([&] { Tick(); }, [&] { return m_server->GetConnectionSet().GetConnectionCount() == 0; });
            m_client = std::make_unique<UdpNetworkInterface>(
                VQ::Name::FromStringLiteral("client", nullptr), m_clientListener, TrustZone::ExternalClientToServer, m_reader, m_heartbeat);
            m_client->SetTimeoutMs(VQ::TimeMs{ 250 });
            m_clientConnection = m_client->Connect(VqFuzz::Loopback(m_port), 0);
            VqFuzz::Require(m_clientConnection != InvalidConnectionId, "the client connects");
            VqFuzz::Require(VqFuzz::StepUntil([&] { Tick(); },
                                [&]
                                {
                                    IConnection* made = m_client->GetConnectionSet().GetConnection(m_clientConnection);
                                    return made && made->GetConnectionState() == ConnectionState::Connected && ServerConnectionToClient();
                                }),
                "the client's connection completes");
        }

        //! The server's connection from the client's address, if it has one.
        IConnection* ServerConnectionToClient()
        {
            const VQ::u16 clientPort = m_client ? VqFuzz::BoundPort(m_client->GetSocket().GetSocketFd()) : 0;
            IConnection* found = nullptr;
            m_server->GetConnectionSet().ForEachConnection(
                [&](IConnection& connection)
                {
                    if (connection.GetRemoteAddress().GetPort(ByteOrder::Host) == clientPort)
                    {
                        found = &connection;
                    }
                });
            return found;
        }

        //! Connections the unknown address opened are closed again, so that inputs do not pile them up.
        void DropStrangers()
        {
            IConnection* client = ServerConnectionToClient();
            std::vector<ConnectionId> strangers;
            m_server->GetConnectionSet().ForEachConnection(
                [&](IConnection& connection)
                {
                    if (&connection != client)
                    {
                        strangers.push_back(connection.GetConnectionId());
                    }
                });
            for (ConnectionId id : strangers)
            {
                m_server->Disconnect(id, DisconnectReason::TerminatedByServer);
            }
            Tick();
        }

        Listener m_serverListener;
        Listener m_clientListener;
        UdpReaderThread m_reader;
        UdpHeartbeatThread m_heartbeat;
        std::unique_ptr<UdpNetworkInterface> m_server;
        std::unique_ptr<UdpNetworkInterface> m_client;
        ConnectionId m_clientConnection = InvalidConnectionId;
        VQ::u16 m_port = 0;
        int m_stranger = -1;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World* world = new World();
    world->EnsureConnectedClient();

    const sockaddr_in server = VqFuzz::LoopbackAddress(world->m_port);
    const int client = world->m_client->GetSocket().GetSocketFd();
    const VQ::u64 before = world->m_server->GetStatistics().m_receivePackets;
    VQ::u64 sent = 0;
    std::size_t offset = 0;
    for (int count = 0; count < 64 && offset + 3 <= size; ++count)
    {
        const bool fromStranger = data[offset] & 1;
        const std::size_t length = std::min<std::size_t>(std::size_t(data[offset + 1]) << 8 | data[offset + 2], size - offset - 3);
        offset += 3;
        if (::sendto(fromStranger ? world->m_stranger : client, data + offset, length, 0, reinterpret_cast<const sockaddr*>(&server),
                sizeof(server)) >= 0)
        {
            ++sent;
        }
        offset += length;
    }
    // The reader thread hands datagrams over at its own pace; loopback loses none, so wait for all of them.
    VqFuzz::StepUntil([&] { world->Tick(); }, [&] { return world->m_server->GetStatistics().m_receivePackets - before >= sent; });
    world->Tick();
    world->DropStrangers();
    return 0;
}
