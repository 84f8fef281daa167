#pragma once
// The resource-event bus: a device resource whose memory changes queues the
// invalidation of its views here, addressed by the resource. Handlers run in
// descending order of their order value, so views (2) rebuild before the
// shader-resource-group registry (1) queues the groups that use them. The
// queue is enabled while a back-end factory is registered and executed once
// per frame by the frame scheduler.

#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace VQ::RHI
{
    class DeviceResource;

    class ResourceEventInterface : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::MultipleOrdered;
        using BusIdType = const DeviceResource*;
        using MutexType = std::recursive_mutex;
        static constexpr bool QueueingEnabled = true;
        static constexpr bool QueueActiveAtStart = false;

        struct HandlerOrderCompare
        {
            bool operator()(ResourceEventInterface* left, ResourceEventInterface* right) const
            {
                return left->GetResourceEventPriority() > right->GetResourceEventPriority();
            }
        };

        virtual ~ResourceEventInterface() = default;

        //! Higher values are called first.
        virtual int GetResourceEventPriority() const = 0;

        //! The resource's memory changed: rebuild whatever refers to it.
        virtual ResultCode OnResourceInvalidate() = 0;
    };

    using ResourceEventBus = EBus<ResourceEventInterface>;
} // namespace VQ::RHI
