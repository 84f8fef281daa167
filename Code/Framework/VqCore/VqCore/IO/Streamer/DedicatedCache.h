#pragma once
// A stage that keeps one block cache per file range a client asked to have
// cached. Create and destroy commands are counted per (path, range): the
// cache lives until as many destroys as creates have run. Reads of a cached
// range go through its block cache; all others go straight down the stack.

#include <VqCore/IO/Streamer/BlockCache.h>
#include <VqCore/IO/Streamer/FileRange.h>
#include <VqCore/Statistics/RunningStatistic.h>

namespace VQ::IO
{
    class DedicatedCacheConfig final : public IStreamerStackConfig
    {
    public:
        VQ_RTTI(VQ::IO::DedicatedCacheConfig, "{DF0F6029-02B0-464C-9846-524654335BCC}", IStreamerStackConfig);
        VQ_CLASS_ALLOCATOR(DedicatedCacheConfig, SystemAllocator);

        VQStd::shared_ptr<StreamStackEntry> AddStreamStackEntry(const HardwareInformation& hardware,
                                                                VQStd::shared_ptr<StreamStackEntry> parent) override;
        static void Reflect(ReflectContext* context);

        BlockCacheConfig::BlockSize m_blockSize = BlockCacheConfig::BlockSize::MemoryAlignment;
        //! Of each file's block cache; below 4096, the byte count is formed in 32 bits.
        u32 m_cacheSizeMib = 8;
        bool m_writeOnlyEpilog = true;
    };

    class DedicatedCache final : public StreamStackEntry
    {
    public:
        static constexpr std::size_t None = ~std::size_t(0);

        DedicatedCache(u64 cacheSize, u32 blockSize, u32 alignment, bool onlyEpilogWrites);

        void SetNext(VQStd::shared_ptr<StreamStackEntry> next) override;
        void SetContext(StreamerContext& context) override;
        void PrepareRequest(FileRequest* request) override;
        void QueueRequest(FileRequest* request) override;
        bool ExecuteRequests() override;
        void UpdateStatus(Status& status) const override;
        void UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
                                       RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd) override;
        void CollectStatistics(VQStd::vector<Statistic>& statistics) const override;

        std::size_t GetNumDedicatedCaches() const { return m_cachedFileNames.size(); }

    private:
        void DropIdleRetiredCaches();
        void ReadFile(FileRequest* request, Requests::ReadData& data);
        std::size_t FindCache(const RequestPath& filename, u64 offset) const;
        std::size_t FindCache(const RequestPath& filename, const FileRange& range) const;
        void FlushCache(const RequestPath& filePath);
        void FlushEntireCache();
        void CreateDedicatedCache(FileRequest* request, Requests::CreateDedicatedCacheData& data);
        void DestroyDedicatedCache(FileRequest* request, Requests::DestroyDedicatedCacheData& data);
        void Report(const Requests::ReportData& data) const;

        VQStd::vector<RequestPath> m_cachedFileNames;
        VQStd::vector<FileRange> m_cachedFileRanges;
        VQStd::vector<VQStd::unique_ptr<BlockCache>> m_cachedFileCaches;
        VQStd::vector<u64> m_cachedFileRefCounts;
        //! Caches given up while requests they issued were still below: kept until idle.
        VQStd::vector<VQStd::unique_ptr<BlockCache>> m_retiredCaches;
        Statistics::RunningStatistic m_usagePercentage;
        u64 m_cacheSize;
        u32 m_alignment;
        u32 m_blockSize;
        bool m_onlyEpilogWrites;
    };
} // namespace VQ::IO
