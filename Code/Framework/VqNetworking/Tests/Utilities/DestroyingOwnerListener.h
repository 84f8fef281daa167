#pragma once
// A listener that owns its interface directly, as an application that tears
// down its transport from a callback would, and destroys it from inside one
// chosen call. The transports must leave that call without touching the
// interface or its connections again.

#include <VqNetworking/ConnectionLayer/IConnection.h>
#include <VqNetworking/ConnectionLayer/IConnectionListener.h>

#include <memory>

namespace VqNetworkingTest
{
    template<class Interface>
    class DestroyingOwnerListener final : public VqNetworking::IConnectionListener
    {
    public:
        enum class When
        {
            Connected,
            Approving,
            Received,
            Lost,
            Disconnected,
            RawReceived,
        };

        VQ::u32 ApproveConnection(const VqNetworking::IpAddress&, const VqNetworking::IPacketHeader&, VqNetworking::ISerializer&) override
        {
            Act(When::Approving);
            return 1;
        }
        void OnConnect(VqNetworking::IConnection* connection) override
        {
            m_connected = connection->GetConnectionId();
            Act(When::Connected);
        }
        VqNetworking::PacketDispatchResult OnPacketReceived(
            VqNetworking::IConnection*, const VqNetworking::IPacketHeader&, VqNetworking::ISerializer&) override
        {
            Act(When::Received);
            return VqNetworking::PacketDispatchResult::Handled;
        }
        void OnPacketLost(VqNetworking::IConnection*, VqNetworking::PacketId) override { Act(When::Lost); }
        void OnDisconnect(VqNetworking::IConnection*, VqNetworking::DisconnectReason, VqNetworking::DisconnectSide) override
        {
            ++m_disconnects;
            Act(When::Disconnected);
        }
        void OnRawDatagramReceived(VqNetworking::IConnection*, const VQ::u8*, VQ::u32) override { Act(When::RawReceived); }

        std::unique_ptr<Interface> m_owner;
        When m_when = When::Connected;
        VqNetworking::ConnectionId m_connected = VqNetworking::InvalidConnectionId; //!< the last connection it was told of
        int m_disconnects = 0;

    private:
        void Act(When now)
        {
            if (now == m_when)
            {
                m_owner.reset();
            }
        }
    };
} // namespace VqNetworkingTest
