#pragma once
// State changes of the asset-processor connection, broadcast from whichever
// thread of the connection makes the change.

#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace VqFramework
{
    class SocketConnection;

    class EngineConnectionEvents : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual void Connected(SocketConnection* /*connection*/) {}
        virtual void Connecting(SocketConnection* /*connection*/) {}
        virtual void Listening(SocketConnection* /*connection*/) {}
        virtual void Disconnecting(SocketConnection* /*connection*/) {}
        virtual void Disconnected(SocketConnection* /*connection*/) {}
        virtual ~EngineConnectionEvents() = default;
    };
    using EngineConnectionEventBus = VQ::EBus<EngineConnectionEvents>;
} // namespace VqFramework
