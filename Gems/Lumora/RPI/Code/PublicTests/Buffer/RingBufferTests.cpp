/*
 * Drives a ring of three buffers through its public calls, on a fixture that supplies the buffer
 * system, readable pool memory and a call log. An advancing update steps to the next slot, creates
 * or grows the buffer there and writes to it; a plain update writes to the current slot only, so
 * it needs a buffer made by an earlier advance or create. Contents are checked by reading pool
 * memory back, and mapping by counting calls in the log, which is cleared just before the call in
 * question.
 */
#include <Tests/RPI/BufferTestFixture.h>

#include <Lumora/RPI.Public/Buffer/RingBuffer.h>

namespace RpiTest
{
    using RingBufferTest = BufferTest;

    TEST_F(RingBufferTest, ANewRingHasNoBufferAndItsUpdatesFail)
    {
        RingBuffer ring("Frame", CommonBufferPoolType::DynamicInputAssembly, 4u);
        const uint8_t bytes[4] = {};
        EXPECT_FALSE(ring.IsCurrentBufferValid());
        EXPECT_EQ(ring.GetCurrentBufferIndex(), 0u);
        EXPECT_EQ(ring.GetCurrentBufferView(), nullptr);
        // Both overloads, the one pointer and the pointer per device index, have to refuse while
        // the current slot holds no buffer. The size and the sources are valid here, so the empty
        // slot is the only reason to fail.
        EXPECT_FALSE(ring.UpdateCurrentBufferData(bytes, 4));
        EXPECT_FALSE(ring.UpdateCurrentBufferData(VQStd::unordered_map<int, const void*>{ { 0, bytes } }, 4));
        EXPECT_FALSE(ring.IsCurrentBufferValid()) << "an update neither creates nor moves on";
        EXPECT_EQ(ring.GetCurrentBufferIndex(), 0u);

        RingBuffer broken("Broken", CommonBufferPoolType::Invalid, 4u);
        // Advancing has to create a buffer, and there is no pool for this type to create it from.
        // The call reports the error, returns false and leaves the slot empty.
        EXPECT_FALSE(broken.AdvanceCurrentBufferAndUpdateData(bytes, 4));
        EXPECT_FALSE(broken.IsCurrentBufferValid());
        EXPECT_TRUE(SawError("Common buffer pool type 8 doesn't exist"));
    }

    TEST_F(RingBufferTest, EachFullUpdateMovesToTheNextOfThreeBuffersAndGrowsItOnDemand)
    {
        RingBuffer ring("Frame", CommonBufferPoolType::DynamicInputAssembly, 4u);
        const VQ::RHI::BufferPool& pool = *m_system->GetCommonBufferPool(CommonBufferPoolType::DynamicInputAssembly);
        std::vector<uint8_t> bytes = { 1, 2, 3, 4, 5, 6, 7, 8 };
        std::vector<Buffer*> slots(3, nullptr);
        // The index starts at 0 and moves before the write, so the first update lands in slot 1,
        // the second in slot 2, and the third wraps round to slot 0.
        const uint32_t expectedSlots[] = { 1, 2, 0 };
        for (uint32_t expected : expectedSlots)
        {
            ASSERT_TRUE(ring.AdvanceCurrentBufferAndUpdateData(bytes.data(), 8));
            EXPECT_EQ(ring.GetCurrentBufferIndex(), expected);
            ASSERT_TRUE(ring.IsCurrentBufferValid());
            // The raw pointers serve only to compare identity, here between slots and later to see
            // whether a slot kept its buffer.
            slots[expected] = ring.GetCurrentBuffer().get();
            EXPECT_EQ(Memory(*ring.GetCurrentBuffer(), pool), bytes);
            EXPECT_EQ(std::string(ring.GetCurrentBuffer()->GetRHIBuffer()->GetName().GetStringView()), "Frame");
        }
        EXPECT_NE(slots[0], slots[1]);
        EXPECT_NE(slots[1], slots[2]);
        EXPECT_NE(slots[0], slots[2]);

        // The fourth update comes back to slot 1: a smaller update keeps its buffer, a larger one grows it exactly.
        const uint8_t small[4] = { 9, 9, 9, 9 };
        ASSERT_TRUE(ring.AdvanceCurrentBufferAndUpdateData(small, 4));
        EXPECT_EQ(ring.GetCurrentBuffer().get(), slots[1]);
        EXPECT_EQ(ring.GetCurrentBuffer()->GetBufferSize(), 8u);
        // Resizing keeps the first 8 bytes and appends twelve of 0xEE, so the comparison at the
        // end covers the old range and the grown one.
        bytes.resize(20, 0xEE);
        // These two updates go to slots 2 and 0. They bring the ring round so that the next one
        // meets the 8 byte buffer in slot 1 and has to grow it.
        ring.AdvanceCurrentBufferAndUpdateData(bytes.data(), 20);
        ring.AdvanceCurrentBufferAndUpdateData(bytes.data(), 20);
        ASSERT_TRUE(ring.AdvanceCurrentBufferAndUpdateData(VQStd::unordered_map<int, const void*>{ { 0, bytes.data() } }, 20));
        EXPECT_EQ(ring.GetCurrentBufferIndex(), 1u);
        // Growing happens inside the same Buffer object: the pointer is unchanged while the size
        // goes from 8 to 20.
        EXPECT_EQ(ring.GetCurrentBuffer().get(), slots[1]);
        EXPECT_EQ(ring.GetCurrentBuffer()->GetBufferSize(), 20u);
        // The view has to follow the growth as well: 20 bytes at the ring's element size of 4 give
        // 5 elements.
        EXPECT_EQ(ring.GetCurrentBuffer()->GetBufferViewDescriptor().m_elementCount, 5u);
        EXPECT_EQ(Memory(*ring.GetCurrentBuffer(), pool), bytes);

        const uint8_t patch[2] = { 0x11, 0x22 };
        // Offset 18 plus 2 bytes ends exactly at the size of 20, the last range that fits, so byte
        // 19 takes the second patch byte. Offset 19 below would end at 21 and is refused.
        EXPECT_TRUE(ring.UpdateCurrentBufferData(patch, 2, 18));
        EXPECT_EQ(Memory(*ring.GetCurrentBuffer(), pool)[19], 0x22);
        m_rhi->Log().Clear();
        // Zero bytes count as a success, and the buffer is not even mapped for them.
        EXPECT_TRUE(ring.UpdateCurrentBufferData(patch, 0, 0));
        EXPECT_EQ(m_rhi->Log().Count("BufferPool0.MapBufferInternal"), 0);
        EXPECT_FALSE(ring.UpdateCurrentBufferData(patch, 2, 19)) << "past the end";
    }

