#pragma once
// One ray dispatch: its arguments, the ray-tracing pipeline state and shader
// table it traces with, the global pipeline state and the resource groups it
// binds, per device. Direct arguments carry the ray grid (width, height,
// depth); indirect ones point at a buffer the GPU reads the grid from, beside
// the dispatch-rays indirect buffer that holds the shader table's records in
// the form the device reads them indirectly. The item holds no references to
// the objects it is given: whoever fills it keeps them alive while it is
// submitted. It does hold the ray-tracing pipeline state's and shader table's
// device objects it names, since those owners remake them on every start and
// drop them when they stop or fail to start, under an item set earlier.

#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI/Ptr.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <span>

namespace VQ::RHI
{
    class DeviceDispatchRaysIndirectBuffer;
    class DeviceIndirectBufferView;
    class DevicePipelineState;
    class DeviceRayTracingPipelineState;
    class DeviceRayTracingShaderTable;
    class DeviceShaderResourceGroup;
    class DispatchRaysIndirectBuffer;
    class IndirectBufferView;
    class PipelineState;
    class RayTracingPipelineState;
    class RayTracingShaderTable;
    class ShaderResourceGroup;

    enum class DispatchRaysType : uint8_t
    {
        Direct = 0,
        Indirect
    };

    struct DispatchRaysDirect
    {
        DispatchRaysDirect() = default;
        DispatchRaysDirect(uint32_t width, uint32_t height, uint32_t depth)
            : m_width(width)
            , m_height(height)
            , m_depth(depth)
        {
        }

        uint32_t m_width = 1;
        uint32_t m_height = 1;
        uint32_t m_depth = 1;
    };

    struct DispatchRaysIndirect
    {
        DispatchRaysIndirect() = default;
        DispatchRaysIndirect(const IndirectBufferView& indirectBufferView, uint64_t indirectBufferByteOffset,
            DispatchRaysIndirectBuffer* dispatchRaysIndirectBuffer)
            : m_indirectBufferView(&indirectBufferView)
            , m_indirectBufferByteOffset(indirectBufferByteOffset)
            , m_dispatchRaysIndirectBuffer(dispatchRaysIndirectBuffer)
        {
        }

        const IndirectBufferView* m_indirectBufferView = nullptr;
        uint64_t m_indirectBufferByteOffset = 0;
        DispatchRaysIndirectBuffer* m_dispatchRaysIndirectBuffer = nullptr;
    };

    struct DispatchRaysArguments
    {
        DispatchRaysArguments() = default;
        explicit DispatchRaysArguments(const DispatchRaysDirect& direct)
            : m_type(DispatchRaysType::Direct)
            , m_direct(direct)
        {
        }
        explicit DispatchRaysArguments(const DispatchRaysIndirect& indirect)
            : m_type(DispatchRaysType::Indirect)
            , m_indirect(indirect)
        {
        }

        DispatchRaysType m_type = DispatchRaysType::Direct;
        DispatchRaysDirect m_direct;
        DispatchRaysIndirect m_indirect;
    };

    //! The device's form of the arguments: an indirect dispatch names that device's view and buffer.
    struct DeviceDispatchRaysIndirect
    {
        const DeviceIndirectBufferView* m_indirectBufferView = nullptr;
        uint64_t m_indirectBufferByteOffset = 0;
        DeviceDispatchRaysIndirectBuffer* m_dispatchRaysIndirectBuffer = nullptr;
    };

    struct DeviceDispatchRaysArguments
    {
        DispatchRaysType m_type = DispatchRaysType::Direct;
        DispatchRaysDirect m_direct;
        DeviceDispatchRaysIndirect m_indirect;
    };

    struct DeviceDispatchRaysItem
    {
        DeviceDispatchRaysArguments m_arguments;
        const DeviceRayTracingPipelineState* m_rayTracingPipelineState = nullptr;
        const DeviceRayTracingShaderTable* m_rayTracingShaderTable = nullptr;
        const DevicePipelineState* m_globalPipelineState = nullptr;
        //! Points into the multi-device item's list for this device.
        const DeviceShaderResourceGroup* const* m_shaderResourceGroups = nullptr;
        uint32_t m_shaderResourceGroupCount = 0;
    };

    class DispatchRaysItem
    {
    public:
        //! One device item per device of the mask; a zero mask makes none.
        explicit DispatchRaysItem(MultiDevice::DeviceMask deviceMask);
        ~DispatchRaysItem();

        // Device items point into this item's own lists.
        DispatchRaysItem(const DispatchRaysItem&) = delete;
        DispatchRaysItem& operator=(const DispatchRaysItem&) = delete;

        MultiDevice::DeviceMask GetDeviceMask() const { return m_deviceMask; }

        //! Converts the arguments for every device item; an indirect view or buffer that has no
        //! object on a device leaves that device's indirect pointers null.
        void SetArguments(const DispatchRaysArguments& arguments);
        const DispatchRaysArguments& GetArguments() const { return m_arguments; }

        // Each hands every device item its device's object of the argument; null clears them.
        void SetRayTracingPipelineState(const RayTracingPipelineState* rayTracingPipelineState);
        void SetRayTracingShaderTable(const RayTracingShaderTable* rayTracingShaderTable);
        void SetPipelineState(const PipelineState* globalPipelineState);
        void SetShaderResourceGroups(std::span<const ShaderResourceGroup* const> shaderResourceGroups);

        const RayTracingPipelineState* GetRayTracingPipelineState() const { return m_rayTracingPipelineState; }
        const RayTracingShaderTable* GetRayTracingShaderTable() const { return m_rayTracingShaderTable; }
        const PipelineState* GetPipelineState() const { return m_globalPipelineState; }

        //! The device item of the index; a device the item was not made for is reported
        //! ("Element with key is not present") and answered null.
        const DeviceDispatchRaysItem* GetDeviceDispatchRaysItem(int deviceIndex) const;
        size_t GetDeviceDispatchRaysItemCount() const { return m_deviceItems.size(); }

    private:
        MultiDevice::DeviceMask m_deviceMask = 0;
        DispatchRaysArguments m_arguments;
        const RayTracingPipelineState* m_rayTracingPipelineState = nullptr;
        const RayTracingShaderTable* m_rayTracingShaderTable = nullptr;
        const PipelineState* m_globalPipelineState = nullptr;
        VQStd::unordered_map<int, DeviceDispatchRaysItem> m_deviceItems;
        VQStd::unordered_map<int, VQStd::vector<const DeviceShaderResourceGroup*>> m_deviceShaderResourceGroups;
        //! What the device items name of the two owners that remake their device objects.
        VQStd::unordered_map<int, Ptr<DeviceRayTracingPipelineState>> m_heldRayTracingPipelineStates;
        VQStd::unordered_map<int, Ptr<DeviceRayTracingShaderTable>> m_heldRayTracingShaderTables;
    };
} // namespace VQ::RHI
