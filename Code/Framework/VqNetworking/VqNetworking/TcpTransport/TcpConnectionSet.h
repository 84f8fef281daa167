#pragma once
// The connections of one TCP interface, owned by id and found by id or by
// their registered socket descriptor. Ids count up from 0 and skip
// InvalidConnectionId and ids in use.

#include <VqNetworking/ConnectionLayer/IConnectionSet.h>

#include <map>
#include <memory>
#include <unordered_map>

namespace VqNetworking
{
    class TcpConnection;

    class TcpConnectionSet final : public IConnectionSet
    {
    public:
        TcpConnectionSet();
        ~TcpConnectionSet() override;

        void ForEachConnection(const ConnectionVisitor& visitor) override;
        bool DeleteConnection(ConnectionId connectionId) override;
        IConnection* GetConnection(ConnectionId connectionId) const override;
        ConnectionId GetNextConnectionId() override;
        VQ::u32 GetConnectionCount() const override { return static_cast<VQ::u32>(m_connections.size()); }
        VQ::u32 CountActiveConnections() const override;

        bool AddConnection(std::unique_ptr<TcpConnection> connection);
        bool DeleteConnectionBySocketFd(SocketFd socketFd);
        TcpConnection* GetConnectionBySocketFd(SocketFd socketFd) const;
        TcpConnection* GetTcpConnection(ConnectionId connectionId) const;
        void Clear();

    private:
        ConnectionId m_lastConnectionId = InvalidConnectionId;
        std::map<ConnectionId, std::unique_ptr<TcpConnection>> m_connections;
        std::unordered_map<SocketFd, TcpConnection*> m_connectionsBySocketFd;
    };
} // namespace VqNetworking
