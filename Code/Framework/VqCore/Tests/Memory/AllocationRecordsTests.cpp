#include <VqCore/Debug/AllocationRecords.h>
#include <VqCore/Memory/AllocatorManager.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cstring>
#include <functional>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
    using VQ::Debug::AllocationInfo;
    using VQ::Debug::AllocationRecords;
    using Mode = VQ::Debug::AllocationRecordMode;

    // Addresses only serve as keys unless memory is marked, so a small array
    // gives distinct, writable ones.
    struct RecordsFixture : ::testing::Test
    {
        AllocationRecords m_records{ 4, false, false, "RecordsTest" };
        alignas(16) std::array<unsigned char, 256> m_memory{};
        void* At(std::size_t offset) { return m_memory.data() + offset; }

        std::size_t Count()
        {
            std::size_t count = 0;
            m_records.EnumerateAllocations([&count](void*, const AllocationInfo&, unsigned char, std::size_t) { return ++count, true; });
            return count;
        }
        AllocationInfo Find(void* address)
        {
            AllocationInfo found;
            m_records.EnumerateAllocations(
                [&](void* entry, const AllocationInfo& info, unsigned char, std::size_t)
                {
                    if (entry == address)
                    {
                        found = info;
                    }
                    return true;
                });
            return found;
        }
    };

    TEST_F(RecordsFixture, StartsInTheManagersDefaultModeAndRecordsNothingThere)
    {
        EXPECT_EQ(m_records.GetMode(), Mode::RECORD_NO_RECORDS);
        EXPECT_STREQ(m_records.GetName(), "RecordsTest");
        EXPECT_EQ(m_records.MemoryGuardSize(), 0u);
        EXPECT_EQ(m_records.RegisterAllocation(At(0), 16, 8, 0), nullptr);
        EXPECT_EQ(m_records.GetRequestedBytes(), 0u);
        EXPECT_EQ(m_records.GetMaxNumAllocations(), 0u);
        EXPECT_EQ(Count(), 0u);
    }

    TEST_F(RecordsFixture, ModeChangesKeepOrDiscardTheEntries)
    {
        m_records.SetMode(Mode::RECORD_STACK_IF_NO_FILE_LINE);
        const AllocationInfo* info = m_records.RegisterAllocation(At(0), 16, 8, 0);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->m_byteSize, 16u);
        EXPECT_EQ(info->m_alignment, 8u);
        EXPECT_NE(info->m_stackFrames, nullptr);
        EXPECT_EQ(info->m_stackFramesCount, 4u);
        EXPECT_TRUE(info->m_stackFrames[0].IsValid());
        m_records.RegisterAllocation(At(32), 48, 16, 0);
        EXPECT_EQ(m_records.GetRequestedBytes(), 64u);
        EXPECT_EQ(m_records.GetRequestedBytesPeak(), 64u);

        m_records.SetMode(Mode::RECORD_STACK_NEVER);
        EXPECT_EQ(Count(), 2u);
        EXPECT_NE(Find(At(0)).m_stackFrames, nullptr);
        // Without stack frames in mode 1.
        EXPECT_EQ(m_records.RegisterAllocation(At(96), 8, 8, 0)->m_stackFrames, nullptr);

        m_records.SetMode(Mode::RECORD_NO_RECORDS);
        EXPECT_EQ(Count(), 0u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 0u);
        EXPECT_EQ(m_records.GetRequestedBytesPeak(), 0u);
        EXPECT_EQ(m_records.GetMaxNumAllocations(), 0u);
    }

    TEST_F(RecordsFixture, UnregisteringChecksWhatTheCallerSupplies)
    {
        VqTest::RecordingTrace trace;
        m_records.SetMode(Mode::RECORD_STACK_NEVER);
        m_records.RegisterAllocation(At(0), 16, 8, 0);
        m_records.RegisterAllocation(At(32), 16, 8, 0);

        m_records.UnregisterAllocation(At(128), 16, 8, nullptr);
        EXPECT_TRUE(trace.Reports().empty());
        EXPECT_EQ(Count(), 2u);

        AllocationInfo removed;
        m_records.UnregisterAllocation(At(0), 24, 4, &removed);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Mismatched byteSize at deallocation! You supplied an invalid value!",
                                       "Mismatched alignment at deallocation! You supplied an invalid value!" }));
        EXPECT_EQ(removed.m_byteSize, 16u);
        EXPECT_EQ(removed.m_stackFrames, nullptr);
        EXPECT_EQ(Count(), 1u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 16u);
        EXPECT_EQ(m_records.GetMaxNumAllocations(), 2u);
    }

    TEST(AllocationRecords, MarksFreedMemoryOnlyForTheSuppliedSize)
    {
        AllocationRecords records(0, true, true, "Marking");
        records.SetMode(Mode::RECORD_STACK_NEVER);
        std::array<unsigned char, 32> memory{};
        records.RegisterAllocation(memory.data(), 16, 1, 0);
        records.UnregisterAllocation(memory.data(), 16, 0, nullptr);
        EXPECT_EQ(std::count(memory.begin(), memory.begin() + 16, 0xCD), 16);
        EXPECT_EQ(memory[16], 0);

        memory.fill(0);
        records.RegisterAllocation(memory.data(), 16, 1, 0);
        records.UnregisterAllocation(memory.data(), 0, 0, nullptr);
        EXPECT_EQ(std::count(memory.begin(), memory.end(), 0), 32);
    }

    // A size the records call invalid must not decide how many bytes are
    // overwritten: past the recorded block lies someone else's memory.
    TEST(AllocationRecords, MarkingNeverWritesPastTheRecordedBlock)
    {
        struct Case
        {
            std::size_t recorded;
            std::size_t supplied;
            std::size_t marked;
        };
        for (const Case& c : { Case{ 16, 32, 16 }, Case{ 16, 8, 8 }, Case{ 8, 64, 8 } })
        {
            VqTest::RecordingTrace trace;
            AllocationRecords records(0, false, true, "Marking");
            records.SetMode(Mode::RECORD_STACK_NEVER);
            std::array<unsigned char, 64> memory{};
            records.RegisterAllocation(memory.data(), c.recorded, 1, 0);
            records.UnregisterAllocation(memory.data(), c.supplied, 0, nullptr);
            EXPECT_EQ(trace.Asserts().size(), 1u) << c.recorded << " " << c.supplied;
            EXPECT_EQ(std::count(memory.begin(), memory.begin() + c.marked, 0xCD), static_cast<std::ptrdiff_t>(c.marked));
            EXPECT_EQ(std::count(memory.begin() + c.marked, memory.end(), 0), static_cast<std::ptrdiff_t>(64 - c.marked))
                << c.recorded << " " << c.supplied;
        }
    }

    TEST_F(RecordsFixture, ASecondRegistrationReportsAndReplacesTheEntry)
    {
        VqTest::RecordingTrace trace;
        m_records.SetMode(Mode::RECORD_STACK_NEVER);
        m_records.RegisterAllocation(At(0), 16, 8, 0);
        m_records.RegisterAllocation(At(0), 40, 8, 0);
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_NE(trace.Asserts()[0].find("is already allocated and in the records!"), std::string::npos);
        // The old entry was printed before it was replaced.
        EXPECT_NE(trace.Printfs()[0].find("Size: 16 Alignment: 8"), std::string::npos);
        EXPECT_EQ(Count(), 1u);
        EXPECT_EQ(Find(At(0)).m_byteSize, 40u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 40u);
    }

    TEST_F(RecordsFixture, ReallocationMovesTheEntryOrRegistersAFreshOne)
    {
        m_records.SetMode(Mode::RECORD_STACK_NEVER);
        m_records.RegisterReallocation(nullptr, At(0), 16, 8, 0);
        EXPECT_EQ(Find(At(0)).m_byteSize, 16u);
        EXPECT_EQ(m_records.GetMaxNumAllocations(), 1u);

        m_records.RegisterReallocation(At(0), At(64), 48, 16, 0);
        EXPECT_EQ(Count(), 1u);
        EXPECT_EQ(Find(At(64)).m_byteSize, 48u);
        EXPECT_EQ(Find(At(64)).m_alignment, 16u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 48u);
        EXPECT_EQ(m_records.GetRequestedBytesPeak(), 48u);
        EXPECT_EQ(m_records.GetMaxNumAllocations(), 1u);

        m_records.ResizeAllocation(At(64), 8);
        EXPECT_EQ(Find(At(64)).m_byteSize, 8u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 8u);
        EXPECT_EQ(m_records.GetRequestedBytesPeak(), 48u);

        VqTest::RecordingTrace trace;
        m_records.ResizeAllocation(At(0), 8);
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_NE(trace.Asserts()[0].find("Could not find address"), std::string::npos);
    }

    TEST_F(RecordsFixture, FailedReallocationKeepsTheOldBlocksEntry)
    {
        // A reallocation that returns null leaves the old block where it was: its
        // entry stays, and no block is ever recorded at the null address.
        m_records.SetMode(Mode::RECORD_STACK_NEVER);
        m_records.RegisterAllocation(At(0), 16, 8, 0);
        m_records.RegisterReallocation(At(0), nullptr, 64, 16, 0);
        EXPECT_EQ(Count(), 1u);
        EXPECT_EQ(Find(At(0)).m_byteSize, 16u);
        EXPECT_EQ(Find(At(0)).m_alignment, 8u);
        EXPECT_EQ(Find(nullptr).m_byteSize, 0u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 16u);
        m_records.UnregisterAllocation(At(0), 16, 8, nullptr);
        EXPECT_EQ(Count(), 0u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 0u);
    }

    TEST_F(RecordsFixture, EnumerationStopsAtTheFirstFalse)
    {
        m_records.SetMode(Mode::RECORD_STACK_NEVER);
        for (std::size_t i = 0; i < 5; ++i)
        {
            m_records.RegisterAllocation(At(i * 16), 16, 8, 0);
        }
        int calls = 0;
        std::size_t total = 0;
        m_records.EnumerateAllocations(
            [&](void*, const AllocationInfo&, unsigned char levels, std::size_t numRecords)
            {
                ++calls;
                total = numRecords;
                EXPECT_EQ(levels, 4);
                return false;
            });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(total, 5u);

        VqTest::RecordingTrace trace;
        m_records.EnumerateAllocations(nullptr);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Bad function call!" });
    }

    TEST(PrintAllocationsCB, DetailedFormShowsFileLineAndTotal)
    {
        VqTest::RecordingTrace trace;
        AllocationInfo info;
        info.m_byteSize = 24;
        info.m_alignment = 8;
        info.m_name = "block";
        info.m_fileName = "file.cpp";
        info.m_lineNum = 12;
        EXPECT_TRUE(VQ::Debug::PrintAllocationsCB(true, true)(nullptr, info, 0, 7));
        const std::vector<std::string> lines = trace.Printfs();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].rfind("Memory: Allocation Name: \"block\" Addr: 0", 0), 0u);
        EXPECT_EQ(lines[1], "Memory:  file.cpp (12)\n");
        EXPECT_EQ(lines[2], "Memory: Total number of allocation records 7\n");

        trace.Clear();
        VQ::Debug::PrintAllocationsCB(false, false)(nullptr, info, 0, 7);
        ASSERT_EQ(trace.Printfs().size(), 1u);
        EXPECT_NE(trace.Printfs()[0].find("Allocation Addr: 0"), std::string::npos);
    }

    // The callback runs on a copy without the lock: it may free, add and discard entries, even all of them.
    TEST_F(RecordsFixture, EnumerationCallbackMayChangeTheRecordsItWalks)
    {
        m_records.SetMode(Mode::RECORD_STACK_IF_NO_FILE_LINE);
        for (std::size_t i = 0; i < 4; ++i)
        {
            m_records.RegisterAllocation(At(i * 16), 16, 8, 0);
        }
        std::size_t visited = 0;
        m_records.EnumerateAllocations(
            [&](void* address, const AllocationInfo& info, unsigned char, std::size_t numRecords)
            {
                EXPECT_EQ(numRecords, 4u);
                EXPECT_NE(info.m_stackFrames, nullptr);
                m_records.UnregisterAllocation(address, 16, 8, nullptr);
                m_records.RegisterAllocation(static_cast<unsigned char*>(address) + 128, 32, 8, 0);
                ++visited;
                return true;
            });
        EXPECT_EQ(visited, 4u);
        EXPECT_EQ(Count(), 4u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 4u * 32u);

        std::size_t calls = 0;
        m_records.EnumerateAllocations(
            [&](void*, const AllocationInfo& info, unsigned char, std::size_t)
            {
                m_records.SetMode(Mode::RECORD_NO_RECORDS);
                m_records.SetMode(Mode::RECORD_STACK_IF_NO_FILE_LINE);
                // The copy's frames are its own: the discarded entries took theirs with them.
                EXPECT_NE(info.m_stackFrames, nullptr);
                return ++calls < 10;
            });
        EXPECT_EQ(calls, 4u);
        EXPECT_EQ(Count(), 0u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 0u);
    }

    // The allocator that owns the records may go while its records are walked (the walk reports to whoever
    // tears the allocator down): the walk goes on over its copy and reads nothing of the records after that.
    TEST(AllocationRecords, EnumerationCallbackMayDestroyTheRecords)
    {
        auto* records = new AllocationRecords{ 3, false, false, "Destroyed" };
        records->SetMode(Mode::RECORD_STACK_IF_NO_FILE_LINE);
        alignas(16) std::array<unsigned char, 64> memory{};
        for (std::size_t i = 0; i < 3; ++i)
        {
            records->RegisterAllocation(memory.data() + i * 16, 16, 8, 0);
        }
        std::vector<unsigned char> levels;
        records->EnumerateAllocations(
            [&](void*, const AllocationInfo& info, unsigned char numStackLevels, std::size_t numRecords)
            {
                EXPECT_EQ(numRecords, 3u);
                EXPECT_NE(info.m_stackFrames, nullptr);
                levels.push_back(numStackLevels);
                delete records;
                records = nullptr;
                return true;
            });
        // Only the first call found the records alive; the others still get what the walk started with.
        EXPECT_EQ(levels, (std::vector<unsigned char>{ 3, 3, 3 }));
        delete records;
    }

    TEST_F(RecordsFixture, ReallocationInPlaceOrOntoAKnownBlockKeepsOneEntryPerBlock)
    {
        m_records.SetMode(Mode::RECORD_STACK_IF_NO_FILE_LINE);
        m_records.RegisterAllocation(At(0), 16, 8, 0);
        m_records.RegisterReallocation(At(0), At(0), 48, 8, 0);
        EXPECT_EQ(Count(), 1u);
        EXPECT_EQ(Find(At(0)).m_byteSize, 48u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 48u);
        EXPECT_EQ(m_records.GetRequestedBytesPeak(), 48u);

        VqTest::RecordingTrace trace;
        m_records.RegisterAllocation(At(64), 8, 8, 0); // a stale entry where the block now moves to
        m_records.RegisterReallocation(At(0), At(64), 24, 16, 0);
        EXPECT_EQ(Count(), 1u);
        EXPECT_EQ(Find(At(64)).m_byteSize, 24u);
        EXPECT_EQ(Find(At(64)).m_alignment, 16u);
        EXPECT_EQ(m_records.GetRequestedBytes(), 24u);
        m_records.UnregisterAllocation(At(64), 24, 16, nullptr);
        EXPECT_EQ(m_records.GetRequestedBytes(), 0u);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Any thread may register and unregister: the map and the counters stay whole under contention, with
    // enumerations and resizes running beside them.
    TEST(AllocationRecords, ConcurrentUseKeepsTheMapAndTheCountersWhole)
    {
        AllocationRecords records{ 2, false, false, "Concurrent" };
        records.SetMode(Mode::RECORD_STACK_IF_NO_FILE_LINE);
        constexpr std::size_t Threads = 4;
        constexpr std::size_t PerThread = 2000;
        const auto address = [](std::size_t thread, std::size_t i)
        { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x100000 + (thread * PerThread + i) * 16)); };
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < Threads; ++t)
        {
            threads.emplace_back(
                [&records, &address, t]
                {
                    for (std::size_t i = 0; i < PerThread; ++i)
                    {
                        records.RegisterAllocation(address(t, i), 16, 8, 0);
                        records.ResizeAllocation(address(t, i), 32);
                        if (i % 2 == 0)
                        {
                            records.UnregisterAllocation(address(t, i), 32, 8, nullptr);
                        }
                    }
                });
        }
        std::atomic<bool> stop{ false };
        std::thread walker(
            [&records, &stop]
            {
                while (!stop.load())
                {
                    records.EnumerateAllocations([](void*, const AllocationInfo& info, unsigned char, std::size_t)
                                                 { return info.m_byteSize == 16 || info.m_byteSize == 32; });
                }
            });
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        stop = true;
        walker.join();

        std::size_t count = 0;
        records.EnumerateAllocations([&count](void*, const AllocationInfo&, unsigned char, std::size_t) { return ++count, true; });
        EXPECT_EQ(count, Threads * PerThread / 2);
        EXPECT_EQ(records.GetRequestedBytes(), Threads * PerThread / 2 * 32);
        EXPECT_GE(records.GetRequestedBytesPeak(), records.GetRequestedBytes());
        EXPECT_EQ(records.GetMaxNumAllocations(), Threads * PerThread * 2);
    }

    // The manager and the application change the mode while other threads allocate: the entries made in
    // either recording mode stay, and each block is still counted once.
    TEST(AllocationRecords, ModeChangesWhileOtherThreadsRegister)
    {
        AllocationRecords records{ 2, false, false, "ModeChanges" };
        records.SetMode(Mode::RECORD_STACK_NEVER);
        constexpr std::size_t Blocks = 4000;
        std::atomic<bool> done{ false };
        std::thread allocator(
            [&records, &done]
            {
                for (std::size_t i = 0; i < Blocks; ++i)
                {
                    records.RegisterAllocation(reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x300000 + i * 16)), 16, 8, 0);
                }
                done = true;
            });
        bool withStacks = false;
        while (!done.load())
        {
            withStacks = !withStacks;
            records.SetMode(withStacks ? Mode::RECORD_STACK_IF_NO_FILE_LINE : Mode::RECORD_STACK_NEVER);
        }
        allocator.join();
        std::size_t count = 0;
        records.EnumerateAllocations([&count](void*, const AllocationInfo&, unsigned char, std::size_t) { return ++count, true; });
        EXPECT_EQ(count, Blocks);
        EXPECT_EQ(records.GetRequestedBytes(), Blocks * 16);
    }

    // A second application in the process configures the shared records while the first one's workers
    // allocate: the flags change under registrations and removals that read them. Each freed block is
    // then either marked whole or left whole, never torn, and every block is counted once.
    TEST(AllocationRecords, FlagChangesWhileOtherThreadsRegister)
    {
        AllocationRecords records{ 1, false, false, "FlagChanges" };
        records.SetMode(Mode::RECORD_STACK_IF_NO_FILE_LINE);
        constexpr std::size_t Blocks = 200;
        constexpr std::size_t BlockSize = 16;
        std::vector<unsigned char> memory(Blocks * BlockSize, 0);
        std::atomic<bool> done{ false };
        std::thread allocator(
            [&]
            {
                for (std::size_t i = 0; i < Blocks; ++i)
                {
                    void* block = memory.data() + i * BlockSize;
                    records.RegisterAllocation(block, BlockSize, 8, 0);
                    records.UnregisterAllocation(block, BlockSize, 8, nullptr);
                }
                done = true;
            });
        bool on = false;
        while (!done.load())
        {
            on = !on;
            records.MarkUallocatedMemory(on);
            records.SetDecodeImmediately(on);
            records.SetSaveNames(on);
            records.AutoIntegrityCheck(on);
        }
        allocator.join();
        for (std::size_t i = 0; i < Blocks; ++i)
        {
            const unsigned char* block = memory.data() + i * BlockSize;
            EXPECT_TRUE(std::all_of(block, block + BlockSize, [block](unsigned char b) { return b == block[0]; })) << i;
            EXPECT_TRUE(block[0] == 0 || block[0] == 0xCD) << i;
        }
        EXPECT_EQ(records.GetRequestedBytes(), 0u);
        EXPECT_EQ(records.GetMaxNumAllocations(), Blocks);
    }

    // A memory breakpoint reports from inside a registration or a resize; whatever hears the report may discard
    // every record (so may another thread at that moment). The discarded block then leaves no count behind, and
    // the registration hands out no pointer to the entry that is gone.
    TEST_F(RecordsFixture, RecordsDiscardedWhileABreakpointReportsLeaveNoCountBehind)
    {
        auto& manager = VQ::AllocatorManager::Instance();
        VQ::AllocatorManager::MemoryBreak sixteenBytes;
        sixteenBytes.byteSize = 16;
        manager.SetMemoryBreak(0, sixteenBytes);
        VqTest::RecordingTrace trace;
        const auto discardOnReport = [this](const VqTest::RecordingTrace::Report&) { m_records.SetMode(Mode::RECORD_NO_RECORDS); };

        m_records.SetMode(Mode::RECORD_STACK_NEVER);
        trace.m_onReport = discardOnReport;
        const AllocationInfo* stored = m_records.RegisterAllocation(At(0), 16, 8, 0);
        EXPECT_EQ(stored, nullptr);
        EXPECT_EQ(m_records.GetRequestedBytes(), 0u);
        EXPECT_EQ(m_records.GetRequestedBytesPeak(), 0u);
        EXPECT_EQ(m_records.GetMaxNumAllocations(), 0u);
        EXPECT_EQ(Count(), 0u);

        trace.m_onReport = std::function<void(const VqTest::RecordingTrace::Report&)>();
        m_records.SetMode(Mode::RECORD_STACK_NEVER);
        m_records.RegisterAllocation(At(0), 32, 8, 0);
        trace.m_onReport = discardOnReport;
        m_records.ResizeAllocation(At(0), 16);
        EXPECT_EQ(m_records.GetRequestedBytes(), 0u);
        EXPECT_EQ(m_records.GetMaxNumAllocations(), 0u);

        trace.m_onReport = std::function<void(const VqTest::RecordingTrace::Report&)>();
        m_records.SetMode(Mode::RECORD_STACK_NEVER);
        m_records.RegisterAllocation(At(0), 32, 8, 0);
        trace.m_onReport = discardOnReport;
        m_records.RegisterReallocation(At(0), At(64), 16, 8, 0);
        EXPECT_EQ(m_records.GetRequestedBytes(), 0u);
        EXPECT_EQ(m_records.GetRequestedBytesPeak(), 0u);
        EXPECT_EQ(Count(), 0u);

        trace.m_onReport = std::function<void(const VqTest::RecordingTrace::Report&)>();
        m_records.SetMode(Mode::RECORD_STACK_NEVER);
        m_records.RegisterAllocation(At(0), 16, 8, 0);
        trace.m_onReport = discardOnReport;
        m_records.UnregisterAllocation(At(0), 16, 8, nullptr);
        EXPECT_EQ(m_records.GetRequestedBytes(), 0u);
        trace.m_onReport = std::function<void(const VqTest::RecordingTrace::Report&)>();
        manager.ResetMemoryBreak(0);
    }
} // namespace
