#pragma once
// The settings a device is initialised with.

#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>

namespace VQ::RHI
{
    struct DeviceDescriptor
    {
        VQ_RTTI(DeviceDescriptor, "{8446A34C-A079-44B8-A20F-45D9CAB1FAFD}")
        static void Reflect(VQ::ReflectContext* context);

        virtual ~DeviceDescriptor() = default;

        //! Frames the device may have in flight.
        uint32_t m_frameCountMax = 3;
        //! Loaded by the back end; not stored.
        VQStd::intrusive_ptr<const PlatformLimitsDescriptor> m_platformLimitsDescriptor;
    };
} // namespace VQ::RHI
