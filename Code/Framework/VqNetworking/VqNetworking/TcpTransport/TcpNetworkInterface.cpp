/*
 * Runs one TCP endpoint: it opens outgoing connections itself, takes accepted sockets from the
 * listen thread through a mutex-guarded queue, and passes both to the connection set and the
 * listener. Update works in a fixed order: accept what is queued, receive and send on ready
 * sockets, flush the queued removals, then destroy what was deleted. Listener calls may delete
 * connections or destroy the whole interface, so deletes are deferred during the update and a
 * destruction watch is checked between its steps. The send, ack and disconnect calls look a
 * connection up by id and pass the call on.
 */
#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/TcpTransport/TcpConnection.h>
#include <VqNetworking/TcpTransport/TcpListenThread.h>
#include <VqNetworking/TcpTransport/TcpNetworkInterface.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/TcpSocket.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <utility>

namespace VqNetworking
{
    namespace
    {
        VQ::TimeMs Now()
        {
            VQ::ITime* time = VQ::Interface<VQ::ITime>::Get();
            return time ? time->GetElapsedTimeMs() : VQ::TimeMs{ 0 };
        }
    } // namespace

    TcpNetworkInterface::TcpNetworkInterface(const VQ::Name& name, IConnectionListener& listener, TrustZone trustZone, TcpListenThread& listenThread)
        : m_name(name)
        , m_trustZone(trustZone)
        , m_connectionListener(listener)
        , m_listenThread(listenThread)
    {
        // However a connection leaves the set, its descriptor leaves the wait: the closed descriptor would fail
        // every later select, and the system hands the number out again.
        m_connectionSet.SetDescriptorRemovedHandler([this](SocketFd socketFd) { m_socketManager.RemoveSocket(socketFd); });
    }

    TcpNetworkInterface::~TcpNetworkInterface()
    {
        // The order matters. Marking comes first so that an Update further up the stack stops; the
        // listen thread is told to stop before the pending queue is emptied, because until then
        // its worker may still add sockets to it.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileReporting);
        FlushQueuedRemoves();
        m_port = 0;
        m_listenThread.StopListening(*this);
        {
            // Accepted sockets that never became connections are closed here.
            std::scoped_lock lock(m_pendingConnectionsMutex);
            for (const PendingConnection& pending : m_pendingConnections)
            {
                TcpSocket closing(pending.m_socketFd);
            }
            m_pendingConnections.clear();
        }
        m_connectionSet.Clear();
    }

    bool TcpNetworkInterface::Listen(VQ::u16 port)
    {
        // The listen thread reads the port from the interface; a refused listen keeps the port it listens on.
        const VQ::u16 previous = std::exchange(m_port, port);
        if (!m_listenThread.Listen(*this))
        {
            m_port = previous;
            return false;
        }
        return true;
    }

    bool TcpNetworkInterface::StopListening()
    {
        m_port = 0;
        return m_listenThread.StopListening(*this);
    }

    bool TcpNetworkInterface::IsOpen() const { return m_listenThread.GetSocketCount() > 0; }

    ConnectionId TcpNetworkInterface::Connect(const IpAddress& remoteAddress, VQ::u16 localPort)
    {
        const ConnectionId connectionId = m_connectionSet.GetNextConnectionId();
        auto connection = std::make_unique<TcpConnection>(connectionId, remoteAddress, *this, m_trustZone, false);
        VQ_Assert(connection->GetConnectionRole() == ConnectionRole::Connector, "Invalid role for connection");
        connection->Connect(localPort);
        const SocketFd socketFd = connection->GetSocket().GetSocketFd();
        // Success is judged by the descriptor, not by the result of Connect. On this path the
        // connection was never in the set and is destroyed on return.
        if (!IsValidSocketFd(socketFd))
        {
            VQ_NET_LOG_TAGGED("NET_TcpTraffic", "Failed to bind new incoming connection to socket manager, socket already closed.");
            return InvalidConnectionId;
        }
        m_socketManager.AddSocket(socketFd);
        VQ_NET_LOG_INFO("Adding new socket %d", socketFd);
        connection->SendReliablePacket(CorePackets::InitiateConnectionPacket());
        // Held before the listener hears of it, so that the listener reaches it through this interface by its id.
        TcpConnection* added = connection.get();
        m_connectionSet.AddConnection(std::move(connection));
        m_connectionListener.OnConnect(added);
        // The listener may already have deleted the connection in OnConnect, so the id comes from
        // the local copy and the connection is not touched again.
        return connectionId;
    }

