#pragma once
// The draw items one visible object contributes to the draw lists of one
// device, with each item's sort key, draw-list tag and filter mask in
// parallel arrays. The packet and all its arrays are one block from the
// allocator that DeviceDrawPacketBuilder recorded; the last reference hands
// the whole block back to it. Read-only once built, apart from the root
// constants and instance counts.

#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/DrawListTag.h>

#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <cstdint>
#include <new>
#include <span>

namespace VQ
{
    class IAllocator;
}

namespace VQ::RHI
{
    class DeviceDrawPacket final : public VQStd::intrusive_base
    {
        friend class DeviceDrawPacketBuilder;

    public:
        static constexpr uint32_t NotFound = 0xFFFFFFFFu;

        size_t GetDrawItemCount() const { return m_drawItemCount; }
        //! The first item with the tag, else NotFound.
        uint32_t GetDrawListIndex(DrawListTag drawListTag) const;
        DrawListTag GetDrawListTag(size_t index) const;
        //! Null when the index is not below the count.
        DeviceDrawItem* GetDrawItem(size_t index);
        DeviceDrawItem* GetDrawItem(DrawListTag drawListTag);
        DeviceDrawItemProperties GetDrawItemProperties(size_t index) const;
        DrawFilterMask GetDrawFilterMask(size_t index) const;
        DrawListMask GetDrawListMask() const { return m_drawListMask; }

        //! The root constants are shared by every item: one call changes them all. Bytes that
        //! would pass the packet's root-constant size are refused with an assertion.
        void SetRootConstant(uint32_t offset, std::span<const uint8_t> data);
        void SetInstanceCount(uint32_t instanceCount);

        //! Destroys the packet and returns its block to the allocator it came from.
        static void operator delete(DeviceDrawPacket* packet, std::destroying_delete_t);

        // What the builder laid out; for back ends and tests that read the block directly.
        IAllocator* GetAllocator() const { return m_allocator; }
        const DeviceGeometryView* GetGeometryView() const { return m_geometryView; }
        const DrawInstanceArguments& GetDrawInstanceArguments() const { return m_drawInstanceArgs; }
        std::span<const DeviceShaderResourceGroup* const> GetShaderResourceGroups() const { return { m_shaderResourceGroups, m_shaderResourceGroupCount }; }
        std::span<const DeviceShaderResourceGroup* const> GetUniqueShaderResourceGroups() const { return { m_uniqueShaderResourceGroups, m_uniqueShaderResourceGroupCount }; }
        std::span<const uint8_t> GetRootConstants() const { return { m_rootConstants, m_rootConstantSize }; }
        std::span<const Scissor> GetScissors() const { return { m_scissors, m_scissorsCount }; }
        std::span<const Viewport> GetViewports() const { return { m_viewports, m_viewportsCount }; }
        std::span<const int64_t> GetSortKeys() const { return { m_sortKeys, m_drawItemCount }; }

    private:
        DeviceDrawPacket() = default;
        ~DeviceDrawPacket() override = default;

        IAllocator* m_allocator = nullptr;
        DrawInstanceArguments m_drawInstanceArgs;
        DrawListMask m_drawListMask;
        uint8_t m_drawItemCount = 0;
        uint8_t m_shaderResourceGroupCount = 0;
        uint8_t m_uniqueShaderResourceGroupCount = 0;
        uint8_t m_rootConstantSize = 0;
        uint8_t m_scissorsCount = 0;
        uint8_t m_viewportsCount = 0;
        DeviceDrawItem* m_drawItems = nullptr;
        const DeviceGeometryView* m_geometryView = nullptr;
        int64_t* m_sortKeys = nullptr;
        DrawListTag* m_drawListTags = nullptr;
        DrawFilterMask* m_drawFilterMasks = nullptr;
        const DeviceShaderResourceGroup** m_shaderResourceGroups = nullptr;
        const DeviceShaderResourceGroup** m_uniqueShaderResourceGroups = nullptr;
        uint8_t* m_rootConstants = nullptr;
        Scissor* m_scissors = nullptr;
        Viewport* m_viewports = nullptr;
    };
} // namespace VQ::RHI
