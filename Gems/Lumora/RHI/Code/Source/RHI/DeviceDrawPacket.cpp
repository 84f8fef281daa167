/*
 * Reads and updates a draw packet whose items, tags, sort keys and filter masks lie in parallel
 * arrays, where one index picks the same draw in each. Index lookups are held to the item count,
 * and lookups by tag first turn the tag into an index. Deleting the packet gives its memory back
 * to the allocator stored in it.
 */
#include <Lumora/RHI/DeviceDrawPacket.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/IAllocator.h>

#include <cstring>

namespace VQ::RHI
{
    // The first match wins: if two items share a tag, only the one with the lower index is found
    // by it.
    uint32_t DeviceDrawPacket::GetDrawListIndex(DrawListTag drawListTag) const
    {
        for (uint32_t i = 0; i < m_drawItemCount; ++i)
        {
            if (m_drawListTags[i] == drawListTag)
            {
                return i;
            }
        }
        return NotFound;
    }

    DrawListTag DeviceDrawPacket::GetDrawListTag(size_t index) const
    {
        if (index >= m_drawItemCount)
        {
            // Reported and answered empty: the item arrays end at the item count, and a read past them
            // would hand out a tag, mask or item of nothing.
            VQ_Assert(false, "Out of bounds array access!");
            return DrawListTag();
        }
        return m_drawListTags[index];
    }

    // An index past the end gives null without an assert, unlike the getters that return by value.
    DeviceDrawItem* DeviceDrawPacket::GetDrawItem(size_t index)
    {
        return index < m_drawItemCount ? &m_drawItems[index] : nullptr;
    }

    DeviceDrawItem* DeviceDrawPacket::GetDrawItem(DrawListTag drawListTag)
    {
        const uint32_t index = GetDrawListIndex(drawListTag);
        return index == NotFound ? nullptr : &m_drawItems[index];
    }

    // Past the end the returned properties hold a null item, so a caller that may overrun has to
    // test for it.
    DeviceDrawItemProperties DeviceDrawPacket::GetDrawItemProperties(size_t index) const
    {
        if (index >= m_drawItemCount)
        {
            VQ_Assert(false, "Out of bounds array access!");
            return DeviceDrawItemProperties{ nullptr, 0, 0, 0.0f };
        }
        return DeviceDrawItemProperties{ &m_drawItems[index], m_sortKeys[index], m_drawFilterMasks[index], 0.0f };
    }

    DrawFilterMask DeviceDrawPacket::GetDrawFilterMask(size_t index) const
    {
        if (index >= m_drawItemCount)
        {
            VQ_Assert(false, "Out of bounds array access!");
            return 0;
        }
        return m_drawFilterMasks[index];
    }

    void DeviceDrawPacket::SetRootConstant(uint32_t offset, std::span<const uint8_t> data)
    {
        // With 16 bytes of constants, offset 12 takes 4 bytes but not 5. The sum is made in 64
        // bits, so a large offset cannot wrap below the size.
        if (static_cast<uint64_t>(offset) + data.size() > m_rootConstantSize)
        {
            VQ_Assert(false, "New root constants exceed the original size.");
            return;
        }
        // An empty span may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!data.empty())
        {
            std::memcpy(m_rootConstants + offset, data.data(), data.size());
        }
    }

    void DeviceDrawPacket::SetInstanceCount(uint32_t instanceCount)
    {
        // Each item has its own copy of the draw arguments, so the count is written to each of
        // them.
        for (size_t i = 0; i < m_drawItemCount; ++i)
        {
            m_drawItems[i].m_drawInstanceArgs.m_instanceCount = instanceCount;
        }
    }

    // A destroying delete has to run the destructor itself. The packet lies at the start of its
    // block, so its address is also the one to deallocate.
    void DeviceDrawPacket::operator delete(DeviceDrawPacket* packet, std::destroying_delete_t)
    {
        // The allocator is read before the destructor ends the packet's lifetime.
        IAllocator* allocator = packet->m_allocator;
        packet->~DeviceDrawPacket();
        allocator->deallocate(packet, 0, 0);
    }
} // namespace VQ::RHI
