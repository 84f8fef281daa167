/*
 * Spreads one shader resource group pool over several devices by keeping a device pool for each
 * device in the mask and passing the work on to it. Init creates the device pools, InitGroup gives
 * a group one device group for each of them, and CompileGroup then compiles those from the
 * matching per-device data. For a batch, the waiting groups of the device pools are counted as one
 * continuous range, which CompileGroupsForInterval cuts back into a piece for each pool.
 */
#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/ShaderResourceGroupPool.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <algorithm>

namespace VQ::RHI
{
    ResultCode ShaderResourceGroupPool::Init(const ShaderResourceGroupPoolDescriptor& descriptor)
    {
        if (Validation::s_isEnabled && !descriptor.m_layout)
        {
            VQ_Error("ShaderResourceGroupPool", false, "ShaderResourceGroupPoolDescriptor::m_layout must not be null.");
            return ResultCode::InvalidArgument;
        }
        // The callback sets up the device pools. The descriptor and the flags further down are
        // stored only after it succeeds, so a failed Init leaves their earlier values in place.
        const ResultCode result = ResourcePool::Init(descriptor.m_deviceMask,
            [this, &descriptor]()
            {
                ResultCode stepResult = ResultCode::Success;
                IterateDevices(descriptor.m_deviceMask,
                    [&](int deviceIndex)
                    {
                        Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                        Ptr<DeviceShaderResourceGroupPool> devicePool = DeviceShaderResourceGroupPool::CreateRHIShaderResourceGroupPool();
                        m_deviceObjects[deviceIndex] = devicePool.get();
                        stepResult = device != nullptr && devicePool ? devicePool->Init(*device, descriptor) : ResultCode::Fail;
                        // Stops at the first failure: going on would let the next device's success
                        // overwrite stepResult and hide it.
                        return stepResult == ResultCode::Success;
                    });
                return stepResult;
            });
        if (result != ResultCode::Success)
        {
            return result;
        }
        m_descriptor = descriptor;
        // With validation off a null layout can get this far; the flags then come out false
        // instead of the layout being dereferenced.
        const ShaderResourceGroupLayout* layout = m_descriptor.m_layout.get();
        m_hasBufferGroup = layout != nullptr && layout->GetGroupSizeForBuffers() != 0;
        m_hasImageGroup = layout != nullptr && layout->GetGroupSizeForImages() != 0;
        m_hasSamplerGroup = layout != nullptr && layout->GetGroupSizeForSamplers() != 0;
        m_hasConstants = layout != nullptr && layout->GetConstantDataSize() != 0;
        return ResultCode::Success;
    }

    ResultCode ShaderResourceGroupPool::InitGroup(ShaderResourceGroup& group)
    {
        const ResultCode result = InitResource(&group,
            [this, &group]()
            {
                ResultCode stepResult = ResultCode::Success;
                ForEachDevicePool(
                    [&](int deviceIndex, DeviceShaderResourceGroupPool& devicePool)
                    {
                        // This callback returns nothing and so cannot end the loop. After a
                        // failure the remaining devices are skipped here, which also keeps the
                        // first error from being overwritten.
                        if (stepResult != ResultCode::Success)
                        {
                            return;
                        }
                        Ptr<DeviceShaderResourceGroup> deviceGroup = Factory::Get().CreateShaderResourceGroup();
                        // Stored before its set-up, so that the clean-up below also reaches the
                        // group that failed. A failed creation leaves a null entry, which is why
                        // the clean-up tests each one.
                        group.m_deviceObjects[deviceIndex] = deviceGroup.get();
                        stepResult = deviceGroup ? devicePool.InitGroup(*deviceGroup) : ResultCode::Fail;
                    });
                return stepResult;
            });
        if (result != ResultCode::Success)
        {
            // The device groups set up before the failing one are registered in their device pools, which would
            // go on counting and compiling them for a group that belongs to no pool: take them out again.
            for (auto& [deviceIndex, deviceObject] : group.m_deviceObjects)
            {
                if (deviceObject)
                {
                    deviceObject->Shutdown();
                }
            }
            group.m_deviceObjects.clear();
            return result;
        }
        // Reached only on success: the group starts with fresh data made for this pool's device
        // mask and layout.
        group.m_data = ShaderResourceGroupData(GetDeviceMask(), GetLayout());
        group.m_bindingSlot = GetLayout() != nullptr ? GetLayout()->GetBindingSlot() : group.m_bindingSlot;
        return ResultCode::Success;
    }

