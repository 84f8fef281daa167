#pragma once
// Told about each pass template as the pass library registers it, at the name
// it is registered under, before its formats are validated and before it is
// stored, so that a handler may still change it. Signalled synchronously on
// the pass system's thread; the bus takes no lock.

#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>

#include <memory>

namespace VQ::RPI
{
    class PassSystemTemplateNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        // Names have no standard hash, so the addresses are kept ordered by the name's own hash.
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ByOrderedId;
        using BusIdType = VQ::Name;
        using AddressOrderCompare = VQ::NameHashLess;

        virtual ~PassSystemTemplateNotifications() = default;

        virtual void OnRegisteringPassTemplate(const std::shared_ptr<PassTemplate>& passTemplate) = 0;
    };
    using PassSystemTemplateNotificationsBus = VQ::EBus<PassSystemTemplateNotifications>;
} // namespace VQ::RPI
