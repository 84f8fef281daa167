/*
 * Exercises an allocator that hands out slices of three mapped frame buffers in rotation, moving a
 * position forward within a frame and changing buffer at FrameEnd. The tests drive Init, Allocate,
 * FrameEnd and Shutdown, then judge the outcome by the returned buffer's address, its views and
 * its offset. They share the fixture's m_trace, which collects asserts, errors and warnings, and
 * m_rhi, whose log counts map and unmap calls and can make them fail. Both build up over a test,
 * so several tests clear them just before the step they measure. Much of the file is about buffers
 * held too long, which must lose access to the memory while the handle itself stays usable.
 */
#include <Tests/RPI/BufferTestFixture.h>

#include <Lumora/RPI.Public/DynamicDraw/DynamicBufferAllocator.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        // Gives the mapped address of an allocation on one device. The list is empty once a buffer
        // has outlived its frame or its allocator, so this is for live allocations, with
        // deviceIndex below the number of devices.
        uint8_t* Address(const VQ::RHI::Ptr<DynamicBuffer>& buffer, int deviceIndex = 0)
        {
            return static_cast<uint8_t*>(buffer->GetBufferAddress().at(deviceIndex));
        }
    } // namespace

    using DynamicBufferAllocatorTest = BufferTest;

    TEST_F(DynamicBufferAllocatorTest, NothingIsAllocatedBeforeInitOrAfterShutdownAndASecondInitIsRefused)
    {
        DynamicBufferAllocator allocator;
        // With warnings switched on, the empty warning list at the end shows that Allocate after a
        // Shutdown is silent by itself, not merely because warnings are off.
        allocator.SetEnableAllocationWarning(true);
        EXPECT_FALSE(allocator.Allocate(4, 4));
        allocator.Init(64);
        EXPECT_TRUE(allocator.Allocate(4, 4));
        // The refused size is smaller than the first on purpose. After the 4 bytes already taken,
        // 16 more end at 20, which fits in 64 but not in 8, so the next allocation tells which
        // size is in force.
        allocator.Init(8);
        EXPECT_TRUE(m_trace.HasAssert("DynamicBufferAllocator was already initialized"));
        EXPECT_TRUE(allocator.Allocate(16, 4)) << "the refused Init changed nothing";
        m_trace.Clear();
        // Cleared so that the unmap count below belongs to the Shutdown alone; there is one unmap
        // for each of the three frame buffers.
        m_rhi->Log().Clear();
        allocator.Shutdown();
        EXPECT_EQ(m_rhi->Log().Count("BufferPool0.UnmapBufferInternal"), 3);
        EXPECT_FALSE(allocator.Allocate(4, 4));
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Warnings().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DynamicBufferAllocatorTest, AllocationsAreAlignedAndBumpThroughTheFramesBuffer)
    {
        DynamicBufferAllocator allocator;
        // Twelve bytes are just enough: 5 bytes leave the position at 5, alignment 4 moves it to
        // 8, and 4 more bytes end exactly at 12.
        allocator.Init(12);
        VQ::RHI::Ptr<DynamicBuffer> first = allocator.Allocate(5, 1);
        ASSERT_TRUE(first);
        EXPECT_EQ(allocator.GetBufferAddressOffset(first), 0u);
        VQ::RHI::Ptr<DynamicBuffer> aligned = allocator.Allocate(4, 4);
        ASSERT_TRUE(aligned);
        EXPECT_EQ(allocator.GetBufferAddressOffset(aligned), 8u) << "position 5 aligned up to 8";
        EXPECT_EQ(aligned->GetSize(), 4u);
        // The distance between the mapped addresses has to agree with the offsets, since both
        // describe the same place in one buffer.
        EXPECT_EQ(Address(aligned) - Address(first), 8);
        EXPECT_FALSE(allocator.Allocate(1, 1)) << "the buffer is full";

        // The next frame starts at position 0 of another buffer, so 5 bytes fit again although the
        // previous buffer was full.
        allocator.FrameEnd();
        ASSERT_TRUE(allocator.Allocate(5, 1));
        EXPECT_FALSE(allocator.Allocate(5, 4)) << "8 + 5 passes the end of 12";
        VQ::RHI::Ptr<DynamicBuffer> rest = allocator.Allocate(4, 1);
        ASSERT_TRUE(rest) << "the failed allocation left the position aligned at 8, and 8 + 4 fits exactly";
        EXPECT_EQ(allocator.GetBufferAddressOffset(rest), 8u);
        EXPECT_FALSE(allocator.Allocate(13, 1));
        EXPECT_FALSE(allocator.Allocate(4, 3)) << "not a power of two";
        EXPECT_TRUE(m_trace.Warnings().empty()) << "warnings are off by default";
    }

    // An alignment that points past the end of the buffer leaves no position to keep: the allocations after it
    // still get the room that is left.
    TEST_F(DynamicBufferAllocatorTest, AnAlignmentPastTheBufferLeavesTheRestOfTheFrameItsRoom)
    {
        // From position 1, the first alignment leads to 128 and the second to 2147483648, both
        // beyond 64. The second is the highest power of two a uint32_t can hold, so the refusal
        // must also work for positions near the top of the range.
        const uint32_t alignments[] = { 128u, 0x80000000u };
        for (const uint32_t alignment : alignments)
        {
            DynamicBufferAllocator allocator;
            allocator.Init(64);
            ASSERT_TRUE(allocator.Allocate(1, 1)) << alignment;
            EXPECT_FALSE(allocator.Allocate(8, alignment)) << alignment << ": aligned past the end of 64";
            // The position is still 1 after the refusal, so alignment 4 gives offset 4 and the 8
            // bytes end at 12. This differs from an aligned position that still lies inside the
            // buffer, which is kept even when the size does not fit.
            VQ::RHI::Ptr<DynamicBuffer> next = allocator.Allocate(8, 4);
            ASSERT_TRUE(next) << alignment << ": the frame lost its last 63 bytes to the refused alignment";
            EXPECT_EQ(allocator.GetBufferAddressOffset(next), 4u) << alignment;
        }
    }

    TEST_F(DynamicBufferAllocatorTest, FrameEndRotatesOverThreeBuffersAndViewsUseTheCurrentOne)
    {
        DynamicBufferAllocator allocator;
        allocator.Init(32);
        std::vector<uint8_t*> starts;
        std::vector<const VQ::RHI::Buffer*> buffers;
        // Four rounds over three buffers: the fourth has to land on the memory of the first.
        for (int frame = 0; frame < 4; ++frame)
        {
            VQ::RHI::Ptr<DynamicBuffer> allocation = allocator.Allocate(12, 4);
            ASSERT_TRUE(allocation) << frame;
            EXPECT_EQ(allocator.GetBufferAddressOffset(allocation), 0u) << frame;
            starts.push_back(Address(allocation));
            // The view names the buffer object while Address names the mapped memory. Both are
            // recorded because they have to rotate together; a view on one frame's buffer with
            // another frame's address would draw the wrong data.
            buffers.push_back(allocation->GetStreamBufferView(4).GetBuffer());
            allocator.FrameEnd();
        }
        EXPECT_NE(starts[0], starts[1]);
        EXPECT_NE(starts[1], starts[2]);
        EXPECT_NE(buffers[0], buffers[1]);
        EXPECT_NE(buffers[1], buffers[2]);
        EXPECT_NE(buffers[0], buffers[2]);
        EXPECT_EQ(starts[3], starts[0]) << "the first frame's memory comes back after three frames";
        EXPECT_EQ(buffers[3], buffers[0]);

        // Four FrameEnd calls have brought the rotation to the second buffer (4 modulo 3 is 1),
        // hence the comparison with buffers[1]. These 8 bytes push the next allocation off the
        // start, so a view that forgot the offset would be noticed.
        allocator.Allocate(8, 4);
        VQ::RHI::Ptr<DynamicBuffer> indices = allocator.Allocate(12, 4);
        ASSERT_TRUE(indices);
        const VQ::RHI::IndexBufferView indexView = indices->GetIndexBufferView(VQ::RHI::IndexFormat::Uint16);
        EXPECT_EQ(indexView.GetByteOffset(), 8u);
        EXPECT_EQ(indexView.GetByteCount(), 12u);
        EXPECT_EQ(indexView.GetIndexFormat(), VQ::RHI::IndexFormat::Uint16);
        EXPECT_EQ(indexView.GetBuffer(), buffers[1]);
        // Asked through the allocator this time, the view must still cover the allocation's 12
        // bytes, not the whole buffer; a stride of 6 makes that two elements.
        const VQ::RHI::StreamBufferView streamView = allocator.GetStreamBufferView(indices, 6);
        EXPECT_EQ(streamView.GetByteOffset(), 8u);
        EXPECT_EQ(streamView.GetByteCount(), 12u);
        EXPECT_EQ(streamView.GetByteStride(), 6u);
    }

    TEST_F(DynamicBufferAllocatorTest, WriteCopiesAtMostTheAllocationsSize)
    {
        DynamicBufferAllocator allocator;
        allocator.Init(16);
        VQ::RHI::Ptr<DynamicBuffer> allocation = allocator.Allocate(4, 4);
        VQ::RHI::Ptr<DynamicBuffer> next = allocator.Allocate(4, 4);
        ASSERT_TRUE(allocation && next);
        // The two allocations lie back to back at offsets 0 and 4, so this fill of 8 bytes covers
        // both. A write running over the end of the first would change the first byte of the
        // second.
        std::memset(Address(allocation), 0xAA, 8);
        const uint8_t bytes[5] = { 1, 2, 3, 4, 5 };
        // A write shorter than the allocation is accepted and leaves the tail as it was.
        EXPECT_TRUE(allocation->Write(bytes, 2));
        EXPECT_EQ(std::vector<uint8_t>(Address(allocation), Address(allocation) + 4), (std::vector<uint8_t>{ 1, 2, 0xAA, 0xAA }));
        // One byte too many refuses the whole write instead of cutting it to 4 bytes. Had it been
        // cut, byte 2 would hold 3 and no longer 0xAA.
        EXPECT_FALSE(allocation->Write(bytes, 5));
        EXPECT_TRUE(m_trace.HasAssert("Can't write data out of range"));
        EXPECT_EQ(Address(allocation)[2], 0xAA) << "nothing was copied";
        EXPECT_EQ(Address(next)[0], 0xAA);
    }

    TEST_F(DynamicBufferAllocatorTest, BuffersKeptPastTheirAllocatorRefuseToWriteOrDescribeItsMemory)
    {
        // One way of ending an allocator. The function takes the unique_ptr by reference so that a
        // case can destroy the allocator and not just shut it down.
        struct Case
        {
            const char* m_name;
            void (*m_end)(std::unique_ptr<DynamicBufferAllocator>&);
        };
        const Case cases[] = {
            { "Shutdown", [](std::unique_ptr<DynamicBufferAllocator>& allocator) { allocator->Shutdown(); } },
            { "Shutdown, then destruction",
                [](std::unique_ptr<DynamicBufferAllocator>& allocator)
                {
                    allocator->Shutdown();
                    allocator.reset();
                } },
            { "destruction while initialised", [](std::unique_ptr<DynamicBufferAllocator>& allocator) { allocator.reset(); } },
        };
        const uint8_t bytes[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        for (const Case& c : cases)
        {
            auto allocator = std::make_unique<DynamicBufferAllocator>();
            allocator->Init(64);
            ASSERT_TRUE(allocator->Allocate(8, 4)) << c.m_name;
            // This handle keeps the buffer object alive through the end of the allocator, but it
            // does not keep the memory behind it. The object therefore has to learn that its
            // memory is gone.
            VQ::RHI::Ptr<DynamicBuffer> kept = allocator->Allocate(8, 4);
            ASSERT_TRUE(kept) << c.m_name;
            ASSERT_TRUE(kept->Write(bytes, 8)) << c.m_name;
            // Cleared so that the exact comparison below sees the one error of the refused write
            // and nothing from the setup.
            m_trace.Clear();
            c.m_end(allocator);
            // The memory was unmapped, or went with the allocator: a write or a view would reach it.
            ASSERT_FALSE(kept->Write(bytes, 8)) << c.m_name;
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RPI: The dynamic buffer outlived its allocator; nothing was written" }) << c.m_name;
            EXPECT_TRUE(kept->GetBufferAddress().empty()) << c.m_name;
            EXPECT_EQ(kept->GetIndexBufferView(VQ::RHI::IndexFormat::Uint16).GetBuffer(), nullptr) << c.m_name;
            EXPECT_EQ(kept->GetStreamBufferView(4).GetBuffer(), nullptr) << c.m_name;
            // The size is still answered after the cut-off, unlike the address and the views,
            // which would lead to the memory.
            EXPECT_EQ(kept->GetSize(), 8u) << c.m_name;
        }
    }

    // An allocation is the frame's: after three frame ends its memory is handed out again, and after one its offset
    // would be measured against another frame's buffer.
    TEST_F(DynamicBufferAllocatorTest, BuffersKeptPastTheirFrameRefuseToWriteOrDescribeMemory)
    {
        const uint8_t bytes[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        // After one or two frame ends another buffer is current; after three the rotation is back
        // on the buffer this allocation came from, and after four it has gone past it. The third
        // is the dangerous case, because the old address then belongs to a new allocation.
        for (const int frameEnds : { 1, 2, 3, 4 })
        {
            DynamicBufferAllocator allocator;
            allocator.Init(64);
            // These 16 bytes place the kept allocation at bytes 16 to 23. The current allocation
            // further down takes bytes 0 to 31, so after three frame ends a stale write would land
            // in the middle of it and spoil the 0xAA pattern.
            ASSERT_TRUE(allocator.Allocate(16, 4)) << frameEnds;
            VQ::RHI::Ptr<DynamicBuffer> kept = allocator.Allocate(8, 4);
            ASSERT_TRUE(kept) << frameEnds;
            for (int frame = 0; frame < frameEnds; ++frame)
            {
                allocator.FrameEnd();
            }
            VQ::RHI::Ptr<DynamicBuffer> current = allocator.Allocate(32, 4);
            ASSERT_TRUE(current) << frameEnds;
            std::memset(Address(current), 0xAA, 32);
            m_trace.Clear();
            EXPECT_FALSE(kept->Write(bytes, 8)) << frameEnds;
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "RPI: The dynamic buffer outlived its frame; nothing was written" })
                << frameEnds;
            EXPECT_EQ(std::vector<uint8_t>(Address(current), Address(current) + 32), std::vector<uint8_t>(32, 0xAA))
                << frameEnds << ": the current frame's allocation was overwritten";
            EXPECT_TRUE(kept->GetBufferAddress().empty()) << frameEnds;
            EXPECT_EQ(kept->GetIndexBufferView(VQ::RHI::IndexFormat::Uint16).GetBuffer(), nullptr) << frameEnds;
            EXPECT_EQ(kept->GetStreamBufferView(4).GetBuffer(), nullptr) << frameEnds;
            // The way through the allocator has to refuse as well, otherwise a caller could still
            // get a view from a stale buffer.
            EXPECT_EQ(allocator.GetStreamBufferView(kept, 4).GetBuffer(), nullptr) << frameEnds;
            // The refusal applies to the old allocation alone; one made in the current frame on
            // the same allocator is unaffected.
            EXPECT_TRUE(current->Write(bytes, 8)) << frameEnds << ": the frame's own allocation still writes";
            EXPECT_EQ(current->GetStreamBufferView(4).GetByteOffset(), 0u) << frameEnds;
        }
    }

    // A renderer stopped before it ever started shuts its allocator down before the first Init: that Init still
    // gives buffers that write into their memory and describe it.
    TEST_F(DynamicBufferAllocatorTest, AShutdownBeforeTheFirstInitLeavesTheAllocatorUsable)
    {
        DynamicBufferAllocator allocator;
        // Nothing has been mapped yet. This call must not leave the allocator marked as ended, or
        // the buffers of the following Init would be cut off from birth.
        allocator.Shutdown();
        allocator.Init(64);
        VQ::RHI::Ptr<DynamicBuffer> allocation = allocator.Allocate(4, 4);
        ASSERT_TRUE(allocation);
        const uint8_t bytes[4] = { 1, 2, 3, 4 };
        EXPECT_TRUE(allocation->Write(bytes, 4));
        // One device, therefore one address; the fixture with two devices at the end of the file
        // expects two.
        ASSERT_EQ(allocation->GetBufferAddress().size(), 1u);
        EXPECT_EQ(std::vector<uint8_t>(Address(allocation), Address(allocation) + 4), (std::vector<uint8_t>{ 1, 2, 3, 4 }));
        EXPECT_NE(allocation->GetStreamBufferView(4).GetBuffer(), nullptr);
        EXPECT_TRUE(m_trace.Errors().empty());
        allocator.Shutdown();
        EXPECT_FALSE(allocation->Write(bytes, 4)) << "cut off again by the Shutdown that follows it";
    }

    // A renderer stopped and started again (a device lost and recreated) initialises its allocator once more.
    TEST_F(DynamicBufferAllocatorTest, AnInitAfterAShutdownGivesUsableBuffersAgain)
    {
        DynamicBufferAllocator allocator;
        allocator.Init(64);
        // Held across the Shutdown and the second Init. Its writes must stay refused even though
        // the allocator is running again, so the cut-off has to belong to the Init the buffer came
        // from.
        VQ::RHI::Ptr<DynamicBuffer> before = allocator.Allocate(4, 4);
        ASSERT_TRUE(before);
        allocator.Shutdown();
        // A different size from the first Init lets the end of the test tell them apart: 4 bytes
        // and then 28 fill 32 exactly, and one more byte is refused, whereas 64 would have had
        // room.
        allocator.Init(32);
        VQ::RHI::Ptr<DynamicBuffer> allocation = allocator.Allocate(4, 4);
        ASSERT_TRUE(allocation) << ::testing::PrintToString(m_trace.Asserts());
        const uint8_t bytes[4] = { 5, 6, 7, 8 };
        EXPECT_TRUE(allocation->Write(bytes, 4));
        EXPECT_EQ(std::vector<uint8_t>(Address(allocation), Address(allocation) + 4), (std::vector<uint8_t>{ 5, 6, 7, 8 }));
        EXPECT_TRUE(allocator.Allocate(28, 1)) << "the second Init starts at the front of its buffer";
        EXPECT_FALSE(allocator.Allocate(1, 1)) << "the second Init's size holds";
        EXPECT_FALSE(before->Write(bytes, 4)) << "a buffer of the first Init stays cut off";
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        allocator.Shutdown();
    }

    // A frame buffer the back end would not map leaves the Init undone: the allocator then counts as not started,
    // and the next Init maps all three again instead of being refused for good.
    TEST_F(DynamicBufferAllocatorTest, AnInitWhoseBufferCannotBeMappedLeavesTheNextInitFree)
    {
        const char* const map = "BufferPool0.MapBufferInternal";
        struct Case
        {
            const char* m_name;
            int m_failingMap; // which map of the Init fails, from 1, and the ones after it
        };
        const Case cases[] = { { "the first", 1 }, { "the second", 2 }, { "the third", 3 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            DynamicBufferAllocator allocator;
            int maps = 0;
            // The callback counts the map calls and switches on the failure when the chosen one is
            // reached, so earlier maps succeed while that one and any later ones fail.
            m_rhi->Log().RunOn(map,
                [this, &maps, &c, map]
                {
                    if (++maps == c.m_failingMap)
                    {
                        m_rhi->Log().FailOn(map, VQ::RHI::ResultCode::Fail);
                    }
                });
            // Drops the unmaps of the previous round's Shutdown, which would otherwise be counted
            // as clean-up of this Init.
            m_rhi->Log().Clear();
            allocator.Init(64);
            // The callback refers to locals of this loop round, so it is removed before they go
            // out of scope. Lifting the failure as well lets the second Init below map normally.
            m_rhi->Log().RunOn(map, {});
            m_rhi->Log().StopFailing(map);
            // Buffers mapped before the failure have to be unmapped again: none when the first map
            // fails, two when the third does.
            EXPECT_EQ(m_rhi->Log().Count("BufferPool0.UnmapBufferInternal"), c.m_failingMap - 1) << "no mapping is left open";
            // Three rounds try every position of the rotation, so that a buffer mapped before the
            // failure cannot serve by accident. FrameEnd has to be harmless on an allocator that
            // is not started.
            for (int frame = 0; frame < 3; ++frame)
            {
                EXPECT_FALSE(allocator.Allocate(4, 4)) << frame;
                allocator.FrameEnd();
            }

            m_trace.Clear();
            allocator.Init(64);
            EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
            for (int frame = 0; frame < 3; ++frame)
            {
                EXPECT_TRUE(allocator.Allocate(4, 4)) << "every frame's buffer serves: " << frame;
                allocator.FrameEnd();
            }
            allocator.Shutdown();
        }
    }

    // The warnings are given once per run, so this is the one test that enables them.
    TEST_F(DynamicBufferAllocatorTest, EachFailureWarnsOncePerRunAndOnlyWithWarningsEnabled)
    {
        DynamicBufferAllocator allocator;
        allocator.Init(16);
        // Fails while warnings are off. This must not use up the single warning for an oversized
        // request, which is still expected in the list at the end.
        EXPECT_FALSE(allocator.Allocate(17, 4));
        EXPECT_TRUE(m_trace.Warnings().empty());
        allocator.SetEnableAllocationWarning(true);
        ASSERT_TRUE(allocator.Allocate(16, 4)) << "exactly the whole buffer";
        // Two failures for the same reason on a full buffer add one warning between them.
        EXPECT_FALSE(allocator.Allocate(1, 1));
        EXPECT_FALSE(allocator.Allocate(1, 1));
        allocator.FrameEnd();
        EXPECT_FALSE(allocator.Allocate(17, 4)) << "larger than a buffer even at the start of a frame";
        EXPECT_FALSE(allocator.Allocate(17, 4));
        // A separate allocator with warnings on adds nothing for a reason already reported, so the
        // once-only rule is shared between allocators and not kept in each.
        DynamicBufferAllocator other;
        other.Init(16);
        other.SetEnableAllocationWarning(true);
        EXPECT_FALSE(other.Allocate(17, 4));
        // The order follows the first reported failure of each kind: the full buffer comes before
        // the oversized request.
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "RPI: DynamicBufferAllocator::Allocate: no more buffer space is available",
            "RPI: DynamicBufferAllocator::Allocate: try to allocate buffer which size is larger than the ring buffer size" }));
    }

    // The renderer initialises its allocator with the device and shuts it down with it, and a lost device takes
    // it round again: every order of the two leaves the frame buffers mapped once, and a second round allocates
    // from the front of its buffers as the first did.
    TEST_F(DynamicBufferAllocatorTest, InitAndShutdownInEveryOrderMapTheFrameBuffersOnce)
    {
        // Keeps the allocator together with the buffers taken from it. Members are destroyed in
        // reverse order, so the kept buffers are released before the allocator.
        struct Held
        {
            DynamicBufferAllocator m_allocator;
            std::vector<VQ::RHI::Ptr<DynamicBuffer>> m_kept;
        };
        const std::string map = "BufferPool0.MapBufferInternal";
        const std::string unmap = "BufferPool0.UnmapBufferInternal";
        VqTest::LifecycleCalls<Held> calls;
        calls.make = [this]
        {
            // Starts the map and unmap counts at zero for each new allocator, since the state text
            // below is computed from them.
            m_rhi->Log().Clear();
            return std::make_unique<Held>();
        };
        calls.start = [](Held& held)
        {
            held.m_allocator.Init(64);
            return held.m_allocator.IsInitialized();
        };
        // Buffers kept from earlier use are first shown to refuse writes, then dropped, so the
        // state text after a stop lists no allocations.
        calls.stop = [](Held& held)
        {
            held.m_allocator.Shutdown();
            const uint8_t bytes[4] = {};
            for (const VQ::RHI::Ptr<DynamicBuffer>& kept : held.m_kept)
            {
                EXPECT_FALSE(kept->Write(bytes, 4)) << "a buffer kept past the shutdown still writes";
            }
            held.m_kept.clear();
        };
        // Puts the observable state into one line of text. Maps minus unmaps gives the buffers
        // still mapped, and every kept allocation adds its offset and size; after one use from the
        // front of a buffer the text ends in "@0+5 @8+8".
        calls.state = [this, map, unmap](Held& held)
        {
            std::string text = "initialised=" + std::to_string(held.m_allocator.IsInitialized()) +
                " open maps=" + std::to_string(m_rhi->Log().Count(map) - m_rhi->Log().Count(unmap));
            for (const VQ::RHI::Ptr<DynamicBuffer>& kept : held.m_kept)
            {
                text += " @" + std::to_string(held.m_allocator.GetBufferAddressOffset(kept)) + "+" + std::to_string(kept->GetSize());
            }
            return text;
        };
        calls.failingStart = [](Held& held)
        {
            held.m_allocator.Init(0); // no buffer of no bytes
            return held.m_allocator.IsInitialized();
        };
        // Size 5 comes first so that the second allocation has to be aligned from 5 up to 8. A
        // failed ASSERT_TRUE leaves this lambda only, not the test around it.
        calls.use = [](Held& held)
        {
            const uint8_t bytes[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
            for (const uint32_t size : { 5u, 8u })
            {
                VQ::RHI::Ptr<DynamicBuffer> allocation = held.m_allocator.Allocate(size, 4);
                ASSERT_TRUE(allocation);
                EXPECT_TRUE(allocation->Write(bytes, size));
                EXPECT_EQ(std::vector<uint8_t>(Address(allocation), Address(allocation) + size), std::vector<uint8_t>(bytes, bytes + size));
                held.m_kept.push_back(allocation);
            }
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    // The same fixture with two devices, so an allocation carries one address for each of them.
    class TwoDeviceDynamicBufferAllocatorTest : public BufferTest
    {
    protected:
        int DeviceCount() const override { return 2; }
    };

    TEST_F(TwoDeviceDynamicBufferAllocatorTest, AllocationsHaveAnAddressOnEveryDeviceAndWriteReachesThemAll)
    {
        DynamicBufferAllocator allocator;
        allocator.Init(32);
        // Its result is not needed; it moves the position so that the next allocation starts at 4.
        // That offset is one number for both devices, although their mapped addresses differ.
        allocator.Allocate(4, 4);
        VQ::RHI::Ptr<DynamicBuffer> allocation = allocator.Allocate(8, 4);
        ASSERT_TRUE(allocation);
        ASSERT_EQ(allocation->GetBufferAddress().size(), 2u);
        EXPECT_NE(Address(allocation, 0), Address(allocation, 1));
        EXPECT_EQ(allocator.GetBufferAddressOffset(allocation), 4u);
        const uint8_t bytes[3] = { 7, 8, 9 };
        EXPECT_TRUE(allocation->Write(bytes, 3));
        // The last of the three written bytes is read back on both devices, which shows that a
        // single Write copied the full range to each.
        EXPECT_EQ(Address(allocation, 0)[2], 9);
        EXPECT_EQ(Address(allocation, 1)[2], 9);
    }
} // namespace RpiTest