    const ShaderResourceGroupLayout* ShaderResourceGroupPool::GetLayout() const
    {
        VQ_Assert(m_descriptor.m_layout, "Shader resource group layout is null");
        return m_descriptor.m_layout.get();
    }

    void ShaderResourceGroupPool::CompileGroupsBegin()
    {
        ForEachDevicePool([](int, DeviceShaderResourceGroupPool& devicePool) { devicePool.CompileGroupsBegin(); });
    }

    void ShaderResourceGroupPool::CompileGroupsEnd()
    {
        ForEachDevicePool([](int, DeviceShaderResourceGroupPool& devicePool) { devicePool.CompileGroupsEnd(); });
    }

    uint32_t ShaderResourceGroupPool::GetGroupsToCompileCount() const
    {
        uint32_t count = 0;
        // Device pools with 3 and 5 waiting groups give 8, the length of the range that
        // CompileGroupsForInterval takes its intervals from.
        ForEachDevicePool([&count](int, DeviceShaderResourceGroupPool& devicePool) { count += devicePool.GetGroupsToCompileCount(); });
        return count;
    }

    ResultCode ShaderResourceGroupPool::CompileGroup(ShaderResourceGroup& group, const ShaderResourceGroupData& groupData)
    {
        // The device groups of another pool's group were made for that pool's layout, and a group of none has no
        // device groups: this pool's device pools would compile the one with the wrong layout and skip the other,
        // both as a success.
        if (group.GetPool() != this)
        {
            VQ_Error("ShaderResourceGroupPool", false, "The shader resource group is not of this pool.");
            return ResultCode::InvalidArgument;
        }
        ResultCode result = ResultCode::Success;
        ForEachDevicePool(
            [&](int deviceIndex, DeviceShaderResourceGroupPool& devicePool)
            {
                if (result != ResultCode::Success)
                {
                    return;
                }
                Ptr<DeviceShaderResourceGroup> deviceGroup = group.GetDeviceShaderResourceGroup(deviceIndex);
                if (deviceGroup)
                {
                    result = devicePool.CompileGroup(*deviceGroup, groupData.GetDeviceShaderResourceGroupData(deviceIndex));
                }
            });
        return result;
    }

    // The counts and the order of the device pools have to stay the same while the intervals of
    // one batch are handed out, or the pieces would overlap or leave groups out.
    void ShaderResourceGroupPool::CompileGroupsForInterval(const Interval& interval)
    {
        uint32_t start = 0;
        ForEachDevicePool(
            [&](int, DeviceShaderResourceGroupPool& devicePool)
            {
                const uint32_t count = devicePool.GetGroupsToCompileCount();
                // With pools of 3 and 5 groups, the interval from 2 up to but not including 6
                // gives the first pool (0 to 3) its local range 2 to 3, and the second (3 to 8)
                // its local range 0 to 3, as 5 - (8 - 6) = 3: four groups in all.
                const uint32_t end = start + count;
                if (start < interval.m_max && end > interval.m_min)
                {
                    const uint32_t localMin = interval.m_min > start ? interval.m_min - start : 0;
                    const uint32_t localMax = count - (end > interval.m_max ? end - interval.m_max : 0);
                    devicePool.CompileGroupsForInterval(Interval(localMin, localMax));
                }
                start = end;
            });
    }
} // namespace VQ::RHI
