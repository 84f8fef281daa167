/*
 * Tests the debugging layer of the heap, which records each allocation, adds a 16-byte guard
 * behind it and fills new and released memory with a pattern. Most tests commit one misuse, such
 * as an overflow or a second release, then look for the matching assert in the trace and check
 * that the heap's totals and free lists are still right. Others cover the report, the leak listing
 * at destruction, callbacks into the heap from the trace, and a random workload. The last one runs
 * in a child process whose memory is used up, because that state cannot be undone.
 */
#include "HphaTestHelpers.h"

#include <Tests/Support/BoundedAddressSpace.h>
#include <Tests/Support/Deadline.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    using VqTest::Address;
    using VqTest::DebugHeap;
    using VqTest::HphaExpression;

    constexpr unsigned char Pattern[4] = { 0xFF, 0xC0, 0xC0, 0xFF };

    // Checks the half-open range [from, to). Offsets count from the start of the block, so a check
    // that begins at 8 still compares with the right byte of the four.
    bool HoldsPattern(const void* ptr, size_t from, size_t to)
    {
        const auto* bytes = static_cast<const unsigned char*>(ptr);
        for (size_t k = from; k < to; ++k)
        {
            if (bytes[k] != Pattern[k % 4])
            {
                return false;
            }
        }
        return true;
    }

    struct HphaDebug : testing::Test
    {
        // Declared before the heap and thus destroyed after it, so the trace is still there to
        // receive what the heap's destructor reports.
        VqTest::HeapTrace m_trace;
        std::unique_ptr<DebugHeap> m_heap = std::make_unique<DebugHeap>();

        // The streamed message is evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        void ExpectQuiet() const { EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front(); }
    };

    TEST_F(HphaDebug, EveryRequestCarriesASixteenByteGuard)
    {
        struct Case
        {
            size_t m_size;
            bool m_inBucket;
            size_t m_provided;
        };
        // The guard is added before a size is chosen: 1 + 16 = 17 takes a 24-byte element and 496
        // + 16 = 512 just fits the largest one. 497 + 16 = 513 goes to the tree, which rounds up
        // to 528.
        for (const Case& c : { Case{ 8, true, 24 }, Case{ 1, true, 24 }, Case{ 496, true, 512 }, Case{ 497, false, 528 } })
        {
            const VQ::AllocateAddress a = m_heap->allocate(c.m_size, 8);
            EXPECT_EQ(m_heap->ptr_in_bucket(a), c.m_inBucket) << c.m_size;
            EXPECT_EQ(a.m_size, c.m_provided) << c.m_size;
            // The usable size leaves out the guard but includes the rounding: 24 - 16 = 8 even for
            // a request of 1 byte.
            EXPECT_EQ(m_heap->size(a), c.m_provided - 16) << c.m_size;
            // Requested bytes are kept per source and include the guard but not the rounding, so a
            // request of 1 counts as 17.
            EXPECT_EQ(m_heap->requested_bytes(c.m_inBucket ? DebugHeap::DEBUG_SOURCE_BUCKETS : DebugHeap::DEBUG_SOURCE_TREE),
                c.m_size + 16);
            m_heap->deallocate(a, c.m_size, 8);
            EXPECT_EQ(m_heap->requested_bytes(DebugHeap::DEBUG_SOURCE_BUCKETS) + m_heap->requested_bytes(DebugHeap::DEBUG_SOURCE_TREE), 0u);
        }
        ExpectQuiet();
    }

    TEST_F(HphaDebug, NewAndReleasedMemoryIsFilledWithThePattern)
    {
        void* a = m_heap->allocate(40, 8);
        EXPECT_TRUE(HoldsPattern(a, 0, 40));
        const auto* guard = static_cast<const unsigned char*>(a) + 40;
        for (int i = 1; i < 16; ++i)
        {
            // The cast back to a byte makes the difference wrap: with a seed of 250 the byte at
            // index 10 is 4, and 4 - 250 is 10 modulo 256.
            EXPECT_EQ(static_cast<unsigned char>(guard[i] - guard[0]), i) << "guard bytes count up from the seed";
        }
        void* keep = m_heap->allocate(40, 8); // keeps the page alive after the release
        m_heap->deallocate(a);
        // The first 8 bytes are left out because the free list keeps its link there.
        EXPECT_TRUE(HoldsPattern(a, 8, 40)) << "past the free link the released element holds the pattern";
        m_heap->deallocate(keep);
        ExpectQuiet();
    }

    TEST_F(HphaDebug, OverflowIntoTheGuardIsReportedWithTheAllocationStack)
    {
        // One size for each source: 30 is served by a bucket and 3000 by the tree.
        for (size_t size : { 30u, 3000u })
        {
            m_trace.Clear();
            m_trace.Clear();
            auto* a = static_cast<unsigned char*>(m_heap->allocate(size, 8).m_value);
            // Flips bits in the first guard byte. XOR with a nonzero value changes the byte
            // whatever it holds, which storing a fixed value would not ensure.
            a[size] ^= 0x5A;
            m_heap->deallocate(a);
            EXPECT_TRUE(m_trace.Saw(HphaExpression("it->check_guard()", "overflow"))) << size;
            EXPECT_NE(m_trace.OutputText().find("HpAllocator|"), std::string::npos) << "the allocation stack is printed";
        }
        EXPECT_EQ(m_heap->allocated(), 0u) << "the blocks were still released";
    }

    TEST_F(HphaDebug, DoubleReleaseIsReportedAndSkipped)
    {
        void* a = m_heap->allocate(64, 8);
        void* b = m_heap->allocate(64, 8);
        m_heap->deallocate(a);
        const size_t before = m_heap->allocated();
        // A refused release returns 0 and leaves the allocated total alone.
        EXPECT_EQ(m_heap->deallocate(a), 0u);
        EXPECT_TRUE(m_trace.Saw(HphaExpression("false", "double delete or pointer not in this allocator")));
        EXPECT_EQ(m_heap->allocated(), before);
        // The element went back to its page once only: two new blocks are distinct.
        void* c = m_heap->allocate(64, 8);
        void* d = m_heap->allocate(64, 8);
        EXPECT_NE(c, d);
        // The first pointer is not released again here, because its element may now belong to one
        // of the two new blocks.
        for (void* p : { b, c, d })
        {
            m_heap->deallocate(p);
        }
    }

    // A released block is no longer the caller's to resize: the heap reports it, as for a second release, and
    // must not go on to hand the block out again while it lies among the free ones.
    TEST_F(HphaDebug, ReallocatingAReleasedBlockIsReportedAndRefused)
    {
        struct Case
        {
            size_t size, newSize, alignment;
        };
        // Together the rows reach reallocation in buckets and in the tree, with the default and
        // with larger alignments, since the refusal has to hold on every one of these paths.
        const Case cases[] = {
            { 64, 64, 8 },     // element to the same element
            { 64, 40, 8 },     // element to a smaller element
            { 64, 64, 32 },    // aligned element
            { 2000, 3000, 8 }, // tree block in place or moved
            { 2000, 3000, 64 },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            void* a = m_heap->allocate(c.size, c.alignment);
            m_heap->deallocate(a);
            const size_t before = m_heap->allocated();
            const VQ::AllocateAddress moved = m_heap->reallocate(a, c.newSize, c.alignment);
            EXPECT_EQ(static_cast<void*>(moved), nullptr) << c.size << " to " << c.newSize;
            // The condition is that a record was found for the address. The first release removed
            // it, so the lookup comes back empty.
            EXPECT_TRUE(m_trace.Saw(HphaExpression("it != this->end()"))) << c.size;
            EXPECT_EQ(m_heap->allocated(), before) << c.size;
            void* b = m_heap->allocate(c.size, c.alignment);
            void* d = m_heap->allocate(c.size, c.alignment);
            // Had the refused call put the block to use or freed it again, it could now be handed
            // out twice.
            EXPECT_NE(b, d) << c.size;
            // The refused call returned null, so this also checks that the new allocation
            // succeeded.
            EXPECT_NE(b, static_cast<void*>(moved)) << c.size;
            m_heap->deallocate(b);
            m_heap->deallocate(d);
        }
    }

    TEST_F(HphaDebug, ReleaseWithASmallerSizeThanRequestedIsReported)
    {
        void* a = m_heap->allocate(100, 8);
        // The condition requires the recorded size to be no more than the size handed in. Passing
        // the size first asked for satisfies it, while 90 for a block of 100 does not.
        m_heap->deallocate(a, 90, 8);
        EXPECT_TRUE(m_trace.Saw(HphaExpression("(debugInfo.size <= size)")));
    }

    TEST_F(HphaDebug, ReportShowsTotalsAtLevelThreeAndOnlyStacksBelow)
    {
        void* a = m_heap->allocate(100, 8);
        // Below level 3 the totals and the block list are left out, but the allocation stacks are
        // still written, through the trace's output rather than its prints.
        m_trace.SetTraceLogLevel(2);
        m_heap->report();
        EXPECT_EQ(m_trace.Printed(), "");
        EXPECT_NE(m_trace.OutputText().find("HpAllocator|"), std::string::npos);

        m_trace.SetTraceLogLevel(3);
        m_trace.Clear();
        m_heap->report();
        char expected[256];
        // The whole text is compared, so any change to the report's layout must be made here too.
        // 116 is the request of 100 plus the guard, 120 is the element that holds it, and the
        // block line shows the caller's own 100.
        snprintf(expected, sizeof(expected),
            "REPORT =================================================\nTotal requested size=116 bytes\n"
            "Total allocated size=120 bytes\nCurrently allocated blocks:\nptr=%zX, size=100\n"
            "===========================================================\n",
            static_cast<size_t>(Address(a)));
        EXPECT_EQ(m_trace.Printed(), expected);
        EXPECT_NE(m_trace.OutputText().find("HpAllocator|"), std::string::npos);
        m_heap->deallocate(a);
        ExpectQuiet();
    }

    // The report held the records' lock while it printed: a trace that, on being told, allocated from the heap or
    // asked it its totals waited for ever on the lock its own thread held.
    TEST_F(HphaDebug, ATraceThatAsksTheHeapDuringTheReportIsAnswered)
    {
        struct Row
        {
            const char* name;
            std::function<void(DebugHeap&)> ask;
        };
        const Row rows[] = {
            { "allocates and frees", [](DebugHeap& heap) { heap.deallocate(heap.allocate(24, 8).m_value); } },
            { "asks its requested bytes", [](DebugHeap& heap) { EXPECT_EQ(heap.requested_bytes(DebugHeap::DEBUG_SOURCE_BUCKETS), 116u); } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            void* a = m_heap->allocate(100, 8);
            size_t asked = 0;
            // Called for each message while the report is still running, so the heap is entered
            // again by the thread that is inside it.
            m_trace.m_onReport = [&](const VqTest::RecordingTrace::Report&)
            {
                ++asked;
                row.ask(*m_heap);
            };
            {
                VqTest::Deadline deadline(std::string("a report whose trace ") + row.name);
                m_heap->report();
            }
            m_trace.m_onReport = nullptr;
            // Without this the test would also pass if the callback had never run.
            EXPECT_GT(asked, 0u);
            char expected[64];
            snprintf(expected, sizeof(expected), "ptr=%zX, size=100\n", static_cast<size_t>(Address(a)));
            EXPECT_NE(m_trace.Printed().find(expected), std::string::npos) << m_trace.Printed();
            EXPECT_NE(m_trace.OutputText().find("HpAllocator|"), std::string::npos);
            m_heap->deallocate(a);
            m_trace.Clear();
        }
        ExpectQuiet();
    }

    // A fault a record showed was told to the trace with the records' lock held: a trace that, on being told,
    // allocated from the heap waited for ever on the lock its own thread held.
    TEST_F(HphaDebug, ATraceThatAllocatesWhenToldOfAFaultIsServed)
    {
        struct Row
        {
            const char* name;
            std::function<void(DebugHeap&, unsigned char*)> fault;
            std::string told;
            bool releases;
        };
        // Each row gives a fault, the assert it must raise, and whether the fault also releases
        // the block. The check only looks at the guard, so in the last row the block is still live
        // afterwards.
        const Row rows[] = {
            { "an overflow found on release", [](DebugHeap& heap, unsigned char* a) { a[30] ^= 0x5A; heap.deallocate(a); },
                HphaExpression("it->check_guard()", "overflow"), true },
            { "a release with too small a size", [](DebugHeap& heap, unsigned char* a) { heap.deallocate(a, 10, 8); },
                HphaExpression("(debugInfo.size <= size)"), true },
            { "a release of a released block",
                [](DebugHeap& heap, unsigned char* a)
                {
                    heap.deallocate(a);
                    heap.deallocate(a);
                },
                HphaExpression("false", "double delete or pointer not in this allocator"), true },
            { "an overflow found by the check", [](DebugHeap& heap, unsigned char* a) { a[30] ^= 0x5A; heap.check(); },
                HphaExpression("it->check_guard()", "leaky overflow"), false },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            auto* a = static_cast<unsigned char*>(m_heap->allocate(30, 8).m_value);
            std::vector<void*> taken;
            m_trace.m_onReport = [&](const VqTest::RecordingTrace::Report& report)
            {
                // Only asserts lead to an allocation; the stack and text output that comes with a
                // fault is passed over.
                if (report.m_kind == "assert")
                {
                    // 24 + 16 = 40 is another size class than the 48-byte element of the block
                    // under test, so this allocation cannot be given the block just released.
                    taken.push_back(m_heap->allocate(24, 8).m_value);
                }
            };
            {
                VqTest::Deadline deadline(std::string("a trace told of ") + row.name);
                row.fault(*m_heap, a);
            }
            m_trace.m_onReport = nullptr;
            EXPECT_TRUE(m_trace.Saw(row.told));
            ASSERT_FALSE(taken.empty());
            for (void* block : taken)
            {
                m_heap->deallocate(block);
            }
            if (!row.releases)
            {
                // The same XOR a second time restores the guard byte, so this release raises no
                // assert of its own.
                a[30] ^= 0x5A;
                m_heap->deallocate(a);
            }
            m_trace.Clear();
        }
        EXPECT_EQ(m_heap->allocated(), 0u);
    }

    TEST_F(HphaDebug, DestructionListsLeaksAndReportsTheLeakingBucket)
    {
        void* a = m_heap->allocate(100, 8);
        char expected[64];
        // Built while the block is still live, since the heap that knows it is gone after the
        // reset.
        snprintf(expected, sizeof(expected), "ptr=%zX, size=100\n", static_cast<size_t>(Address(a)));
        m_heap.reset();
        EXPECT_NE(m_trace.Printed().find(expected), std::string::npos) << m_trace.Printed();
        EXPECT_TRUE(m_trace.Saw(HphaExpression("mBuckets[i].page_list_empty()", "small object leak")));
        // The block of 100 + 16 bytes sits in a 120-byte element. One leaking bucket gives one
        // assert, and the empty buckets must stay silent.
        EXPECT_EQ(m_trace.Asserts().size(), 1u) << "only the 120-byte bucket leaks";
        // The leaked block kept its page, which is the test's to return.
        DebugHeap::SystemFree(reinterpret_cast<void*>(VqTest::ChunkStart(a)));
    }

    TEST_F(HphaDebug, DestructionWithALeakedTreeBlockListsTheFreeBlocksOfItsChunk)
    {
        void* a = m_heap->allocate(1000, 8);
        char expected[96];
        // The block takes 1000 + 16 = 1016 bytes, rounded up to 1024, so the free block begins
        // 1024 bytes further on. Its size comes to 65536 - 48 - 1024 - 16 = 64448.
        snprintf(expected, sizeof(expected), "Block in free tree: %p, size=%zi bytes",
            static_cast<void*>(static_cast<unsigned char*>(a) + 1024), static_cast<ssize_t>(65536 - 48 - 1024 - 16));
        m_heap.reset();
        EXPECT_NE(m_trace.Printed().find(expected), std::string::npos) << m_trace.Printed();
        EXPECT_TRUE(m_trace.Saw(HphaExpression("mFreeTree.empty()")));
        // The leaked block kept its chunk, which is the test's to return.
        DebugHeap::SystemFree(reinterpret_cast<void*>(VqTest::ChunkStart(a)));
    }

    TEST_F(HphaDebug, ResizeLetsTheRecordCoverTheWholeUsableSize)
    {
        auto* a = static_cast<unsigned char*>(m_heap->allocate(1000, 8).m_value);
        // 600 + 16 = 616 is rounded up to 624 in the tree, which leaves 624 - 16 = 608 usable
        // bytes.
        EXPECT_EQ(m_heap->resize(a, 600), 608u);
        // Fills all usable bytes, not just the 600 asked for. If the guard had not been moved
        // behind them, this would overwrite it and the release below would assert.
        std::memset(a, 1, 608);
        EXPECT_EQ(m_heap->size(a), 608u);
        auto* b = static_cast<unsigned char*>(m_heap->allocate(20, 8).m_value);
        // An element of a bucket cannot shrink: 20 + 16 = 36 took a 40-byte element, so 40 - 16 =
        // 24 bytes stay usable whatever smaller size is asked for.
        EXPECT_EQ(m_heap->resize(b, 4), 24u);
        std::memset(b, 1, 24);
        m_heap->deallocate(a);
        m_heap->deallocate(b);
        ExpectQuiet();
    }

    // As for a reallocation: a released block lies among the free ones, and growing it or recording it again
    // would let the heap hand the same memory out twice.
    TEST_F(HphaDebug, ResizingAReleasedBlockIsReportedAndRefused)
    {
        for (const size_t size : { size_t{ 64 }, size_t{ 2000 } })
        {
            m_trace.Clear();
            void* keep = m_heap->allocate(size, 8); // keeps the page or chunk alive after the release
            void* a = m_heap->allocate(size, 8);
            m_heap->deallocate(a);
            const size_t before = m_heap->allocated();
            // Here 0 means refusal, unlike the usable size that a successful resize returns.
            EXPECT_EQ(m_heap->resize(a, size * 3), 0u) << size;
            EXPECT_TRUE(m_trace.Saw(HphaExpression("it != this->end()"))) << size;
            EXPECT_EQ(m_heap->allocated(), before) << size;
            // Only the block kept alive is still counted, with its guard. A record made anew for
            // the released block would add to this sum.
            EXPECT_EQ(m_heap->requested_bytes(DebugHeap::DEBUG_SOURCE_BUCKETS) + m_heap->requested_bytes(DebugHeap::DEBUG_SOURCE_TREE),
                size + 16)
                << "no record for the released block: " << size;
            m_trace.Clear();
            // A second check that no record came back: releasing the address must still count as a
            // double release, not as a valid one.
            m_heap->deallocate(a);
            EXPECT_TRUE(m_trace.Saw(HphaExpression("false", "double delete or pointer not in this allocator"))) << size;
            void* b = m_heap->allocate(size, 8);
            void* d = m_heap->allocate(size, 8);
            EXPECT_NE(b, d) << size;
            for (void* p : { keep, b, d })
            {
                m_heap->deallocate(p);
            }
        }
    }

    TEST_F(HphaDebug, MixedWorkloadKeepsRecordsConsistent)
    {
        // The fixed seed makes every run take the same steps, so a failure can be repeated.
        std::mt19937 random(99);
        struct Live
        {
            unsigned char* m_ptr;
            size_t m_size;
            size_t m_alignment;
        };
        std::vector<Live> live;
        for (int step = 0; step < 3000; ++step)
        {
            // A third of the steps allocate and the rest split evenly between reallocating and
            // releasing. An empty list forces an allocation, which also keeps the modulo below
            // from dividing by zero.
            if (live.empty() || random() % 3 == 0)
            {
                // Half the requests stay at 600 bytes or less, around the limit between buckets
                // and tree, and the others range up to 9000.
                const size_t size = random() % 2 ? 1 + random() % 600 : 1 + random() % 9000;
                // Powers of two from 1 to 1024.
                const size_t alignment = size_t(1) << (random() % 11);
                auto* p = static_cast<unsigned char*>(m_heap->allocate(size, alignment).m_value);
                ASSERT_NE(p, nullptr);
                std::memset(p, 0x11, size);
                live.push_back({ p, size, alignment });
                continue;
            }
            const size_t index = random() % live.size();
            // The reference stays valid for the rest of the step, because the branch that can grow
            // the vector has already continued.
            Live& l = live[index];
            if (random() % 2)
            {
                const size_t size = 1 + random() % 5000;
                const size_t alignment = random() % 2 ? l.m_alignment : 8;
                auto* q = static_cast<unsigned char*>(m_heap->reallocate(l.m_ptr, size, alignment).m_value);
                ASSERT_NE(q, nullptr);
                // Only the bytes common to the old and new size have to survive the move.
                for (size_t i = 0; i < std::min(size, l.m_size); ++i)
                {
                    ASSERT_EQ(q[i], 0x11) << step;
                }
                // The rest of a grown block does not hold the fill value yet, so all of it is
                // written for the next comparison.
                std::memset(q, 0x11, size);
                l = { q, size, alignment };
            }
            else
            {
                m_heap->deallocate(l.m_ptr, l.m_size, l.m_alignment);
                // Fills the gap with the last entry, so that removal does not shift the others.
                // The order of the list does not matter here.
                live[index] = live.back();
                live.pop_back();
            }
        }
        // Has the heap examine the guards of all blocks still live, before the releases below take
        // their records away.
        m_heap->check();
        for (const Live& l : live)
        {
            m_heap->deallocate(l.m_ptr);
        }
        EXPECT_EQ(m_heap->requested_bytes(DebugHeap::DEBUG_SOURCE_BUCKETS), 0u);
        EXPECT_EQ(m_heap->requested_bytes(DebugHeap::DEBUG_SOURCE_TREE), 0u);
        EXPECT_EQ(m_heap->allocated(), 0u);
        ExpectQuiet();
    }

    //! Keeps the first assert of a process that has no memory left, without allocating.
    class NoMemoryTrace : public VQ::Debug::ITrace
    {
    public:
        void Assert(const char*, int, const char*, const char* format, ...) override
        {
            // An empty first character means nothing is stored yet. Later asserts are dropped, so
            // follow-up messages cannot hide the first.
            if (m_first[0] == '\0')
            {
                va_list args;
                va_start(args, format);
                vsnprintf(m_first, sizeof(m_first), format, args);
                va_end(args);
            }
        }

        char m_first[256] = {};
    };

    //! Runs in a child process that ends right after, so nothing taken here is given back.
    int ServeOnceTheCLibraryHasNoMemoryLeft()
    {
        NoMemoryTrace trace;
        DebugHeap* heap = new DebugHeap();
        // Obtains the page and the first record while memory is still plentiful.
        void* first = heap->allocate(100, 8);
        // The second element of the same page needs no memory of the system, only its record does.
        long pages = 0;
        // The first number in statm is the size of the process's address space in pages. It is
        // read and the file closed before memory runs out, as opening a file may itself need
        // memory.
        if (FILE* statm = fopen("/proc/self/statm", "r"))
        {
            pages = fscanf(statm, "%ld", &pages) == 1 ? pages : 0;
            fclose(statm);
        }
        if (pages == 0)
        {
            return 3;
        }
        // The limit is the present size plus 64 MiB, so the loops below have a bounded amount to
        // use up.
        VqTest::BoundAddressSpace(static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20));
        // Every size class, so that no free block of the record's size is left over either.
        for (size_t size = size_t(1) << 24; size > 1024; size /= 2)
        {
            while (malloc(size) != nullptr)
            {
            }
        }
        for (size_t size = 1024; size > 0; size -= 8)
        {
            while (malloc(size) != nullptr)
            {
            }
        }
        void* second = heap->allocate(100, 8);
        // The exit codes tell the failures apart: 1 for a block not served or served twice, 2 for
        // a missing report, 3 for an unreadable size of the process.
        if (second == nullptr || second == first)
        {
            return 1;
        }
        // Writes the whole request, to show that the block is usable memory and not just a
        // non-null address.
        std::memset(second, 1, 100);
        return std::strstr(trace.m_first, "Container allocation of") != nullptr ? 0 : 2;
    }

    // The records are the heap's own bookkeeping: when there is no memory for one, the allocation
    // it was for is still served, and the missing record is reported.
    TEST(HphaDebugRecords, AnAllocationIsServedWhenItsRecordCannotBeMade)
    {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the address space cannot be bounded under a sanitizer";
#else
        // The child ends through _Exit, which runs no destructors or exit handlers. These could
        // need memory that is no longer there and change the exit code.
        EXPECT_EXIT(std::_Exit(ServeOnceTheCLibraryHasNoMemoryLeft()), testing::ExitedWithCode(0), "");
#endif
    }
} // namespace
