/*
 * Keeps a TCP interface's connections in two maps: an ordered one that owns them by id, and a hash
 * map of raw pointers keyed by the descriptor each had when it was added. Adding writes both maps;
 * either delete function clears both entries, reports the descriptor to the handler and destroys
 * the connection, at once or when the outermost deferral ends. Destroying a connection can call
 * the listener, which may come back into the set, so entries are taken out before their connection
 * goes.
 */
#include <VqNetworking/TcpTransport/TcpConnection.h>
#include <VqNetworking/TcpTransport/TcpConnectionSet.h>
#include <VqNetworking/ConnectionLayer/DestroyDeferred.h>
#include <VqNetworking/ConnectionLayer/VisitRemaining.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/TcpSocket.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <vector>

namespace VqNetworking
{
    TcpConnectionSet::TcpConnectionSet() = default;

    TcpConnectionSet::~TcpConnectionSet()
    {
        // Set before Clear, because Clear can run listener code; functions of this set that are
        // still on the call stack need the marks to learn that it is gone.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        m_walks.MarkDestroyed();
        Clear();
    }

    void TcpConnectionSet::EndDeferringDeletes()
    {
        // Only the call that brings the depth back to 0 destroys: with two nested deferrals the
        // first end goes from 2 to 1 and returns, the second goes from 1 to 0 and carries on.
        if (--m_deferDepth > 0)
        {
            return;
        }
        // Nothing that touches a member may follow this call: the listener may destroy the set
        // while the deferred connections go.
        DestroyDeferredConnections(m_deferredDeletes, m_destroyedWhileCalling);
    }

    void TcpConnectionSet::Clear()
    {
        // The set is empty before any connection is destroyed: a connected one reports its deletion to the
        // listener, which may look at the set, or delete from it, while the others are being destroyed.
        m_connectionsBySocketFd.clear();
        auto connections = std::move(m_connections);
        m_connections.clear();
        auto deferred = std::move(m_deferredDeletes);
        m_deferredDeletes.clear();
        connections.clear();
    }

    void TcpConnectionSet::ForEachConnection(const ConnectionVisitor& visitor)
    {
        VisitRemainingConnections(m_connections, visitor, m_walks);
    }

    ConnectionId TcpConnectionSet::GetNextConnectionId()
    {
        do
        {
            // With last id 4 and ids 5 and 6 in use, the loop passes both and returns 7. An id is
            // free as soon as its connection leaves the map, even if that connection still waits
            // in the deferred list.
            m_lastConnectionId = m_lastConnectionId + 1 == InvalidConnectionId ? 0 : m_lastConnectionId + 1;
        } while (m_connections.count(m_lastConnectionId) != 0);
        return m_lastConnectionId;
    }

    IConnection* TcpConnectionSet::GetConnection(ConnectionId connectionId) const { return GetTcpConnection(connectionId); }

    TcpConnection* TcpConnectionSet::GetTcpConnection(ConnectionId connectionId) const
    {
        const auto found = m_connections.find(connectionId);
        return found == m_connections.end() ? nullptr : found->second.get();
    }

    TcpConnection* TcpConnectionSet::GetConnectionBySocketFd(SocketFd socketFd) const
    {
        const auto found = m_connectionsBySocketFd.find(socketFd);
        return found == m_connectionsBySocketFd.end() ? nullptr : found->second;
    }

    VQ::u32 TcpConnectionSet::CountActiveConnections() const
    {
        VQ::u32 count = 0;
        for (const auto& [id, connection] : m_connections)
        {
            const ConnectionState state = connection->GetConnectionState();
            count += state == ConnectionState::Connected || state == ConnectionState::Connecting ? 1 : 0;
        }
        return count;
    }

