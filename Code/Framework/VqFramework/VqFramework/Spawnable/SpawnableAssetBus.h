#pragma once
// Offers the alias list of a freshly loaded spawnable for adjustment before it
// is optimised: handlers may add aliases or change types and flags through the
// write visitor. Raised on the loading thread, hence the mutex; one address,
// any number of handlers.

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace VqFramework
{
    class SpawnableAssetEvents : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~SpawnableAssetEvents() = default;

        virtual void OnResolvingAliases(
            Spawnable::EntityAliasVisitor& aliases, const SpawnableMetaData& metadata, const Spawnable::EntityList& entities) = 0;
    };
    using SpawnableAssetEventsBus = VQ::EBus<SpawnableAssetEvents>;
} // namespace VqFramework
