#pragma once
// A stage that keeps block-aligned pieces of files in memory. Every read is
// split into a prolog (the part in its first, partly covered block), a main
// part (the whole blocks between, read straight into the caller's buffer)
// and an epilog (the part in its last, partly covered block). Prolog and
// epilog are copied from cached blocks when they are there; otherwise the
// whole block is read into the least recently used free block and the bytes
// are copied out when it arrives. Small reads that touch the same blocks
// again (archive headers, neighbouring small files) are so served from
// memory, while large reads keep their middle out of the cache.
//
// Everything runs on the scheduler thread except the statistics, which
// another thread may collect; the figures they read are atomics.

#include <VqCore/IO/Streamer/RecentlyUsedIndex.h>
#include <VqCore/IO/Streamer/RequestPath.h>
#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/IO/Streamer/StreamerConfiguration.h>

#include <atomic>
#include <deque>
#include <unordered_map>

namespace VQ::IO
{
    class BlockCacheConfig final : public IStreamerStackConfig
    {
    public:
        VQ_RTTI(VQ::IO::BlockCacheConfig, "{70120525-88A4-40B6-A75B-BAA7E8FD77F3}", IStreamerStackConfig);
        VQ_CLASS_ALLOCATOR(BlockCacheConfig, SystemAllocator);

        //! A byte count, or a hardware size named by its value.
        enum class BlockSize : u32
        {
            MaxTransfer = StreamerConfigSizes::MaxTransfer,
            MemoryAlignment = StreamerConfigSizes::MemoryAlignment,
            SizeAlignment = StreamerConfigSizes::SizeAlignment,
        };
        friend Uuid GetZenoTypeId(Adl, VQStd::type_identity<BlockSize>)
        {
            static const Uuid s_id = Uuid::CreateString("{5D4D597D-4605-462D-A27D-8046115C5381}");
            return s_id;
        }
        friend TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<BlockSize>) { return TypeNameString("VQ::IO::BlockCacheConfig::BlockSize"); }

        VQStd::shared_ptr<StreamStackEntry> AddStreamStackEntry(const HardwareInformation& hardware,
                                                                VQStd::shared_ptr<StreamStackEntry> parent) override;
        static void Reflect(ReflectContext* context);

        //! Below 4096: the byte count is formed in 32 bits.
        u32 m_cacheSizeMib = 8;
        BlockSize m_blockSize = BlockSize::MemoryAlignment;
    };

    class BlockCache final : public StreamStackEntry
    {
    public:
        enum class CacheResult
        {
            Served = 0,
            NotFound = 1,
            Queued = 2,
            Delayed = 3,
        };

        //! One piece of a read.
        struct Section
        {
            //! Merges a prolog in front of this section; the merged section reads from the first wanted byte.
            void Prefix(const Section& prolog);

            u8* m_output = nullptr;
            FileRequest* m_parent = nullptr;
            FileRequest* m_wait = nullptr;
            u64 m_readOffset = 0;
            u64 m_readSize = 0;
            u64 m_blockOffset = 0;
            u64 m_copySize = 0;
            u32 m_blockIndex = RecentlyUsedIndex::None;
            bool m_used = false;
        };

        BlockCache(u64 cacheSize, u32 blockSize, u32 alignment, bool onlyEpilogWrites);
        ~BlockCache() override;

        void QueueRequest(FileRequest* request) override;
        bool ExecuteRequests() override;
        void UpdateStatus(Status& status) const override;
        void UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
                                       RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd) override;
        void CollectStatistics(VQStd::vector<Statistic>& statistics) const override;

        //! The parents of the delayed sections, oldest first.
        void AddDelayedRequests(VQStd::vector<FileRequest*>& internalPending);
        void UpdatePendingRequestEstimations();
        void FlushCache(const RequestPath& filePath);
        void FlushEntireCache();

        s32 CalculateAvailableRequestSlots() const;
        double CalculateHitRatePercentage() const { return m_hitRate.Average(); }
        double CalculateCacheableRatePercentage() const { return m_cacheableRate.Average(); }
        u32 GetNumBlocks() const { return m_numBlocks; }
        u64 GetCacheSize() const { return m_cacheSize; }

        //! False, after a report, for a read past the end of the file.
        bool SplitRequest(Section& prolog, Section& main, Section& epilog, const RequestPath& filePath, u64 fileLength, u64 offset, u64 size,
                          u8* buffer) const;

    private:
        //! A running average of 0 and 1 samples that another thread may read.
        class Rate
        {
        public:
            void Push(bool one);
            double Average() const;

        private:
            std::atomic<u64> m_samples{ 0 };
            std::atomic<u64> m_ones{ 0 };
        };

        void ReadFile(FileRequest* request, Requests::ReadData& data);
        void ContinueReadFile(FileRequest* request, u64 fileLength);
        //! A delayed section tried again is not counted in the hit rate again: it was counted when first looked up.
        CacheResult ServiceFromCache(FileRequest* request, Section& section, const RequestPath& filePath, bool sharedRead,
                                     bool countInHitRate = true);
        CacheResult ReadFromCache(FileRequest* request, Section& section, u32 blockIndex);
        CacheResult ReadFromCache(FileRequest* request, Section& section, const RequestPath& filePath);
        u32 FindInCache(const RequestPath& filePath, u64 offset) const;
        u32 RecycleOldestBlock(const RequestPath& filePath, u64 offset);
        void CompleteRead(FileRequest& blockRead);
        void CompleteWait(FileRequest*& wait, IStreamerTypes::RequestStatus status);
        FileRequest* CreateWait(FileRequest* parent);
        void Report(const Requests::ReportData& data) const;
        void ResetCache();
        void ResetCacheEntry(u32 index);
        bool IsCacheBlockInFlight(u32 index) const;
        u8* GetCacheBlockData(u32 index);
        void TouchBlock(u32 index);
        void FlushBlockOrderEntry(u32 index);

        std::unordered_multimap<FileRequest*, Section, std::hash<FileRequest*>, std::equal_to<FileRequest*>,
                                VQStd::allocator_adapter<std::pair<FileRequest* const, Section>>>
            m_pendingRequests;
        std::deque<Section, VQStd::allocator_adapter<Section>> m_delayedSections;
        Rate m_hitRate;
        Rate m_cacheableRate;
        RecentlyUsedIndex m_blockOrder;
        u8* m_cache = nullptr;
        u64 m_cacheSize;
        u32 m_blockSize;
        u32 m_alignment;
        u32 m_numBlocks;
        std::atomic<s32> m_numInFlightRequests{ 0 };
        VQStd::vector<RequestPath> m_cachedPaths;
        VQStd::vector<u64> m_cachedOffsets;
        VQStd::vector<FileRequest*> m_blockFileRequests;
        std::atomic<s32> m_numMetaDataRetrievalInProgress{ 0 };
        std::atomic<s32> m_numDelayed{ 0 };
        bool m_onlyEpilogWrites;
    };
} // namespace VQ::IO
