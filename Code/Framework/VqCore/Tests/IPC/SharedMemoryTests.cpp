/*
 * Tests a ring buffer laid over ordinary memory, then the shared memory classes in a build where
 * no block can be created. The ring tests give a SharedMemoryRing a header and bytes they own,
 * write and read through it, and inspect or damage the header directly, because that is where the
 * state shared by rings over one block lives. InitializeIfNew runs before the first read or write.
 * The later tests expect Create to fail, so they check refusals, zero counts and the asserts
 * collected by a RecordingTrace.
 */
#include <VqCore/IPC/SharedMemory.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VQ::Internal::SharedMemoryRing;
    using VQ::Internal::SharedMemoryRingHeader;

    // A ring over a block of the layout a mapping has.
    struct RingBlock
    {
        // The ring keeps working on this object's own header and bytes, so a copied RingBlock
        // would hold a ring that still points into the source.
        explicit RingBlock(VQ::u32 capacity)
            : m_data(capacity, '\0')
            , m_ring(&m_header, reinterpret_cast<VQ::u8*>(m_data.data()), capacity)
        {
            m_ring.InitializeIfNew();
        }

        std::string Read(VQ::u32 maxSize)
        {
            // The string has its full size before the read, since the ring writes straight into
            // its bytes; the resize then cuts it to the count the ring returned.
            std::string out(maxSize, '\0');
            out.resize(m_ring.Read(out.data(), maxSize));
            return out;
        }

        // Declared before m_ring, as is m_data: members are built in declaration order, and the
        // ring's constructor is handed pointers to both.
        SharedMemoryRingHeader m_header{};
        std::string m_data;
        SharedMemoryRing m_ring;
    };

    TEST(SharedMemoryRing, WritesWrapAroundTheEndAndReadBackInOrder)
    {
        RingBlock block(8);
        ASSERT_TRUE(block.m_ring.Write("abcdef", 6));
        EXPECT_EQ(block.Read(4), "abcd");
        // After the read, 2 bytes remain and 6 are free. Writing starts at offset 6, so "gh" fills
        // 6 and 7 and "ijk" goes to 0 to 2.
        ASSERT_TRUE(block.m_ring.Write("ghijk", 5));
        EXPECT_EQ(block.m_header.m_writeOffset, 3u) << "2 bytes at the end, 3 at the start";
        // Asking for 10 returns just the 7 bytes held, joined across the wrap.
        EXPECT_EQ(block.Read(10), "efghijk");
        EXPECT_EQ(block.m_ring.DataToRead(), 0u);
        EXPECT_EQ(block.Read(0), "");
    }

    TEST(SharedMemoryRing, AWriteStoresAllOrNothing)
    {
        RingBlock block(8);
        ASSERT_TRUE(block.m_ring.Write("abc", 3));
        // With 3 of 8 bytes used, 5 are free. A write of 6 must not store the 5 that would fit,
        // and the count stays at 3.
        EXPECT_FALSE(block.m_ring.Write("123456", 6));
        EXPECT_EQ(block.m_ring.DataToRead(), 3u);
        ASSERT_TRUE(block.m_ring.Write("12345", 5));
        EXPECT_EQ(block.m_ring.MaxToWrite(), 0u);

        EXPECT_FALSE(block.m_ring.Write("x", 1));
        EXPECT_EQ(block.Read(8), "abc12345");

        // Full with read = write: nothing more fits and a read returns the whole capacity.
        ASSERT_TRUE(block.m_ring.Write("ABCDEF", 6));
        EXPECT_EQ(block.Read(6), "ABCDEF");
        // Both offsets stand at 6 here. Two bytes go to the end and six to the start, which brings
        // the write offset back to 6, so m_dataToRead alone tells this full ring from an empty
        // one.
        ASSERT_TRUE(block.m_ring.Write("stuvwxyz", 8));
        EXPECT_EQ(block.m_header.m_readOffset, block.m_header.m_writeOffset);
        EXPECT_FALSE(block.m_ring.Write("x", 1));
        EXPECT_EQ(block.Read(8), "stuvwxyz");
        EXPECT_EQ(block.Read(0), "");
    }

    TEST(SharedMemoryRing, AHeaderDamagedByAnotherProcessIsResetNotFollowed)
    {
        struct Damage
        {
            const char* what;
            void (*apply)(SharedMemoryRingHeader&);
        };
        // Each case spoils one field of a ring that holds "abc", with offsets 0 and 3 and a count
        // of 3. A count of 5 is within the capacity and is wrong only when compared with the
        // offsets.
        const Damage cases[] = {
            { "read offset past the end", [](SharedMemoryRingHeader& h) { h.m_readOffset = 1000; } },
            { "write offset past the end", [](SharedMemoryRingHeader& h) { h.m_writeOffset = 9; } },
            { "count beyond the capacity", [](SharedMemoryRingHeader& h) { h.m_dataToRead = 0xFFFFFFFF; } },
            { "count that disagrees with the offsets", [](SharedMemoryRingHeader& h) { h.m_dataToRead = 5; } },
            { "end offset of another size", [](SharedMemoryRingHeader& h) { h.m_endOffset = 4096; } },
            { "start offset moved", [](SharedMemoryRingHeader& h) { h.m_startOffset = 3; } },
        };
        for (const Damage& c : cases)
        {
            RingBlock block(8);
            ASSERT_TRUE(block.m_ring.Write("abc", 3));
            c.apply(block.m_header);
            EXPECT_FALSE(block.m_ring.IsConsistent()) << c.what;
            EXPECT_EQ(block.m_ring.DataToRead(), 0u) << c.what;
            // An empty ring would offer 8 bytes. The 0 shows that the queries above report the
            // damage without repairing it, so they have to come before the read, which does.
            EXPECT_EQ(block.m_ring.MaxToWrite(), 0u) << c.what;
            EXPECT_EQ(block.Read(8), "") << c.what;
            EXPECT_TRUE(block.m_ring.IsConsistent()) << c.what << ": the read reset the ring";
            ASSERT_TRUE(block.m_ring.Write("12345678", 8)) << c.what;
            EXPECT_EQ(block.Read(8), "12345678") << c.what;
        }

        // A write into a damaged ring starts from an empty one.
        RingBlock block(8);
        // No read comes first this time, so the write itself has to reset the header before it
        // stores anything.
        block.m_header.m_writeOffset = 0x7FFFFFFF;
        ASSERT_TRUE(block.m_ring.Write("xy", 2));
        EXPECT_EQ(block.Read(8), "xy");
    }

    TEST(SharedMemoryRing, AnInitialisedHeaderIsKeptByTheNextMapping)
    {
        RingBlock block(8);
        ASSERT_TRUE(block.m_ring.Write("ab", 2));
        // Stands for a second process mapping the same block: its InitializeIfNew must leave the 2
        // unread bytes alone, and its Clear is seen by the first ring because both use one header.
        SharedMemoryRing second(&block.m_header, reinterpret_cast<VQ::u8*>(block.m_data.data()), 8);
        second.InitializeIfNew();
        EXPECT_EQ(second.DataToRead(), 2u);
        second.Clear();
        EXPECT_EQ(block.m_ring.DataToRead(), 0u);
    }

    TEST(SharedMemory, WithoutAPlatformLayerNothingIsCreatedOrMapped)
    {
        VqTest::RecordingTrace trace;
        VQ::SharedMemoryRingBuffer buffer;
        EXPECT_FALSE(buffer.Create("Editor-IPCComponent", 8192, true));
        EXPECT_TRUE(trace.HasAssert("SharedMemory not implemented on this platform!"));
        // Map, Write, Read and try_lock after the failed Create have to refuse and return, not
        // touch memory or a mutex that does not exist.
        EXPECT_FALSE(buffer.Map(VQ::SharedMemory_Common::ReadWrite));
        EXPECT_FALSE(buffer.Write("a", 1));
        EXPECT_TRUE(trace.HasAssert("You need to Create and Map the buffer first!"));
        char out[4];
        EXPECT_EQ(buffer.Read(out, sizeof(out)), 0u);
        EXPECT_EQ(buffer.DataToRead(), 0u);
        EXPECT_FALSE(buffer.try_lock());
        EXPECT_TRUE(trace.HasAssert("You need to create/open the global mutex first! Call Create or Open!"));

        // Drops the asserts recorded so far, so the two expected below can only come from this
        // Create.
        trace.Clear();
        VQ::SharedMemory memory;
        // The name and the size are both bad and both are reported, so the first failed check does
        // not end the checking.
        memory.Create("x", 0, false);
        EXPECT_TRUE(trace.HasAssert("Invalid name!"));
        EXPECT_TRUE(trace.HasAssert("Invalid buffer size!"));
    }

    // Every call in any order on an object that never got a block, and rings of 0 and 1 bytes, which are full at
    // once and with one byte.
    TEST(SharedMemory, EveryCallInAnyOrderWithoutABlockAndTheSmallestRings)
    {
        VqTest::RecordingTrace trace;
        {
            // The inner scope also runs the destructor after all these calls, while the trace is
            // still there to record.
            VQ::SharedMemoryRingBuffer buffer;
            buffer.UnMap();
            buffer.Close();
            buffer.Close();
            buffer.lock();
            buffer.unlock();
            buffer.unlock();
            EXPECT_FALSE(buffer.Create("ab", 8, false));
            EXPECT_FALSE(buffer.Create("ab", 8, false));
            // The largest u32 size: adding even one byte to it in 32 bits would wrap to 0.
            EXPECT_FALSE(buffer.Create("ab", 0xFFFFFFFFu, false));
            EXPECT_FALSE(buffer.Map(VQ::SharedMemory_Common::ReadOnly, 4));
            EXPECT_FALSE(buffer.Map(VQ::SharedMemory_Common::ReadOnly, 4));
            buffer.Clear();
            EXPECT_EQ(buffer.MaxToWrite(), 0u);
            EXPECT_FALSE(buffer.IsLockAbandoned());
            EXPECT_FALSE(buffer.CheckMappedBaseValid());
            EXPECT_FALSE(buffer.Open(nullptr));
            EXPECT_FALSE(buffer.Open("x"));
        }
        // Rings of 0 and 1 bytes.
        for (VQ::u32 capacity : { 0u, 1u })
        {
            SharedMemoryRingHeader header{};
            // One byte more than the ring is told about. It must still be zero at the end, which
            // shows that no write ran past the capacity.
            std::string data(capacity + 1, '\0');
            SharedMemoryRing ring(&header, reinterpret_cast<VQ::u8*>(data.data()), capacity);
            ring.InitializeIfNew();
            char out[4] = {};
            EXPECT_EQ(ring.Read(out, 4), 0u);
            EXPECT_EQ(ring.Write("ab", 2), false);
            EXPECT_EQ(ring.Write("a", 1), capacity == 1);
            EXPECT_EQ(ring.Write("b", 1), false);
            EXPECT_EQ(ring.Read(out, 4), capacity);
            EXPECT_EQ(ring.Write("c", 1), capacity == 1);
            // A read of 0 bytes consumes nothing, so the next read still finds the "c" in the ring
            // of 1.
            EXPECT_EQ(ring.Read(out, 0), 0u);
            EXPECT_EQ(ring.Read(out, 4), capacity);
            EXPECT_EQ(data[capacity], '\0') << capacity;
        }
    }
} // namespace
