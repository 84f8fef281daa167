/*
 * Fixes a connection's id and remote address at construction, keeps its traffic record, and leaves
 * sending, state, MTU and disconnecting to derived classes.
 */
#pragma once
// One connection of a network interface, UDP or TCP: its id within the
// interface, the remote endpoint and its traffic record.

#include <VqNetworking/ConnectionLayer/ConnectionMetrics.h>
#include <VqNetworking/Utilities/IpAddress.h>
#include <VqNetworking/VqNetworkingTypes.h>

namespace VqNetworking
{
    class IPacket;

    class IConnection
    {
    public:
        IConnection(ConnectionId connectionId, const IpAddress& remoteAddress)
            : m_connectionId(connectionId)
            , m_remoteAddress(remoteAddress)
        {
        }
        // Virtual so that an owner holding only a base pointer still runs the derived destructor.
        virtual ~IConnection() = default;

        virtual bool SendReliablePacket(const IPacket& packet) = 0;
        // The returned id is the kind IsPacketAcked takes; the reliable send yields only a bool,
        // so it leaves the caller no id to ask about.
        virtual PacketId SendUnreliablePacket(const IPacket& packet) = 0;
        virtual bool IsPacketAcked(PacketId packetId) = 0;
        virtual ConnectionState GetConnectionState() const = 0;
        virtual ConnectionRole GetConnectionRole() const = 0;
        virtual bool Disconnect(DisconnectReason reason, DisconnectSide side) = 0;
        virtual void SetMtu(VQ::u32 mtu) = 0;
        virtual VQ::u32 GetMtu() const = 0;

        ConnectionId GetConnectionId() const { return m_connectionId; }
        const IpAddress& GetRemoteAddress() const { return m_remoteAddress; }
        // Hands out the record itself, not a copy, and takes no lock: writes through it change
        // this connection's figures directly.
        ConnectionMetrics& GetMetrics() { return m_connectionMetrics; }
        const ConnectionMetrics& GetMetrics() const { return m_connectionMetrics; }

    protected:
        ConnectionId m_connectionId = InvalidConnectionId;
        IpAddress m_remoteAddress;
        ConnectionMetrics m_connectionMetrics;
    };
} // namespace VqNetworking
