#pragma once
// What a listener of the transport tests does when told of a new connection,
// as an application greeting a new peer would: it reaches the connection
// through its interface by id and sends it a packet through that interface,
// recording whether each step worked.

#include <VqNetworking/ConnectionLayer/IConnection.h>
#include <VqNetworking/ConnectionLayer/IConnectionSet.h>
#include <VqNetworking/Framework/INetworkInterface.h>
#include <VqNetworking/PacketLayer/IPacket.h>

#include <vector>

namespace VqNetworkingTest
{
    struct GreetingOnConnect
    {
        //! Call from OnConnect; does nothing until m_interface is set.
        void Greet(VqNetworking::IConnection* connection, const VqNetworking::IPacket& greeting)
        {
            if (!m_interface)
            {
                return;
            }
            const VqNetworking::ConnectionId id = connection->GetConnectionId();
            m_found.push_back(m_interface->GetConnectionSet().GetConnection(id) == connection);
            m_sent.push_back(m_interface->SendReliablePacket(id, greeting));
        }

        VqNetworking::INetworkInterface* m_interface = nullptr; //!< the interface that told of the connection
        std::vector<bool> m_found; //!< per connection told of: whether the interface gave it back by its id
        std::vector<bool> m_sent;  //!< per connection told of: whether the interface took the greeting
    };
} // namespace VqNetworkingTest
