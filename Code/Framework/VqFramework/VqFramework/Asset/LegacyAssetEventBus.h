#pragma once
// The legacy file events of changed and removed products, addressed by the
// lower-cased CRC-32 of the product's file extension (without its dot). The
// asset catalog only queues them, from the connection's receive thread; the
// asset system component runs the queue on its system tick.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VqFramework
{
    class LegacyAssetEvents : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::u32;
        using MutexType = std::recursive_mutex;
        static constexpr bool QueueingEnabled = true;
        using QueueMutexType = std::recursive_mutex;

        virtual ~LegacyAssetEvents() = default;

        //! The path is a string so that a queued event keeps its own copy.
        virtual void LegacyFileChanged(const VQStd::string& /*relativePath*/) {}
        virtual void LegacyFileRemoved(const VQStd::string& /*relativePath*/) {}
    };
    using LegacyAssetEventBus = VQ::EBus<LegacyAssetEvents>;
} // namespace VqFramework
