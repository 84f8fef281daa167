#pragma once
// The connections of one UDP interface, owned by id and found by id or by
// the peer's address. Ids count up from 0 and skip InvalidConnectionId and
// ids still in use.

#include <VqNetworking/ConnectionLayer/IConnectionSet.h>
#include <VqNetworking/ConnectionLayer/VisitRemaining.h>
#include <VqNetworking/Utilities/IpAddress.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace VqNetworking
{
    class UdpConnection;

    class UdpConnectionSet final : public IConnectionSet
    {
    public:
        UdpConnectionSet();
        ~UdpConnectionSet() override;

        void ForEachConnection(const ConnectionVisitor& visitor) override;
        bool DeleteConnection(ConnectionId connectionId) override;
        IConnection* GetConnection(ConnectionId connectionId) const override;
        ConnectionId GetNextConnectionId() override;
        VQ::u32 GetConnectionCount() const override { return static_cast<VQ::u32>(m_connectionsById.size()); }
        VQ::u32 CountActiveConnections() const override;

        //! Takes ownership; refused (and destroyed) for a null connection or an id or address already present.
        bool AddConnection(std::unique_ptr<UdpConnection> connection);
        UdpConnection* GetConnection(const IpAddress& address) const;
        UdpConnection* GetUdpConnection(ConnectionId connectionId) const;
        //! Destroys every connection.
        void Clear();

        //! While deferring, a deleted connection leaves both maps at once but is destroyed only when the
        //! outermost deferral ends: the interface defers over its update, so that a listener may delete the
        //! connection it is handed without destroying it under the code that handed it over.
        void BeginDeferringDeletes() { ++m_deferDepth; }
        void EndDeferringDeletes();

    private:
        ConnectionId m_lastConnectionId = InvalidConnectionId;
        std::map<ConnectionId, std::unique_ptr<UdpConnection>> m_connectionsById;
        std::unordered_map<IpAddress, UdpConnection*, IpAddressHash> m_connectionsByAddress;
        int m_deferDepth = 0;
        std::vector<std::unique_ptr<UdpConnection>> m_deferredDeletes;
        bool* m_destroyedWhileCalling = nullptr;
        ConnectionWalks m_walks;
    };
} // namespace VqNetworking
