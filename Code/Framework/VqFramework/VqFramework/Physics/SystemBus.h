#pragma once
// The request bus of the physics back end's system that shape descriptions
// use to hand back the native objects a back end built from them. One
// handler, dispatched under the bus's mutex; without a handler nothing is
// released because nothing was built.

#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace Physics
{
    class SystemRequestsTraits : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;
    };

    class System
    {
    public:
        virtual ~System() = default;

        virtual void ReleaseNativeHeightfield(void* nativeHeightfield) = 0;
        virtual void ReleaseNativeMesh(void* nativeMesh) = 0;
    };

    using SystemRequestBus = VQ::EBus<System, SystemRequestsTraits>;
} // namespace Physics
