#pragma once
// What the application that creates a network interface answers and hears:
// approval of new peers, connects, packets, losses and disconnects. Nothing
// inside the system implements it.

#include <VqNetworking/VqNetworkingTypes.h>

namespace VqNetworking
{
    class IConnection;
    class IPacketHeader;
    class ISerializer;
    class IpAddress;

    class IConnectionListener
    {
    public:
        virtual ~IConnectionListener() = default;

        //! Nonzero accepts the peer; the serializer reads its first packet.
        virtual VQ::u32 ApproveConnection(const IpAddress& remoteAddress, const IPacketHeader& header, ISerializer& serializer) = 0;
        virtual void OnConnect(IConnection* connection) = 0;
        //! Failed makes the UDP interface disconnect the connection with StreamError.
        virtual PacketDispatchResult OnPacketReceived(IConnection* connection, const IPacketHeader& header, ISerializer& serializer) = 0;
        virtual void OnPacketLost(IConnection* connection, PacketId packetId) = 0;
        virtual void OnDisconnect(IConnection* connection, DisconnectReason reason, DisconnectSide side) = 0;
        //! Every datagram of a simple UDP interface's connections, without header processing.
        virtual void OnRawDatagramReceived(IConnection* connection, const VQ::u8* data, VQ::u32 size) = 0;
    };
} // namespace VqNetworking
