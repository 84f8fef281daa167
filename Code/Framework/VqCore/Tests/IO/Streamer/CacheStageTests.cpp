#include "Common/RecordingTrace.h"
#include "IO/Streamer/StreamStackTestHelpers.h"

#include <VqCore/IO/Streamer/BlockCache.h>
#include <VqCore/IO/Streamer/DedicatedCache.h>
#include <VqCore/IO/Streamer/StorageDrive.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <vector>

namespace
{
    using VQ::u64;
    using VQ::IO::BlockCache;
    using VqStreamerTest::Status;

    TEST(BlockCacheSplit, ReadsSplitIntoPrologMainAndEpilogAtBlockBoundaries)
    {
        struct Expected
        {
            bool m_used;
            u64 m_readOffset;
            u64 m_readSize;
            u64 m_blockOffset;
            u64 m_copySize;
            u64 m_outputOffset;
        };
        struct Case
        {
            u64 m_offset;
            u64 m_size;
            Expected m_prolog;
            Expected m_main;
            Expected m_epilog;
        };
        constexpr Expected None{ false, 0, 0, 0, 0, 0 };
        const Case cases[] = {
            { 0, 10000, None, { true, 0, 10000, 0, 0, 0 }, None },
            { 0, 100, { true, 0, 4096, 0, 100, 0 }, None, None },
            { 100, 50, { true, 0, 4096, 100, 50, 0 }, None, None },
            { 100, 8000, { true, 0, 4096, 100, 3996, 0 }, None, { true, 4096, 4096, 0, 4004, 3996 } },
            { 100, 9000, { true, 0, 4096, 100, 3996, 0 }, { true, 4096, 4096, 0, 0, 3996 }, { true, 8192, 1808, 0, 908, 8092 } },
            { 4096, 4096, None, { true, 4096, 4096, 0, 0, 0 }, None },
            { 9000, 1000, { true, 8192, 1808, 808, 1000, 0 }, None, None },
        };
        BlockCache cache(8192, 4096, 4096, false);
        const VQ::IO::RequestPath path(VQ::IO::PathView("/virtual/split.bin"));
        unsigned char buffer[16];
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.m_offset << "+" << c.m_size);
            BlockCache::Section prolog, main, epilog;
            ASSERT_TRUE(cache.SplitRequest(prolog, main, epilog, path, 10000, c.m_offset, c.m_size, buffer));
            const std::pair<const BlockCache::Section*, const Expected*> sections[] = { { &prolog, &c.m_prolog }, { &main, &c.m_main },
                                                                                        { &epilog, &c.m_epilog } };
            for (const auto& [section, expected] : sections)
            {
                ASSERT_EQ(section->m_used, expected->m_used);
                if (expected->m_used)
                {
                    EXPECT_EQ(section->m_readOffset, expected->m_readOffset);
                    EXPECT_EQ(section->m_readSize, expected->m_readSize);
                    EXPECT_EQ(section->m_blockOffset, expected->m_blockOffset);
                    EXPECT_EQ(section->m_output, buffer + expected->m_outputOffset);
                    if (section != &main)
                    {
                        EXPECT_EQ(section->m_copySize, expected->m_copySize);
                    }
                }
            }
        }
        VqTest::RecordingTrace trace;
        BlockCache::Section prolog, main, epilog;
        EXPECT_FALSE(cache.SplitRequest(prolog, main, epilog, path, 10000, 9990, 20, buffer));
        EXPECT_TRUE(trace.Saw("File at path '/virtual/split.bin' is being read past the end of the file."));
        // A size whose end wraps past 2^64 looks like a read that ends at byte 50.
        trace.Clear();
        BlockCache::Section wrapProlog, wrapMain, wrapEpilog;
        EXPECT_FALSE(cache.SplitRequest(wrapProlog, wrapMain, wrapEpilog, path, 10000, 100, ~VQ::u64(0) - 49, buffer));
        EXPECT_TRUE(trace.Saw("File at path '/virtual/split.bin' is being read past the end of the file."));
        EXPECT_FALSE(wrapProlog.m_used);
    }

    TEST(BlockCacheConstruction, OneBlockForcesEpilogOnlyWritesAndTheSizeIsWholeBlocks)
    {
        VqTest::RecordingTrace trace;
        BlockCache single(5000, 4096, 4096, false);
        EXPECT_EQ(single.GetNumBlocks(), 1u);
        EXPECT_EQ(single.GetCacheSize(), 4096u);
        BlockCache misaligned(8192, 100, 64, false);
        EXPECT_TRUE(trace.Saw("Block size needs to be a multiple of the alignment."));
    }

    class CacheStageTest : public VqStreamerTest::StreamStackFixture
    {
    protected:
        //! Writes new bytes over the file in place, so that only a cached copy still shows the old ones.
        void Overwrite(const std::string& path, std::size_t size, int seed)
        {
            std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
            for (std::size_t i = 0; i < size; ++i)
            {
                out.put(static_cast<char>(ExpectedByte(i, seed)));
            }
        }
        Status Flush(const std::string& path)
        {
            VQ::IO::FileRequestPtr flush = m_streamer->FlushCache(path);
            return QueueAndWait(flush);
        }
    };

    TEST_F(CacheStageTest, BlockCacheServesRepeatedSmallReadsFromMemoryUntilEvictedOrFlushed)
    {
        const std::string path = MakeFile("blocks.bin", 20000, 1);
        auto cache = VQStd::make_shared<BlockCache>(2 * 4096, 4096, 16, false);
        cache->SetNext(VQStd::make_shared<VQ::IO::StorageDrive>(4));
        StartStreamer(cache);

        unsigned char small[50];
        ASSERT_EQ(Read(path, small, 50, 100), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 100, 50, 1));
        EXPECT_DOUBLE_EQ(cache->CalculateHitRatePercentage(), 0.0);
        EXPECT_DOUBLE_EQ(cache->CalculateCacheableRatePercentage(), 1.0);

        Overwrite(path, 20000, 2);
        ASSERT_EQ(Read(path, small, 50, 120), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 120, 50, 1)) << "a hit: the block read before still answers";
        EXPECT_GT(cache->CalculateHitRatePercentage(), 0.0);

        // Two more blocks push the first one out of a cache of two.
        ASSERT_EQ(Read(path, small, 10, 4100), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 4100, 10, 2));
        ASSERT_EQ(Read(path, small, 10, 8200), Status::Completed);
        ASSERT_EQ(Read(path, small, 10, 4110), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 4110, 10, 2));
        ASSERT_EQ(Read(path, small, 50, 100), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 100, 50, 2)) << "the first block was evicted, so the new bytes are read";

        Overwrite(path, 20000, 3);
        ASSERT_EQ(Read(path, small, 50, 100), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 100, 50, 2));
        EXPECT_EQ(Flush(path), Status::Completed);
        ASSERT_EQ(Read(path, small, 50, 100), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 100, 50, 3)) << "a flush drops the file's blocks";

        // Large reads keep their whole blocks out of the cache and still come back whole.
        std::vector<unsigned char> large(20000);
        ASSERT_EQ(Read(path, large.data(), 15000, 1234), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(large.data(), 1234, 15000, 3));
        ASSERT_EQ(Read(path, large.data(), 19999, 1), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(large.data(), 1, 19999, 3));
        VqTest::RecordingTrace trace;
        EXPECT_EQ(Read(path, large.data(), 100, 19950), Status::Failed) << "past the end of the file";
        EXPECT_TRUE(trace.HasAssert("blocks.bin' is being read past the end of the file."));
    }

    TEST_F(CacheStageTest, ACacheWithoutBlocksPassesReadsOn)
    {
        const std::string path = MakeFile("blockless.bin", 10000, 6);
        struct Case
        {
            VQ::u64 m_cacheSize;
            VQ::u32 m_blockSize;
            std::vector<std::string> m_warnings;
        };
        // A block size of 0 (a profile's literal "BlockSize": 0), a cache smaller than one block, and one of
        // 128 GiB in blocks of 2 GiB, whose memory no machine here gives (a profile's "CacheSizeMib": 131072).
        const Case cases[] = {
            { 8192, 0, {} },
            { 1000, 4096, {} },
            { VQ::u64{ 64 } << 31, VQ::u32{ 1 } << 31,
                { "Streamer: No memory for a block cache of 137438953472 bytes; reads pass on uncached." } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_blockSize);
            VqTest::RecordingTrace trace;
            auto cache = VQStd::make_shared<BlockCache>(c.m_cacheSize, c.m_blockSize, 16, false);
            EXPECT_EQ(cache->GetNumBlocks(), 0u);
            EXPECT_EQ(cache->GetCacheSize(), 0u);
            EXPECT_EQ(trace.Warnings(), c.m_warnings);
            cache->SetNext(VQStd::make_shared<VQ::IO::StorageDrive>(4));
            StartStreamer(cache);
            unsigned char small[40] = {};
            ASSERT_EQ(Read(path, small, sizeof(small), 5003), Status::Completed);
            EXPECT_TRUE(HoldsFileBytes(small, 5003, sizeof(small), 6));
            m_streamer.reset();
        }
    }

    TEST_F(CacheStageTest, ManyReadsOfTheSameBlocksAtOnceAllGetTheirBytes)
    {
        const std::string path = MakeFile("shared.bin", 12000, 4);
        auto cache = VQStd::make_shared<BlockCache>(2 * 4096, 4096, 16, false);
        cache->SetNext(VQStd::make_shared<VQ::IO::StorageDrive>(4));
        StartStreamer(cache);

        constexpr int Count = 24;
        std::vector<std::vector<unsigned char>> buffers(Count, std::vector<unsigned char>(300));
        std::vector<VQ::IO::FileRequestPtr> reads;
        std::atomic<int> done{ 0 };
        for (int i = 0; i < Count; ++i)
        {
            // Prologs in three different blocks compete for two cache blocks.
            const u64 offset = static_cast<u64>((i % 3) * 4096 + 7 * i);
            reads.push_back(m_streamer->Read(path, buffers[i].data(), 300, 300, VQ::IO::IStreamerTypes::s_noDeadline, 0, offset));
            m_streamer->SetRequestCompleteCallback(reads.back(), [&](VQ::IO::FileRequestHandle) { ++done; });
        }
        m_streamer->QueueRequestBatch(VQStd::vector<VQ::IO::FileRequestPtr>(reads.begin(), reads.end()));
        ASSERT_TRUE(VqStreamerTest::WaitFor([&] { return done == Count; }));
        for (int i = 0; i < Count; ++i)
        {
            EXPECT_EQ(m_streamer->GetRequestStatus(reads[i]), Status::Completed) << i;
            EXPECT_TRUE(HoldsFileBytes(buffers[i].data(), static_cast<u64>((i % 3) * 4096 + 7 * i), 300, 4)) << i;
        }
    }

    //! Passes requests on only once opened, and as many size queries as it is allowed; until then it holds them
    //! and still takes more.
    class GateStage : public VQ::IO::StreamStackEntry
    {
    public:
        GateStage()
            : StreamStackEntry("Gate")
        {
        }
        void QueueRequest(VQ::IO::FileRequest* request) override
        {
            m_held.push_back(request);
            Count();
        }

        static bool IsSizeQuery(VQ::IO::FileRequest& request)
        {
            return std::holds_alternative<VQ::IO::Requests::FileMetaDataRetrievalData>(request.GetCommand());
        }
        bool ExecuteRequests() override
        {
            bool worked = false;
            if (m_open)
            {
                for (VQ::IO::FileRequest* request : m_held)
                {
                    StreamStackEntry::QueueRequest(request);
                }
                worked = !m_held.empty();
                m_held.clear();
            }
            for (auto it = m_held.begin(); it != m_held.end() && m_sizeQueryAllowance > 0;)
            {
                if (IsSizeQuery(**it))
                {
                    --m_sizeQueryAllowance;
                    StreamStackEntry::QueueRequest(*it);
                    it = m_held.erase(it);
                    worked = true;
                }
                else
                {
                    ++it;
                }
            }
            Count();
            return StreamStackEntry::ExecuteRequests() || worked;
        }
        void UpdateStatus(Status& status) const override
        {
            StreamStackEntry::UpdateStatus(status);
            status.m_isIdle = status.m_isIdle && m_held.empty();
        }

        std::atomic<bool> m_open{ false };
        std::atomic<int> m_sizeQueryAllowance{ 0 };
        std::atomic<std::size_t> m_numHeld{ 0 };
        std::atomic<std::size_t> m_numHeldSizeQueries{ 0 };
        std::atomic<std::size_t> m_numHeldReads{ 0 };

    private:
        void Count()
        {
            m_numHeld = m_held.size();
            m_numHeldSizeQueries = static_cast<std::size_t>(std::count_if(m_held.begin(), m_held.end(), [](auto* r) { return IsSizeQuery(*r); }));
            m_numHeldReads = static_cast<std::size_t>(std::count_if(m_held.begin(), m_held.end(),
                [](auto* r) { return std::holds_alternative<VQ::IO::Requests::ReadData>(r->GetCommand()); }));
        }

        std::vector<VQ::IO::FileRequest*> m_held;
    };

    TEST_F(CacheStageTest, ADedicatedCacheDestroyedWhileItsReadIsBelowStillFinishesThatRead)
    {
        const std::string cached = MakeFile("held.bin", 10000, 5);
        auto gate = VQStd::make_shared<GateStage>();
        gate->SetNext(VQStd::make_shared<VQ::IO::StorageDrive>(4));
        auto dedicated = VQStd::make_shared<VQ::IO::DedicatedCache>(2 * 4096, 4096, 16, false);
        dedicated->SetNext(gate);
        StartStreamer(dedicated);
        VQ::IO::FileRequestPtr create = m_streamer->CreateDedicatedCache(cached);
        ASSERT_EQ(QueueAndWait(create), Status::Completed);

        unsigned char small[40] = {};
        std::atomic<bool> done{ false };
        std::atomic<Status> seen{ Status::Pending };
        VQ::IO::FileRequestPtr read = m_streamer->Read(cached, small, sizeof(small), sizeof(small), VQ::IO::IStreamerTypes::s_noDeadline, 0, 5000);
        m_streamer->SetRequestCompleteCallback(read,
            [&](VQ::IO::FileRequestHandle handle)
            {
                seen = m_streamer->GetRequestStatus(handle);
                done = true;
            });
        m_streamer->QueueRequest(read);
        // The file's block cache has asked for the file's size and waits for the answer below.
        ASSERT_TRUE(VqStreamerTest::WaitFor([&] { return gate->m_numHeld.load() > 0; }));
        VQ::IO::FileRequestPtr destroy = m_streamer->DestroyDedicatedCache(cached);
        ASSERT_EQ(QueueAndWait(destroy), Status::Completed);
        EXPECT_EQ(dedicated->GetNumDedicatedCaches(), 0u);

        // The answers now come back to the block cache that asked: it must still be there.
        gate->m_open = true;
        VQStd::vector<VQ::IO::Statistic> output;
        VQ::IO::FileRequestPtr report = m_streamer->Report(output, VQ::IO::IStreamerTypes::ReportType::Config);
        QueueAndWait(report);
        ASSERT_TRUE(VqStreamerTest::WaitFor([&] { return done.load(); }));
        EXPECT_EQ(seen.load(), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 5000, sizeof(small), 5));
    }

    TEST_F(CacheStageTest, DedicatedCachesAreCountedPerFileAndServeOnlyTheirFile)
    {
        const std::string cached = MakeFile("cached.bin", 10000, 1);
        const std::string plain = MakeFile("plain.bin", 10000, 1);
        auto dedicated = VQStd::make_shared<VQ::IO::DedicatedCache>(2 * 4096, 4096, 16, false);
        dedicated->SetNext(VQStd::make_shared<VQ::IO::StorageDrive>(4));
        StartStreamer(dedicated);

        auto run = [this](VQ::IO::FileRequestPtr request) { return QueueAndWait(request); };
        EXPECT_EQ(run(m_streamer->CreateDedicatedCache(cached)), Status::Completed);
        EXPECT_EQ(run(m_streamer->CreateDedicatedCache(cached)), Status::Completed);
        EXPECT_EQ(dedicated->GetNumDedicatedCaches(), 1u);

        unsigned char small[40];
        ASSERT_EQ(Read(cached, small, 40, 5000), Status::Completed);
        ASSERT_EQ(Read(plain, small, 40, 5000), Status::Completed);
        Overwrite(cached, 10000, 9);
        Overwrite(plain, 10000, 9);
        ASSERT_EQ(Read(cached, small, 40, 5010), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 5010, 40, 1)) << "served by the file's own block cache";
        ASSERT_EQ(Read(plain, small, 40, 5010), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 5010, 40, 9)) << "a file without a dedicated cache goes straight down";

        VQStd::vector<VQ::IO::Statistic> statistics;
        m_streamer->CollectStatistics(statistics);
        bool counted = false;
        for (const VQ::IO::Statistic& statistic : statistics)
        {
            if (statistic.GetOwner() == "Dedicated cache" && statistic.GetName() == "Num dedicated caches")
            {
                counted = std::get<VQ::s64>(statistic.GetValue()) == 1;
            }
        }
        EXPECT_TRUE(counted);

        EXPECT_EQ(run(m_streamer->DestroyDedicatedCache(cached)), Status::Completed);
        EXPECT_EQ(dedicated->GetNumDedicatedCaches(), 1u) << "created twice, destroyed once";
        EXPECT_EQ(run(m_streamer->DestroyDedicatedCache(cached)), Status::Completed);
        EXPECT_EQ(dedicated->GetNumDedicatedCaches(), 0u);
        EXPECT_EQ(run(m_streamer->DestroyDedicatedCache(cached)), Status::Failed);
        ASSERT_EQ(Read(cached, small, 40, 5010), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(small, 5010, 40, 9));
    }
} // namespace

