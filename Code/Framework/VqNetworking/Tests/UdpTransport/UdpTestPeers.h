#pragma once
// The two ends of the UDP interface tests: an application packet of up to
// 4000 bytes and a listener that records connections, received application
// packets, losses and disconnects, and greets each new connection when
// asked to.

#include <VqNetworking/ConnectionLayer/IConnection.h>
#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/PacketLayer/BoundedByteBuffer.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/PacketLayer/IPacket.h>
#include <VqNetworking/PacketLayer/IPacketHeader.h>
#include <VqNetworking/Serialization/ISerializer.h>

#include "Utilities/GreetingOnConnect.h"

#include <memory>
#include <vector>

namespace VqNetworkingTest
{
    using namespace VqNetworking;

    //! An application packet: type 7 with a payload of up to 4000 bytes.
    class AppPacket final : public IPacket
    {
    public:
        static constexpr PacketType Type = 7;

        AppPacket() = default;
        explicit AppPacket(const std::vector<VQ::u8>& bytes)
            : m_data(bytes.data(), static_cast<VQ::u32>(bytes.size()))
        {
        }

        PacketType GetPacketType() const override { return Type; }
        std::unique_ptr<IPacket> Clone() const override { return std::make_unique<AppPacket>(*this); }
        bool Serialize(ISerializer& serializer) override { return serializer.SerializeObject(m_data, "data") && serializer.IsValid(); }

        BoundedByteBuffer<4000> m_data;
    };

    class RecordingListener final : public IConnectionListener
    {
    public:
        struct Disconnect
        {
            DisconnectReason m_reason;
            DisconnectSide m_side;
        };

        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader& header, ISerializer&) override
        {
            m_approvedPacketIds.push_back(header.GetPacketId());
            return m_approve && header.GetPacketType() == CorePackets::InitiateConnection ? 1 : 0;
        }
        void OnConnect(IConnection* connection) override
        {
            m_connected.push_back(connection->GetConnectionId());
            m_greeting.Greet(connection, AppPacket({ 5 }));
        }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader& header, ISerializer& serializer) override
        {
            AppPacket packet;
            if (header.GetPacketType() != AppPacket::Type || !packet.Serialize(serializer))
            {
                return PacketDispatchResult::Failed;
            }
            m_received.emplace_back(packet.m_data.GetBuffer(), packet.m_data.GetBuffer() + packet.m_data.GetSize());
            return PacketDispatchResult::Handled;
        }
        void OnPacketLost(IConnection*, PacketId) override { ++m_lost; }
        void OnDisconnect(IConnection*, DisconnectReason reason, DisconnectSide side) override { m_disconnects.push_back({ reason, side }); }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        bool m_approve = true;
        GreetingOnConnect m_greeting; //!< greets each connection it is told of through its interface
        std::vector<PacketId> m_approvedPacketIds; //!< the id of each datagram offered for approval
        std::vector<ConnectionId> m_connected;
        std::vector<std::vector<VQ::u8>> m_received;
        std::vector<Disconnect> m_disconnects;
        int m_lost = 0;
    };
} // namespace VqNetworkingTest
