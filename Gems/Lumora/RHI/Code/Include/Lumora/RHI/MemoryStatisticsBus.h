#pragma once
// The memory-statistics request of one device, addressed by the Device: the
// device sends it while it compiles its statistics, and every resource pool
// initialised on that device answers with its own pool entry. Pools connect
// when they are initialised and leave when they shut down.

#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace VQ::RHI
{
    class Device;
    class MemoryStatisticsBuilder;

    class MemoryStatisticsEventInterface : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        using BusIdType = const Device*;
        using MutexType = std::recursive_mutex;

        virtual ~MemoryStatisticsEventInterface() = default;

        //! Adds this handler's entries to the builder, which is between Begin and End.
        virtual void ReportMemoryUsage(MemoryStatisticsBuilder& builder) = 0;
    };

    using MemoryStatisticsEventBus = EBus<MemoryStatisticsEventInterface>;
} // namespace VQ::RHI
