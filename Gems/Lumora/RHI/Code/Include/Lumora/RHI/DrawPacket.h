#pragma once
// The multi-device draw packet: one device packet per device index, and one
// DrawItem per request whose device items live in those device packets. The
// tags, filter masks and sort keys are kept here too, parallel to the items,
// so draw lists read them without touching a device.

#include <Lumora/RHI/DeviceDrawPacket.h>
#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/DrawListTag.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <cstdint>
#include <span>

namespace VQ::RHI
{
    class DrawPacket final : public VQStd::intrusive_base
    {
        friend class DrawPacketBuilder;

    public:
        static constexpr uint32_t NotFound = 0xFFFFFFFFu;

        DrawPacket() = default;

        size_t GetDrawItemCount() const { return m_drawItems.size(); }
        //! The first item with the tag whose filter mask shares a bit with the given one, else NotFound.
        uint32_t GetDrawListIndex(DrawListTag drawListTag, DrawFilterMask drawFilterMask = DrawFilterMaskDefaultValue) const;
        DrawListTag GetDrawListTag(size_t index) const;
        DrawFilterMask GetDrawFilterMask(size_t index) const;
        //! Null when the index is not below the count.
        DrawItem* GetDrawItem(size_t index);
        const DrawItem* GetDrawItem(size_t index) const;
        DrawItem* GetDrawItem(DrawListTag drawListTag, DrawFilterMask drawFilterMask = DrawFilterMaskDefaultValue);
        const DrawItem* GetDrawItem(DrawListTag drawListTag, DrawFilterMask drawFilterMask = DrawFilterMaskDefaultValue) const;
        DrawItemProperties GetDrawItemProperties(size_t index) const;
        DrawListMask GetDrawListMask() const { return m_drawListMask; }

        //! The device packets' operation, each with its own size check.
        void SetRootConstant(uint32_t offset, std::span<const uint8_t> data);
        void SetInstanceCount(uint32_t instanceCount);

        //! The device packet of the index, null when there is none.
        const DeviceDrawPacket* GetDeviceDrawPacket(int deviceIndex) const;
        size_t GetDeviceDrawPacketCount() const { return m_deviceDrawPackets.size(); }

    private:
        DrawListMask m_drawListMask;
        VQStd::vector<DrawItem> m_drawItems;
        VQStd::vector<int64_t> m_sortKeys;
        VQStd::vector<DrawListTag> m_drawListTags;
        VQStd::vector<DrawFilterMask> m_drawFilterMasks;
        VQStd::unordered_map<int, VQStd::intrusive_ptr<DeviceDrawPacket>> m_deviceDrawPackets;
    };
} // namespace VQ::RHI
