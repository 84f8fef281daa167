#pragma once
// The traits a bus declares and their defaults. A bus interface usually
// derives from `EBusTraits` and overrides what it needs.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ
{
    enum class EBusAddressPolicy
    {
        Single = 0, //!< one address
        ById = 1, //!< addresses keyed by an id in a hash table
        ByOrderedId = 2, //!< addresses keyed by an id in an ordered tree
    };

    enum class EBusHandlerPolicy
    {
        Single = 0, //!< at most one handler per address
        Multiple = 1, //!< handlers in connection order
        MultipleOrdered = 2, //!< handlers sorted by the bus's `HandlerOrderCompare`
    };

    //! The address type of single-address buses.
    struct NullBusId
    {
        bool operator==(const NullBusId&) const { return true; }
    };

    //! The lock of buses used from one thread at a time.
    struct NullMutex
    {
        void lock() {}
        bool try_lock() { return true; }
        void unlock() {}
    };

    class EBusSharedDispatchMutex;

    //! Default connection hook: nothing happens after a handler connects.
    //! A bus may give a class with a static `Connect (Interface*, const BusIdType&)`
    //! to send a newly connected handler the current state.
    struct EBusConnectionPolicy
    {
        template<class Interface, class BusIdType>
        static void Connect(Interface* handler, const BusIdType& id)
        {
            VQ_UNUSED(handler);
            VQ_UNUSED(id);
        }
    };

    struct EBusTraits
    {
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::Single;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        using BusIdType = NullBusId;
        // AddressOrderCompare (default std::less<BusIdType>) and HandlerOrderCompare
        // (required by MultipleOrdered buses) are looked up on the bus's own traits.
        using MutexType = NullMutex;
        static constexpr bool DispatchWithoutLock = false;
        static constexpr bool QueueingEnabled = false;
        using QueueMutexType = std::mutex;
        static constexpr bool QueueActiveAtStart = true;
        using ConnectionPolicy = EBusConnectionPolicy;
    };

    //! Traits of a bus on which several threads dispatch at once while connections wait.
    struct EBusSharedDispatchTraits : EBusTraits
    {
        using MutexType = EBusSharedDispatchMutex;
    };

    //! What happens after a router has seen a call.
    struct EBusRouterPolicy
    {
        enum class EventProcessingState : int
        {
            Continue = 0, //!< next router, then the handlers
            SkipHandlers = 1, //!< the remaining routers, but no handler
            SkipRoutersAndHandlers = 2, //!< no further router and no handler
        };
    };

    //! Collects every handler's result in order.
    template<class T>
    struct EBusAggregateResults
    {
        VQStd::vector<T> values;

        EBusAggregateResults& operator=(const T& value)
        {
            values.push_back(value);
            return *this;
        }
    };

    //! Combines every handler's result with the previous one.
    template<class T, class Operation>
    struct EBusReduceResult
    {
        T value;
        Operation operation;

        EBusReduceResult() = default;
        explicit EBusReduceResult(const T& initial, Operation op = Operation())
            : value(initial)
            , operation(op)
        {
        }
        EBusReduceResult& operator=(const T& rhs)
        {
            value = operation(value, rhs);
            return *this;
        }
    };
} // namespace VQ