    bool TcpConnectionSet::AddConnection(std::unique_ptr<TcpConnection> connection)
    {
        if (!connection)
        {
            VQ_Assert(false, "Adding a nullptr TcpConnection instance to the connection set");
            return false;
        }
        const SocketFd socketFd = connection->GetSocket().GetSocketFd();
        const ConnectionId id = connection->GetConnectionId();
        VQ_NET_LOG_TAGGED("TcpConnectionSet", "Adding new Tcp connection (%u : %d)", id, socketFd);
        VQ_Assert(m_connections.count(id) == 0, "ConnectionId already exists in connection set");
        VQ_Assert(m_connectionsBySocketFd.count(socketFd) == 0, "Socket file descriptor already exists in connection set");
        if (TcpConnection* previous = GetTcpConnection(id))
        {
            // The replaced connection must leave no entry behind.
            m_connectionsBySocketFd.erase(previous->GetRegisteredSocketFd());
        }
        // The connection remembers the key it is filed under, because its socket may no longer
        // give that number once closed, and deletion must erase the same key.
        connection->SetRegisteredSocketFd(socketFd);
        // Taken before the move below, which leaves the unique_ptr empty; the object itself stays
        // where it is, so the raw pointer remains valid.
        m_connectionsBySocketFd[socketFd] = connection.get();
        m_connections[id] = std::move(connection);
        return true;
    }

    bool TcpConnectionSet::DeleteConnectionBySocketFd(SocketFd socketFd)
    {
        VQ_NET_LOG_TAGGED("TcpConnectionSet", "Deleting Tcp connection by socketId (%u)", static_cast<unsigned>(socketFd));
        TcpConnection* connection = GetConnectionBySocketFd(socketFd);
        if (!connection)
        {
            return false;
        }
        VQ_NET_LOG_TAGGED("TcpConnectionSet", "Deleting Tcp connection (%u : %d)", connection->GetConnectionId(), connection->GetRegisteredSocketFd());
        VQ_Assert(connection->GetRegisteredSocketFd() == socketFd, "Connection list is corrupt, mismatched socket file descriptors detected");
        m_connectionsBySocketFd.erase(socketFd);
        connection->SetRegisteredSocketFd(InvalidSocketFd);
        if (m_descriptorRemoved)
        {
            m_descriptorRemoved(socketFd);
        }
        const auto found = m_connections.find(connection->GetConnectionId());
        // Ownership moves to a local before the erase, so that the connection outlives its map
        // entry. Without deferral it is destroyed as the function returns, when both maps agree
        // again and no member is used any more.
        std::unique_ptr<TcpConnection> owned = std::move(found->second);
        m_connections.erase(found);
        if (m_deferDepth > 0)
        {
            m_deferredDeletes.push_back(std::move(owned));
        }
        return true;
    }

    bool TcpConnectionSet::DeleteConnection(ConnectionId connectionId)
    {
        VQ_NET_LOG_TAGGED("TcpConnectionSet", "Deleting Tcp connection by connectionId (%u)", connectionId);
        const auto found = m_connections.find(connectionId);
        if (found == m_connections.end())
        {
            return false;
        }
        TcpConnection& connection = *found->second;
        VQ_NET_LOG_TAGGED("TcpConnectionSet", "Deleting Tcp connection (%u : %d)", connectionId, connection.GetRegisteredSocketFd());
        VQ_Assert(connection.GetConnectionId() == connectionId, "Connection list is corrupt, mismatched connection identifiers detected");
        const SocketFd socketFd = connection.GetRegisteredSocketFd();
        m_connectionsBySocketFd.erase(socketFd);
        connection.SetRegisteredSocketFd(InvalidSocketFd);
        if (m_descriptorRemoved && socketFd != InvalidSocketFd)
        {
            m_descriptorRemoved(socketFd);
        }
        std::unique_ptr<TcpConnection> owned = std::move(found->second);
        m_connections.erase(found);
        if (m_deferDepth > 0)
        {
            m_deferredDeletes.push_back(std::move(owned));
        }
        return true;
    }
} // namespace VqNetworking
