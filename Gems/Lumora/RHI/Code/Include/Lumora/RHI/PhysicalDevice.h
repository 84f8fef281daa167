#pragma once
// One adapter that a back end can drive, as its Factory enumerates it. The
// back end fills the descriptor; the system only reads it.

#include <Lumora/RHI/Object.h>
#include <Lumora/RHI.Reflect/PhysicalDeviceDescriptor.h>

namespace VQ::RHI
{
    class PhysicalDevice : public Object
    {
    public:
        VQ_RTTI(PhysicalDevice, "{4C8A2C5E-1B0D-4B43-9C39-0E6E3B7B2D11}", Object);

        const PhysicalDeviceDescriptor& GetDescriptor() const { return m_descriptor; }

    protected:
        PhysicalDevice() = default;

        PhysicalDeviceDescriptor m_descriptor;
    };
} // namespace VQ::RHI
