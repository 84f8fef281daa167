#pragma once
// A draw item is everything one draw call needs. The device form is a plain
// record that points into the arrays of its draw packet (or of whoever filled
// it) and owns nothing; the multi-device form holds or points at one device
// item per device of its mask. The properties records are the entries of the
// draw lists.

#include <Lumora/RHI/StreamBufferIndices.h>

#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>
#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <span>

namespace VQ::RHI
{
    class DeviceGeometryView;
    class DevicePipelineState;
    class DeviceShaderResourceGroup;
    class ShaderResourceGroup;

    using DrawFilterMask = uint32_t;
    inline constexpr DrawFilterMask DrawFilterMaskDefaultValue = 0xFFFFFFFFu;

    struct DrawInstanceArguments
    {
        DrawInstanceArguments() = default;
        DrawInstanceArguments(uint32_t instanceCount, uint32_t instanceOffset)
            : m_instanceCount(instanceCount)
            , m_instanceOffset(instanceOffset)
        {
        }

        uint32_t m_instanceCount = 1;
        uint32_t m_instanceOffset = 0;
    };

    struct DeviceDrawItem
    {
        bool IsEnabled() const { return (m_flags & EnabledFlag) != 0; }
        void SetEnabled(bool enabled) { m_flags = enabled ? static_cast<uint8_t>(m_flags | EnabledFlag) : static_cast<uint8_t>(m_flags & ~EnabledFlag); }

        static constexpr uint8_t EnabledFlag = 0x1;

        DrawInstanceArguments m_drawInstanceArgs;
        StreamBufferIndices m_streamIndices;
        uint8_t m_stencilRef = 0;
        uint8_t m_shaderResourceGroupCount = 0;
        uint8_t m_rootConstantSize = 0;
        uint8_t m_scissorsCount = 0;
        uint8_t m_viewportsCount = 0;
        uint8_t m_flags = EnabledFlag;
        const DeviceGeometryView* m_geometryView = nullptr;
        const DevicePipelineState* m_pipelineState = nullptr;
        const DeviceShaderResourceGroup* const* m_shaderResourceGroups = nullptr;
        const DeviceShaderResourceGroup* m_uniqueShaderResourceGroup = nullptr;
        const uint8_t* m_rootConstants = nullptr;
        const Scissor* m_scissors = nullptr;
        const Viewport* m_viewports = nullptr;
    };

    class DrawItem
    {
    public:
        //! Owns one default device item per device of the mask (a zero mask is reported and makes none).
        explicit DrawItem(MultiDevice::DeviceMask deviceMask);
        //! Uses the given device items, which live elsewhere (in device draw packets).
        DrawItem(MultiDevice::DeviceMask deviceMask, VQStd::unordered_map<int, DeviceDrawItem*>&& deviceDrawItemPtrs);

        // The pointer map refers into the owned map, so a copy would point at the original's items.
        DrawItem(const DrawItem&) = delete;
        DrawItem& operator=(const DrawItem&) = delete;
        DrawItem(DrawItem&&) = default;
        DrawItem& operator=(DrawItem&&) = default;

        bool IsEnabled() const { return m_enabled; }
        //! Sets the flag here and on every device item.
        void SetEnabled(bool enabled);

        MultiDevice::DeviceMask GetDeviceMask() const { return m_deviceMask; }

        //! The device item of the index, null when there is none.
        DeviceDrawItem* GetDeviceDrawItem(int deviceIndex);
        const DeviceDrawItem* GetDeviceDrawItem(int deviceIndex) const;
        size_t GetDeviceDrawItemCount() const { return m_deviceDrawItemPtrs.size(); }
        size_t GetOwnedDeviceDrawItemCount() const { return m_deviceDrawItems.size(); }

        //! Every device item points at an array of the groups' device objects for its device,
        //! kept by this item.
        void SetShaderResourceGroups(std::span<const ShaderResourceGroup* const> shaderResourceGroups);

    private:
        bool m_enabled = true;
        MultiDevice::DeviceMask m_deviceMask = 0;
        VQStd::unordered_map<int, DeviceDrawItem> m_deviceDrawItems;
        VQStd::unordered_map<int, DeviceDrawItem*> m_deviceDrawItemPtrs;
        VQStd::unordered_map<int, VQStd::vector<const DeviceShaderResourceGroup*>> m_deviceShaderResourceGroups;
    };

    struct DeviceDrawItemProperties
    {
        const DeviceDrawItem* m_item = nullptr;
        int64_t m_sortKey = 0;
        DrawFilterMask m_drawFilterMask = DrawFilterMaskDefaultValue;
        float m_depth = 0.0f;
    };

    //! One entry of a draw list; the item is not owned.
    struct DrawItemProperties
    {
        const DrawItem* m_item = nullptr;
        int64_t m_sortKey = 0;
        DrawFilterMask m_drawFilterMask = DrawFilterMaskDefaultValue;
        float m_depth = 0.0f;
    };
} // namespace VQ::RHI
