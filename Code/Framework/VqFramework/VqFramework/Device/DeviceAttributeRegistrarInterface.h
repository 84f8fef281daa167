#pragma once
// The process-wide registry of device attributes by name, reached through
// VQ::Interface<DeviceAttributeRegistrarInterface>. A name is registered once:
// a second attribute of the same name is refused with a warning and the first
// stays.

#include <VqFramework/Device/DeviceAttribute.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VqFramework
{
    class DeviceAttributeRegistrarInterface
    {
    public:
        VQ_RTTI(DeviceAttributeRegistrarInterface, "{D6B65DF8-8275-42F8-B84D-4F9ACBECC7C2}")

        //! Returns false to stop the visit.
        using VisitInterfaceCallback = VQStd::function<bool(DeviceAttribute&)>;

        virtual ~DeviceAttributeRegistrarInterface() = default;

        //! Null when no attribute has this name.
        virtual DeviceAttribute* FindDeviceAttribute(VQStd::string_view name) const = 0;
        virtual bool RegisterDeviceAttribute(VQStd::shared_ptr<DeviceAttribute> attribute) = 0;
        //! True when an attribute of this name was removed.
        virtual bool UnregisterDeviceAttribute(VQStd::string_view name) = 0;
        virtual void VisitDeviceAttributes(const VisitInterfaceCallback& visitor) const = 0;
    };
} // namespace VqFramework
