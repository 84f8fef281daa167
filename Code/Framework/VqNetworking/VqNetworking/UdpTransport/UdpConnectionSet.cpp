/*
 * Keeps two maps in step: one by id that owns the connections, and one by address that holds plain
 * pointers into it. Adding checks both maps before it fills either, and deleting empties both
 * before the connection is destroyed, because a connected connection calls the listener from its
 * destructor and that call may come back into the set. Inside a deferral, deleted connections wait
 * in a list until the outermost end call.
 */
#include <VqNetworking/UdpTransport/UdpConnection.h>
#include <VqNetworking/UdpTransport/UdpConnectionSet.h>
#include <VqNetworking/ConnectionLayer/DestroyDeferred.h>
#include <VqNetworking/ConnectionLayer/VisitRemaining.h>
#include <VqNetworking/Utilities/NetworkLog.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <vector>

namespace VqNetworking
{
    UdpConnectionSet::UdpConnectionSet() = default;

    UdpConnectionSet::~UdpConnectionSet()
    {
        // Both marks come before Clear, whose destructors can call the listener: a deferred
        // destruction or a walk further up the stack has to learn that the set is going.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        m_walks.MarkDestroyed();
        Clear();
    }

    void UdpConnectionSet::EndDeferringDeletes()
    {
        // Deferrals nest: after two begins the first end lowers the depth from 2 to 1 and returns,
        // and only the second destroys the list.
        if (--m_deferDepth > 0)
        {
            return;
        }
        DestroyDeferredConnections(m_deferredDeletes, m_destroyedWhileCalling);
    }

    void UdpConnectionSet::Clear()
    {
        // The set is empty before any connection is destroyed: a connected one reports its deletion to the
        // listener, which may look at the set, or delete from it, while the others are being destroyed.
        m_connectionsByAddress.clear();
        auto connections = std::move(m_connectionsById);
        m_connectionsById.clear();
        // Deferred connections go too, whatever the depth, which stays as it is so that a pending
        // end call still balances. They are destroyed on return, after the live ones.
        auto deferred = std::move(m_deferredDeletes);
        m_deferredDeletes.clear();
        connections.clear();
    }

    void UdpConnectionSet::ForEachConnection(const ConnectionVisitor& visitor)
    {
        VisitRemainingConnections(m_connectionsById, visitor, m_walks);
    }

    bool UdpConnectionSet::DeleteConnection(ConnectionId connectionId)
    {
        VQ_NET_LOG_TAGGED("UdpConnectionSet", "Deleting Udp connection by connectionId (%u)", connectionId);
        const auto found = m_connectionsById.find(connectionId);
        if (found == m_connectionsById.end())
        {
            return false;
        }
        UdpConnection& connection = *found->second;
        VQ_NET_LOG_TAGGED("UdpConnectionSet", "Deleting Udp connection (%u : %s)", connectionId, connection.GetRemoteAddress().GetString().c_str());
        VQ_Assert(connection.GetConnectionId() == connectionId, "Connection list is corrupt, mismatched connection identifiers detected");
        // The address key is read from the connection, so this entry goes while the connection is
        // certainly alive.
        m_connectionsByAddress.erase(connection.GetRemoteAddress());
        // The connection is destroyed outside the map, so that what it reports finds a consistent set.
        std::unique_ptr<UdpConnection> owned = std::move(found->second);
        m_connectionsById.erase(found);
        // Without a deferral, the connection is destroyed as the function returns, when no member
        // is used any more.
        if (m_deferDepth > 0)
        {
            m_deferredDeletes.push_back(std::move(owned));
        }
        return true;
    }

    IConnection* UdpConnectionSet::GetConnection(ConnectionId connectionId) const { return GetUdpConnection(connectionId); }

    UdpConnection* UdpConnectionSet::GetUdpConnection(ConnectionId connectionId) const
    {
        const auto found = m_connectionsById.find(connectionId);
        return found == m_connectionsById.end() ? nullptr : found->second.get();
    }

    UdpConnection* UdpConnectionSet::GetConnection(const IpAddress& address) const
    {
        const auto found = m_connectionsByAddress.find(address);
        return found == m_connectionsByAddress.end() ? nullptr : found->second;
    }

    ConnectionId UdpConnectionSet::GetNextConnectionId()
    {
        do
        {
            // The start value InvalidConnectionId is 0xFFFFFFFF, so adding one wraps to 0; after
            // 0xFFFFFFFE the count returns to 0 and never yields the invalid id. The counter moves
            // on at every call, so two calls differ even if nothing was added between them.
            m_lastConnectionId = m_lastConnectionId == 0xFFFFFFFE ? 0 : m_lastConnectionId + 1;
        } while (m_connectionsById.count(m_lastConnectionId) != 0);
        return m_lastConnectionId;
    }

    VQ::u32 UdpConnectionSet::CountActiveConnections() const
    {
        VQ::u32 count = 0;
        for (const auto& [id, connection] : m_connectionsById)
        {
            const ConnectionState state = connection->GetConnectionState();
            count += state == ConnectionState::Connected || state == ConnectionState::Connecting ? 1 : 0;
        }
        return count;
    }

    bool UdpConnectionSet::AddConnection(std::unique_ptr<UdpConnection> connection)
    {
        if (!connection)
        {
            VQ_Assert(false, "Adding a nullptr UdpConnection instance to the connection set");
            return false;
        }
        VQ_NET_LOG_TAGGED("UdpConnectionSet", "Adding new Udp connection (%u : %s)", connection->GetConnectionId(),
            connection->GetRemoteAddress().GetString().c_str());
        if (m_connectionsById.count(connection->GetConnectionId()) != 0)
        {
            VQ_Assert(false, "ConnectionId already exists in connection set");
            return false;
        }
        if (m_connectionsByAddress.count(connection->GetRemoteAddress()) != 0)
        {
            VQ_Assert(false, "Remote address already exists in connection set");
            return false;
        }
        // The plain pointer is taken before the next insertion moves ownership away and leaves the
        // parameter null.
        m_connectionsByAddress.emplace(connection->GetRemoteAddress(), connection.get());
        const ConnectionId id = connection->GetConnectionId();
        m_connectionsById.emplace(id, std::move(connection));
        return true;
    }
} // namespace VqNetworking