    void TcpNetworkInterface::QueuePendingConnection(const PendingConnection& pending)
    {
        // The listen thread's worker adds here, while the queue is emptied on the thread that runs
        // Update.
        std::scoped_lock lock(m_pendingConnectionsMutex);
        m_pendingConnections.push_back(pending);
    }

    void TcpNetworkInterface::QueueRemove(const TcpConnection& connection, DisconnectReason reason)
    {
        // The id is stored and not the address: a connection deleted before the flush is then
        // simply not found. Ids count upwards, so a newer connection does not take the queued id
        // until the counter wraps.
        m_pendingRemoves.push_back({ connection.GetConnectionId(), reason });
    }

    void TcpNetworkInterface::AcceptPendingConnections()
    {
        std::vector<PendingConnection> pending;
        {
            std::scoped_lock lock(m_pendingConnectionsMutex);
            if (m_pendingConnections.empty())
            {
                return;
            }
            // The batch is taken out under the lock and worked off without it, so the listen
            // thread can go on queueing and a listener that destroys this interface does not run
            // into a held lock in the destructor.
            pending.swap(m_pendingConnections);
        }
        const VQ::DestroyedWhileCalling watch = WatchForDestruction();
        for (std::size_t index = 0; index < pending.size(); ++index)
        {
            // Only locals are used once the interface is gone. If the listener destroys it during
            // the first of three connections, the loop still runs for the other two to close their
            // descriptors.
            if (watch.Destroyed())
            {
                // Accepted sockets that never became connections are closed, as the destructor does.
                TcpSocket closing(pending[index].m_socketFd);
                continue;
            }
            const PendingConnection& record = pending[index];
            const IpAddress remote(ByteOrder::Network, record.m_address, record.m_port);
            TcpSocket socket(record.m_socketFd);
            AddConnectionHelper(m_connectionSet.GetNextConnectionId(), remote, socket);
        }
    }

    void TcpNetworkInterface::AddConnectionHelper(ConnectionId connectionId, const IpAddress& remoteAddress, TcpSocket& socket)
    {
        const SocketFd socketFd = socket.GetSocketFd();
        if (!IsValidSocketFd(socketFd))
        {
            VQ_NET_LOG_TAGGED("NET_TcpTraffic", "Failed to bind new incoming connection to socket manager, socket already closed.");
            return;
        }
        m_socketManager.AddSocket(socketFd);
        VQ_NET_LOG_TAGGED("NET_TcpTraffic", "Adding new socket %d", socketFd);
        auto connection = std::make_unique<TcpConnection>(connectionId, remoteAddress, *this, socket);
        VQ_Assert(connection->GetConnectionRole() == ConnectionRole::Acceptor, "Invalid role for connection");
        TcpConnection* added = connection.get();
        m_connectionSet.AddConnection(std::move(connection));
        // Nothing of this interface may be used after this call, as the listener may destroy it.
        m_connectionListener.OnConnect(added);
    }

