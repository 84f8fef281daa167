#pragma once
// The two buses around read-only editor entities, both addressed by entity
// context id and used on the editor's main thread only (no mutex). Deciders
// answer the query bus; listeners hear on the notification bus when a refresh
// changed an entity's state.

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class ReadOnlyEntityQueryRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VqFramework::EntityContextId;

        //! Sets isReadOnly to true when this decider finds the entity read-only;
        //! otherwise leaves it as it is, so any one decider makes an entity read-only.
        virtual void IsReadOnly(const VQ::EntityId& entityId, bool& isReadOnly) = 0;

        virtual ~ReadOnlyEntityQueryRequests() = default;
    };
    using ReadOnlyEntityQueryRequestBus = VQ::EBus<ReadOnlyEntityQueryRequests>;

    class ReadOnlyEntityPublicNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VqFramework::EntityContextId;

        virtual void OnReadOnlyEntityStatusChanged(const VQ::EntityId& /*entityId*/, bool /*readOnly*/) {}

        virtual ~ReadOnlyEntityPublicNotifications() = default;
    };
    using ReadOnlyEntityPublicNotificationBus = VQ::EBus<ReadOnlyEntityPublicNotifications>;
} // namespace VqToolsFramework
