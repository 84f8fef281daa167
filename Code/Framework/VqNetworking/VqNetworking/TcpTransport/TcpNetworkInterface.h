#pragma once
// The TCP transport behind INetworkInterface: it listens through the shared
// listen thread, opens outgoing connections, turns accepted sockets into
// connections, waits on all its connection sockets once per update without
// blocking, hands readable and writable sockets to their connections and
// removes disconnected connections at the end of the update. Everything runs
// on the main thread except the queueing of accepted sockets by the listen
// thread, which is guarded by the pending-connection mutex.

#include <VqNetworking/Framework/INetworkInterface.h>
#include <VqNetworking/TcpTransport/TcpConnectionSet.h>
#include <VqNetworking/Utilities/TcpSocketManager.h>

#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <mutex>
#include <vector>

namespace VqNetworking
{
    class IConnectionListener;
    class TcpConnection;
    class TcpListenThread;
    class TcpSocket;

    class TcpNetworkInterface final : public INetworkInterface
    {
    public:
        struct PendingConnection
        {
            SocketFd m_socketFd = InvalidSocketFd;
            VQ::u32 m_address = 0; //!< network order
            VQ::u16 m_port = 0;    //!< network order
            VQ::u16 m_listenPort = 0;
        };

        TcpNetworkInterface(const VQ::Name& name, IConnectionListener& listener, TrustZone trustZone, TcpListenThread& listenThread);
        ~TcpNetworkInterface() override;

        VQ::Name GetName() const override { return m_name; }
        ProtocolType GetType() const override { return ProtocolType::Tcp; }
        TrustZone GetTrustZone() const override { return m_trustZone; }
        VQ::u16 GetPort() const override { return m_port; }
        IConnectionSet& GetConnectionSet() override { return m_connectionSet; }
        IConnectionListener& GetConnectionListener() override { return m_connectionListener; }
        //! Registers with the listen thread, which opens the port at its next update.
        bool Listen(VQ::u16 port) override;
        ConnectionId Connect(const IpAddress& remoteAddress, VQ::u16 localPort) override;
        void Update() override;
        bool SendReliablePacket(ConnectionId connectionId, const IPacket& packet) override;
        PacketId SendUnreliablePacket(ConnectionId connectionId, const IPacket& packet) override;
        bool IsPacketAcked(ConnectionId connectionId, PacketId packetId) override;
        bool StopListening() override;
        bool Disconnect(ConnectionId connectionId, DisconnectReason reason) override;
        void SetTimeoutMs(VQ::TimeMs timeoutMs) override { m_timeoutMs = timeoutMs; }
        VQ::TimeMs GetTimeoutMs() const override { return m_timeoutMs; }
        bool IsEncrypted() const override { return false; }
        //! True while the listen thread has any listening interface.
        bool IsOpen() const override;

        //! Called by the listen thread for each accepted socket.
        void QueuePendingConnection(const PendingConnection& pending);
        //! Called by a disconnecting connection: it is removed at the end of the update.
        void QueueRemove(const TcpConnection& connection, DisconnectReason reason);

        InterfaceStatistics& GetMutableStatistics() { return m_statistics; }
        TcpConnectionSet& GetTcpConnectionSet() { return m_connectionSet; }
        //! Held across a report to the listener, which may destroy this interface.
        VQ::DestroyedWhileCalling WatchForDestruction() { return VQ::DestroyedWhileCalling(m_destroyedWhileReporting); }

    private:
        //! Held by id: a connection may disconnect before the set has registered its descriptor (from the
        //! listener's OnConnect), and a descriptor number may pass to a newer connection once it is closed.
        struct PendingRemove
        {
            ConnectionId m_connectionId = InvalidConnectionId;
            DisconnectReason m_reason = DisconnectReason::None;
        };

        void AcceptPendingConnections();
        void AddConnectionHelper(ConnectionId connectionId, const IpAddress& remoteAddress, TcpSocket& socket);
        void FlushQueuedRemoves();

        VQ::Name m_name;
        TrustZone m_trustZone;
        VQ::u16 m_port = 0;
        VQ::TimeMs m_timeoutMs{ 0 };
        IConnectionListener& m_connectionListener;
        TcpConnectionSet m_connectionSet;
        TcpSocketManager m_socketManager;
        std::vector<PendingConnection> m_pendingConnections;
        std::recursive_mutex m_pendingConnectionsMutex;
        std::vector<PendingRemove> m_pendingRemoves;
        TcpListenThread& m_listenThread;
        bool* m_destroyedWhileReporting = nullptr;
    };
} // namespace VqNetworking
