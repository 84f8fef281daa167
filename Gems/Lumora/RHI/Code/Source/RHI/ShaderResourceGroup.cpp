/*
 * Spreads one set of shader inputs over the groups of several devices. Compile keeps the data in
 * m_data, then hands each device group the part found under its device index. The data constructor
 * works the other way round and takes the device mask and layout from the group's pool.
 */
#include <Lumora/RHI/ShaderResourceGroup.h>
#include <Lumora/RHI/ShaderResourceGroupPool.h>

namespace VQ::RHI
{
    // Starting from the default constructor leaves empty data when the group has no pool or the
    // pool has no layout.
    ShaderResourceGroupData::ShaderResourceGroupData(const ShaderResourceGroup& group)
        : ShaderResourceGroupData()
    {
        if (const ShaderResourceGroupPool* pool = group.GetPool(); pool != nullptr && pool->GetLayout() != nullptr)
        {
            *this = ShaderResourceGroupData(pool->GetDeviceMask(), pool->GetLayout());
        }
    }

    void ShaderResourceGroup::Compile(const ShaderResourceGroupData& data, DeviceShaderResourceGroup::CompileMode compileMode)
    {
        // A request the device groups refuse for its mode leaves the group's data as it was, like theirs.
        const bool validMode = compileMode == DeviceShaderResourceGroup::CompileMode::Immediate ||
            compileMode == DeviceShaderResourceGroup::CompileMode::Queued;
        if (validMode)
        {
            m_data = data;
        }
        // In a valid mode the device groups get references into m_data, which stays when the
        // caller's data goes. Another mode still reaches them, with the caller's data, so that
        // they can refuse it.
        const ShaderResourceGroupData& requested = validMode ? m_data : data;
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            const DeviceShaderResourceGroupData& deviceData = requested.GetDeviceShaderResourceGroupData(deviceIndex);
            // Data without this device must not reach its group as another device's data.
            if (deviceData.GetLayout() == nullptr)
            {
                continue;
            }
            static_cast<DeviceShaderResourceGroup*>(deviceObject.get())->Compile(deviceData, compileMode);
        }
    }

    ShaderResourceGroupPool* ShaderResourceGroup::GetPool()
    {
        return static_cast<ShaderResourceGroupPool*>(Resource::GetPool());
    }

    const ShaderResourceGroupPool* ShaderResourceGroup::GetPool() const
    {
        return static_cast<const ShaderResourceGroupPool*>(Resource::GetPool());
    }

    // One waiting device is enough for true, and a group without device objects gives false.
    bool ShaderResourceGroup::IsQueuedForCompile() const
    {
        for (const auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            if (static_cast<const DeviceShaderResourceGroup*>(deviceObject.get())->IsQueuedForCompile())
            {
                return true;
            }
        }
        return false;
    }
} // namespace VQ::RHI
