#pragma once
// A listener that owns its interface directly, as an application that tears
// down its transport from a callback would, and destroys it from inside one
// chosen call. The transports must leave that call without touching the
// interface or its connections again.

#include <VqNetworking/ConnectionLayer/IConnection.h>
#include <VqNetworking/ConnectionLayer/IConnectionListener.h>

#include <functional>
#include <memory>
#include <vector>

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

    //! Deletes every connection it was told of through its owner's set, from inside the first call (a connect or
    //! a packet) at which m_deleteNow answers true; told of the first deletion, destroys the interface that owns
    //! them, and counts the reports that came after the interface was gone.
    template<class Interface>
    class DeletingEveryConnectionListener final : public VqNetworking::IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const VqNetworking::IpAddress&, const VqNetworking::IPacketHeader&, VqNetworking::ISerializer&) override
        {
            return 1;
        }
        void OnConnect(VqNetworking::IConnection* connection) override
        {
            m_connected.push_back(connection->GetConnectionId());
            DeleteAllIfAsked();
        }
        VqNetworking::PacketDispatchResult OnPacketReceived(
            VqNetworking::IConnection*, const VqNetworking::IPacketHeader&, VqNetworking::ISerializer&) override
        {
            DeleteAllIfAsked();
            return VqNetworking::PacketDispatchResult::Handled;
        }
        void OnPacketLost(VqNetworking::IConnection*, VqNetworking::PacketId) override {}
        void OnRawDatagramReceived(VqNetworking::IConnection*, const VQ::u8*, VQ::u32) override {}
        void OnDisconnect(VqNetworking::IConnection*, VqNetworking::DisconnectReason reason, VqNetworking::DisconnectSide) override
        {
            if (reason == VqNetworking::DisconnectReason::ConnectionDeleted)
            {
                ++m_deletionReports;
            }
            if (!m_owner && !m_destroying)
            {
                ++m_toldAfterTheInterfaceWent;
            }
            m_destroying = true;
            m_owner.reset();
            m_destroying = false;
        }

        std::unique_ptr<Interface> m_owner;
        std::vector<VqNetworking::ConnectionId> m_connected;
        //! Asked with the owner's set; may prepare the connections for their deletion.
        std::function<bool(VqNetworking::IConnectionSet&)> m_deleteNow;
        bool m_deleted = false;
        int m_deletionReports = 0;
        int m_toldAfterTheInterfaceWent = 0;

    private:
        void DeleteAllIfAsked()
        {
            if (m_deleted || !m_owner || !m_deleteNow(m_owner->GetConnectionSet()))
            {
                return;
            }
            m_deleted = true;
            for (const VqNetworking::ConnectionId id : m_connected)
            {
                m_owner->GetConnectionSet().DeleteConnection(id);
            }
        }

        bool m_destroying = false;
    };
} // namespace VqNetworkingTest