namespace
{
    TEST_F(CacheStageTest, ConcurrentReadsOfAnyRangeGetTheirBytesWithOneToThreeBlocksInBothWriteModes)
    {
        // Sixty reads at once over few blocks: prologs served, merged into main reads (epilog-only writes),
        // waiting on blocks in flight or delayed until one is free, and every one must end with its bytes.
        const std::string path = MakeFile("epilog.bin", 30000, 7);
        for (const bool onlyEpilog : { true, false })
        {
            for (const VQ::u64 blocks : { VQ::u64{ 1 }, VQ::u64{ 2 }, VQ::u64{ 3 } })
            {
                SCOPED_TRACE(testing::Message() << onlyEpilog << " " << blocks);
                auto cache = VQStd::make_shared<BlockCache>(blocks * 4096, 4096, 16, onlyEpilog);
                cache->SetNext(VQStd::make_shared<VQ::IO::StorageDrive>(4));
                StartStreamer(cache);
                constexpr int Count = 60;
                std::vector<std::vector<unsigned char>> buffers(Count);
                std::vector<u64> offsets(Count), sizes(Count);
                std::vector<VQ::IO::FileRequestPtr> reads;
                std::atomic<int> done{ 0 };
                unsigned seed = 12345;
                for (int i = 0; i < Count; ++i)
                {
                    seed = seed * 1103515245u + 12345u;
                    offsets[i] = (seed >> 8) % 29000;
                    seed = seed * 1103515245u + 12345u;
                    sizes[i] = 1 + (seed >> 8) % std::min<u64>(9000, 30000 - offsets[i]);
                    buffers[i].assign(sizes[i], 0);
                    reads.push_back(m_streamer->Read(path, buffers[i].data(), sizes[i], sizes[i], VQ::IO::IStreamerTypes::s_noDeadline, 0, offsets[i]));
                    m_streamer->SetRequestCompleteCallback(reads.back(), [&](VQ::IO::FileRequestHandle) { ++done; });
                }
                m_streamer->QueueRequestBatch(VQStd::vector<VQ::IO::FileRequestPtr>(reads.begin(), reads.end()));
                ASSERT_TRUE(VqStreamerTest::WaitFor([&] { return done == Count; }));
                for (int i = 0; i < Count; ++i)
                {
                    EXPECT_EQ(m_streamer->GetRequestStatus(reads[i]), Status::Completed) << i;
                    EXPECT_TRUE(HoldsFileBytes(buffers[i].data(), offsets[i], sizes[i], 7)) << i << " " << offsets[i] << "+" << sizes[i];
                }
                reads.clear();
                m_streamer.reset();
            }
        }
    }
} // namespace

