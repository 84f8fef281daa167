#include <Lumora/RHI/Device.h>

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
