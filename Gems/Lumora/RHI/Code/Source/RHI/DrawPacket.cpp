/*
 * Answers queries on a packet's draw items, by index or by draw list tag and filter mask, and
 * passes root constants and instance counts on to the packet of every device. Tags, filter masks,
 * sort keys and items lie in parallel arrays, so one index serves them all and a single bounds
 * test against the items covers the rest. DrawPacketBuilder sizes the arrays alike in End, and
 * nothing here resizes them.
 */
#include <Lumora/RHI/DrawPacket.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    uint32_t DrawPacket::GetDrawListIndex(DrawListTag drawListTag, DrawFilterMask drawFilterMask) const
    {
        for (uint32_t i = 0; i < m_drawListTags.size(); ++i)
        {
            // One shared mask bit is enough and the lowest matching index wins. With masks 1 and 2
            // under the same tag, a query with 2 passes over index 0 and returns 1; a query with 0
            // matches nothing.
            if (m_drawListTags[i] == drawListTag && (m_drawFilterMasks[i] & drawFilterMask) != 0)
            {
                return i;
            }
        }
        return NotFound;
    }

    DrawListTag DrawPacket::GetDrawListTag(size_t index) const
    {
        if (index >= m_drawItems.size())
        {
            // Reported and answered empty: the item arrays end at the item count, and a read past them
            // would hand out a tag, mask or item of nothing.
            VQ_Assert(false, "Out of bounds array access!");
            return DrawListTag();
        }
        return m_drawListTags[index];
    }

    DrawFilterMask DrawPacket::GetDrawFilterMask(size_t index) const
    {
        if (index >= m_drawItems.size())
        {
            VQ_Assert(false, "Out of bounds array access!");
            return 0;
        }
        return m_drawFilterMasks[index];
    }

    DrawItem* DrawPacket::GetDrawItem(size_t index)
    {
        return index < m_drawItems.size() ? &m_drawItems[index] : nullptr;
    }

    const DrawItem* DrawPacket::GetDrawItem(size_t index) const
    {
        return index < m_drawItems.size() ? &m_drawItems[index] : nullptr;
    }

    DrawItem* DrawPacket::GetDrawItem(DrawListTag drawListTag, DrawFilterMask drawFilterMask)
    {
        const uint32_t index = GetDrawListIndex(drawListTag, drawFilterMask);
        // NotFound is a value of the index type, so it has to be ruled out before it is used as a
        // subscript.
        return index == NotFound ? nullptr : &m_drawItems[index];
    }

    const DrawItem* DrawPacket::GetDrawItem(DrawListTag drawListTag, DrawFilterMask drawFilterMask) const
    {
        const uint32_t index = GetDrawListIndex(drawListTag, drawFilterMask);
        return index == NotFound ? nullptr : &m_drawItems[index];
    }

    DrawItemProperties DrawPacket::GetDrawItemProperties(size_t index) const
    {
        if (index >= m_drawItems.size())
        {
            VQ_Assert(false, "Out of bounds array access!");
            return DrawItemProperties{ nullptr, 0, 0, 0.0f };
        }
        // The item pointer leads into m_drawItems, so the properties must not outlive the packet.
        return DrawItemProperties{ &m_drawItems[index], m_sortKeys[index], m_drawFilterMasks[index], 0.0f };
    }

    void DrawPacket::SetRootConstant(uint32_t offset, std::span<const uint8_t> data)
    {
        for (auto& [deviceIndex, devicePacket] : m_deviceDrawPackets)
        {
            devicePacket->SetRootConstant(offset, data);
        }
    }

    void DrawPacket::SetInstanceCount(uint32_t instanceCount)
    {
        for (auto& [deviceIndex, devicePacket] : m_deviceDrawPackets)
        {
            devicePacket->SetInstanceCount(instanceCount);
        }
    }

    const DeviceDrawPacket* DrawPacket::GetDeviceDrawPacket(int deviceIndex) const
    {
        // Null tells the caller that this packet holds nothing for the device;
        // DrawPacketBuilder::Clone relies on that to skip it.
        const auto found = m_deviceDrawPackets.find(deviceIndex);
        return found == m_deviceDrawPackets.end() ? nullptr : found->second.get();
    }
} // namespace VQ::RHI