namespace
{
    //! A block cache of two blocks over a gate that holds the block reads: a test lets each read's size query
    //! through and decides when the blocks are filled.
    class GatedBlockCacheTest : public CacheStageTest
    {
    protected:
        void SetUp() override
        {
            CacheStageTest::SetUp();
            m_path = MakeFile("gated.bin", 20000, 6);
            m_cache = VQStd::make_shared<BlockCache>(2 * 4096, 4096, 16, false);
            m_gate = VQStd::make_shared<GateStage>();
            m_gate->SetNext(VQStd::make_shared<VQ::IO::StorageDrive>(4));
            m_cache->SetNext(m_gate);
            StartStreamer(m_cache);
        }
        void TearDown() override
        {
            // Whatever failed, the gate opens and everything queued finishes before the buffers go.
            OpenGate();
            CacheStageTest::TearDown();
        }

        void Queue(VQ::IO::FileRequestPtr request, bool isRead)
        {
            m_requests.push_back(request);
            m_streamer->SetRequestCompleteCallback(request,
                [this, isRead](VQ::IO::FileRequestHandle)
                {
                    m_readsDone += isRead ? 1 : 0;
                    ++m_finished;
                });
            ++m_queued;
            m_streamer->QueueRequest(request);
        }
        //! The scheduler runs the gate again for the next request it is given: a report, held like everything else.
        void Nudge() { Queue(m_streamer->Report(m_report, VQ::IO::IStreamerTypes::ReportType::Config), false); }
        void OpenGate()
        {
            if (!m_gate->m_open.exchange(true))
            {
                Nudge();
            }
            EXPECT_TRUE(VqStreamerTest::WaitFor([&] { return m_finished.load() == m_queued; }));
        }
        //! Queues a read and lets its size query through once the cache waits for it; returns once `continued`
        //! says the cache has gone on with the read.
        void ReadUpToTheGate(u64 offset, const std::function<bool(VQ::s32 slotsBefore)>& continued, u64 size = 50)
        {
            const VQ::s32 slots = m_cache->CalculateAvailableRequestSlots();
            m_buffers.emplace_back(size);
            m_offsets.push_back(offset);
            Queue(m_streamer->Read(m_path, m_buffers.back().data(), size, size, VQ::IO::IStreamerTypes::s_noDeadline, 0, offset), true);
            ASSERT_TRUE(VqStreamerTest::WaitFor([&] { return m_gate->m_numHeldSizeQueries.load() == 1; }))
                << m_gate->m_numHeld.load() << " held, " << m_gate->m_numHeldReads.load() << " reads";
            ASSERT_EQ(m_cache->CalculateAvailableRequestSlots(), slots - 1);
            ++m_gate->m_sizeQueryAllowance;
            Nudge();
            ASSERT_TRUE(VqStreamerTest::WaitFor([&] { return continued(slots); }));
        }
        //! Whether every read made with ReadUpToTheGate got its bytes.
        bool ReadsHoldTheirBytes() const
        {
            auto offset = m_offsets.begin();
            for (const std::vector<unsigned char>& buffer : m_buffers)
            {
                if (!HoldsFileBytes(buffer.data(), *offset++, buffer.size(), 6))
                {
                    return false;
                }
            }
            return true;
        }

