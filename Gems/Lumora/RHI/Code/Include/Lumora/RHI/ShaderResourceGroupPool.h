#pragma once
// Shader resource groups over all devices of a mask: one device pool per
// device, one device group per device pool for every group it initialises,
// and a compile phase that runs the device pools' phases with their queues
// taken as one sequence in device-index order.

#include <Lumora/RHI/DeviceShaderResourceGroupPool.h>
#include <Lumora/RHI/ResourcePool.h>
#include <Lumora/RHI/ShaderResourceGroup.h>

#include <algorithm>

namespace VQ::RHI
{
    class ShaderResourceGroupPool final : public ResourcePool
    {
    public:
        VQ_RTTI(ShaderResourceGroupPool, "{5F10711E-C47A-40CC-8BEB-8AC161206A1E}", ResourcePool);

        ShaderResourceGroupPool() = default;

        //! At the first device pool that fails, the pool is left uninitialised and the failure returned.
        ResultCode Init(const ShaderResourceGroupPoolDescriptor& descriptor);
        //! On failure the group keeps device mask 0.
        ResultCode InitGroup(ShaderResourceGroup& group);

        const ShaderResourceGroupPoolDescriptor& GetDescriptor() const override { return m_descriptor; }
        const ShaderResourceGroupLayout* GetLayout() const;
        bool HasConstants() const { return m_hasConstants; }
        bool HasBufferGroup() const { return m_hasBufferGroup; }
        bool HasImageGroup() const { return m_hasImageGroup; }
        bool HasSamplerGroup() const { return m_hasSamplerGroup; }

        void CompileGroupsBegin();
        void CompileGroupsEnd();
        //! The device pools' queues added up.
        uint32_t GetGroupsToCompileCount() const;
        //! Stops at the first device that fails.
        ResultCode CompileGroup(ShaderResourceGroup& group, const ShaderResourceGroupData& groupData);
        //! Positions [m_min, m_max) of the device pools' queues taken one after another.
        void CompileGroupsForInterval(const Interval& interval);

        void Shutdown() override { ResourcePool::Shutdown(); }

    private:
        template<class Callback>
        void ForEachDevicePool(Callback&& callback) const
        {
            // Walked in device-index order, the order the phases and queues are defined in, over the device pools
            // held when the walk began: a device pool's call is the back end's code, which may shut this pool down,
            // start it again or let it go.
            for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
            {
                callback(deviceIndex, *static_cast<DeviceShaderResourceGroupPool*>(deviceObject.get()));
            }
        }

        ShaderResourceGroupPoolDescriptor m_descriptor;
        bool m_hasConstants = false;
        bool m_hasBufferGroup = false;
        bool m_hasImageGroup = false;
        bool m_hasSamplerGroup = false;
    };
} // namespace VQ::RHI
