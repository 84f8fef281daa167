#pragma once
// The connections of one TCP interface, owned by id and found by id or by
// their registered socket descriptor. Ids count up from 0 and skip
// InvalidConnectionId and ids in use.

#include <VqNetworking/ConnectionLayer/IConnectionSet.h>
#include <VqNetworking/ConnectionLayer/VisitRemaining.h>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace VqNetworking
{
    class TcpConnection;

    class TcpConnectionSet final : public IConnectionSet
    {
    public:
        //! Told the registered descriptor of every connection the set deletes, before the connection is destroyed.
        using DescriptorRemovedHandler = std::function<void(SocketFd)>;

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

        //! While deferring, a deleted connection leaves both maps at once but is destroyed only when the
        //! outermost deferral ends: the interface defers over its update, so that a listener may delete the
        //! connection it is handed without destroying it under the code that handed it over.
        void BeginDeferringDeletes() { ++m_deferDepth; }
        void EndDeferringDeletes();
        void SetDescriptorRemovedHandler(DescriptorRemovedHandler handler) { m_descriptorRemoved = std::move(handler); }

    private:
        ConnectionId m_lastConnectionId = InvalidConnectionId;
        std::map<ConnectionId, std::unique_ptr<TcpConnection>> m_connections;
        std::unordered_map<SocketFd, TcpConnection*> m_connectionsBySocketFd;
        DescriptorRemovedHandler m_descriptorRemoved;
        int m_deferDepth = 0;
        std::vector<std::unique_ptr<TcpConnection>> m_deferredDeletes;
        bool* m_destroyedWhileCalling = nullptr;
        ConnectionWalks m_walks;
    };
} // namespace VqNetworking
