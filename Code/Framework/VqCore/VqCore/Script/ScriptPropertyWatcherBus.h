#pragma once
// Change notification of script properties: a property with watchers tells
// each of them, at the watcher's own address, that its value changed. One
// handler per address, no lock: properties live on their context's thread.

#include <VqCore/EBus/EBus.h>

namespace VQ
{
    //! Whoever wants to hear about property changes; it connects a handler at its own address.
    class ScriptPropertyWatcher
    {
    public:
        virtual ~ScriptPropertyWatcher() = default;
    };

    class ScriptPropertyWatcherInterface : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using BusIdType = ScriptPropertyWatcher*;

        virtual ~ScriptPropertyWatcherInterface() = default;

        virtual void OnWatchedPropertyChanged() = 0;
    };

    using ScriptPropertyWatcherBus = EBus<ScriptPropertyWatcherInterface>;
} // namespace VQ