        std::string m_path;
        VQStd::shared_ptr<BlockCache> m_cache;
        VQStd::shared_ptr<GateStage> m_gate;
        std::atomic<int> m_readsDone{ 0 };
        std::atomic<int> m_finished{ 0 };
        int m_queued = 0;
        std::vector<VQ::IO::FileRequestPtr> m_requests;
        VQStd::vector<VQ::IO::Statistic> m_report;
        std::list<std::vector<unsigned char>> m_buffers;
        std::vector<u64> m_offsets;
    };

    // A read of a block that another read is still filling is a hit: it is served from that block, not read
    // again. Each served section counts once in the hit rate, whichever way it was served.
    TEST_F(GatedBlockCacheTest, AHitOnABlockStillBeingFilledCountsOnceAsAHit)
    {
        // The first read misses, and the read of its block is held below the cache.
        ReadUpToTheGate(100, [&](VQ::s32) { return m_gate->m_numHeldReads.load() == 1; });
        // The second read finds that block still being filled: once its size is known the slot its query took is
        // free again, and nothing more is read below the cache.
        ReadUpToTheGate(200, [&](VQ::s32 slots) { return m_cache->CalculateAvailableRequestSlots() == slots; });
        EXPECT_EQ(m_gate->m_numHeldReads.load(), 1u);

        OpenGate();
        EXPECT_EQ(m_readsDone.load(), 2);
        EXPECT_TRUE(ReadsHoldTheirBytes());
        // One miss and one hit.
        EXPECT_DOUBLE_EQ(m_cache->CalculateHitRatePercentage(), 0.5);
    }

