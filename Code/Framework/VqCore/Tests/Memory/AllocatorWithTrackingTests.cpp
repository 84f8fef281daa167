/*
 * Exercises the bookkeeping that VQ::IAllocatorWithTracking adds to an allocator, without
 * allocating any memory through it. A stub answers the allocation calls with empty results, while
 * the tests feed the records and counters by hand. Records carry the requested sizes and allocated
 * bytes go in through separate calls, so both calls are needed to keep the totals in step. A
 * recording trace captures asserts, errors and prints, and is cleared between steps so that a
 * check sees only the messages of its own step.
 */
#include <VqCore/Memory/IAllocatorWithTracking.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
    class TrackingAllocator : public VQ::IAllocatorWithTracking
    {
    public:
        VQ::AllocateAddress allocate(size_type, align_type) override { return {}; }
        size_type deallocate(pointer, size_type, align_type) override { return 0; }
        VQ::AllocateAddress reallocate(pointer, size_type, align_type) override { return {}; }
        size_type get_allocated_size(pointer, align_type) const override { return 0; }
    };

    struct TrackingFixture : ::testing::Test
    {
        TrackingAllocator m_allocator;
        // The tests use this buffer for its addresses only, as keys of records. Being one array,
        // it gives those addresses a defined order.
        alignas(16) unsigned char m_memory[128]{};
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(TrackingFixture, CountersAndRecordsAgree)
    {
        // The higher address is recorded first on purpose: the list must come back sorted by
        // address, not by order of insertion.
        m_allocator.AddAllocationRecord(m_memory + 64, 10, 16, 8);
        m_allocator.AddAllocated(16);
        m_allocator.AddAllocationRecord(m_memory, 20, 32, 16);
        m_allocator.AddAllocated(32);
        EXPECT_EQ(m_allocator.GetAllocationCount(), 2u);
        EXPECT_EQ(m_allocator.GetRequested(), 30u);
        EXPECT_EQ(m_allocator.GetAllocated(), 48u);
        EXPECT_EQ(m_allocator.NumAllocatedBytes(), 48u);
        // Fragmentation is allocated minus requested: (16 + 32) - (10 + 20) = 18.
        EXPECT_EQ(m_allocator.GetFragmented(), 18u);

        const std::vector<VQ::AllocationRecord> records = m_allocator.GetAllocationRecords();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].m_address, m_memory);
        EXPECT_EQ(records[1].m_address, m_memory + 64);
        EXPECT_EQ(records[1].m_alignment, 8u);
        EXPECT_FALSE(records[0].m_allocationStackTrace.empty());
        EXPECT_LE(records[0].m_allocationStackTrace.size(), VQ::AllocationRecord::MaxStackFrames);

        m_allocator.RemoveAllocationRecord(m_memory, 20, 32);
        m_allocator.RemoveAllocated(32);
        // With the 20 of 32 block gone, 16 - 10 = 6 remains.
        EXPECT_EQ(m_allocator.GetFragmented(), 6u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(TrackingFixture, MisuseIsReportedAndTheFirstRecordKept)
    {
        m_allocator.AddAllocationRecord(m_memory, 10, 16, 8);
        // A second record for a live address is refused with one assert. The requested total
        // therefore stays 10 and does not become 109.
        m_allocator.AddAllocationRecord(m_memory, 99, 99, 8);
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_NE(m_trace.Asserts()[0].find("already exists"), std::string::npos);
        const std::vector<std::string> printed = m_trace.Printfs();
        EXPECT_NE(std::find(printed.begin(), printed.end(), "Memory: with this one:"), printed.end());
        EXPECT_EQ(m_allocator.GetRequested(), 10u);

        m_trace.Clear();
        m_allocator.RemoveAllocationRecord(m_memory + 32, 10, 16);
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_NE(m_trace.Asserts()[0].find("was not found"), std::string::npos);

        m_trace.Clear();
        // Both sizes differ from the recorded 10 and 16, which gives two asserts in this order.
        // The record is still removed, so the count drops to 0.
        m_allocator.RemoveAllocationRecord(m_memory, 11, 17);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Mismatch on requested size", "Mismatch on allocated size" }));
        EXPECT_EQ(m_allocator.GetAllocationCount(), 0u);
    }

    TEST_F(TrackingFixture, PrintingListsTheRecordsAsAnError)
    {
        // An empty list is a plain print, while a list with records also counts as an error, as
        // the second half of the test expects.
        m_allocator.PrintAllocations();
        ASSERT_EQ(m_trace.Printfs().size(), 1u);
        EXPECT_NE(m_trace.Printfs()[0].find("There are no allocations in allocator 0"), std::string::npos);
        EXPECT_NE(m_trace.Printfs()[0].find("(IAllocatorWithTracking)\n"), std::string::npos);

        m_trace.Clear();
        m_allocator.AddAllocationRecord(m_memory, 10, 16, 8);
        m_allocator.PrintAllocations();
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        // rfind with position 0 can only match at the start, so this tests the prefix of the
        // message.
        EXPECT_EQ(m_trace.Errors()[0].rfind("Memory: There are 1 allocations in allocator 0", 0), 0u);
        EXPECT_NE(m_trace.Printfs()[0].find(", Requested: 10, Allocated: 16, Alignment: 8\n"), std::string::npos);
    }

    TEST(IAllocatorWithTracking, TypeIdentityCoversBothInterfaces)
    {
        TrackingAllocator allocator;
        EXPECT_EQ(allocator.RTTI_GetType(), VQ::Uuid::CreateString("{FACD0B30-2983-46CB-8D48-EFB0E0637510}"));
        // The stub declares no type identity of its own, so the interface's name is reported.
        EXPECT_STREQ(allocator.RTTI_GetTypeName(), "IAllocatorWithTracking");
        EXPECT_TRUE(allocator.RTTI_IsTypeOf(VQ::IAllocator::RTTI_Type()));
        EXPECT_TRUE(allocator.RTTI_IsTypeOf(VQ::IAllocatorTrackingRecorder::RTTI_Type()));
        // The recorder is a second base, so its address may differ from the object's. The cast
        // must yield the same adjusted pointer as static_cast.
        EXPECT_EQ(VQ::RttiCast<VQ::IAllocatorTrackingRecorder>(&allocator), static_cast<VQ::IAllocatorTrackingRecorder*>(&allocator));
    }

    // Several threads add and remove records of one allocator; a reader copies and prints beside them.
    TEST_F(TrackingFixture, ConcurrentRecordsAndCountersStayWhole)
    {
        constexpr std::size_t Threads = 4;
        constexpr std::size_t PerThread = 500;
        // Made-up addresses, used as keys and not read here. Each thread gets its own range:
        // thread 1 with i = 2 gives 0x200000 + 502 * 16 = 0x201F60.
        const auto address = [](std::size_t thread, std::size_t i)
        { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x200000 + (thread * PerThread + i) * 16)); };
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < Threads; ++t)
        {
            // The index is captured by value because the loop goes on changing it. The address
            // lambda can be captured by reference since it outlives the joins.
            threads.emplace_back(
                [this, &address, t]
                {
                    for (std::size_t i = 0; i < PerThread; ++i)
                    {
                        m_allocator.AddAllocationRecord(address(t, i), 8, 16, 8);
                        m_allocator.AddAllocated(16);
                        if (i % 2 == 1)
                        {
                            m_allocator.RemoveAllocationRecord(address(t, i), 8, 16);
                            m_allocator.RemoveAllocated(16);
                        }
                    }
                });
        }
        for (int i = 0; i < 20; ++i)
        {
            const std::vector<VQ::AllocationRecord> copy = m_allocator.GetAllocationRecords();
            // EXPECT rather than ASSERT: an early return here would destroy threads that are still
            // joinable, which terminates the process.
            EXPECT_TRUE(std::is_sorted(copy.begin(), copy.end()));
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        // Odd indices are removed again, so 4 * 500 / 2 = 1000 records remain, with 8000 bytes
        // requested and 16000 allocated.
        EXPECT_EQ(m_allocator.GetAllocationCount(), Threads * PerThread / 2);
        EXPECT_EQ(m_allocator.GetRequested(), Threads * PerThread / 2 * 8);
        EXPECT_EQ(m_allocator.GetAllocated(), Threads * PerThread / 2 * 16);
        EXPECT_EQ(m_allocator.GetFragmented(), Threads * PerThread / 2 * 8);
        EXPECT_TRUE(m_trace.Asserts().empty());
        m_trace.Clear();
        m_allocator.PrintAllocations();
        EXPECT_EQ(m_trace.Errors().size(), 1u);
    }
} // namespace
