/*
 * Gives chosen files a block cache of their own, so that reads of other files cannot push their
 * blocks out. Create and destroy commands add, count and remove entries kept in four parallel
 * vectors (path, range, reference count, cache), where one index must mean the same entry in all
 * four. A read goes to the first entry that matches its path and start offset, and otherwise on to
 * the next stage, which all the block caches share. An entry whose count reaches zero moves its
 * cache to a retired list, where it keeps running until it is idle.
 */
#include <VqCore/IO/Streamer/DedicatedCache.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Streamer/StreamerContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::IO
{
    namespace
    {
        using RequestStatus = IStreamerTypes::RequestStatus;
    } // namespace

    VQStd::shared_ptr<StreamStackEntry> DedicatedCacheConfig::AddStreamStackEntry(const HardwareInformation& hardware,
                                                                                  VQStd::shared_ptr<StreamStackEntry> parent)
    {
        const u64 blockSize = StreamerConfigSizes::Resolve(static_cast<u32>(m_blockSize), hardware, true);
        // In 64 bits: 4,096 MiB and more must not wrap round to a small cache.
        u64 cacheSize = static_cast<u64>(m_cacheSizeMib) << 20;
        // Keeps room for at least one block. With 1 MiB configured and 2 MiB blocks, the cache
        // grows to 2 MiB; a configured size of 0 also ends up as one block.
        if (cacheSize < blockSize)
        {
            VQ_Warning("Streamer", false,
                       "Size (%llu) for DedicatedCache isn't big enough to hold at least one cache blocks of size (%zu). The cache size will be "
                       "increased to fit one cache block.",
                       static_cast<unsigned long long>(cacheSize), static_cast<size_t>(blockSize));
            cacheSize = blockSize;
        }
        auto stackEntry = VQStd::make_shared<DedicatedCache>(cacheSize, static_cast<u32>(blockSize), static_cast<u32>(hardware.m_memoryAlignment),
                                                              m_writeOnlyEpilog);
        // The stage passed in as parent becomes the one below: reads that match no dedicated cache
        // are forwarded to it.
        stackEntry->SetNext(std::move(parent));
        return stackEntry;
    }

    // The quoted names identify the settings in serialized data, so they are kept apart from the
    // C++ member names and renaming one affects data already stored.
    void DedicatedCacheConfig::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<DedicatedCacheConfig, IStreamerStackConfig>()
                ->Version(1)
                ->Field("CacheSizeMib", &DedicatedCacheConfig::m_cacheSizeMib)
                ->Field("BlockSize", &DedicatedCacheConfig::m_blockSize)
                ->Field("WriteOnlyEpilog", &DedicatedCacheConfig::m_writeOnlyEpilog);
        }
    }

    // Makes no block cache yet. The sizes are only kept here and handed to each BlockCache when a
    // create command arrives.
    DedicatedCache::DedicatedCache(u64 cacheSize, u32 blockSize, u32 alignment, bool onlyEpilogWrites)
        : StreamStackEntry("Dedicated cache")
        , m_cacheSize(cacheSize)
        , m_alignment(alignment)
        , m_blockSize(blockSize)
        , m_onlyEpilogWrites(onlyEpilogWrites)
    {
    }

    // Block caches hold their own link to the next stage, so a change has to reach those already
    // created. Later ones pick up m_next on creation.
    void DedicatedCache::SetNext(VQStd::shared_ptr<StreamStackEntry> next)
    {
        m_next = std::move(next);
        for (auto& cache : m_cachedFileCaches)
        {
            cache->SetNext(m_next);
        }
    }

    void DedicatedCache::SetContext(StreamerContext& context)
    {
        StreamStackEntry::SetContext(context);
        for (auto& cache : m_cachedFileCaches)
        {
            cache->SetContext(context);
        }
    }

    // Any range the caller put in a create or destroy command is replaced by the whole-file range.
    // Both commands for one path therefore carry equal ranges, which the exact comparison in
    // FindCache depends on.
    void DedicatedCache::PrepareRequest(FileRequest* request)
    {
        VQ_Assert(request != nullptr, "PrepareRequest was provided a null request.");
        if (request == nullptr)
        {
            return;
        }
        FileRequest::CommandVariant& command = request->GetCommand();
        // Cache commands run in order with the reads, so they skip the stages below while preparing.
        if (auto* create = std::get_if<Requests::CreateDedicatedCacheData>(&command))
        {
            create->m_range = FileRange::CreateRangeForEntireFile();
            m_context->PushPreparedRequest(request);
        }
        else if (auto* destroy = std::get_if<Requests::DestroyDedicatedCacheData>(&command))
        {
            destroy->m_range = FileRange::CreateRangeForEntireFile();
            m_context->PushPreparedRequest(request);
        }
        else
        {
            StreamStackEntry::PrepareRequest(request);
        }
    }

    // Reads, creates and destroys are each handed to one handler that routes or completes them.
    // Everything else ends at the base class call, which passes it down.
    void DedicatedCache::QueueRequest(FileRequest* request)
    {
        VQ_Assert(request != nullptr, "QueueRequest was provided a null request.");
        if (request == nullptr)
        {
            return;
        }
        FileRequest::CommandVariant& command = request->GetCommand();
        if (auto* read = std::get_if<Requests::ReadData>(&command))
        {
            ReadFile(request, *read);
        }
        else if (auto* create = std::get_if<Requests::CreateDedicatedCacheData>(&command))
        {
            CreateDedicatedCache(request, *create);
        }
        else if (auto* destroy = std::get_if<Requests::DestroyDedicatedCacheData>(&command))
        {
            DestroyDedicatedCache(request, *destroy);
        }
        else
        {
            // Flushes and reports are acted on here and still forwarded, because the stages below
            // have to see them too.
            if (auto* flush = std::get_if<Requests::FlushData>(&command))
            {
                FlushCache(flush->m_path);
            }
            else if (std::holds_alternative<Requests::FlushAllData>(command))
            {
                FlushEntireCache();
            }
            else if (auto* report = std::get_if<Requests::ReportData>(&command))
            {
                Report(*report);
            }
            StreamStackEntry::QueueRequest(request);
        }
    }

    // Only the start offset decides where a read goes. A read that starts inside an entry's range
    // is given whole to that cache, even if it ends beyond the range.
    void DedicatedCache::ReadFile(FileRequest* request, Requests::ReadData& data)
    {
        const std::size_t index = FindCache(data.m_path, data.m_offset);
        if (index != None)
        {
            // Samples are 1.0 for a read sent to a dedicated cache and 0.0 for one passed on, so
            // their average is a fraction: three of the first and one of the second give 0.75. It
            // counts routing, not whether the block was already in memory.
            m_usagePercentage.PushSample(1.0);
            m_cachedFileCaches[index]->QueueRequest(request);
            return;
        }
        m_usagePercentage.PushSample(0.0);
        // Without a next stage the request would be neither handled nor completed.
        StreamStackEntry::QueueRequest(request);
    }

    // Finds the entry to read through. The scan is linear and the first match wins, so with
    // overlapping ranges of one file the older entry takes the read.
    std::size_t DedicatedCache::FindCache(const RequestPath& filename, u64 offset) const
    {
        for (std::size_t i = 0; i < m_cachedFileNames.size(); ++i)
        {
            if (m_cachedFileNames[i] == filename && m_cachedFileRanges[i].IsInRange(offset))
            {
                return i;
            }
        }
        return None;
    }

    // Finds the entry a create or destroy command refers to. The range must be equal, not merely
    // overlap, so different ranges of one file are separate entries with separate counts.
    std::size_t DedicatedCache::FindCache(const RequestPath& filename, const FileRange& range) const
    {
        for (std::size_t i = 0; i < m_cachedFileNames.size(); ++i)
        {
            if (m_cachedFileNames[i] == filename && m_cachedFileRanges[i] == range)
            {
                return i;
            }
        }
        return None;
    }

    void DedicatedCache::FlushCache(const RequestPath& filePath)
    {
        for (std::size_t i = 0; i < m_cachedFileNames.size(); ++i)
        {
            // No early exit: one path may have several entries with different ranges. Each cache
            // receives reads of a single path only, so it can be flushed entirely.
            if (m_cachedFileNames[i] == filePath)
            {
                m_cachedFileCaches[i]->FlushEntireCache();
            }
        }
    }

    // Drops cached data only. Entries and their reference counts stay, so later reads are still
    // routed to the same caches.
    void DedicatedCache::FlushEntireCache()
    {
        for (auto& cache : m_cachedFileCaches)
        {
            cache->FlushEntireCache();
        }
    }

    // Adds an entry, or takes one more reference on an equal one. Two creates for a file leave a
    // count of 2, so the first destroy lowers it to 1 and only the second removes the cache. The
    // request is completed here and never forwarded. SetContext must have been called before.
    void DedicatedCache::CreateDedicatedCache(FileRequest* request, Requests::CreateDedicatedCacheData& data)
    {
        const std::size_t index = FindCache(data.m_path, data.m_range);
        if (index == None)
        {
            m_cachedFileNames.push_back(data.m_path);
            m_cachedFileRanges.push_back(data.m_range);
            m_cachedFileRefCounts.push_back(1);
            // Every entry gets the full configured size, not a share of it: three entries at 8 MiB
            // are set up for 24 MiB in total.
            auto cache = VQStd::make_unique<BlockCache>(m_cacheSize, m_blockSize, m_alignment, m_onlyEpilogWrites);
            cache->SetNext(m_next);
            cache->SetContext(*m_context);
            m_cachedFileCaches.push_back(std::move(cache));
        }
        else
        {
            ++m_cachedFileRefCounts[index];
        }
        request->SetStatus(RequestStatus::Completed);
        m_context->MarkRequestAsCompleted(request);
    }

    // Releases one reference. A path and range with no entry fails the request and changes
    // nothing, so each successful destroy pairs with an earlier create.
    void DedicatedCache::DestroyDedicatedCache(FileRequest* request, Requests::DestroyDedicatedCacheData& data)
    {
        const std::size_t index = FindCache(data.m_path, data.m_range);
        if (index == None || m_cachedFileRefCounts[index] == 0)
        {
            request->SetStatus(RequestStatus::Failed);
            m_context->MarkRequestAsCompleted(request);
            return;
        }
        if (--m_cachedFileRefCounts[index] == 0)
        {
            // The same position is erased from all four vectors. Leaving one out would pair later
            // paths with the wrong range, count or cache.
            const auto at = static_cast<std::ptrdiff_t>(index);
            m_cachedFileNames.erase(m_cachedFileNames.begin() + at);
            m_cachedFileRanges.erase(m_cachedFileRanges.begin() + at);
            // Block reads, size queries and delayed sections of this cache still call
            // back into it: it goes only once it is idle.
            m_retiredCaches.push_back(std::move(m_cachedFileCaches[index]));
            // The move left a null pointer in this slot. It has to go before anything loops over
            // the active caches, since those loops call through every pointer unchecked.
            m_cachedFileCaches.erase(m_cachedFileCaches.begin() + at);
            DropIdleRetiredCaches();
            m_cachedFileRefCounts.erase(m_cachedFileRefCounts.begin() + at);
        }
        request->SetStatus(RequestStatus::Completed);
        m_context->MarkRequestAsCompleted(request);
    }

    // Frees retired caches that report themselves idle. It runs right after a cache is retired, so
    // one with no work left goes at once, and again after each execution pass.
    void DedicatedCache::DropIdleRetiredCaches()
    {
        std::erase_if(m_retiredCaches,
            [](const VQStd::unique_ptr<BlockCache>& cache)
            {
                // Each cache fills a fresh Status, so a busy one does not make the next look busy.
                Status status;
                cache->UpdateStatus(status);
                return status.m_isIdle;
            });
    }

    // Gives active and retired caches a turn and then the stages below. In each step the call
    // stands before the ||, or its result is stored first, so earlier progress never
    // short-circuits a later call away.
    bool DedicatedCache::ExecuteRequests()
    {
        bool worked = false;
        for (auto& cache : m_cachedFileCaches)
        {
            // Each block cache also runs the stages below it; they are this stage's next stages too.
            worked = cache->ExecuteRequests() || worked;
        }
        // Retired caches get no new reads, since lookups cover active entries only, but they must
        // run on to finish the work they accepted.
        for (auto& cache : m_retiredCaches)
        {
            worked = cache->ExecuteRequests() || worked;
        }
        // Done after the loop because erasing would invalidate its iterators.
        DropIdleRetiredCaches();
        // Also needed when there are no dedicated caches, as then nothing else in this method runs
        // the stages below.
        const bool below = StreamStackEntry::ExecuteRequests();
        return worked || below;
    }

    // Retired caches count as well, so the stack is not reported idle while one still has work.
    // Combining with && can clear the idle flag but never set it again.
    void DedicatedCache::UpdateStatus(Status& status) const
    {
        for (const auto* caches : { &m_cachedFileCaches, &m_retiredCaches })
        {
            for (const auto& cache : *caches)
            {
                Status cacheStatus;
                cache->UpdateStatus(cacheStatus);
                status.m_isIdle = status.m_isIdle && cacheStatus.m_isIdle;
            }
        }
        StreamStackEntry::UpdateStatus(status);
    }

    // Works in three steps whose order matters: the parents of delayed sections join the pending
    // list, the stages below estimate everything on it, and then each block cache updates its own
    // pending requests. The shared stages below are asked once, not once per cache.
    void DedicatedCache::UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
                                                   RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd)
    {
        for (auto* caches : { &m_cachedFileCaches, &m_retiredCaches })
        {
            for (auto& cache : *caches)
            {
                cache->AddDelayedRequests(internalPending);
            }
        }
        StreamStackEntry::UpdateCompletionEstimates(now, internalPending, pendingBegin, pendingEnd);
        for (auto* caches : { &m_cachedFileCaches, &m_retiredCaches })
        {
            for (auto& cache : *caches)
            {
                cache->UpdatePendingRequestEstimations();
            }
        }
    }

    void DedicatedCache::CollectStatistics(VQStd::vector<Statistic>& statistics) const
    {
        // With no active entry this stage adds no figures of its own, but the stages below are
        // still collected. The usage samples are not reset when entries go, so they span earlier
        // caches too.
        if (!m_cachedFileNames.empty())
        {
            const VQStd::string_view owner(m_name);
            statistics.push_back(Statistic::CreatePercentageRange(owner, "Reads from dedicated cache", m_usagePercentage.GetAverage(),
                m_usagePercentage.GetMinimum(), m_usagePercentage.GetMaximum(), "The percentage of requests that were serviced from a dedicated cache.", 1));
            statistics.push_back(Statistic::CreateInteger(owner, "Num dedicated caches", static_cast<s64>(m_cachedFileNames.size()),
                "The total number of active dedicated caches.", 1));
        }
        StreamStackEntry::CollectStatistics(statistics);
    }

    // Answers configuration reports only; other types are left to the rest of the stack.
    void DedicatedCache::Report(const Requests::ReportData& data) const
    {
        if (data.m_reportType != IStreamerTypes::ReportType::Config)
        {
            return;
        }
        const VQStd::string_view owner(m_name);
        // This is the size of one dedicated cache, not the total over all entries.
        data.m_output.push_back(Statistic::CreateByteSize(owner, "Cache size", m_cacheSize,
            "The size of the cache. Increasing the size will allow more blocks to be created and as a result more file data to be cached.", 2));
        data.m_output.push_back(Statistic::CreateByteSize(owner, "Blocks size", m_blockSize,
            "The size of the individual blocks in the cache. Larger blocks means fewer blocks, but larger blocks can also hold more additional "
            "data. Use a drive nodes sector size as a guide.",
            2));
        data.m_output.push_back(Statistic::CreateByteSize(owner, "Alignment", m_alignment,
            "The number of bytes the cache instance will align to. For prologs this means adding bytes to the start of the request to meet the "
            "alignment and for the epilog adding additional bytes at the end of the request. If the alignment matches sector sizes it typically "
            "means there's no additional cost and the additional data is essentially read for free.",
            2));
        data.m_output.push_back(Statistic::CreateBoolean(owner, "Only epilog writes", m_onlyEpilogWrites,
            "Whether or not only the epilog is considered or that both prolog and epilog are used for caching.", 2));
        data.m_output.push_back(NextNodeStatistic());
    }
} // namespace VQ::IO
