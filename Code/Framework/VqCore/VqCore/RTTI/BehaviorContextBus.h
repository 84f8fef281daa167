#pragma once
// The notifications a behavior context sends about its own changes, addressed
// by the context's pointer, any number of handlers per address. Add
// notifications come when a builder finishes, so handlers see complete
// records; remove notifications come before the record is destroyed.

#include <VqCore/EBus/EBus.h>

namespace VQ
{
    class BehaviorClass;
    class BehaviorContext;
    class BehaviorEBus;
    class BehaviorMethod;
    class BehaviorProperty;

    class BehaviorContextEvents : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        using BusIdType = BehaviorContext*;

        virtual ~BehaviorContextEvents() = default;

        virtual void OnAddGlobalMethod(const char*, BehaviorMethod*) {}
        virtual void OnRemoveGlobalMethod(const char*, BehaviorMethod*) {}
        virtual void OnAddGlobalProperty(const char*, BehaviorProperty*) {}
        virtual void OnRemoveGlobalProperty(const char*, BehaviorProperty*) {}
        virtual void OnAddClass(const char*, BehaviorClass*) {}
        virtual void OnRemoveClass(const char*, BehaviorClass*) {}
        virtual void OnAddEBus(const char*, BehaviorEBus*) {}
        virtual void OnRemoveEBus(const char*, BehaviorEBus*) {}
        //! The context itself is going: every member's removal has been announced, and nothing of it may be
        //! reached once this returns.
        virtual void OnBehaviorContextDestroyed() {}
    };

    using BehaviorContextBus = EBus<BehaviorContextEvents>;

    //! Raised after each member-function call at the object's address.
    class BehaviorObjectSignalsInterface : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        using BusIdType = const void*;

        virtual ~BehaviorObjectSignalsInterface() = default;

        virtual void OnMemberMethodCalled(const BehaviorMethod* method) = 0;
    };

    using BehaviorObjectSignals = EBus<BehaviorObjectSignalsInterface>;
} // namespace VQ
