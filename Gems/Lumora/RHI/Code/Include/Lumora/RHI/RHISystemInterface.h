#pragma once
// How renderer code reaches the hardware-interface system without holding it:
// the one instance registered in the interface registry, or null while no
// system runs. Multi-device objects ask it for the devices they live on.

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ::RHI
{
    class Device;

    class RHISystemInterface
    {
    public:
        VQ_RTTI(RHISystemInterface, "{B2B6B5D8-3F0F-4C5E-9E7B-2A4C8E1D6F03}");

        virtual ~RHISystemInterface() = default;

        static RHISystemInterface* Get() { return Interface<RHISystemInterface>::Get(); }

        //! The device of the index; null for a negative index or one not below the count.
        virtual Device* GetDevice(int deviceIndex) = 0;
        virtual const Device* GetDevice(int deviceIndex) const = 0;

        virtual int GetDeviceCount() const = 0;
    };
} // namespace VQ::RHI
