#pragma once
// A shader resource group on every device of its pool: one
// DeviceShaderResourceGroup per device index, created and initialised by the
// multi-device pool, which also gives it its data and binding slot.

#include <Lumora/RHI/DeviceShaderResourceGroup.h>
#include <Lumora/RHI/Resource.h>
#include <Lumora/RHI/ShaderResourceGroupData.h>

#include <cstdint>

namespace VQ::RHI
{
    class ShaderResourceGroupPool;

    class ShaderResourceGroup : public Resource
    {
        friend class ShaderResourceGroupPool;

    public:
        VQ_RTTI(ShaderResourceGroup, "{5E9A1C3F-7B4D-4F06-B28A-0D3F5B7C9E14}", Resource);

        ShaderResourceGroup() = default;

        //! Keeps a copy of the data and compiles every device group with its
        //! device's data; a device group whose device the data lacks is skipped
        //! after the data's error.
        void Compile(const ShaderResourceGroupData& data, DeviceShaderResourceGroup::CompileMode compileMode = DeviceShaderResourceGroup::CompileMode::Queued);

        ShaderResourceGroupPool* GetPool();
        const ShaderResourceGroupPool* GetPool() const;

        uint32_t GetBindingSlot() const { return m_bindingSlot; }
        const ShaderResourceGroupData& GetData() const { return m_data; }

        Ptr<DeviceShaderResourceGroup> GetDeviceShaderResourceGroup(int deviceIndex) const
        {
            return GetDeviceObject<DeviceShaderResourceGroup>(deviceIndex);
        }

        //! True when any device group waits in its pool's list of groups to compile.
        bool IsQueuedForCompile() const;

        void Shutdown() override { Resource::Shutdown(); }

    private:
        ShaderResourceGroupData m_data;
        uint32_t m_bindingSlot = 0xFFFFFFFFu;
    };
} // namespace VQ::RHI