    TEST_F(RingBufferTest, APerDeviceUpdateThatCopiesNothingLeavesTheBufferUnmapped)
    {
        RingBuffer ring("Frame", CommonBufferPoolType::DynamicInputAssembly, 4u);
        const uint8_t bytes[4] = { 1, 2, 3, 4 };
        ASSERT_TRUE(ring.AdvanceCurrentBufferAndUpdateData(bytes, 4));
        // No source, a null source, a source only for a device the buffer does not have: nothing reaches the buffer,
        // and a mapping it opened on the way stays open for good.
        const VQStd::unordered_map<int, const void*> sources[] = { {}, { { 0, nullptr } }, { { 7, bytes } } };
        for (const auto& source : sources)
        {
            m_rhi->Log().Clear();
            EXPECT_FALSE(ring.UpdateCurrentBufferData(source, 4)) << source.size();
            // Comparing the two counts accepts an update that never maps as well as one that maps
            // and unmaps again; only an unbalanced mapping fails.
            EXPECT_EQ(m_rhi->Log().Count("BufferPool0.MapBufferInternal"), m_rhi->Log().Count("BufferPool0.UnmapBufferInternal"))
                << source.size();
        }
        // The buffer still takes the next update.
        const uint8_t next[4] = { 5, 6, 7, 8 };
        m_rhi->Log().Clear();
        EXPECT_TRUE(ring.UpdateCurrentBufferData(VQStd::unordered_map<int, const void*>{ { 0, next } }, 4));
        EXPECT_EQ(m_rhi->Log().Count("BufferPool0.UnmapBufferInternal"), 1);
        EXPECT_EQ(Memory(*ring.GetCurrentBuffer(), *m_system->GetCommonBufferPool(CommonBufferPoolType::DynamicInputAssembly)),
            std::vector<uint8_t>(next, next + 4));
    }

    TEST_F(RingBufferTest, ARingOfAFormatHasTypedBuffersAndOneOfAnElementSizeStructuredOnes)
    {
        RingBuffer typed("Typed", CommonBufferPoolType::ReadOnly, VQ::RHI::Format::R32G32_FLOAT);
        // Creating works on the current slot without advancing, which is why the index is still 0
        // afterwards.
        typed.CreateOrResizeCurrentBuffer(64);
        ASSERT_TRUE(typed.IsCurrentBufferValid());
        EXPECT_EQ(typed.GetCurrentBufferIndex(), 0u);
        EXPECT_EQ(typed.GetCurrentBuffer()->GetBufferViewDescriptor().m_elementFormat, VQ::RHI::Format::R32G32_FLOAT);
        // One R32G32_FLOAT element takes 8 bytes, so 64 bytes hold 8 of them, and the buffer's
        // alignment is that same element size.
        EXPECT_EQ(typed.GetCurrentBuffer()->GetBufferViewDescriptor().m_elementCount, 8u);
        EXPECT_EQ(typed.GetCurrentBuffer()->GetRHIBuffer()->GetDescriptor().m_alignment, 8u);
        EXPECT_NE(typed.GetCurrentBufferView(), nullptr);

        RingBuffer structured("Structured", CommonBufferPoolType::ReadOnly, 12u);
        structured.CreateOrResizeCurrentBuffer(36);
        ASSERT_TRUE(structured.IsCurrentBufferValid());
        // A structured view has no format, so its layout comes from the element size alone: 36
        // bytes at 12 each give 3 elements.
        EXPECT_EQ(structured.GetCurrentBuffer()->GetBufferViewDescriptor().m_elementFormat, VQ::RHI::Format::Unknown);
        EXPECT_EQ(structured.GetCurrentBuffer()->GetBufferViewDescriptor().m_elementSize, 12u);
        EXPECT_EQ(structured.GetCurrentBuffer()->GetBufferViewDescriptor().m_elementCount, 3u);
    }
} // namespace RpiTest
