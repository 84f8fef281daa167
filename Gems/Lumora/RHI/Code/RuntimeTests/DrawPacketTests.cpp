/*
 * Tests how draw packets are built, looked up, edited and cloned, first on one device and then
 * across two. The single-device tests pass requests through DeviceDrawPacketBuilder into one
 * allocated block and inspect its layout and contents. The multi-device tests drive
 * DrawPacketBuilder and check that the device packets agree with the packet's items.
 * CountingAllocator records allocations and can refuse them, while ReenteringAllocator calls back
 * into a builder from inside End. RecordingTrace captures warnings, errors and asserts, so it has
 * to be created before the call whose messages are compared.
 */
#include <Lumora/RHI/DeviceDrawPacketBuilder.h>
#include <Lumora/RHI/DrawPacketBuilder.h>
#include <Lumora/RHI/GeometryView.h>
#include <Lumora/RHI/LinearAllocator.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestShaderResourceGroup.h>
#include <RHI/ValidationScope.h>

#include <VqCore/Memory/IAllocator.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <functional>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::RecordingTrace;
    using VqTest::Rhi::TestDeviceShaderResourceGroup;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::TestShaderResourceGroup;
    using VqTest::Rhi::ValidationScope;
    using Request = DeviceDrawPacketBuilder::DeviceDrawRequest;

    //! Hands out malloc blocks and remembers what it was asked, so a test sees the packet's one block.
    class CountingAllocator final : public VQ::IAllocator
    {
    public:
        // The request is recorded before the refusal is decided, so a refused allocation counts as
        // well and its size can still be read.
        VQ::AllocateAddress allocate(size_type byteSize, align_type alignment) override
        {
            m_lastSize = byteSize;
            m_lastAlignment = alignment;
            ++m_allocations;
            if (m_refuse)
            {
                // An empty address is how this allocator reports failure. The tests expect End to
                // answer it with an error and a null packet.
                return {};
            }
            // aligned_alloc expects a size that is a multiple of the alignment, so the byte count
            // is rounded up to 8: 61 becomes 64. The recorded and returned size stays the one
            // asked for, which lets the layout test compare it to the byte.
            return VQ::AllocateAddress(std::aligned_alloc(8, (byteSize + 7) & ~size_type(7)), byteSize);
        }
        // Keeps the pointer and the arguments as they were passed. After the free the pointer is
        // good only for comparing with an address noted earlier, not for reading.
        size_type deallocate(pointer ptr, size_type byteSize, align_type alignment) override
        {
            m_freed.push_back(ptr);
            m_freeArguments.push_back({ byteSize, alignment });
            std::free(ptr);
            return 0;
        }
        VQ::AllocateAddress reallocate(pointer, size_type, align_type) override { return {}; }
        size_type get_allocated_size(pointer, align_type) const override { return 0; }

        int m_allocations = 0;
        // While this is set each allocation fails. Tests clear it again to see what a builder
        // still holds after a failed End.
        bool m_refuse = false;
        size_type m_lastSize = 0;
        align_type m_lastAlignment = 0;
        std::vector<void*> m_freed;
        // The entry at an index belongs to the pointer at the same index of m_freed.
        std::vector<std::pair<size_type, align_type>> m_freeArguments;
    };

    //! Device groups and pipeline states are only carried, never read: stand-in addresses do.
    const DeviceShaderResourceGroup* Group(int index)
    {
        // Sixteen slots cover the highest index in use, Group(8 + 5) = 13. The addresses point at
        // single chars, so nothing may be read through them as a group.
        static char s_groups[16];
        return reinterpret_cast<const DeviceShaderResourceGroup*>(&s_groups[index]);
    }
    const DevicePipelineState* Pipeline(int index)
    {
        static char s_pipelines[16];
        return reinterpret_cast<const DevicePipelineState*>(&s_pipelines[index]);
    }

    // Fills in just the tag, the sort key and the filter mask. A test that needs a pipeline state,
    // a unique group, a stencil reference or stream indices sets them on the returned request.
    Request MakeRequest(uint8_t tag, int64_t sortKey = 0, DrawFilterMask filterMask = DrawFilterMaskDefaultValue)
    {
        Request request;
        request.m_listTag = DrawListTag(tag);
        request.m_sortKey = sortKey;
        request.m_drawFilterMask = filterMask;
        return request;
    }

    class DrawPacketTest : public ::testing::Test
    {
    protected:
        TestRhiEnvironment m_rhi{ 1 };
        // Packets built in the test bodies are locals, so they are released while this allocator,
        // to which they return their block, still exists.
        CountingAllocator m_allocator;
    };

    TEST_F(DrawPacketTest, BuildsEveryRegionIntoOneAlignedBlockInTheOrderOfTheLayout)
    {
        DeviceGeometryView geometry;
        const uint8_t rootConstants[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
        const Scissor scissor(1, 2, 30, 40);
        const Viewport viewport(0.0f, 64.0f, 0.0f, 32.0f);

        DeviceDrawPacketBuilder builder;
        builder.Begin(&m_allocator);
        builder.SetGeometryView(&geometry);
        builder.SetDrawInstanceArguments(DrawInstanceArguments(3, 7));
        builder.SetRootConstants(rootConstants);
        builder.SetScissor(scissor);
        builder.SetViewport(viewport);
        builder.AddShaderResourceGroup(Group(0));
        builder.AddShaderResourceGroup(Group(1));
        // Each value is derived from the tag, so a mix-up between items shows: tag 2 gets sort key
        // 20, filter mask 4 and unique group 10, while tag 5 gets 50, 32 and 13. Tag 2 comes twice
        // so that the lookup by tag has to choose between two items.
        for (uint8_t tag : { 2, 5, 2 })
        {
            Request request = MakeRequest(tag, 10 * tag, 1u << tag);
            request.m_stencilRef = tag;
            request.m_pipelineState = Pipeline(tag);
            request.m_uniqueShaderResourceGroup = Group(8 + tag);
            request.m_streamIndices.AddIndex(tag);
            builder.AddDrawItem(request);
        }
        VQStd::intrusive_ptr<DeviceDrawPacket> packet = builder.End();
        ASSERT_TRUE(packet);

        // The expected layout, region by region, as a counting linear allocator gives it.
        LinearAllocator layout;
        LinearAllocator::Descriptor descriptor;
        // With a base address of 0 the addresses returned are offsets from the start of the block
        // and compare directly with offsetOf. Nothing is written to them. The capacity is the
        // largest 64-bit value, so the layout cannot run out of room.
        descriptor.m_baseAddress = VirtualAddress{ 0 };
        descriptor.m_minimumAlignment = 1;
        descriptor.m_capacity = ~0ull;
        layout.Init(descriptor);
        const uint8_t* block = reinterpret_cast<const uint8_t*>(packet.get());
        auto offsetOf = [block](const void* region) { return static_cast<uint64_t>(static_cast<const uint8_t*>(region) - block); };
        // The packet object sits at offset 0, so the packet pointer is also the address of the
        // block. The calls below have to follow the order of the regions, because each region
        // starts where the one before it ended, rounded up to its alignment.
        EXPECT_EQ(layout.Allocate(sizeof(DeviceDrawPacket), 8).m_value, 0u);
        EXPECT_EQ(layout.Allocate(3 * sizeof(DeviceDrawItem), 8).m_value, offsetOf(packet->GetDrawItem(size_t(0))));
        EXPECT_EQ(layout.Allocate(3 * 8, 8).m_value, offsetOf(packet->GetSortKeys().data()));
        // These two regions are not compared with an address, but they must be placed or the
        // offsets after them would be too small. The three bytes are followed by one byte of
        // padding and then by 12 bytes, 16 in all, so the next region starts on a multiple of 8
        // without more padding.
        layout.Allocate(3, 1);
        layout.Allocate(3 * 4, 4);
        EXPECT_EQ(layout.Allocate(2 * 8, 8).m_value, offsetOf(packet->GetShaderResourceGroups().data()));
        EXPECT_EQ(layout.Allocate(3 * 8, 8).m_value, offsetOf(packet->GetUniqueShaderResourceGroups().data()));
        EXPECT_EQ(layout.Allocate(12, 1).m_value, offsetOf(packet->GetRootConstants().data()));
        EXPECT_EQ(layout.Allocate(sizeof(Scissor), 4).m_value, offsetOf(packet->GetScissors().data()));
        EXPECT_EQ(layout.Allocate(sizeof(Viewport), 4).m_value, offsetOf(packet->GetViewports().data()));
        EXPECT_EQ(m_allocator.m_allocations, 1);
        // The size must match exactly, padding between regions included. A block that is larger or
        // smaller by a single byte means that the sizing has drifted from this layout.
        EXPECT_EQ(m_allocator.m_lastSize, layout.GetAllocatedByteCount());
        EXPECT_EQ(m_allocator.m_lastAlignment, 8u);
        EXPECT_EQ(packet->GetAllocator(), &m_allocator);

        // Lookups by tag find the first match.
        EXPECT_EQ(packet->GetDrawItemCount(), 3u);
        EXPECT_EQ(packet->GetDrawListIndex(DrawListTag(2)), 0u);
        EXPECT_EQ(packet->GetDrawListIndex(DrawListTag(5)), 1u);
        EXPECT_EQ(packet->GetDrawListIndex(DrawListTag(7)), DeviceDrawPacket::NotFound);
        EXPECT_EQ(packet->GetDrawItem(DrawListTag(7)), nullptr);
        EXPECT_EQ(packet->GetDrawItem(DrawListTag(5)), packet->GetDrawItem(size_t(1)));
        // GetDrawItem takes either an index or a tag, and the size_t cast selects the form with
        // the index. Index 3 is the first past the three items and gives null.
        EXPECT_EQ(packet->GetDrawItem(size_t(3)), nullptr);
        // The mask has one bit for each tag in use, so the two items with tag 2 set the same bit.
        EXPECT_EQ(packet->GetDrawListMask(), DrawListMask((1ull << 2) | (1ull << 5)));

        // Every item carries its request and the packet's shared arrays.
        const uint8_t tags[] = { 2, 5, 2 };
        for (size_t i = 0; i < 3; ++i)
        {
            const DeviceDrawItem& item = *packet->GetDrawItem(i);
            const DeviceDrawItemProperties properties = packet->GetDrawItemProperties(i);
            EXPECT_EQ(properties.m_item, &item);
            EXPECT_EQ(properties.m_sortKey, 10 * tags[i]);
            EXPECT_EQ(properties.m_drawFilterMask, 1u << tags[i]);
            EXPECT_EQ(properties.m_depth, 0.0f);
            EXPECT_EQ(packet->GetDrawListTag(i), DrawListTag(tags[i]));
            EXPECT_EQ(item.m_stencilRef, tags[i]);
            EXPECT_EQ(item.m_pipelineState, Pipeline(tags[i]));
            EXPECT_EQ(item.m_uniqueShaderResourceGroup, Group(8 + tags[i]));
            EXPECT_EQ(item.m_streamIndices.GetIndex(0), tags[i]);
            EXPECT_EQ(item.m_geometryView, &geometry);
            EXPECT_EQ(item.m_drawInstanceArgs.m_instanceCount, 3u);
            EXPECT_EQ(item.m_drawInstanceArgs.m_instanceOffset, 7u);
            EXPECT_EQ(item.m_shaderResourceGroupCount, 2);
            EXPECT_EQ(item.m_shaderResourceGroups, packet->GetShaderResourceGroups().data());
            EXPECT_EQ(item.m_rootConstantSize, 12);
            // Items point at the packet's arrays and hold no copies of their own. That is why an
            // edit of the packet's root constants is seen through every item.
            EXPECT_EQ(item.m_rootConstants, packet->GetRootConstants().data());
            EXPECT_EQ(item.m_scissorsCount, 1);
            // The largest X is the third argument of Scissor(1, 2, 30, 40) but the second argument
            // of Viewport(0, 64, 0, 32), which gives the 30 here and the 64 below.
            EXPECT_EQ(item.m_scissors->m_maxX, 30);
            EXPECT_EQ(item.m_viewportsCount, 1);
            EXPECT_EQ(item.m_viewports->m_maxX, 64.0f);
            EXPECT_TRUE(item.IsEnabled());
        }
        EXPECT_EQ(std::memcmp(packet->GetRootConstants().data(), rootConstants, 12), 0);

        // The builder is empty again apart from the geometry view and instance arguments.
        EXPECT_EQ(builder.GetAllocator(), nullptr);
        EXPECT_EQ(builder.GetDrawRequestCount(), 0u);
        EXPECT_EQ(builder.GetShaderResourceGroupCount(), 0u);
        EXPECT_EQ(builder.GetScissorCount(), 0u);
        EXPECT_EQ(builder.GetGeometryView(), &geometry);

        // The last reference returns the block to the allocator it came from.
        void* address = packet.get();
        // This drops the one reference the test holds. The address was taken beforehand, since
        // afterwards the pointer is null.
        packet = nullptr;
        ASSERT_EQ(m_allocator.m_freed.size(), 1u);
        EXPECT_EQ(m_allocator.m_freed[0], address);
        // The packet passes 0 for both the size and the alignment when it frees itself. An
        // allocator given to a builder therefore has to find the extent of a block from its
        // pointer alone.
        EXPECT_EQ(m_allocator.m_freeArguments[0], std::make_pair(VQ::IAllocator::size_type(0), VQ::IAllocator::align_type(0)));
    }

    TEST_F(DrawPacketTest, OptionalRegionsLeftEmptyStayNullAndTheNextPacketKeepsGeometryAndInstances)
    {
        DeviceGeometryView geometry;
        DeviceDrawPacketBuilder builder;
        builder.Begin(&m_allocator);
        builder.SetGeometryView(&geometry);
        builder.SetDrawInstanceArguments(DrawInstanceArguments(4, 2));
        builder.AddDrawItem(MakeRequest(1));
        VQStd::intrusive_ptr<DeviceDrawPacket> first = builder.End();
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->GetShaderResourceGroups().empty());
        // The pointer is checked as well as the emptiness, because items take over these pointers.
        // A region without elements must give null and not the address of whatever region comes
        // next.
        EXPECT_EQ(first->GetShaderResourceGroups().data(), nullptr);
        EXPECT_EQ(first->GetRootConstants().data(), nullptr);
        EXPECT_EQ(first->GetScissors().data(), nullptr);
        EXPECT_EQ(first->GetViewports().data(), nullptr);
        const DeviceDrawItem& item = *first->GetDrawItem(size_t(0));
        EXPECT_EQ(item.m_rootConstants, nullptr);
        EXPECT_EQ(item.m_scissors, nullptr);
        // After the packet, rounded up to 8, come one item, its 8-byte sort key, a region of 1
        // byte, 3 bytes of padding, a region of 4 bytes, and an 8-byte pointer for the unique
        // group. That pointer has its place although the request names no unique group. The
        // regions left empty add nothing.
        const size_t expectedSize = ((sizeof(DeviceDrawPacket) + 7) & ~size_t(7)) + sizeof(DeviceDrawItem) + 8 + 1 + 3 /*align*/ + 4 + 8;
        EXPECT_EQ(m_allocator.m_lastSize, expectedSize);

        // Nothing requested: no packet, and what was set waits for the next one.
        builder.Begin(nullptr);
        builder.AddShaderResourceGroup(Group(0));
        builder.SetScissor(Scissor(0, 0, 8, 8));
        EXPECT_EQ(builder.End(), nullptr);
        EXPECT_EQ(builder.GetShaderResourceGroupCount(), 1u);
        EXPECT_EQ(builder.GetScissorCount(), 1u);
        // No new Begin is needed here. An End without requests leaves the builder as it was, so
        // the group and the scissor set above go into this packet.
        builder.AddDrawItem(MakeRequest(3));
        VQStd::intrusive_ptr<DeviceDrawPacket> second = builder.End();
        ASSERT_TRUE(second);
        EXPECT_EQ(second->GetShaderResourceGroups().size(), 1u);
        EXPECT_EQ(second->GetScissors().size(), 1u);
        EXPECT_EQ(second->GetGeometryView(), &geometry);
        // The count 4 was set before the first packet was built and has not been set since, so it
        // must have survived a successful End.
        EXPECT_EQ(second->GetDrawItem(size_t(0))->m_drawInstanceArgs.m_instanceCount, 4u);
        EXPECT_NE(second->GetAllocator(), nullptr); // the system allocator
    }

    TEST_F(DrawPacketTest, RefusesRequestsWithoutTagsAndDuplicateGroupsUnderValidation)
    {
        DeviceDrawPacketBuilder builder;
        builder.Begin(&m_allocator);
        RecordingTrace trace;
        builder.AddDrawItem(MakeRequest(7));
        // A default request has no list tag. It is skipped with a warning, and the requests around
        // it are kept.
        builder.AddDrawItem(Request{});
        builder.AddDrawItem(MakeRequest(3));
        // The list mask has 64 bits, for the tags 0 to 63, so 64 is the first tag without a bit.
        // It raises an assert instead of the warning, and the request is dropped as well: the
        // packet ends with just tags 7 and 3.
        builder.AddDrawItem(MakeRequest(64));
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{
            "DeviceDrawPacketBuilder: Attempted to add a draw item to draw packet with no draw list tag assigned. Skipping." });
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Invalid position 64 (64)" });
        trace.Clear();
        {
            // While validation is on, a repeated group is reported and left out. The null group is
            // left out too but gives no message, so one warning is expected for the three calls.
            ValidationScope on;
            builder.AddShaderResourceGroup(Group(0));
            builder.AddShaderResourceGroup(Group(0));
            builder.AddShaderResourceGroup(nullptr);
        }
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "DrawPacketCompiler: Duplicate DeviceShaderResourceGroup added to draw packet." });
        EXPECT_EQ(builder.GetShaderResourceGroupCount(), 1u);
        {
            // With validation off no search for duplicates takes place, so the same group is
            // stored a second time and the count goes from 1 to 2.
            ValidationScope off(false);
            builder.AddShaderResourceGroup(Group(0));
        }
        EXPECT_EQ(builder.GetShaderResourceGroupCount(), 2u);

        VQStd::intrusive_ptr<DeviceDrawPacket> packet = builder.End();
        ASSERT_TRUE(packet);
        ASSERT_EQ(packet->GetDrawItemCount(), 2u);
        // Items keep the order in which their requests were added, and skipped requests leave no
        // gap: tag 3 was the third request but is item 1.
        EXPECT_EQ(packet->GetDrawListTag(0), DrawListTag(7));
        EXPECT_EQ(packet->GetDrawListTag(1), DrawListTag(3));
        EXPECT_EQ(packet->GetDrawListMask(), DrawListMask((1ull << 3) | (1ull << 7)));
    }

    TEST_F(DrawPacketTest, ARequestPastTheCapacityLeavesTheMaskAsTheItemsAre)
    {
        // A seventeenth request is refused: the packet must not claim a list that none of its items draws into.
        DeviceDrawPacketBuilder builder;
        builder.Begin(&m_allocator);
        for (size_t i = 0; i < DeviceDrawPacketBuilder::DrawItemCountMax; ++i)
        {
            builder.AddDrawItem(MakeRequest(1));
        }
        // Recording starts after the builder has been filled, so the assert found below can come
        // only from the one extra request.
        RecordingTrace trace;
        builder.AddDrawItem(MakeRequest(5));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "emplace_back cannot be invoked on full storage" });
        VQStd::intrusive_ptr<DeviceDrawPacket> packet = builder.End();
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->GetDrawItemCount(), DeviceDrawPacketBuilder::DrawItemCountMax);
        // Bit 5 must stay clear. Code that walks the mask would otherwise look for an item with
        // tag 5 and find none.
        EXPECT_EQ(packet->GetDrawListMask(), DrawListMask(1ull << 1));
    }

    TEST_F(DrawPacketTest, RootConstantsAndInstanceCountsAreEditedInPlace)
    {
        uint8_t rootConstants[16] = {};
        DeviceDrawPacketBuilder builder;
        builder.Begin(&m_allocator);
        builder.SetRootConstants(rootConstants);
        builder.SetDrawInstanceArguments(DrawInstanceArguments(1, 9));
        for (uint8_t tag = 0; tag < 5; ++tag)
        {
            builder.AddDrawItem(MakeRequest(tag));
        }
        VQStd::intrusive_ptr<DeviceDrawPacket> packet = builder.End();

        const uint8_t eight[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        RecordingTrace trace;
        // Eight bytes at offset 8 end exactly at 16, the size given to the builder, so this is the
        // last offset at which they fit.
        packet->SetRootConstant(8, eight);
        EXPECT_TRUE(trace.Asserts().empty());
        // The bytes are read through the last item, not through the packet, to show that an edit
        // made once reaches the items.
        EXPECT_EQ(std::memcmp(packet->GetDrawItem(size_t(4))->m_rootConstants + 8, eight, 8), 0);
        // Offset 12 plus 8 bytes ends at 20, past the 16 there are. The write is refused as a
        // whole and not cut short: byte 12 still holds 5, the fifth of the eight bytes written
        // from offset 8.
        packet->SetRootConstant(12, eight);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "New root constants exceed the original size." });
        EXPECT_EQ(packet->GetRootConstants()[12], 5); // unchanged
        // An empty write at the very end still fits, so the count of asserts stays at the one from
        // the call before.
        packet->SetRootConstant(16, {});
        EXPECT_EQ(trace.Asserts().size(), 1u);

        // Only the count changes in the items; the instance offset of 9 given to the builder
        // stays.
        packet->SetInstanceCount(4);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(packet->GetDrawItem(i)->m_drawInstanceArgs.m_instanceCount, 4u);
            EXPECT_EQ(packet->GetDrawItem(i)->m_drawInstanceArgs.m_instanceOffset, 9u);
        }
        // The packet keeps its own instance arguments apart from those of its items, and the edit
        // does not touch them. A clone starts from this value, which is why its items below have a
        // count of 1 and not 4.
        EXPECT_EQ(packet->GetDrawInstanceArguments().m_instanceCount, 1u);

        // A clone carries the edited root constants but the packet's own instance arguments.
        DeviceDrawPacketBuilder cloner;
        VQStd::intrusive_ptr<DeviceDrawPacket> clone = cloner.Clone(packet.get());
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetDrawItemCount(), 5u);
        // Begin was never called on the cloner, so the allocator can only have come from the
        // packet being cloned.
        EXPECT_EQ(clone->GetAllocator(), &m_allocator);
        EXPECT_EQ(std::memcmp(clone->GetRootConstants().data() + 8, eight, 8), 0);
        // The clone has its own copy of the root constants, so later edits of one packet do not
        // show in the other.
        EXPECT_NE(clone->GetRootConstants().data(), packet->GetRootConstants().data());
        EXPECT_EQ(clone->GetDrawItem(size_t(3))->m_drawInstanceArgs.m_instanceCount, 1u);
        EXPECT_EQ(clone->GetDrawListTag(3), DrawListTag(3));
    }

    TEST_F(DrawPacketTest, AFailedAllocationIsReportedAndKeepsWhatWasAdded)
    {
        DeviceDrawPacketBuilder builder;
        builder.Begin(&m_allocator);
        builder.AddShaderResourceGroup(Group(0));
        builder.AddDrawItem(MakeRequest(2));
        builder.AddDrawItem(MakeRequest(6));

        // The refusal is switched on after the group and the requests have been added, so End has
        // contents it could lose.
        m_allocator.m_refuse = true;
        RecordingTrace trace;
        // A failed End gives no packet but leaves the builder filled. The second End below needs
        // neither a new Begin nor new requests, and its packet has both items and the group.
        EXPECT_EQ(builder.End(), nullptr);
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors()[0].find("of a draw packet failed"), std::string::npos);

        m_allocator.m_refuse = false;
        VQStd::intrusive_ptr<DeviceDrawPacket> packet = builder.End();
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->GetDrawItemCount(), 2u);
        EXPECT_EQ(packet->GetDrawListTag(1), DrawListTag(6));
        EXPECT_EQ(packet->GetDrawItem(size_t(0))->m_shaderResourceGroupCount, 1u);
    }

    //! The caller's allocator, which uses the builder once from inside its first allocation.
    class ReenteringAllocator final : public VQ::IAllocator
    {
    public:
        // Holds the other allocator by reference, so that one has to outlive this object. Packets
        // built through this object come back to its deallocate and need it alive until they are
        // released.
        explicit ReenteringAllocator(CountingAllocator& blocks)
            : m_blocks(blocks)
        {
        }
        VQ::AllocateAddress allocate(size_type byteSize, align_type alignment) override
        {
            // The hook is moved out of m_hook before it runs. If the hook itself leads to another
            // allocation, the nested call finds m_hook empty and goes straight to the blocks, so
            // the hook runs once and cannot recurse.
            if (const std::function<void()> hook = std::exchange(m_hook, {}))
            {
                hook();
            }
            return m_blocks.allocate(byteSize, alignment);
        }
        size_type deallocate(pointer ptr, size_type byteSize, align_type alignment) override
        {
            // Blocks come from m_blocks, so they are given back to it as well, and its record of
            // freed blocks stays complete.
            return m_blocks.deallocate(ptr, byteSize, alignment);
        }
        VQ::AllocateAddress reallocate(pointer, size_type, align_type) override { return {}; }
        size_type get_allocated_size(pointer, align_type) const override { return 0; }

        CountingAllocator& m_blocks;
        std::function<void()> m_hook;
    };

    // The allocator is the caller's code, called by End between sizing the block and filling it. One that added to
    // the builder, cleared it or ended it had End fill the block from lists of another length than it was sized
    // for: more scissors copied past its end, or requests read after they were cleared.
    TEST_F(DrawPacketTest, AnAllocatorUsingTheBuilderLeavesThePacketAsItWasAdded)
    {
        struct Case
        {
            const char* m_name;
            void (*m_use)(DeviceDrawPacketBuilder&);
            // How many requests the builder should hold once End has returned. Only a request
            // added from inside the allocator is left, for it belongs to the next packet.
            size_t m_requestsLeft;
        };
        // The uses need no captures, so plain function pointers can hold them. Eight scissors are
        // set where the packet was sized for one, enough to show if the later list were copied.
        // The nested End expects null, because the requests have to be out of the builder before
        // the allocator is called.
        const Case cases[] = {
            { "adds scissors",
                [](DeviceDrawPacketBuilder& builder)
                {
                    const std::vector<Scissor> scissors(8, Scissor(0, 0, 4, 4));
                    builder.SetScissors(scissors);
                },
                0 },
            { "adds a request", [](DeviceDrawPacketBuilder& builder) { builder.AddDrawItem(MakeRequest(9)); }, 1 },
            { "clears the builder", [](DeviceDrawPacketBuilder& builder) { builder.ClearData(); }, 0 },
            { "ends the builder", [](DeviceDrawPacketBuilder& builder) { EXPECT_EQ(builder.End(), nullptr) << "nothing is left to end"; }, 0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Declared ahead of the builder and the packet, so it is destroyed after them and the
            // packet can still return its block.
            ReenteringAllocator allocator(m_allocator);
            DeviceDrawPacketBuilder builder;
            builder.Begin(&allocator);
            builder.SetScissor(Scissor(1, 2, 30, 40));
            builder.AddDrawItem(MakeRequest(2));
            builder.AddDrawItem(MakeRequest(6));
            // The hook is installed once the builder is filled, so it runs during End and not
            // during the preparation above.
            allocator.m_hook = [&builder, &c] { c.m_use(builder); };

            VQStd::intrusive_ptr<DeviceDrawPacket> packet = builder.End();
            ASSERT_TRUE(packet);
            EXPECT_EQ(packet->GetDrawItemCount(), 2u);
            EXPECT_EQ(packet->GetDrawListTag(0), DrawListTag(2));
            EXPECT_EQ(packet->GetDrawListTag(1), DrawListTag(6));
            // There must be one scissor, the one set before End, and not the eight that the first
            // case sets from the hook.
            EXPECT_EQ(packet->GetScissors().size(), 1u);
            EXPECT_EQ(packet->GetDrawItem(size_t(1))->m_scissorsCount, 1u);
            // Only the lists of the two original requests belong in the mask. Tag 9, added from
            // the hook in one of the cases, must not appear in it.
            DrawListMask expected;
            expected.set(2);
            expected.set(6);
            EXPECT_EQ(packet->GetDrawListMask(), expected) << "the packet claims only the lists it draws into";
            EXPECT_EQ(builder.GetDrawRequestCount(), c.m_requestsLeft) << "what the allocator added is the next packet's";
        }
    }

    TEST_F(DrawPacketTest, RootConstantsBeyondWhatAPacketRecordsAreReported)
    {
        struct Case
        {
            size_t m_bytes;
            size_t m_asserts;
        };
        // The cases lie on both sides of the limit. An eight-bit size can hold 255, whereas 256
        // would wrap to 0 and 300 to 44, and the items would then be bound with a size that does
        // not match the data.
        for (const Case& c : { Case{ 0, 0 }, Case{ 255, 0 }, Case{ 256, 1 }, Case{ 300, 1 } })
        {
            std::vector<uint8_t> rootConstants(c.m_bytes, 7);
            DeviceDrawPacketBuilder builder;
            RecordingTrace trace;
            // The constants are set before Begin, and the 255-byte case expects to find them in
            // the packet, so Begin must not clear what has already been set.
            builder.SetRootConstants(rootConstants);
            EXPECT_EQ(trace.Asserts().size(), c.m_asserts) << c.m_bytes << " bytes";
            if (c.m_asserts)
            {
                EXPECT_NE(trace.Asserts()[0].find("exceed the 255 bytes a draw packet can hold"), std::string::npos);
            }
            // A refused block is not bound with a wrapped size: the packet has none.
            builder.Begin(&m_allocator);
            builder.AddDrawItem(MakeRequest(1));
            VQStd::intrusive_ptr<DeviceDrawPacket> packet = builder.End();
            ASSERT_TRUE(packet);
            EXPECT_EQ(packet->GetRootConstants().size(), c.m_asserts ? 0u : c.m_bytes) << c.m_bytes << " bytes";
            // Each item records the size separately from the packet's region, so both are checked.
            // After a refused call both are 0.
            EXPECT_EQ(packet->GetDrawItem(size_t(0))->m_rootConstantSize, c.m_asserts ? 0u : c.m_bytes) << c.m_bytes << " bytes";
        }
    }

    TEST_F(DrawPacketTest, ItemsOfTagsDisabledByDefaultAreBuiltDisabled)
    {
        // The default belongs to the RHI system and not to the request, so it has to be changed
        // before the packet is built.
        m_rhi.System().SetDrawListTagEnabledByDefault(DrawListTag(4), false);
        DeviceDrawPacketBuilder builder;
        builder.Begin(&m_allocator);
        // The tag that is off comes first and last, with an enabled one between, so the state has
        // to be chosen for each item and not once for the packet.
        for (uint8_t tag : { 4, 1, 4 })
        {
            builder.AddDrawItem(MakeRequest(tag));
        }
        VQStd::intrusive_ptr<DeviceDrawPacket> packet = builder.End();
        EXPECT_FALSE(packet->GetDrawItem(size_t(0))->IsEnabled());
        EXPECT_TRUE(packet->GetDrawItem(size_t(1))->IsEnabled());
        EXPECT_FALSE(packet->GetDrawItem(size_t(2))->IsEnabled());

        // The clone is made after the default was switched back, and its item is enabled although
        // the source's item is not. The state is thus decided by the system's default when a
        // packet is built and is not copied from the source.
        m_rhi.System().SetDrawListTagEnabledByDefault(DrawListTag(4), true);
        DeviceDrawPacketBuilder cloner;
        const VQStd::intrusive_ptr<DeviceDrawPacket> clone = cloner.Clone(packet.get());
        EXPECT_TRUE(clone->GetDrawItem(size_t(0))->IsEnabled());
    }

    TEST(DrawItemTest, OwnsADefaultDeviceItemPerDeviceOfTheMask)
    {
        TestRhiEnvironment rhi(3);
        // Mask 0b101 selects the devices 0 and 2 of the three in the environment. Device 1 exists
        // but is not in the mask, so asking for its item gives null.
        DrawItem item(0b101);
        EXPECT_TRUE(item.IsEnabled());
        EXPECT_EQ(item.GetOwnedDeviceDrawItemCount(), 2u);
        ASSERT_NE(item.GetDeviceDrawItem(0), nullptr);
        EXPECT_EQ(item.GetDeviceDrawItem(1), nullptr);
        ASSERT_NE(item.GetDeviceDrawItem(2), nullptr);
        const DeviceDrawItem& device = *item.GetDeviceDrawItem(2);
        // An untouched device item draws one instance from offset 0, so a caller who sets no
        // instance arguments still gets a draw.
        EXPECT_EQ(device.m_drawInstanceArgs.m_instanceCount, 1u);
        EXPECT_EQ(device.m_drawInstanceArgs.m_instanceOffset, 0u);
        EXPECT_TRUE(device.IsEnabled());
        EXPECT_TRUE(device.m_streamIndices.IsEmpty());
        EXPECT_EQ(device.m_pipelineState, nullptr);
        EXPECT_EQ(device.m_shaderResourceGroupCount, 0);

        // Shared groups: each device item points at its own array of the groups' device objects.
        VQ::RHI::Ptr<TestShaderResourceGroup> group = new TestShaderResourceGroup();
        VQ::RHI::Ptr<TestDeviceShaderResourceGroup> device0 = new TestDeviceShaderResourceGroup();
        VQ::RHI::Ptr<TestDeviceShaderResourceGroup> device2 = new TestDeviceShaderResourceGroup();
        group->SetDeviceGroup(0, device0);
        group->SetDeviceGroup(2, device2);
        // The same group is listed twice so that both slots can be checked: slot 1 on device 2 and
        // slot 0 on device 0, each of which must hold the group of its own device.
        const ShaderResourceGroup* groups[] = { group.get(), group.get() };
        item.SetShaderResourceGroups(groups);
        ASSERT_EQ(item.GetDeviceDrawItem(2)->m_shaderResourceGroupCount, 2);
        EXPECT_EQ(item.GetDeviceDrawItem(2)->m_shaderResourceGroups[1], device2.get());
        EXPECT_EQ(item.GetDeviceDrawItem(0)->m_shaderResourceGroups[0], device0.get());

        RecordingTrace trace;
        // A mask of 0 names no device. That is reported as an error, and the item is left without
        // device items.
        DrawItem none(0);
        EXPECT_EQ(none.GetDeviceDrawItemCount(), 0u);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RPI::MultiDeviceObject::IterateDevices: Device mask is not initialized with a valid value." });
    }

    TEST(DrawItemTest, MoreSharedGroupsThanADeviceItemCountsAreRefused)
    {
        // A device item counts its shared groups in eight bits: 256 of them would be drawn as none.
        TestRhiEnvironment rhi(1);
        DrawItem item(0b1);
        VQ::RHI::Ptr<TestShaderResourceGroup> group = new TestShaderResourceGroup();
        group->SetDeviceGroup(0, new TestDeviceShaderResourceGroup());
        const ShaderResourceGroup* one[] = { group.get() };
        // A valid list of one group goes in first, so that the checks after the refused call can
        // tell whether the earlier state was kept or partly overwritten.
        item.SetShaderResourceGroups(one);
        RecordingTrace trace;
        // 256 is one more than the limit. The same group is repeated because only the number of
        // groups matters here.
        const std::vector<const ShaderResourceGroup*> tooMany(256, group.get());
        item.SetShaderResourceGroups(tooMany);
        const DeviceDrawItem& device = *item.GetDeviceDrawItem(0);
        ASSERT_EQ(device.m_shaderResourceGroupCount, 1);
        EXPECT_EQ(device.m_shaderResourceGroups[0], group->GetDeviceShaderResourceGroup(0).get());
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DrawItem: 256 shader resource groups were given; a draw item holds at most 255." });
    }

    class MultiDeviceDrawPacketTest : public ::testing::Test
    {
    protected:
        // The buffer and the group need an object on both devices before a test builds with them,
        // since each device packet takes the object that belongs to its device.
        void SetUp() override
        {
            m_buffer->InitOnDevices(0b11, BufferDescriptor());
            m_group->SetDeviceGroup(0, m_deviceGroups[0]);
            m_group->SetDeviceGroup(1, m_deviceGroups[1]);
        }
        // Runs before the members are destroyed, so the buffer is shut down while the environment
        // still exists.
        void TearDown() override { m_buffer->Shutdown(); }

        // Declared first, so it is created before the resources below and destroyed after them.
        TestRhiEnvironment m_rhi{ 2 };
        Ptr<VqTest::Rhi::TestBuffer> m_buffer = new VqTest::Rhi::TestBuffer();
        Ptr<TestShaderResourceGroup> m_group = new TestShaderResourceGroup();
        Ptr<TestDeviceShaderResourceGroup> m_deviceGroups[2] = { new TestDeviceShaderResourceGroup(), new TestDeviceShaderResourceGroup() };
    };

    TEST_F(MultiDeviceDrawPacketTest, BuildsADevicePacketPerDeviceAndItemsThatPointIntoThem)
    {
        GeometryView geometry(0b11);
        geometry.AddStreamBufferView(StreamBufferView(*m_buffer, 0, 96, 12));
        DrawPacketBuilder builder(0b11);
        EXPECT_EQ(builder.GetDeviceBuilderCount(), 2u);
        builder.Begin(nullptr);
        builder.SetGeometryView(&geometry);
        builder.AddShaderResourceGroup(m_group.get());
        // The first two requests share tag 3 and differ in their filter mask. Looking up tag 3
        // with 0x2 must therefore pass over item 0, whose mask is 0x1, and find item 1.
        const DrawFilterMask masks[] = { 0x1, 0x2, 0x1 };
        const uint8_t tags[] = { 3, 3, 6 };
        for (int i = 0; i < 3; ++i)
        {
            DrawPacketBuilder::DrawRequest request;
            request.m_listTag = DrawListTag(tags[i]);
            request.m_drawFilterMask = masks[i];
            request.m_sortKey = -i;
            // Only the middle request has a unique group, so the loop below can see both that it
            // arrives and that the neighbours keep null.
            request.m_uniqueShaderResourceGroup = i == 1 ? m_group.get() : nullptr;
            builder.AddDrawItem(request);
        }
        VQStd::intrusive_ptr<DrawPacket> packet = builder.End();
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->GetDeviceDrawPacketCount(), 2u);
        ASSERT_EQ(packet->GetDrawItemCount(), 3u);
        EXPECT_EQ(packet->GetDrawListMask(), DrawListMask((1ull << 3) | (1ull << 6)));

        // Lookups need the tag and a shared filter bit.
        EXPECT_EQ(packet->GetDrawListIndex(DrawListTag(3), 0x2), 1u);
        EXPECT_EQ(packet->GetDrawListIndex(DrawListTag(3), 0x1), 0u);
        // Neither item with tag 3 has bit 0x4, so a matching tag alone is not enough.
        EXPECT_EQ(packet->GetDrawListIndex(DrawListTag(3), 0x4), DrawPacket::NotFound);
        EXPECT_EQ(packet->GetDrawItem(DrawListTag(3), 0x4), nullptr);
        EXPECT_EQ(packet->GetDrawItem(DrawListTag(6), 0x1), packet->GetDrawItem(size_t(2)));
        EXPECT_EQ(packet->GetDrawItem(size_t(3)), nullptr);

        for (size_t i = 0; i < 3; ++i)
        {
            const DrawItemProperties properties = packet->GetDrawItemProperties(i);
            EXPECT_EQ(properties.m_item, packet->GetDrawItem(i));
            EXPECT_EQ(properties.m_sortKey, -static_cast<int64_t>(i));
            EXPECT_EQ(properties.m_drawFilterMask, masks[i]);
            for (int device = 0; device < 2; ++device)
            {
                const DeviceDrawPacket* devicePacket = packet->GetDeviceDrawPacket(device);
                ASSERT_NE(devicePacket, nullptr);
                const DeviceDrawItem* deviceItem = packet->GetDrawItem(i)->GetDeviceDrawItem(device);
                // The packet's item and the device packet must give the same address. The device
                // items live in the device packets' blocks, and the multi-device item only points
                // at them.
                EXPECT_EQ(deviceItem, const_cast<DeviceDrawPacket*>(devicePacket)->GetDrawItem(i));
                // From here on each pointer has to be the one for this device. A builder that
                // handed the objects of device 0 to both devices would fail on the second pass.
                EXPECT_EQ(deviceItem->m_geometryView, geometry.GetDeviceGeometryView(device));
                EXPECT_EQ(deviceItem->m_shaderResourceGroups[0], m_deviceGroups[device].get());
                EXPECT_EQ(deviceItem->m_uniqueShaderResourceGroup, i == 1 ? m_deviceGroups[device].get() : nullptr);
                EXPECT_EQ(devicePacket->GetDrawFilterMask(i), masks[i]);
            }
        }

        // Edits reach every device packet.
        packet->SetInstanceCount(6);
        // Device 1 is read on purpose, since an edit that reached only the first device packet
        // would pass a check on device 0.
        EXPECT_EQ(packet->GetDrawItem(size_t(0))->GetDeviceDrawItem(1)->m_drawInstanceArgs.m_instanceCount, 6u);

        // The builder handed its packet out; a second End without requests gives nothing.
        EXPECT_EQ(builder.End(), nullptr);

        // A clone rebuilds every device packet.
        DrawPacketBuilder cloner(0b11);
        VQStd::intrusive_ptr<DrawPacket> clone = cloner.Clone(packet.get());
        ASSERT_TRUE(clone);
        ASSERT_EQ(clone->GetDrawItemCount(), 3u);
        EXPECT_EQ(clone->GetDrawListIndex(DrawListTag(3), 0x2), 1u);
        // The clone must have its own device packets. Sharing them would let an edit of one packet
        // change the other.
        EXPECT_NE(clone->GetDeviceDrawPacket(1), packet->GetDeviceDrawPacket(1));
        EXPECT_EQ(clone->GetDrawItem(size_t(2))->GetDeviceDrawItem(1), const_cast<DeviceDrawPacket*>(clone->GetDeviceDrawPacket(1))->GetDrawItem(2));
        // The source was edited to 6 instances, but the clone has 1. As with a single device
        // packet, the edit of the items' count is not carried over.
        EXPECT_EQ(clone->GetDrawItem(size_t(0))->GetDeviceDrawItem(0)->m_drawInstanceArgs.m_instanceCount, 1u);
    }

    // Each device builder's End calls the caller's allocator. One that used the multi-device builder (adding a
    // request, setting scissors) reached the device builders not yet ended: their packets got more items than the
    // others', and the packet's mask claimed a list none of its items was in.
    TEST_F(MultiDeviceDrawPacketTest, AnAllocatorUsingTheBuilderLeavesEveryDevicePacketAsItWasAdded)
    {
        struct Case
        {
            const char* m_name;
            void (*m_use)(DrawPacketBuilder&);
        };
        // The second case also calls Begin with null, which asks for another allocator and starts
        // a packet while the current one is being ended. Neither may affect the packet in
        // progress. Tag 9 would show as a third item or as an extra bit in the mask.
        const Case cases[] = {
            { "adds a request",
                [](DrawPacketBuilder& builder)
                {
                    DrawPacketBuilder::DrawRequest request;
                    request.m_listTag = DrawListTag(9);
                    builder.AddDrawItem(request);
                } },
            { "begins again and adds a request",
                [](DrawPacketBuilder& builder)
                {
                    builder.Begin(nullptr);
                    DrawPacketBuilder::DrawRequest request;
                    request.m_listTag = DrawListTag(9);
                    builder.AddDrawItem(request);
                } },
            { "sets scissors",
                [](DrawPacketBuilder& builder)
                {
                    const std::vector<Scissor> scissors(8, Scissor(0, 0, 4, 4));
                    builder.SetScissors(scissors);
                } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Both allocators are declared before the builder and the packet. Locals are destroyed
            // in reverse order, so the device packets can still return their blocks.
            CountingAllocator blocks;
            ReenteringAllocator allocator(blocks);
            DrawPacketBuilder builder(0b11);
            builder.Begin(&allocator);
            builder.SetScissor(Scissor(1, 2, 30, 40));
            for (uint8_t tag : { 2, 6 })
            {
                DrawPacketBuilder::DrawRequest request;
                request.m_listTag = DrawListTag(tag);
                builder.AddDrawItem(request);
            }
            // The hook runs once, in the first allocation, when the other device's block has yet
            // to be requested.
            allocator.m_hook = [&builder, &c] { c.m_use(builder); };

            RecordingTrace trace;
            VQStd::intrusive_ptr<DrawPacket> packet = builder.End();
            ASSERT_TRUE(packet);
            ASSERT_EQ(packet->GetDrawItemCount(), 2u);
            EXPECT_EQ(packet->GetDrawListMask(), DrawListMask((1ull << 2) | (1ull << 6)));
            for (int device = 0; device < 2; ++device)
            {
                const DeviceDrawPacket* devicePacket = packet->GetDeviceDrawPacket(device);
                ASSERT_NE(devicePacket, nullptr);
                EXPECT_EQ(devicePacket->GetDrawItemCount(), 2u) << "device " << device;
                EXPECT_EQ(devicePacket->GetScissors().size(), 1u) << "device " << device;
                for (size_t i = 0; i < 2; ++i)
                {
                    // Comparing addresses item by item shows that the items still line up with
                    // those of each device packet, which equal counts alone would not prove.
                    EXPECT_EQ(packet->GetDrawItem(i)->GetDeviceDrawItem(device), const_cast<DeviceDrawPacket*>(devicePacket)->GetDrawItem(i));
                }
            }
            // The message is evaluated only when the check fails, that is, when there is at least
            // one assert, so front is not called on an empty list.
            EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        }
    }

    TEST_F(MultiDeviceDrawPacketTest, AnIndexPastTheItemsIsReportedAndReadsNothing)
    {
        DrawPacketBuilder builder(0b11);
        builder.Begin(nullptr);
        for (uint8_t tag : { 3, 6 })
        {
            DrawPacketBuilder::DrawRequest request;
            request.m_listTag = DrawListTag(tag);
            builder.AddDrawItem(request);
        }
        VQStd::intrusive_ptr<DrawPacket> packet = builder.End();
        ASSERT_TRUE(packet);
        const DeviceDrawPacket* devicePacket = packet->GetDeviceDrawPacket(1);
        ASSERT_NE(devicePacket, nullptr);
        // With two items, index 2 is the first that is out of range, and 200 lies far outside it.
        for (size_t index : { size_t(2), size_t(200) })
        {
            // A new recording for each index, so that the count below covers one pass of the loop.
            RecordingTrace trace;
            const DrawItemProperties properties = packet->GetDrawItemProperties(index);
            EXPECT_EQ(properties.m_item, nullptr) << index;
            // A filter mask of 0 shares no bit with any filter, so properties returned for a bad
            // index cannot pass a filter test.
            EXPECT_EQ(properties.m_drawFilterMask, 0u) << index;
            EXPECT_TRUE(packet->GetDrawListTag(index).IsNull()) << index;
            EXPECT_EQ(packet->GetDrawFilterMask(index), 0u) << index;
            const DeviceDrawItemProperties deviceProperties = devicePacket->GetDrawItemProperties(index);
            EXPECT_EQ(deviceProperties.m_item, nullptr) << index;
            EXPECT_EQ(deviceProperties.m_drawFilterMask, 0u) << index;
            EXPECT_TRUE(devicePacket->GetDrawListTag(index).IsNull()) << index;
            EXPECT_EQ(devicePacket->GetDrawFilterMask(index), 0u) << index;
            // Six reads are made, three on the packet and three on the device packet, and each has
            // to report once. A different number would mean that a read went through unreported or
            // reported twice.
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>(6, "Out of bounds array access!")) << index;
        }
    }

    // A device packet that could not be allocated used to leave its request in that device's builder: the
    // packet came back without that device, and the next packet's items pointed at the stale request there.
    TEST_F(MultiDeviceDrawPacketTest, AFailedDevicePacketDropsThePacketAndLeavesNothingForTheNext)
    {
        CountingAllocator allocator;
        DrawPacketBuilder builder(0b11);
        // The stencil value serves as a marker: read back from a device item, it tells which
        // request that item was built from.
        const auto request = [](uint8_t tag, uint8_t stencil)
        {
            DrawPacketBuilder::DrawRequest made;
            made.m_listTag = DrawListTag(tag);
            made.m_stencilRef = stencil;
            return made;
        };
        RecordingTrace trace;
        builder.Begin(&allocator);
        builder.AddDrawItem(request(3, 7));
        // The allocator refuses only from here on, after the request has reached the device
        // builders, so there is something that could be left behind.
        allocator.m_refuse = true;
        EXPECT_EQ(builder.End(), nullptr) << "a packet without its device packets cannot be drawn";
        EXPECT_FALSE(trace.Errors().empty());

        allocator.m_refuse = false;
        // The new build must hold tag 5 with stencil 9 alone. This differs from
        // DeviceDrawPacketBuilder used directly, where a failed End keeps its requests for another
        // try.
        builder.Begin(&allocator);
        builder.AddDrawItem(request(5, 9));
        VQStd::intrusive_ptr<DrawPacket> packet = builder.End();
        ASSERT_TRUE(packet);
        ASSERT_EQ(packet->GetDrawItemCount(), 1u);
        for (int device = 0; device < 2; ++device)
        {
            const DeviceDrawPacket* devicePacket = packet->GetDeviceDrawPacket(device);
            ASSERT_NE(devicePacket, nullptr);
            EXPECT_EQ(devicePacket->GetDrawItemCount(), 1u) << "device " << device;
            EXPECT_EQ(devicePacket->GetDrawListTag(0), DrawListTag(5)) << "device " << device;
            // A leftover from the failed build would show as stencil 7 here, even if the packet's
            // own count and tag were right.
            EXPECT_EQ(packet->GetDrawItem(size_t(0))->GetDeviceDrawItem(device)->m_stencilRef, 9) << "device " << device;
        }

        // The same for a clone: the failed device's cloned requests must not reach the next packet.
        allocator.m_refuse = true;
        EXPECT_EQ(builder.Clone(packet.get()), nullptr);
        allocator.m_refuse = false;
        builder.Begin(&allocator);
        builder.AddDrawItem(request(6, 4));
        VQStd::intrusive_ptr<DrawPacket> next = builder.End();
        ASSERT_TRUE(next);
        for (int device = 0; device < 2; ++device)
        {
            ASSERT_NE(next->GetDeviceDrawPacket(device), nullptr);
            EXPECT_EQ(next->GetDeviceDrawPacket(device)->GetDrawItemCount(), 1u) << "device " << device;
            // Stencil 4 belongs to the request just added. A 9 would mean that the requests of the
            // failed clone had stayed in a device builder.
            EXPECT_EQ(next->GetDrawItem(size_t(0))->GetDeviceDrawItem(device)->m_stencilRef, 4) << "device " << device;
        }
    }

    // A clone taken while a build was under way went through the device builders holding that build: its device
    // items were the pending requests', under the source's tags, and the next End read the packet the clone took.
    TEST_F(MultiDeviceDrawPacketTest, ACloneTakenDuringABuildLeavesTheBuildAsItWas)
    {
        // Tag and stencil are chosen together, 5 with 9 for the source and 3 with 7 for the
        // pending build, so that an item which mixes the two can be recognised.
        const auto request = [](uint8_t tag, uint8_t stencil)
        {
            DrawPacketBuilder::DrawRequest made;
            made.m_listTag = DrawListTag(tag);
            made.m_stencilRef = stencil;
            return made;
        };
        DrawPacketBuilder source(0b11);
        source.Begin(nullptr);
        source.AddDrawItem(request(5, 9));
        const VQStd::intrusive_ptr<DrawPacket> original = source.End();
        ASSERT_TRUE(original);

        DrawPacketBuilder builder(0b11);
        builder.Begin(nullptr);
        builder.AddDrawItem(request(3, 7));
        // The clone is taken from the builder that already holds a pending request. It has to come
        // out with the source's one item and nothing of the pending build.
        const VQStd::intrusive_ptr<DrawPacket> clone = builder.Clone(original.get());
        ASSERT_TRUE(clone);
        ASSERT_EQ(clone->GetDrawItemCount(), 1u);
        for (int device = 0; device < 2; ++device)
        {
            const DeviceDrawPacket* devicePacket = clone->GetDeviceDrawPacket(device);
            ASSERT_NE(devicePacket, nullptr);
            EXPECT_EQ(devicePacket->GetDrawItemCount(), 1u) << "device " << device;
            EXPECT_EQ(devicePacket->GetDrawListTag(0), DrawListTag(5)) << "device " << device;
            EXPECT_EQ(clone->GetDrawItem(size_t(0))->GetDeviceDrawItem(device)->m_stencilRef, 9) << "device " << device;
        }

        // No Begin and no new request come in between: the request added before the clone must
        // still be there and must be the only one.
        const VQStd::intrusive_ptr<DrawPacket> built = builder.End();
        ASSERT_TRUE(built);
        ASSERT_EQ(built->GetDrawItemCount(), 1u);
        // Only bit 3 may be set. Bit 5 would mean that the list of the cloned packet had leaked
        // into the build.
        EXPECT_EQ(built->GetDrawListMask(), DrawListMask(1ull << 3));
        for (int device = 0; device < 2; ++device)
        {
            ASSERT_NE(built->GetDeviceDrawPacket(device), nullptr);
            EXPECT_EQ(built->GetDeviceDrawPacket(device)->GetDrawListTag(0), DrawListTag(3)) << "device " << device;
            EXPECT_EQ(built->GetDrawItem(size_t(0))->GetDeviceDrawItem(device)->m_stencilRef, 7) << "device " << device;
        }
    }

    // A second Begin started an empty packet while the requests added before it stayed in the builder: the packet
    // ended with their items but without their lists in its mask, so those lists never drew them.
    TEST_F(MultiDeviceDrawPacketTest, ASecondBeginKeepsTheMaskOfTheRequestsItKeeps)
    {
        DrawPacketBuilder builder(0b11);
        DrawPacketBuilder::DrawRequest request;
        builder.Begin(nullptr);
        request.m_listTag = DrawListTag(3);
        builder.AddDrawItem(request);
        // A second Begin does not discard the pending request, so the packet has to come out with
        // two items, and with the lists of both in its mask.
        builder.Begin(nullptr);
        request.m_listTag = DrawListTag(5);
        builder.AddDrawItem(request);
        const VQStd::intrusive_ptr<DrawPacket> packet = builder.End();
        ASSERT_TRUE(packet);
        ASSERT_EQ(packet->GetDrawItemCount(), 2u);
        const DrawListMask both((1ull << 3) | (1ull << 5));
        EXPECT_EQ(packet->GetDrawListMask(), both);
        for (int device = 0; device < 2; ++device)
        {
            // The device packets keep masks of their own, so these have to agree with the packet's
            // mask on both devices.
            EXPECT_EQ(packet->GetDeviceDrawPacket(device)->GetDrawListMask(), both) << device;
        }
        EXPECT_NE(packet->GetDrawItem(DrawListTag(3), DrawFilterMaskDefaultValue), nullptr);
    }

    TEST_F(MultiDeviceDrawPacketTest, ARequestPastTheCapacityLeavesTheMaskAsTheItemsAre)
    {
        DrawPacketBuilder builder(0b11);
        builder.Begin(nullptr);
        DrawPacketBuilder::DrawRequest request;
        request.m_listTag = DrawListTag(1);
        for (size_t i = 0; i < DeviceDrawPacketBuilder::DrawItemCountMax; ++i)
        {
            builder.AddDrawItem(request);
        }
        // Created after the loop, so that it records just the request that goes past the capacity.
        RecordingTrace trace;
        request.m_listTag = DrawListTag(5);
        builder.AddDrawItem(request);
        // One assert is expected although the mask names two devices, so the refused request is
        // reported once and not once for each device.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "emplace_back cannot be invoked on full storage" });
        VQStd::intrusive_ptr<DrawPacket> packet = builder.End();
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->GetDrawItemCount(), DeviceDrawPacketBuilder::DrawItemCountMax);
        EXPECT_EQ(packet->GetDrawListMask(), DrawListMask(1ull << 1));
        for (int device = 0; device < 2; ++device)
        {
            // Checked on each device as well, since a request refused by the packet but accepted
            // by a device builder would leave the two with different lists.
            EXPECT_EQ(packet->GetDeviceDrawPacket(device)->GetDrawListMask(), DrawListMask(1ull << 1)) << device;
        }
    }

    TEST_F(MultiDeviceDrawPacketTest, ReportsMissingDevicesMasksAndTags)
    {
        RecordingTrace trace;
        GeometryView deviceZeroOnly(0b01);
        DrawPacketBuilder builder(0b11);
        builder.Begin(nullptr);
        builder.SetGeometryView(&deviceZeroOnly);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "GeometryView: No DeviceGeometryView found for device index 1\n" });
        // A geometry view that lacks one device is reported but not refused as a whole: device 1
        // gets null, while device 0 still gets its view.
        EXPECT_EQ(builder.GetDeviceDrawPacketBuilder(1)->GetGeometryView(), nullptr);
        EXPECT_NE(builder.GetDeviceDrawPacketBuilder(0)->GetGeometryView(), nullptr);

        trace.Clear();
        // The request has no tag, so it is skipped, with one warning for both devices. Nothing is
        // then left to build, which is why the End that follows gives null.
        builder.AddDrawItem(DrawPacketBuilder::DrawRequest{});
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{
            "DeviceDrawPacketBuilder: Attempted to add a draw item to draw packet with no draw list tag assigned. Skipping." });
        EXPECT_EQ(builder.End(), nullptr);

        trace.Clear();
        // Constructing with a mask of 0 and then calling Begin gives two errors. The recording was
        // cleared just before, so both belong to this builder.
        DrawPacketBuilder empty(0);
        empty.Begin(nullptr);
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "RPI::MultiDeviceObject::IterateDevices: Device mask is not initialized with a valid value.",
                                      "DrawPacketBuilder: DrawPacketBuilder not initialized" }));
        DrawPacketBuilder::DrawRequest request;
        request.m_listTag = DrawListTag(1);
        empty.AddDrawItem(request);
        // Without devices End still gives a packet. It counts the one request as an item but has
        // no device packets, so a packet that is not null does not prove that there is something
        // to draw on a device.
        VQStd::intrusive_ptr<DrawPacket> packet = empty.End();
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->GetDeviceDrawPacketCount(), 0u);
        EXPECT_EQ(packet->GetDrawItemCount(), 1u);

        // A copy keeps the mask and the device builders but starts its own packet.
        DrawPacketBuilder copy(builder);
        EXPECT_EQ(copy.GetDeviceMask(), 0b11u);
        EXPECT_EQ(copy.GetDeviceBuilderCount(), 2u);
        // Begin has not been called on the copy. It can take a request and end at once, without
        // using the packet of the builder it was copied from.
        copy.AddDrawItem(request);
        EXPECT_TRUE(copy.End());
    }
} // namespace
