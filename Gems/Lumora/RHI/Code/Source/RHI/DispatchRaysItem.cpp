/*
 * Spreads the parts of one ray dispatch over an item per device, turning each multi-device object
 * into that device's counterpart. The mask given to the constructor fixes which devices have an
 * item, and the setters only walk those; they may be called in any order, as each writes fields of
 * its own. Device items take bare pointers, so references to the ray tracing pipeline states and
 * shader tables, and the arrays of resource groups, are kept beside them in maps keyed by device.
 */
#include <Lumora/RHI/DispatchRaysItem.h>

#include <Lumora/RHI/DispatchRaysIndirectBuffer.h>
#include <Lumora/RHI/IndirectBufferView.h>
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI/RayTracingPipelineState.h>
#include <Lumora/RHI/RayTracingShaderTable.h>
#include <Lumora/RHI/ShaderResourceGroup.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    DispatchRaysItem::DispatchRaysItem(MultiDevice::DeviceMask deviceMask)
        : m_deviceMask(deviceMask)
    {
        // A machine without ray tracing makes items for no device; that is no fault.
        if (deviceMask == 0)
        {
            return;
        }
        MultiDeviceObject::IterateDevices(deviceMask,
            [this](int deviceIndex)
            {
                m_deviceItems.emplace(deviceIndex, DeviceDispatchRaysItem{});
                return true;
            });
    }

    DispatchRaysItem::~DispatchRaysItem() = default;

    void DispatchRaysItem::SetArguments(const DispatchRaysArguments& arguments)
    {
        m_arguments = arguments;
        for (auto& [deviceIndex, item] : m_deviceItems)
        {
            // Starting from blank arguments drops the pointers of an earlier call: an item that
            // goes from indirect to direct keeps no old view or buffer.
            item.m_arguments = DeviceDispatchRaysArguments{};
            item.m_arguments.m_type = arguments.m_type;
            item.m_arguments.m_direct = arguments.m_direct;
            item.m_arguments.m_indirect.m_indirectBufferByteOffset = arguments.m_indirect.m_indirectBufferByteOffset;
            if (arguments.m_type != DispatchRaysType::Indirect)
            {
                continue;
            }
            if (const IndirectBufferView* view = arguments.m_indirect.m_indirectBufferView)
            {
                const DeviceIndirectBufferView& deviceView = view->GetDeviceIndirectBufferView(deviceIndex);
                // A view can exist without a buffer on this device; the item then gets null
                // instead of a view with nothing behind it.
                item.m_arguments.m_indirect.m_indirectBufferView = deviceView.GetBuffer() ? &deviceView : nullptr;
            }
            if (DispatchRaysIndirectBuffer* buffer = arguments.m_indirect.m_dispatchRaysIndirectBuffer)
            {
                // The device buffer is owned by the multi-device one, not by this item, so that
                // object has to outlive the item's use of the pointer.
                item.m_arguments.m_indirect.m_dispatchRaysIndirectBuffer = buffer->GetDeviceDispatchRaysIndirectBuffer(deviceIndex).get();
            }
        }
    }

    void DispatchRaysItem::SetRayTracingPipelineState(const RayTracingPipelineState* rayTracingPipelineState)
    {
        m_rayTracingPipelineState = rayTracingPipelineState;
        for (auto& [deviceIndex, item] : m_deviceItems)
        {
            // The getter's reference ends with the statement; this copy keeps the device state
            // alive for as long as the item points at it. Passing null empties both.
            Ptr<DeviceRayTracingPipelineState>& held = m_heldRayTracingPipelineStates[deviceIndex];
            held = rayTracingPipelineState ? rayTracingPipelineState->GetDeviceObject<DeviceRayTracingPipelineState>(deviceIndex) : nullptr;
            item.m_rayTracingPipelineState = held.get();
        }
    }

    void DispatchRaysItem::SetRayTracingShaderTable(const RayTracingShaderTable* rayTracingShaderTable)
    {
        m_rayTracingShaderTable = rayTracingShaderTable;
        for (auto& [deviceIndex, item] : m_deviceItems)
        {
            Ptr<DeviceRayTracingShaderTable>& held = m_heldRayTracingShaderTables[deviceIndex];
            held = rayTracingShaderTable ? rayTracingShaderTable->GetDeviceObject<DeviceRayTracingShaderTable>(deviceIndex) : nullptr;
            item.m_rayTracingShaderTable = held.get();
        }
    }

    void DispatchRaysItem::SetPipelineState(const PipelineState* globalPipelineState)
    {
        m_globalPipelineState = globalPipelineState;
        for (auto& [deviceIndex, item] : m_deviceItems)
        {
            item.m_globalPipelineState = globalPipelineState ? globalPipelineState->GetDevicePipelineState(deviceIndex).get() : nullptr;
        }
    }

    void DispatchRaysItem::SetShaderResourceGroups(std::span<const ShaderResourceGroup* const> shaderResourceGroups)
    {
        for (auto& [deviceIndex, item] : m_deviceItems)
        {
            VQStd::vector<const DeviceShaderResourceGroup*>& deviceGroups = m_deviceShaderResourceGroups[deviceIndex];
            deviceGroups.clear();
            for (const ShaderResourceGroup* group : shaderResourceGroups)
            {
                if (group)
                {
                    // Null groups are left out, so later ones move up: A, null, B gives two
                    // entries with B at position 1.
                    deviceGroups.push_back(group->GetDeviceShaderResourceGroup(deviceIndex).get());
                }
            }
            // Taken after the last push_back, since growing the vector can move its storage. Every
            // call renews both the pointer and the count, and an empty list gives a count of 0.
            item.m_shaderResourceGroups = deviceGroups.data();
            item.m_shaderResourceGroupCount = static_cast<uint32_t>(deviceGroups.size());
        }
    }

    const DeviceDispatchRaysItem* DispatchRaysItem::GetDeviceDispatchRaysItem(int deviceIndex) const
    {
        const auto found = m_deviceItems.find(deviceIndex);
        if (found == m_deviceItems.end())
        {
            VQ_Error("RHI", false, "Element with key is not present");
            return nullptr;
        }
        return &found->second;
    }
} // namespace VQ::RHI