    void TcpNetworkInterface::Update()
    {
        const VQ::TimeMs start = Now();
        // A listener may delete the connection it is handed: it is destroyed when the update is done with it.
        // A direct owner may also destroy this interface from inside a listener's call: the update then stops.
        const VQ::DestroyedWhileCalling watch = WatchForDestruction();
        m_connectionSet.BeginDeferringDeletes();
        AcceptPendingConnections();
        // The set is a member and went with the interface, so there is no deferral left to end.
        if (watch.Destroyed())
        {
            return;
        }
        m_socketManager.ProcessEvents(
            VQ::TimeMs{ 0 },
            [this, &watch](SocketFd socketFd)
            {
                // The lookup is repeated for each event because an earlier callback may have
                // deleted the connection. UpdateRecv can lead to that too, but the deferral keeps
                // the object alive for the Disconnect below. The watch is asked after UpdateRecv,
                // since the frames it dispatches reach the listener, which can destroy the
                // interface.
                if (TcpConnection* connection = m_connectionSet.GetConnectionBySocketFd(socketFd);
                    connection && !connection->UpdateRecv() && !watch.Destroyed())
                {
                    connection->Disconnect(DisconnectReason::RemoteHostClosedConnection, DisconnectSide::Remote);
                }
            },
            [this](SocketFd socketFd)
            {
                if (TcpConnection* connection = m_connectionSet.GetConnectionBySocketFd(socketFd))
                {
                    connection->FlushSend();
                }
            });
        if (watch.Destroyed())
        {
            return;
        }
        // Flushed while deletes are still deferred, so connections whose removal was queued in
        // this update join the deferred list and are destroyed together in the next step.
        FlushQueuedRemoves();
        // Destroying the deleted connections reports to the listener, which may destroy this interface.
        m_connectionSet.EndDeferringDeletes();
        if (watch.Destroyed())
        {
            return;
        }
        m_statistics.m_connectionCount = m_connectionSet.GetConnectionCount();
        m_statistics.m_updateTimeMs += static_cast<VQ::s64>(Now()) - static_cast<VQ::s64>(start);
    }

    void TcpNetworkInterface::FlushQueuedRemoves()
    {
        std::vector<PendingRemove> removes;
        // The swap leaves the member free for removals queued while this loop runs; they wait for
        // the next flush.
        removes.swap(m_pendingRemoves);
        for (const PendingRemove& remove : removes)
        {
            // A connection deleted meanwhile (through the set) has nothing left to remove.
            const TcpConnection* connection = m_connectionSet.GetTcpConnection(remove.m_connectionId);
            if (!connection)
            {
                continue;
            }
            // An out-of-range reason is logged as empty text instead of being given to ToString;
            // the reason has no other use here.
            VQ_NET_LOG_INFO("Removing socket %d due to %s", connection->GetRegisteredSocketFd(),
                remove.m_reason > DisconnectReason::MAX ? "" : ToString(remove.m_reason));
            m_connectionSet.DeleteConnection(remove.m_connectionId); // which takes the descriptor out of the wait
        }
    }

    bool TcpNetworkInterface::SendReliablePacket(ConnectionId connectionId, const IPacket& packet)
    {
        TcpConnection* connection = m_connectionSet.GetTcpConnection(connectionId);
        return connection && connection->SendReliablePacket(packet);
    }

    PacketId TcpNetworkInterface::SendUnreliablePacket(ConnectionId connectionId, const IPacket& packet)
    {
        TcpConnection* connection = m_connectionSet.GetTcpConnection(connectionId);
        // An unknown id, such as that of a connection already removed, gives InvalidPacketId here
        // and false in the other calls by id.
        return connection ? connection->SendUnreliablePacket(packet) : InvalidPacketId;
    }

    bool TcpNetworkInterface::IsPacketAcked(ConnectionId connectionId, PacketId packetId)
    {
        TcpConnection* connection = m_connectionSet.GetTcpConnection(connectionId);
        return connection && connection->IsPacketAcked(packetId);
    }

    bool TcpNetworkInterface::Disconnect(ConnectionId connectionId, DisconnectReason reason)
    {
        TcpConnection* connection = m_connectionSet.GetTcpConnection(connectionId);
        // Local, as the request comes from this side; Update passes Remote when UpdateRecv fails.
        return connection && connection->Disconnect(reason, DisconnectSide::Local);
    }
} // namespace VqNetworking
