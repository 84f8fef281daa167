#pragma once
// Products that must finish their set-up on the main thread after a load
// connect here from their handler's load; the renderer pipeline system
// broadcasts PostLoadInit once per simulation tick, and each product
// disconnects itself once it is done.

#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace VQ::RPI
{
    class AssetInitEvents : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual ~AssetInitEvents() = default;

        //! True once the product is fully set up.
        virtual bool PostLoadInit() = 0;
    };

    using AssetInitBus = VQ::EBus<AssetInitEvents>;
} // namespace VQ::RPI
