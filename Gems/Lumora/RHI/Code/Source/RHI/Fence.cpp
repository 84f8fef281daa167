#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/Fence.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    bool Fence::ValidateIsInitialized() const
    {
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Error("Fence", false, "Fence is not initialized!");
            return false;
        }
        return true;
    }

    ResultCode Fence::Init(MultiDevice::DeviceMask deviceMask, FenceState initialState, bool usedForCrossDevice,
        std::optional<int> crossDeviceIndex)
    {
        if (!ValidateDeviceMask(deviceMask, "Fence") || !ValidateNamesPresentDevice(deviceMask, "Fence"))
        {
            return ResultCode::InvalidArgument;
        }
        // With validation on or off: new device fences would replace those that waits already run on, and dropping
        // the old ones would join wait threads that nothing signals any more.
        if (IsInitialized())
        {
            VQ_Error("Fence", false, "Fence is already initialized!");
            return ResultCode::InvalidOperation;
        }
        MultiDeviceObject::Init(deviceMask);
        const FenceFlags flags = usedForCrossDevice ? FenceFlags::Shared : FenceFlags::None;

        ResultCode result = ResultCode::Success;
        RHISystemInterface* system = RHISystemInterface::Get();
        Ptr<DeviceFence> sourceFence;
        if (crossDeviceIndex)
        {
            Device* device = system != nullptr ? system->GetDevice(*crossDeviceIndex) : nullptr;
            sourceFence = Factory::Get().CreateFence();
            if (device == nullptr || !sourceFence)
            {
                result = ResultCode::Fail;
            }
            else
            {
                m_deviceObjects[*crossDeviceIndex] = sourceFence.get();
                result = sourceFence->Init(*device, initialState, flags | FenceFlags::CrossDevice);
            }
        }
        m_crossDeviceIndex = crossDeviceIndex;

        if (result == ResultCode::Success)
        {
            IterateDevices(deviceMask,
                [&](int deviceIndex)
                {
                    if (crossDeviceIndex && deviceIndex == *crossDeviceIndex)
                    {
                        return true;
                    }
                    Device* device = system->GetDevice(deviceIndex);
                    Ptr<DeviceFence> deviceFence = Factory::Get().CreateFence();
                    if (device == nullptr || !deviceFence)
                    {
                        result = ResultCode::Fail;
                        return false;
                    }
                    m_deviceObjects[deviceIndex] = deviceFence.get();
                    result = crossDeviceIndex ? deviceFence->InitCrossDevice(*device, sourceFence)
                                              : deviceFence->Init(*device, initialState, flags);
                    return result == ResultCode::Success;
                });
        }

        if (result != ResultCode::Success)
        {
            m_deviceObjects.clear();
            MultiDeviceObject::Init(0);
            // Rolled back whole: kept, the index sent an unchecked Reset after the source fence that was dropped.
            m_crossDeviceIndex.reset();
            return result;
        }
        if (!GetName().IsEmpty())
        {
            SetName(GetName());
        }
        return result;
    }

    ResultCode Fence::SignalOnCpu()
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        // A device fence's signal is the back end's code: it may shut this fence down, start it again or let it go.
        // The walk is over the device fences held when it began, kept alive here, each signalled once.
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            auto* deviceFence = static_cast<DeviceFence*>(deviceObject.get());
            if (deviceFence->SignalOnCpu() != ResultCode::Success)
            {
                return ResultCode::InvalidOperation;
            }
        }
        return ResultCode::Success;
    }

    ResultCode Fence::Reset()
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (m_crossDeviceIndex)
        {
            return GetDeviceFence(*m_crossDeviceIndex)->Reset();
        }
        // Walked over a held copy for the same reason as the signal.
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            if (static_cast<DeviceFence*>(deviceObject.get())->Reset() != ResultCode::Success)
            {
                return ResultCode::InvalidOperation;
            }
        }
        return ResultCode::Success;
    }
} // namespace VQ::RHI
