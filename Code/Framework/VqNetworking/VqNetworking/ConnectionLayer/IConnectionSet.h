#pragma once
// The connections of one network interface, found by id.

#include <VqNetworking/VqNetworkingTypes.h>

#include <functional>

namespace VqNetworking
{
    class IConnection;

    class IConnectionSet
    {
    public:
        using ConnectionVisitor = std::function<void(IConnection&)>;

        virtual ~IConnectionSet() = default;

        virtual void ForEachConnection(const ConnectionVisitor& visitor) = 0;
        virtual bool DeleteConnection(ConnectionId connectionId) = 0;
        //! The connection, or null.
        virtual IConnection* GetConnection(ConnectionId connectionId) const = 0;
        virtual ConnectionId GetNextConnectionId() = 0;
        virtual VQ::u32 GetConnectionCount() const = 0;
        //! Connections that are Connected or Connecting.
        virtual VQ::u32 CountActiveConnections() const = 0;
    };
} // namespace VqNetworking
