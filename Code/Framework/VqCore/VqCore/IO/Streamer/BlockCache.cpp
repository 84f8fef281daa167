/*
 * Serves unaligned file reads by caching whole, block-aligned pieces of files and passing the rest
 * to the next stage of the streamer stack. A read first asks for the file's length, is then split
 * into a leading partial block, an aligned middle and a trailing partial block, and the two
 * partial ones go through the cache while the middle is read straight into the caller's buffer. A
 * block is claimed before its data arrives, and sections wanting a block that is still loading are
 * filed under its read, so one completion serves them together. A section that finds no free block
 * waits in a queue that ExecuteRequests retries. Parallel arrays indexed by block hold the path,
 * offset and running read, and a separate usage order picks the block to reuse.
 */
#include <VqCore/IO/Streamer/BlockCache.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Streamer/StreamerContext.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cstring>

namespace VQ::IO
{
    namespace
    {
        using RequestStatus = IStreamerTypes::RequestStatus;
        // Marks a section that has no block yet, and is the answer of the lookup and recycling
        // methods when there is nothing to give.
        constexpr u32 NoBlock = RecentlyUsedIndex::None;

        // Rounds down to whole blocks, so 1,000 bytes in blocks of 64 give 15. A block size of 0
        // gives no blocks instead of dividing by zero.
        u32 BlockCount(u64 cacheSize, u32 blockSize)
        {
            return blockSize == 0 ? 0 : static_cast<u32>(cacheSize / blockSize);
        }
    } // namespace

    // The cache is placed above the stage it is given: the parent becomes the next entry, to which
    // misses and uncached reads are sent.
    VQStd::shared_ptr<StreamStackEntry> BlockCacheConfig::AddStreamStackEntry(const HardwareInformation& hardware,
                                                                              VQStd::shared_ptr<StreamStackEntry> parent)
    {
        const u64 blockSize = StreamerConfigSizes::Resolve(static_cast<u32>(m_blockSize), hardware, true);
        // In 64 bits: 4,096 MiB and more must not wrap round to a small cache.
        u64 cacheSize = static_cast<u64>(m_cacheSizeMib) << 20;
        // Two blocks are the least that let the start and the end of one read be cached side by
        // side. With 2 MiB blocks, a configured 1 MiB is raised to 4 MiB.
        if (cacheSize < 2 * blockSize)
        {
            VQ_Warning("Streamer", false,
                       "Size (%llu) for BlockCache isn't big enough to hold at least two cache blocks of size (%zu). The cache size will be "
                       "increased to fit 2 cache blocks.",
                       static_cast<unsigned long long>(cacheSize), static_cast<size_t>(blockSize));
            cacheSize = 2 * blockSize;
        }
        // The final argument leaves both ends of a read cacheable; the constructor overrides it
        // when there is just one block.
        auto stackEntry = VQStd::make_shared<BlockCache>(cacheSize, static_cast<u32>(blockSize), static_cast<u32>(hardware.m_memoryAlignment), false);
        stackEntry->SetNext(std::move(parent));
        return stackEntry;
    }