    // A section that finds every block busy waits and is tried again at each pass of the scheduler: it is still
    // one miss, however often it is tried.
    TEST_F(GatedBlockCacheTest, ASectionThatWaitsForABlockCountsOnceAsAMiss)
    {
        // A miss and then a hit, read through an open gate.
        m_gate->m_open = true;
        unsigned char first[50];
        unsigned char again[50];
        ASSERT_EQ(Read(m_path, first, 50, 100), Status::Completed);
        ASSERT_EQ(Read(m_path, again, 50, 150), Status::Completed);
        ASSERT_DOUBLE_EQ(m_cache->CalculateHitRatePercentage(), 0.5);
        m_gate->m_open = false;

        // A miss takes one block, whose read is held below the cache.
        ReadUpToTheGate(4096 + 100, [&](VQ::s32) { return m_gate->m_numHeldReads.load() == 1; });
        // A read with a prolog and an epilog in two more blocks: the prolog takes the other block, and the epilog
        // finds none free and waits. Both are misses, counted once they have been looked up.
        ReadUpToTheGate(
            8192 + 100,
            [&](VQ::s32) { return m_gate->m_numHeldReads.load() == 2 && m_cache->CalculateHitRatePercentage() <= 1.0 / 5.0; }, 8000);
        // The scheduler passes several times while the blocks are busy.
        for (int i = 0; i < 5; ++i)
        {
            Nudge();
        }
        OpenGate();
        EXPECT_EQ(m_readsDone.load(), 2);
        EXPECT_TRUE(ReadsHoldTheirBytes());
        EXPECT_DOUBLE_EQ(m_cache->CalculateHitRatePercentage(), 1.0 / 5.0);
    }
} // namespace
