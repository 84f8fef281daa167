/*
 * Collects draw requests and the state they share, then writes them as one draw packet into a
 * single allocation. Begin picks the allocator, the Set and Add methods fill the lists, and End
 * moves the lists out of the builder and has BuildPacket lay out, allocate and fill the block. The
 * packet's items point into that block for their shared arrays, so they live only as long as the
 * packet. Clone replays an existing packet through the same calls.
 */
#include <Lumora/RHI/DeviceDrawPacketBuilder.h>
#include <Lumora/RHI/LinearAllocator.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace VQ::RHI
{
    namespace
    {
        // BuildPacket calls this as well, so a builder that was cleared or never went through
        // Begin still gets the system allocator.
        IAllocator* AllocatorOrSystem(IAllocator* allocator)
        {
            return allocator ? allocator : &AllocatorInstance<SystemAllocator>::Get();
        }

        // Null for an empty region, so its pointer in the packet stays null.
        template<class T>
        T* RegionAt(uint8_t* block, VirtualAddress address)
        {
            return address.IsNull() ? nullptr : reinterpret_cast<T*>(block + address.m_value);
        }

        // Null when there is no RHI system, which IsDisabledByDefault takes to mean that no tag is
        // disabled.
        const VQStd::vector<DrawListTag>* TagsDisabledByDefault()
        {
            RHISystemInterface* system = RHISystemInterface::Get();
            return system ? &system->GetDrawListTagsDisabledByDefault() : nullptr;
        }

        bool IsDisabledByDefault(const VQStd::vector<DrawListTag>* disabledTags, DrawListTag tag)
        {
            return disabledTags && std::find(disabledTags->begin(), disabledTags->end(), tag) != disabledTags->end();
        }
    } // namespace

    // Sets the allocator only. Requests and state added earlier stay in the builder.
    void DeviceDrawPacketBuilder::Begin(IAllocator* allocator)
    {
        m_allocator = AllocatorOrSystem(allocator);
    }

    // An empty block is accepted and replaces earlier constants; BuildPacket then leaves the
    // packet's root constants unset.
    void DeviceDrawPacketBuilder::SetRootConstants(std::span<const uint8_t> rootConstants)
    {
        // The packet and its items keep the size in eight bits: a longer block would be bound with a wrapped
        // size, so it is refused and the builder keeps what it had.
        if (rootConstants.size() > RootConstantByteCountMax)
        {
            VQ_Assert(false, "Root constants of %zu bytes exceed the %zu bytes a draw packet can hold.", rootConstants.size(),
                RootConstantByteCountMax);
            return;
        }
        m_rootConstants = rootConstants;
    }

    // Replaces the earlier scissors instead of adding to them, so an empty span leaves none.
    void DeviceDrawPacketBuilder::SetScissors(std::span<const Scissor> scissors)
    {
        m_scissors.clear();
        for (const Scissor& scissor : scissors)
        {
            m_scissors.push_back(scissor);
        }
    }

    // The span covers the caller's single object, which only has to last for this call because
    // SetScissors copies it.
    void DeviceDrawPacketBuilder::SetScissor(const Scissor& scissor)
    {
        SetScissors(std::span<const Scissor>(&scissor, 1));
    }

    // Replaces the earlier viewports, as SetScissors does with the scissors.
    void DeviceDrawPacketBuilder::SetViewports(std::span<const Viewport> viewports)
    {
        m_viewports.clear();
        for (const Viewport& viewport : viewports)
        {
            m_viewports.push_back(viewport);
        }
    }

    void DeviceDrawPacketBuilder::SetViewport(const Viewport& viewport)
    {
        SetViewports(std::span<const Viewport>(&viewport, 1));
    }

    void DeviceDrawPacketBuilder::AddShaderResourceGroup(const DeviceShaderResourceGroup* shaderResourceGroup)
    {
        // Null is not stored below, so a null group is not reported as a duplicate but quietly
        // skipped. With validation off a group added twice takes two entries.
        if (Validation::s_isEnabled &&
            std::find(m_shaderResourceGroups.begin(), m_shaderResourceGroups.end(), shaderResourceGroup) != m_shaderResourceGroups.end())
        {
            VQ_Warning("DrawPacketCompiler", false, "Duplicate DeviceShaderResourceGroup added to draw packet.");
            return;
        }
        if (shaderResourceGroup)
        {
            m_shaderResourceGroups.push_back(shaderResourceGroup);
        }
    }

    // Several requests may carry the same tag: each becomes an item of its own, while the mask
    // holds a single bit for their list.
    void DeviceDrawPacketBuilder::AddDrawItem(const DeviceDrawRequest& request)
    {
        if (request.m_listTag.IsNull())
        {
            VQ_Warning("DeviceDrawPacketBuilder", false, "Attempted to add a draw item to draw packet with no draw list tag assigned. Skipping.");
            return;
        }
        // A tag past the mask would make the bit set end the program; it is refused instead.
        if (request.m_listTag.GetIndex() >= DrawListTagCountMax)
        {
            VQ_Assert(false, "Invalid position %d (%d)", static_cast<int>(request.m_listTag.GetIndex()), static_cast<int>(DrawListTagCountMax));
            return;
        }
        // A request the full list refuses must not mark its list: the packet would claim a list it draws nothing into.
        if (m_drawRequests.emplace_back(request))
        {
            m_drawListMask.set(request.m_listTag.GetIndex());
        }
    }

    DeviceDrawPacket* DeviceDrawPacketBuilder::End()
    {
        // Without draws there is no packet. This returns before ClearData, so scissors, groups and
        // other state set so far stay for a later End.
        if (m_drawRequests.empty())
        {
            return nullptr;
        }
        // The allocator is the caller's code and may use this builder while it runs (add to it, clear it, end it):
        // the packet is built from what was added before End, taken out first, so the block is sized and filled from
        // the same lists. What the allocator adds belongs to the next packet.
        const DeviceDrawPacketBuilder taken = *this;
        ClearData();
        DeviceDrawPacket* packet = taken.BuildPacket();
        // The old content goes back only if no request came in during the build, since the
        // assignment would overwrite it.
        if (packet == nullptr && m_drawRequests.empty())
        {
            // Everything added stays in the builder, so the caller may end it again later.
            *this = taken;
        }
        return packet;
    }

    // Works in two passes: the first adds up the offset of each region, the second fills the block
    // at those offsets. The packet keeps its counts in eight bits, so a list must not hold more
    // than 255 entries.
    DeviceDrawPacket* DeviceDrawPacketBuilder::BuildPacket() const
    {
        const size_t n = m_drawRequests.size();
        const size_t g = m_shaderResourceGroups.size();
        const size_t r = m_rootConstants.size();
        const size_t s = m_scissors.size();
        const size_t v = m_viewports.size();

        // Offsets only: the layout is counted first so the packet costs one allocation.
        LinearAllocator layout;
        LinearAllocator::Descriptor layoutDescriptor;
        // With a base of zero, the addresses handed out are offsets from the start of the block.
        layoutDescriptor.m_baseAddress = VirtualAddress{ 0 };
        layoutDescriptor.m_minimumAlignment = 1;
        layoutDescriptor.m_capacity = std::numeric_limits<uint64_t>::max();
        layout.Init(layoutDescriptor);

        // The packet goes first because its operator delete passes its own address to the
        // allocator as the address of the block.
        const VirtualAddress packetOffset = layout.Allocate(sizeof(DeviceDrawPacket), 8);
        const VirtualAddress itemsOffset = layout.Allocate(n * sizeof(DeviceDrawItem), 8);
        const VirtualAddress sortKeysOffset = layout.Allocate(n * sizeof(int64_t), 8);
        const VirtualAddress tagsOffset = layout.Allocate(n * sizeof(DrawListTag), 1);
        // The tags before this region are packed without alignment, so padding may be needed here:
        // if they end at offset 203, the masks start at 204.
        const VirtualAddress filterMasksOffset = layout.Allocate(n * sizeof(DrawFilterMask), 4);
        const VirtualAddress groupsOffset = layout.Allocate(g * sizeof(const DeviceShaderResourceGroup*), 8);
        // Sized by the number of draws and not of shared groups: each item has one slot, which may
        // be null.
        const VirtualAddress uniqueGroupsOffset = layout.Allocate(n * sizeof(const DeviceShaderResourceGroup*), 8);
        const VirtualAddress rootConstantsOffset = layout.Allocate(r, 1);
        // If 6 bytes of root constants start at offset 400, they end at 406 and the scissors start
        // at 408, the next multiple of 4.
        const VirtualAddress scissorsOffset = layout.Allocate(s * sizeof(Scissor), 4);
        const VirtualAddress viewportsOffset = layout.Allocate(v * sizeof(Viewport), 4);
        VQ_Assert(packetOffset.m_value == 0, "The packet must start its block");

        IAllocator* allocator = AllocatorOrSystem(m_allocator);
        // The block is aligned to 8, the largest alignment asked for in the layout, so offsets
        // aligned within it are aligned addresses too.
        uint8_t* block = static_cast<uint8_t*>(allocator->allocate(layout.GetAllocatedByteCount(), 8).GetAddress());
        if (block == nullptr)
        {
            VQ_Error("DeviceDrawPacketBuilder", false, "Allocating the %llu bytes of a draw packet failed.",
                static_cast<unsigned long long>(layout.GetAllocatedByteCount()));
            return nullptr;
        }

        DeviceDrawPacket* packet = new (block) DeviceDrawPacket();
        // Kept for operator delete, so the allocator has to outlive the packet.
        packet->m_allocator = allocator;
        packet->m_geometryView = m_geometryView;
        packet->m_drawInstanceArgs = m_drawInstanceArgs;
        packet->m_drawListMask = m_drawListMask;

        // Only the pointers are copied, not the groups. With no groups the packet's pointer and
        // count keep the values its constructor gave them, and the other optional regions below
        // work the same way.
        if (g > 0)
        {
            packet->m_shaderResourceGroups = RegionAt<const DeviceShaderResourceGroup*>(block, groupsOffset);
            std::copy(m_shaderResourceGroups.begin(), m_shaderResourceGroups.end(), packet->m_shaderResourceGroups);
            packet->m_shaderResourceGroupCount = static_cast<uint8_t>(g);
        }
        packet->m_uniqueShaderResourceGroups = RegionAt<const DeviceShaderResourceGroup*>(block, uniqueGroupsOffset);
        // Slots are filled in request order, nulls included, so slot i belongs to item i.
        for (size_t i = 0; i < n; ++i)
        {
            packet->m_uniqueShaderResourceGroups[i] = m_drawRequests[i].m_uniqueShaderResourceGroup;
        }
        packet->m_uniqueShaderResourceGroupCount = static_cast<uint8_t>(n);
        if (r > 0)
        {
            packet->m_rootConstants = RegionAt<uint8_t>(block, rootConstantsOffset);
            std::memcpy(packet->m_rootConstants, m_rootConstants.data(), r);
            packet->m_rootConstantSize = static_cast<uint8_t>(r);
        }
        if (s > 0)
        {
            packet->m_scissors = RegionAt<Scissor>(block, scissorsOffset);
            // The block is raw memory with no Scissor objects in it yet, so they are constructed
            // in place instead of assigned to.
            std::uninitialized_copy(m_scissors.begin(), m_scissors.end(), packet->m_scissors);
            packet->m_scissorsCount = static_cast<uint8_t>(s);
        }
        if (v > 0)
        {
            packet->m_viewports = RegionAt<Viewport>(block, viewportsOffset);
            std::uninitialized_copy(m_viewports.begin(), m_viewports.end(), packet->m_viewports);
            packet->m_viewportsCount = static_cast<uint8_t>(v);
        }
        packet->m_drawItemCount = static_cast<uint8_t>(n);
        packet->m_drawItems = RegionAt<DeviceDrawItem>(block, itemsOffset);
        packet->m_sortKeys = RegionAt<int64_t>(block, sortKeysOffset);
        packet->m_drawListTags = RegionAt<DrawListTag>(block, tagsOffset);
        packet->m_drawFilterMasks = RegionAt<DrawFilterMask>(block, filterMasksOffset);

        // Looked up once for the whole packet. The loop below needs the shared regions above to be
        // in place, since it copies their pointers and counts into the items.
        const VQStd::vector<DrawListTag>* disabledTags = TagsDisabledByDefault();
        for (size_t i = 0; i < n; ++i)
        {
            const DeviceDrawRequest& request = m_drawRequests[i];
            packet->m_drawListTags[i] = request.m_listTag;
            packet->m_drawFilterMasks[i] = request.m_drawFilterMask;
            packet->m_sortKeys[i] = request.m_sortKey;

            // Constructed in the raw block first, so that fields not assigned below hold their
            // initial values.
            DeviceDrawItem* item = new (&packet->m_drawItems[i]) DeviceDrawItem();
            item->m_drawInstanceArgs = m_drawInstanceArgs;
            item->m_geometryView = m_geometryView;
            item->m_streamIndices = request.m_streamIndices;
            item->m_stencilRef = request.m_stencilRef;
            item->m_pipelineState = request.m_pipelineState;
            item->m_uniqueShaderResourceGroup = packet->m_uniqueShaderResourceGroups[i];
            item->m_shaderResourceGroupCount = packet->m_shaderResourceGroupCount;
            item->m_shaderResourceGroups = packet->m_shaderResourceGroups;
            item->m_rootConstantSize = packet->m_rootConstantSize;
            // Items point to the packet's one copy of the constants, which is why a single write
            // in SetRootConstant reaches all of them.
            item->m_rootConstants = packet->m_rootConstants;
            item->m_scissorsCount = packet->m_scissorsCount;
            item->m_scissors = packet->m_scissors;
            item->m_viewportsCount = packet->m_viewportsCount;
            item->m_viewports = packet->m_viewports;
            // A disabled item still takes its place in the arrays and keeps its bit in the draw
            // list mask; only its enabled flag differs.
            item->SetEnabled(!IsDisabledByDefault(disabledTags, request.m_listTag));
        }
        return packet;
    }

    // End calls this before the build, on the builder and not on the copy being built. With the
    // allocator reset to null, the next packet uses the system allocator unless Begin is called
    // again.
    void DeviceDrawPacketBuilder::ClearData()
    {
        m_allocator = nullptr;
        m_drawListMask.reset();
        m_drawRequests.clear();
        m_shaderResourceGroups.clear();
        m_rootConstants = {};
        m_scissors.clear();
        m_viewports.clear();
    }

    // Call it on a builder without pending requests: Begin does not clear them, so they would end
    // up in the clone as well. The original must not be null. The result is null if the original
    // has no items or if the allocation fails.
    DeviceDrawPacket* DeviceDrawPacketBuilder::Clone(const DeviceDrawPacket* original)
    {
        Begin(original->m_allocator);
        SetGeometryView(original->m_geometryView);
        SetDrawInstanceArguments(original->m_drawInstanceArgs);
        SetRootConstants(original->GetRootConstants());
        SetScissors(original->GetScissors());
        SetViewports(original->GetViewports());
        for (const DeviceShaderResourceGroup* group : original->GetShaderResourceGroups())
        {
            AddShaderResourceGroup(group);
        }
        // A request is pieced together from the packet's parallel arrays and the item itself.
        // Going in index order keeps each draw at the same index in the clone.
        for (size_t i = 0; i < original->m_drawItemCount; ++i)
        {
            const DeviceDrawItem& item = original->m_drawItems[i];
            DeviceDrawRequest request;
            request.m_listTag = original->m_drawListTags[i];
            request.m_drawFilterMask = original->m_drawFilterMasks[i];
            request.m_sortKey = original->m_sortKeys[i];
            request.m_stencilRef = item.m_stencilRef;
            request.m_streamIndices = item.m_streamIndices;
            request.m_uniqueShaderResourceGroup = item.m_uniqueShaderResourceGroup;
            request.m_pipelineState = item.m_pipelineState;
            AddDrawItem(request);
        }
        return End();
    }
} // namespace VQ::RHI