    void BlockCacheConfig::Reflect(ReflectContext* context)
    {
        // The cast gives null for any other kind of context, and then nothing is registered.
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Enum<BlockSize>()
                ->Version(1)
                ->Value("MaxTransfer", BlockSize::MaxTransfer)
                ->Value("MemoryAlignment", BlockSize::MemoryAlignment)
                ->Value("SizeAlignment", BlockSize::SizeAlignment);
            serialize->Class<BlockCacheConfig, IStreamerStackConfig>()
                ->Version(1)
                ->Field("CacheSizeMib", &BlockCacheConfig::m_cacheSizeMib)
                ->Field("BlockSize", &BlockCacheConfig::m_blockSize);
        }
    }

    // Counts one yes-or-no sample. The counters are relaxed atomics and are not updated as a pair,
    // so a concurrent reader gets a statistic, not a value to base decisions on.
    void BlockCache::Rate::Push(bool one)
    {
        m_samples.fetch_add(1, std::memory_order_relaxed);
        if (one)
        {
            m_ones.fetch_add(1, std::memory_order_relaxed);
        }
    }

    // Gives the share of samples that were true, so 3 hits in 4 lookups give 0.75. Without samples
    // it returns 0 and avoids dividing zero by zero.
    double BlockCache::Rate::Average() const
    {
        const u64 samples = m_samples.load(std::memory_order_relaxed);
        return samples == 0 ? 0.0 : static_cast<double>(m_ones.load(std::memory_order_relaxed)) / static_cast<double>(samples);
    }

    // Merges an uncached leading part into this section, so that one read into the caller's buffer
    // covers both. With a prolog reading 64 bytes at 64, of which the first 36 are unwanted, and a
    // main part of 128 bytes at 128, the result reads 156 bytes at 100.
    void BlockCache::Section::Prefix(const Section& prolog)
    {
        VQ_Assert(prolog.m_used, "Trying to prefix an unused section");
        VQ_Assert(m_wait == nullptr && prolog.m_wait == nullptr, "Can't merge two section that are already waiting for data to be loaded.");
        if (m_used)
        {
            // The merged read writes directly to the output and has no place for leading bytes
            // that must be skipped.
            VQ_Assert(m_blockOffset == 0, "Unable to add a block cache to this one as this block requires an offset upon completion.");
            VQ_Assert(prolog.m_readOffset < m_readOffset && prolog.m_output < m_output, "The block that's being merged needs to come before this block.");
            // Skipping the prolog's block offset drops the bytes that were added just to reach a
            // block boundary; they have no room in the caller's buffer.
            m_readOffset = prolog.m_readOffset + prolog.m_blockOffset;
            m_readSize = m_readSize + prolog.m_readSize - prolog.m_blockOffset;
            m_output = prolog.m_output;
            m_copySize += prolog.m_copySize;
        }
        else
        {
            // A read without a middle part still needs its prolog fetched, so the empty section
            // takes over the prolog's wanted bytes.
            m_used = true;
            m_readOffset = prolog.m_readOffset + prolog.m_blockOffset;
            m_readSize = prolog.m_readSize - prolog.m_blockOffset;
            m_output = prolog.m_output;
            m_copySize = prolog.m_copySize;
        }
        // The read now begins at the first wanted byte, so nothing is left to skip.
        m_blockOffset = 0;
    }

    // The usage order is built for at least two entries even when there are fewer blocks;
    // recycling and touching bypass it in that case. The configured size is cut to whole blocks
    // before memory is requested.
    BlockCache::BlockCache(u64 cacheSize, u32 blockSize, u32 alignment, bool onlyEpilogWrites)
        : StreamStackEntry("Block cache")
        , m_blockOrder(std::max<u32>(BlockCount(cacheSize, blockSize), 2))
        , m_blockSize(blockSize)
        , m_alignment(alignment)
        , m_numBlocks(BlockCount(cacheSize, blockSize))
        , m_onlyEpilogWrites(onlyEpilogWrites)
    {
        VQ_Assert(alignment != 0 && (alignment & (alignment - 1)) == 0, "Alignment needs to be a power of 2.");
        VQ_Assert(alignment != 0 && blockSize % alignment == 0, "Block size needs to be a multiple of the alignment.");
        m_cacheSize = static_cast<u64>(m_numBlocks) * m_blockSize;
        if (m_numBlocks == 1)
        {
            // With a single block, the start and end of one read would compete for it. Keeping the
            // end favours reading on: after bytes 100 to 300 with blocks of 64, the block at 256
            // is kept, and a read from 300 finds its start there.
            m_onlyEpilogWrites = true;
        }
        if (m_cacheSize > 0)
        {
            m_cache = static_cast<u8*>(AllocatorInstance<SystemAllocator>::Get().allocate(m_cacheSize, std::max<u32>(alignment, 1)).GetAddress());
            if (!m_cache)
            {
                // Blocks without memory would have their reads land at null: the cache holds none and passes reads on.
                VQ_Warning("Streamer", false, "No memory for a block cache of %llu bytes; reads pass on uncached.",
                           static_cast<unsigned long long>(m_cacheSize));
                // A block count of 0 is what makes ReadFile and UpdateStatus step aside, so it has
                // to be set before the arrays below are sized from it.
                m_numBlocks = 0;
                m_cacheSize = 0;
            }
        }
        // These three arrays run in parallel: one index names a block's path, its file offset and
        // the read now filling it, where null means no read is running.
        m_cachedPaths.resize(m_numBlocks);
        m_cachedOffsets.resize(m_numBlocks, 0);
        m_blockFileRequests.resize(m_numBlocks, nullptr);
    }

    BlockCache::~BlockCache()
    {
        if (m_cache)
        {
            // The allocator is given the same size and alignment as at allocation. Neither changes
            // while m_cache is set, which has to stay so.
            AllocatorInstance<SystemAllocator>::Get().deallocate(m_cache, m_cacheSize, std::max<u32>(m_alignment, 1));
        }
    }

    // Reads are taken over entirely and leave early, because ReadFile completes or forwards them
    // itself. Flushes and reports are acted on here and then still go on to the base class.
    void BlockCache::QueueRequest(FileRequest* request)
    {
        if (request == nullptr)
        {
            VQ_Assert(false, "QueueRequest was provided a null request.");
            return;
        }
        FileRequest::CommandVariant& command = request->GetCommand();
        if (auto* read = std::get_if<Requests::ReadData>(&command))
        {
            ReadFile(request, *read);
            return;
        }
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

    // Starts a read but does not split it yet: extending the ends to whole blocks could reach past
    // the end of the file, so the length has to be known first. The work resumes in
    // ContinueReadFile from the query's callback.
    void BlockCache::ReadFile(FileRequest* request, Requests::ReadData& data)
    {
        if (!m_next)
        {
            // With no stage below there is nobody to read the data, so the request is failed at
            // once instead of staying open.
            request->SetStatus(RequestStatus::Failed);
            m_context->MarkRequestAsCompleted(request);
            return;
        }
        if (m_numBlocks == 0)
        {
            // A block size of 0 or a cache smaller than one block holds nothing: splitting
            // would divide by the block size and recycling would name a block that is not there.
            m_next->QueueRequest(request);
            return;
        }
        // Every read learns the file's length first; the drive answers from an open handle when it can.
        m_numMetaDataRetrievalInProgress.fetch_add(1, std::memory_order_relaxed);
        FileRequest* sizeQuery = m_context->GetNewInternalRequest();
        sizeQuery->CreateFileMetaDataRetrieval(data.m_path);
        // The callback keeps the raw request pointer, so the request has to stay alive and
        // uncompleted until the query returns.
        sizeQuery->SetCompletionCallback(
            [this, request](FileRequest& query)
            {
                // Gives back the slot held by the query; fetch_sub returns the count before the
                // subtraction, hence the test for at least 1.
                const s32 previous = m_numMetaDataRetrievalInProgress.fetch_sub(1, std::memory_order_relaxed);
                VQ_Assert(previous >= 1, "More requests have completed meta data retrieval in the Block Cache than were requested.");
                const auto& result = std::get<Requests::FileMetaDataRetrievalData>(query.GetCommand());
                if (query.GetStatus() == RequestStatus::Completed && result.m_found)
                {
                    ContinueReadFile(request, result.m_fileSize);
                }
                else
                {
                    // Without a length the read cannot be split, so it goes down uncached and the
                    // stage below decides its outcome.
                    m_next->QueueRequest(request);
                }
            });
        m_next->QueueRequest(sizeQuery);
    }

    // Divides a read into up to three sections and touches no cache state. With blocks of 64, a
    // file of 1,000 bytes and a read of 200 at 100, the prolog reads block 64 and copies 28 bytes
    // from its offset 36, the main part reads 128 bytes at 128, and the epilog reads block 256 and
    // copies 44 bytes. Returns false if the range does not fit in the file.
    bool BlockCache::SplitRequest(Section& prolog, Section& main, Section& epilog, const RequestPath& filePath, u64 fileLength, u64 offset,
                                  u64 size, u8* buffer) const
    {
        // Compared without the sum, which a huge size wraps round to a small end.
        if (offset > fileLength || size > fileLength - offset)
        {
            VQ_Assert(false, "File at path '%s' is being read past the end of the file.", filePath.GetRelativePathCStr());
            return false;
        }
        const u64 blockSize = m_blockSize;
        const u64 end = offset + size;
        const u64 firstBlock = offset - offset % blockSize;
        // The last block of a file may be short: at offset 970 of 1,000 bytes with blocks of 64,
        // the block starts at 960 and holds 40 bytes.
        const u64 firstSize = std::min(fileLength - firstBlock, blockSize);
        const u64 prologOffset = offset - firstBlock;

        if (prologOffset == 0)
        {
            // A read that starts on a boundary and runs to the end of the file leaves no unread
            // part of a block to keep, so it is one uncached section. Reading a whole file lands
            // here.
            if (end >= fileLength)
            {
                main = { buffer, nullptr, nullptr, offset, size, 0, 0, NoBlock, true };
                return true;
            }
            // The read starts on a boundary but ends inside that block. It is still treated as a
            // prolog, with nothing to skip, so that the rest of the block gets cached.
            if (size < firstSize)
            {
                prolog = { buffer, nullptr, nullptr, offset, firstSize, 0, size, NoBlock, true };
                return true;
            }
        }
        else
        {
            prolog = { buffer, nullptr, nullptr, firstBlock, firstSize, prologOffset, 0, NoBlock, true };
            // The whole read lies within one block, so the prolog alone covers it and just the
            // copy size needs setting.
            if (firstSize >= prologOffset + size)
            {
                VQ_Assert(firstBlock + firstSize <= fileLength, "Read size in block cache was set to %llu but this is beyond the file length of %llu.",
                          static_cast<unsigned long long>(firstBlock + firstSize), static_cast<unsigned long long>(fileLength));
                prolog.m_copySize = size;
                return true;
            }
            // The read continues past this block, so the prolog supplies everything from its
            // offset to the block's end.
            prolog.m_copySize = firstSize - prologOffset;
        }

        const u64 lastBlock = end - end % blockSize;
        const u64 lastSize = fileLength < lastBlock + blockSize ? fileLength - lastBlock : blockSize;
        // An epilog is made just when the last block holds bytes beyond the read. If the read
        // stops on a boundary or at the end of the file, its tail stays in the main section.
        if (end != lastBlock && end - lastBlock < lastSize)
        {
            epilog = { buffer + (lastBlock - offset), nullptr, nullptr, lastBlock, lastSize, 0, end - lastBlock, NoBlock, true };
        }

        const u64 epilogLength = epilog.m_used ? epilog.m_copySize : 0;
        const u64 prologLength = prolog.m_used ? prolog.m_copySize : 0;
        VQ_Assert((offset + prologLength) % blockSize == 0, "The adjustments made by the prolog should guarantee the offset is aligned to a cache block.");
        // Whatever the two ends do not cover becomes the main section. It is empty when the read
        // merely straddles one boundary, as with 20 bytes at 120 in blocks of 64.
        if (size != epilogLength + prologLength)
        {
            main = { buffer + prologLength, nullptr, nullptr, offset + prologLength, size - epilogLength - prologLength, 0, 0, NoBlock, true };
        }
        return true;
    }

    // Services the parts of a read once the length is known. The request is completed here just
    // when its parts were all copied from the cache; otherwise child reads and waits hold it open.
    void BlockCache::ContinueReadFile(FileRequest* request, u64 fileLength)
    {
        auto& data = std::get<Requests::ReadData>(request->GetCommand());
        Section prolog;
        Section main;
        Section epilog;
        // A cache without blocks, or a read past the end, goes down unchanged; the stage below fails a short read.
        if (m_numBlocks == 0 ||
            !SplitRequest(prolog, main, epilog, data.m_path, fileLength, data.m_offset, data.m_size, static_cast<u8*>(data.m_output)))
        {
            m_next->QueueRequest(request);
            return;
        }
        // With nothing to cache, the original request is passed down as it is and needs no child
        // read.
        if (!prolog.m_used && !epilog.m_used)
        {
            m_cacheableRate.Push(false);
            Statistic::PlotImmediate(m_name, "Cacheable", 0.0);
            m_next->QueueRequest(request);
            return;
        }
        m_cacheableRate.Push(true);
        Statistic::PlotImmediate(m_name, "Cacheable", 1.0);

        bool done = true;
        if (prolog.m_used)
        {
            // In this mode the start of a longer read may use a block that is already cached but
            // may not claim one. A read lying within a single block has no other section and still
            // goes through the cache normally.
            if (m_onlyEpilogWrites && (epilog.m_used || main.m_used))
            {
                const u32 block = FindInCache(data.m_path, prolog.m_readOffset);
                if (block != NoBlock)
                {
                    // A block still being filled leaves a wait, so the read is not complete yet.
                    done = ReadFromCache(request, prolog, block) == CacheResult::Served;
                    m_hitRate.Push(true);
                }
                else
                {
                    // On a miss the start joins the main read, which saves a separate request and
                    // leaves the blocks to epilogs.
                    main.Prefix(prolog);
                    m_hitRate.Push(false);
                }
            }
            else
            {
                // ServiceFromCache counts the section in the hit rate itself: a second sample here would count a
                // hit on a block still being filled as a miss as well.
                done = ServiceFromCache(request, prolog, data.m_path, data.m_sharedRead) == CacheResult::Served;
            }
        }
        if (main.m_used)
        {
            FileRequest* mainRead = m_context->GetNewInternalRequest();
            // The middle part goes straight into the caller's buffer and takes no block, so a
            // large read does not push out the cached ends of others.
            mainRead->CreateRead(request, main.m_output, main.m_readSize, data.m_path, main.m_readOffset, main.m_readSize, data.m_sharedRead);
            m_next->QueueRequest(mainRead);
            done = false;
        }
        if (epilog.m_used)
        {
            // The call stands on its own line so that an unfinished earlier part cannot
            // short-circuit it away.
            const CacheResult result = ServiceFromCache(request, epilog, data.m_path, data.m_sharedRead);
            done = done && result == CacheResult::Served;
        }
        if (done)
        {
            request->SetStatus(RequestStatus::Completed);
            m_context->MarkRequestAsCompleted(request);
        }
    }

    // Looks up one section's block and, on a miss, claims one and starts filling it. Served means
    // the bytes are already copied, Queued that a block read will deliver them, and Delayed that
    // no block could be claimed and the section must be retried.
    BlockCache::CacheResult BlockCache::ServiceFromCache(FileRequest* request, Section& section, const RequestPath& filePath, bool sharedRead,
                                                         bool countInHitRate)
    {
        VQ_Assert(m_next != nullptr, "ServiceFromCache in BlockCache was called when the cache doesn't have a way to read files.");
        u32 block = FindInCache(filePath, section.m_readOffset);
        if (block != NoBlock)
        {
            CompleteWait(section.m_wait, RequestStatus::Completed);
            if (countInHitRate)
            {
                m_hitRate.Push(true);
            }
            return ReadFromCache(request, section, block);
        }

        if (countInHitRate)
        {
            m_hitRate.Push(false);
        }
        // ExecuteRequests gets the path and the sharing flag from this parent when it retries a
        // delayed section.
        section.m_parent = request;
        block = RecycleOldestBlock(filePath, section.m_readOffset);
        if (block == NoBlock)
        {
            // No block read exists yet to hold the request open, so a wait does it. A section
            // delayed again keeps the wait it already has.
            if (section.m_wait == nullptr)
            {
                section.m_wait = CreateWait(request);
            }
            m_delayedSections.push_back(section);
            m_numDelayed.store(static_cast<s32>(m_delayedSections.size()), std::memory_order_relaxed);
            return CacheResult::Delayed;
        }

        FileRequest* blockRead = m_context->GetNewInternalRequest();
        // The buffer is a full block, while the read size may be smaller for the last block of a
        // file.
        blockRead->CreateRead(request, GetCacheBlockData(block), m_blockSize, filePath, section.m_readOffset, section.m_readSize, sharedRead);
        blockRead->SetCompletionCallback([this](FileRequest& completed) { CompleteRead(completed); });
        section.m_blockIndex = block;
        m_blockFileRequests[block] = blockRead;
        m_numInFlightRequests.fetch_add(1, std::memory_order_relaxed);
        // The block read keeps the request open from here on.
        CompleteWait(section.m_wait, RequestStatus::Completed);
        // The map stores a copy of the section, so its block index and cleared wait must be set
        // before this. The entry must also exist before the read is queued, because CompleteRead
        // looks it up by the request's address.
        m_pendingRequests.emplace(blockRead, section);
        m_next->QueueRequest(blockRead);
        return CacheResult::Queued;
    }

    // Copies from a loaded block, or joins the read that is still filling it. Joining adds another
    // entry under the same block read, with its own wait, since that read belongs to a different
    // request or section.
    BlockCache::CacheResult BlockCache::ReadFromCache(FileRequest* request, Section& section, u32 blockIndex)
    {
        if (IsCacheBlockInFlight(blockIndex))
        {
            VQ_Assert(section.m_wait == nullptr, "A wait request has to be set on a block cache section, but one has already been assigned.");
            section.m_blockIndex = blockIndex;
            section.m_parent = request;
            section.m_wait = CreateWait(request);
            m_pendingRequests.emplace(m_blockFileRequests[blockIndex], section);
            return CacheResult::Queued;
        }
        // A hit moves the block away from the front of the usage order, so it is reused later.
        TouchBlock(blockIndex);
        memcpy(section.m_output, GetCacheBlockData(blockIndex) + section.m_blockOffset, section.m_copySize);
        return CacheResult::Served;
    }

    // Tries the cache alone: a miss is reported as NotFound, and no block is claimed and no read
    // started.
    BlockCache::CacheResult BlockCache::ReadFromCache(FileRequest* request, Section& section, const RequestPath& filePath)
    {
        const u32 block = FindInCache(filePath, section.m_readOffset);
        return block == NoBlock ? CacheResult::NotFound : ReadFromCache(request, section, block);
    }

    // Scans the blocks in turn and also finds those still being filled, which is how a second
    // reader joins a running read. An emptied entry has offset 0 as well, so the path comparison
    // is what tells it from a file's first block.
    u32 BlockCache::FindInCache(const RequestPath& filePath, u64 offset) const
    {
        VQ_Assert(offset % m_blockSize == 0, "The offset used to find a block in the block cache needs to be a multiple of the block size.");
        for (u32 i = 0; i < m_numBlocks; ++i)
        {
            if (m_cachedOffsets[i] == offset && m_cachedPaths[i] == filePath)
            {
                return i;
            }
        }
        return NoBlock;
    }

    // Claims the least recently used block for a new piece of a file. Just that one candidate is
    // tested, and if a read is still writing into it the caller gets NoBlock and has to try later.
    u32 BlockCache::RecycleOldestBlock(const RequestPath& filePath, u64 offset)
    {
        VQ_Assert(offset % m_blockSize == 0, "The offset used to recycle a block cache needs to be a multiple of the block size.");
        if (m_numBlocks == 0)
        {
            return NoBlock;
        }
        // One block has no order to keep.
        const u32 block = m_numBlocks == 1 ? 0 : m_blockOrder.GetFront();
        if (IsCacheBlockInFlight(block))
        {
            return NoBlock;
        }
        // The block is labelled before its data arrives, so a later lookup of the same piece finds
        // it and does not start a second read.
        m_cachedPaths[block] = filePath;
        m_cachedOffsets[block] = offset;
        if (m_numBlocks > 1)
        {
            m_blockOrder.TouchLeastRecentlyUsed();
        }
        return block;
    }

    // Finishes a block read for the section that started it and for those that joined it
    // meanwhile. On success each gets its own slice of the block; on failure nothing is copied and
    // the waits receive the failed status.
    void BlockCache::CompleteRead(FileRequest& blockRead)
    {
        auto [first, last] = m_pendingRequests.equal_range(&blockRead);
        if (first == last)
        {
            VQ_Assert(false, "Block cache was asked to complete a file request it never queued.");
            return;
        }
        const RequestStatus status = blockRead.GetStatus();
        // Sections filed under one read share its block, so the first entry's index stands for
        // them all.
        const u32 block = first->second.m_blockIndex;
        for (auto it = first; it != last; ++it)
        {
            Section& section = it->second;
            VQ_Assert(section.m_blockIndex == block, "Section associated with the file request is referencing the incorrect cache block (%u vs %u).",
                      section.m_blockIndex, block);
            CompleteWait(section.m_wait, status);
            if (status == RequestStatus::Completed)
            {
                memcpy(section.m_output, GetCacheBlockData(block) + section.m_blockOffset, section.m_copySize);
            }
        }
        if (status == RequestStatus::Completed)
        {
            TouchBlock(block);
            // A null request marks the block as loaded, so later hits copy at once and the block
            // may be recycled.
            m_blockFileRequests[block] = nullptr;
        }
        else
        {
            // A failed block is handed out first next time.
            ResetCacheEntry(block);
            // The entry was emptied, so putting it at the front avoids giving up a block that
            // still holds data.
            FlushBlockOrderEntry(block);
        }
        const s32 previous = m_numInFlightRequests.fetch_sub(1, std::memory_order_relaxed);
        VQ_Assert(previous >= 1, "Clearing out an in-flight request, but there shouldn't be any in flight according to records.");
        // Erasing by key removes the whole group of sections; the iterators from the lookup are
        // not valid after this.
        m_pendingRequests.erase(&blockRead);
    }

    // Takes the pointer by reference and clears it, so a second call on the same section does
    // nothing, and a null wait is accepted.
    void BlockCache::CompleteWait(FileRequest*& wait, RequestStatus status)
    {
        if (wait != nullptr)
        {
            wait->SetStatus(status);
            m_context->MarkRequestAsCompleted(wait);
            wait = nullptr;
        }
    }

    FileRequest* BlockCache::CreateWait(FileRequest* parent)
    {
        FileRequest* wait = m_context->GetNewInternalRequest();
        wait->CreateWait(parent);
        return wait;
    }

    // Retries the delayed sections before running the stages below, so that block reads started
    // here are already queued there.
    bool BlockCache::ExecuteRequests()
    {
        bool worked = false;
        // The count is fixed before the loop because sections delayed again are appended to the
        // same queue. With 3 waiting, there are 3 tries even if each one returns to the back.
        const std::size_t delayedCount = m_delayedSections.size();
        for (std::size_t i = 0; i < delayedCount; ++i)
        {
            // Copied out because the pop destroys the queue's element, and the service call may
            // append to the queue.
            Section section = m_delayedSections.front();
            m_delayedSections.pop_front();
            VQ_Assert(section.m_parent != nullptr, "Delayed section doesn't have a reference to the original request.");
            auto* data = section.m_parent ? std::get_if<Requests::ReadData>(&section.m_parent->GetCommand()) : nullptr;
            if (data == nullptr)
            {
                VQ_Assert(false, "A request in the delayed queue of the BlockCache didn't have a parent with read data.");
                continue;
            }
            // A section delayed again goes to the back. Its miss was counted when it was first looked up; tried
            // once per pass of the scheduler, it would otherwise count as many misses as there were passes.
            if (ServiceFromCache(section.m_parent, section, data->m_path, data->m_sharedRead, false) != CacheResult::Delayed)
            {
                worked = true;
            }
        }
        m_numDelayed.store(static_cast<s32>(m_delayedSections.size()), std::memory_order_relaxed);
        // Called before the results are combined, so the stages below run even when a section was
        // served here.
        const bool below = StreamStackEntry::ExecuteRequests();
        return worked || below;
    }

    // Length queries and delayed sections count against the blocks because they may need one soon:
    // 8 blocks with 3 reads, 2 queries and 1 delayed section leave 2. The result can fall below
    // zero, as ReadFile does not turn reads away when the slots are used up.
    s32 BlockCache::CalculateAvailableRequestSlots() const
    {
        return static_cast<s32>(m_numBlocks) - m_numInFlightRequests.load(std::memory_order_relaxed) -
               m_numMetaDataRetrievalInProgress.load(std::memory_order_relaxed) - m_numDelayed.load(std::memory_order_relaxed);
    }

    void BlockCache::UpdateStatus(Status& status) const
    {
        StreamStackEntry::UpdateStatus(status);
        if (m_numBlocks == 0)
        {
            // Reads pass straight on: the stages below decide.
            return;
        }
        // The base class has filled in the status first; this stage can lower the slot count but
        // not raise it.
        status.m_numAvailableSlots = std::min(status.m_numAvailableSlots, CalculateAvailableRequestSlots());
        const s32 busy = m_numInFlightRequests.load(std::memory_order_relaxed) + m_numMetaDataRetrievalInProgress.load(std::memory_order_relaxed) +
                         static_cast<s32>(m_delayedSections.size());
        status.m_isIdle = status.m_isIdle && m_delayedSections.empty() && busy == 0;
    }

    // The order matters: delayed requests must be in the list before the base class estimates it,
    // and the waits are updated last because they derive their times from those estimates.
    void BlockCache::UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
                                               RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd)
    {
        AddDelayedRequests(internalPending);
        StreamStackEntry::UpdateCompletionEstimates(now, internalPending, pendingBegin, pendingEnd);
        UpdatePendingRequestEstimations();
    }

    void BlockCache::AddDelayedRequests(VQStd::vector<FileRequest*>& internalPending)
    {
        for (const Section& section : m_delayedSections)
        {
            // A request appears twice if both its start and its end are delayed.
            internalPending.push_back(section.m_parent);
        }
    }

    void BlockCache::UpdatePendingRequestEstimations()
    {
        for (auto& [blockRead, section] : m_pendingRequests)
        {
            VQ_Assert(section.m_blockIndex != NoBlock, "An in-flight cache section doesn't have a cache block associated with it.");
            VQ_Assert(section.m_blockIndex == NoBlock || m_blockFileRequests[section.m_blockIndex] != nullptr,
                      "Cache block %i is reported as being in-flight but has no request.", static_cast<int>(section.m_blockIndex));
            // A section without a wait is the one that started the block read, which is itself a
            // child of that section's request.
            if (section.m_wait != nullptr)
            {
                VQ_Assert(section.m_parent != nullptr, "A cache section with a wait request pending is missing a parent to wait on.");
                if (section.m_parent != nullptr)
                {
                    // The later of the two times is used, since the section cannot be done before
                    // the block read it joined.
                    section.m_wait->SetEstimatedCompletion(std::max(section.m_parent->GetEstimatedCompletion(), blockRead->GetEstimatedCompletion()));
                }
            }
        }
    }

    // A file can occupy several blocks, so the scan goes on after a match. Emptied blocks are also
    // moved in the usage order to be reused before those with data.
    void BlockCache::FlushCache(const RequestPath& filePath)
    {
        for (u32 i = 0; i < m_numBlocks; ++i)
        {
            if (m_cachedPaths[i] == filePath)
            {
                ResetCacheEntry(i);
                FlushBlockOrderEntry(i);
            }
        }
    }

    void BlockCache::FlushEntireCache()
    {
        ResetCache();
        m_numInFlightRequests.store(0, std::memory_order_relaxed);
        m_blockOrder.Reset();
    }

    void BlockCache::ResetCache()
    {
        for (u32 i = 0; i < m_numBlocks; ++i)
        {
            ResetCacheEntry(i);
        }
    }

    // Clears the three parallel arrays together; the block's bytes stay in memory but can no
    // longer be found. The position in the usage order is left to the caller.
    void BlockCache::ResetCacheEntry(u32 index)
    {
        if (index >= m_numBlocks)
        {
            VQ_Assert(false, "Index for resetting a cache entry in the BlockCache is out of bounds.");
            return;
        }
        m_cachedPaths[index].Clear();
        m_cachedOffsets[index] = 0;
        m_blockFileRequests[index] = nullptr;
    }

    // A block is in flight from the moment its read is recorded until CompleteRead or a reset
    // clears the entry.
    bool BlockCache::IsCacheBlockInFlight(u32 index) const
    {
        if (index >= m_numBlocks)
        {
            VQ_Assert(false, "Index for checking if a cache block is in flight is out of bounds.");
            return false;
        }
        return m_blockFileRequests[index] != nullptr;
    }

    u8* BlockCache::GetCacheBlockData(u32 index)
    {
        VQ_Assert(index < m_numBlocks, "Index for touch a cache entry in the BlockCache is out of bounds.");
        // Multiplied in 64 bits, because 4,096 blocks of 1 MiB already exceed what 32 bits can
        // hold.
        return m_cache + static_cast<u64>(index) * m_blockSize;
    }

    // A lone block has no order to update, matching RecycleOldestBlock, which picks block 0
    // without asking the order.
    void BlockCache::TouchBlock(u32 index)
    {
        if (m_numBlocks > 1)
        {
            m_blockOrder.Touch(index);
        }
    }

    void BlockCache::FlushBlockOrderEntry(u32 index)
    {
        if (m_numBlocks > 1)
        {
            m_blockOrder.FlushEntry(index);
        }
    }

    void BlockCache::CollectStatistics(VQStd::vector<Statistic>& statistics) const
    {
        const VQStd::string_view owner(m_name);
        statistics.push_back(Statistic::CreatePercentage(owner, "Cache hit rate", CalculateHitRatePercentage(),
            "The percentage of requests that could be (partially) serviced with cached data. When running from loose files a lower value is "
            "better as it indicate full file reads. When running from archives higher values are better as it indicates better scheduling "
            "efficiency and/or better archive layouts.",
            1));
        statistics.push_back(Statistic::CreatePercentage(owner, "Cacheable", CalculateCacheableRatePercentage(),
            "The percentage of requests that were candidates for caching. The percentage of requests that could be (partially) serviced with "
            "cached data. When running from loose files a lower value is better as it indicate full file reads. When running from archives "
            "higher values are better as it indicates better scheduling efficiency and/or better archive layouts.",
            1));
        // This is the same figure UpdateStatus uses to limit the slots, so it too can be negative
        // under load.
        statistics.push_back(Statistic::CreateInteger(owner, "Available slots", CalculateAvailableRequestSlots(),
            "The total number of slots available to processing cache-able requests with. If this value is low more memory may need to be "
            "allocated to the cache so more slots are available.",
            1));
        StreamStackEntry::CollectStatistics(statistics);
    }

    void BlockCache::Report(const Requests::ReportData& data) const
    {
        // Other report types get no output from this stage; the request still travels on from
        // QueueRequest.
        if (data.m_reportType != IStreamerTypes::ReportType::Config)
        {
            return;
        }
        const VQStd::string_view owner(m_name);
        // This is the size after rounding down to whole blocks, and it is 0 if the memory could
        // not be allocated, so it may differ from the configured value.
        data.m_output.push_back(Statistic::CreateByteSize(owner, "Cache size", m_cacheSize,
            "The size of the cache. Increasing the size will allow more blocks to be created and as a result more file data to be cached.", 2));
        data.m_output.push_back(Statistic::CreateByteSize(owner, "Blocks size", m_blockSize,
            "The size of the individual blocks in the cache. Larger blocks means fewer blocks, but larger blocks can also hold more additional "
            "data. Use a drive nodes sector size as a guide.",
            2));
        data.m_output.push_back(Statistic::CreateInteger(owner, "Block count", m_numBlocks, "The total number of blocks the cache has available.", 1));
        data.m_output.push_back(Statistic::CreateByteSize(owner, "Alignment", m_alignment,
            "The number of bytes the cache will align to. For prologs this means adding bytes to the start of the request to meet the alignment "
            "and for the epilog adding additional bytes at the end of the request. If the alignment matches sector sizes it typically means "
            "there's no additional cost and the additional data is essentially read for free.",
            2));
        data.m_output.push_back(Statistic::CreateBoolean(owner, "Only epilog writes", m_onlyEpilogWrites,
            "Whether or not only the epilog is considered or that both prolog and epilog are used for caching.", 2));
        data.m_output.push_back(NextNodeStatistic());
    }
} // namespace VQ::IO
