#include <Lumora/RHI/Device.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    Device::Device() = default;

    Device::~Device() = default;

    ResultCode Device::Init(int deviceIndex, PhysicalDevice& physicalDevice)
    {
        const ResultCode result = InitInternal(physicalDevice);
        if (result == ResultCode::Success)
        {
            m_deviceIndex = deviceIndex;
            m_physicalDevice = &physicalDevice;
        }
        return result;
    }

    const PhysicalDevice& Device::GetPhysicalDevice() const
    {
        return *m_physicalDevice;
    }

    ResultCode Device::InitBindlessSrg(const ShaderResourceGroupLayout& bindlessLayout)
    {
        return m_features.m_unboundedArrays ? InitBindlessSrgInternal(bindlessLayout) : ResultCode::Success;
    }

    Format Device::GetNearestSupportedFormat(Format requestedFormat, FormatCapabilities requestedCapabilities) const
    {
        const size_t index = static_cast<size_t>(requestedFormat);
        const Format nearest = index < m_nearestSupportedFormats.size() ? m_nearestSupportedFormats[index] : Format::Unknown;
        if (nearest == Format::Unknown)
        {
            VQ_Assert(false, "The requested format [%s] has not been added to the mapping of device supported formats.", ToString(requestedFormat));
            return Format::Unknown;
        }
        if (!CheckBitsAll(m_formatsCapabilities[static_cast<size_t>(nearest)], requestedCapabilities))
        {
            VQ_Assert(false, "The nearest found format [%s] does not support the requested format capabilities.", ToString(nearest));
            return Format::Unknown;
        }
        return nearest;
    }

    void Device::Shutdown()
    {
        if (IsInitialized())
        {
            ShutdownInternal();
            m_physicalDevice = nullptr;
            m_deviceIndex = -1;
        }
    }
} // namespace VQ::RHI
