/*
 * Serves files that live in archives by turning client requests into archive requests, then
 * reading and decompressing the data. PrepareRequest looks up the path and, where a loose file may
 * take precedence, asks the lower stages about it before committing to the archive. Compressed
 * reads wait in a queue until ExecuteRequests gives them a read slot. A finished read stays in its
 * slot until a job slot takes over its buffer and a worker decompresses it. Slot tables, counters
 * and buffers are updated by the request callbacks and ExecuteRequests, while workers touch only
 * their own job entry and its requests. Requests of other kinds go to the next stack entry.
 */
#include <VqCore/IO/Streamer/FullFileDecompressor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/CompressionBus.h>
#include <VqCore/IO/Streamer/StreamerContext.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/parallel/thread.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace VQ::IO
{
    namespace
    {
        using RequestStatus = IStreamerTypes::RequestStatus;
        using Clock = IStreamerTypes::ClockType;

        s64 MicrosecondsBetween(IStreamerTypes::TimePoint from, IStreamerTypes::TimePoint to)
        {
            return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
        }

        u8* Allocate(u64 size, u32 alignment)
        {
            // The address is null when the allocator cannot provide the memory, and the callers
            // test for that. Whoever frees the block has to pass the same size and alignment
            // again, which is why buffer sizes are stored next to the buffer pointers.
            return static_cast<u8*>(AllocatorInstance<SystemAllocator>::Get().allocate(size, alignment).GetAddress());
        }

        void Free(u8* address, u64 size, u32 alignment)
        {
            AllocatorInstance<SystemAllocator>::Get().deallocate(address, size, alignment);
        }

        //! The request and its ancestors are expected to finish that many microseconds after start.
        void EstimateAfter(FileRequest* request, IStreamerTypes::TimePoint start, s64 microseconds)
        {
            // Negative durations count as zero, so an estimate cannot fall before its own start.
            request->SetEstimatedCompletion(start + std::chrono::microseconds(std::max<s64>(microseconds, 0)));
        }
    } // namespace

    VQStd::shared_ptr<StreamStackEntry> FullFileDecompressorConfig::AddStreamStackEntry(const HardwareInformation& hardware,
                                                                                        VQStd::shared_ptr<StreamStackEntry> parent)
    {
        auto stackEntry = VQStd::make_shared<FullFileDecompressor>(m_maxNumReads, m_maxNumJobs, static_cast<u32>(hardware.m_memoryAlignment));
        // The parent becomes the entry below, so whatever this entry does not handle itself flows
        // on to it. The returned entry is the new top of the stack.
        stackEntry->SetNext(std::move(parent));
        return stackEntry;
    }

    void FullFileDecompressorConfig::Reflect(ReflectContext* context)
    {
        // The cast yields null for other kinds of reflection context, and those are left alone.
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<FullFileDecompressorConfig, IStreamerStackConfig>()
                ->Version(1)
                ->Field("MaxNumReads", &FullFileDecompressorConfig::m_maxNumReads)
                ->Field("MaxNumJobs", &FullFileDecompressorConfig::m_maxNumJobs);
        }
    }

    FullFileDecompressor::FullFileDecompressor(u32 maxNumReads, u32 maxNumJobs, u32 alignment)
        : StreamStackEntry("Full file decompressor")
        // Without a read or a job slot no compressed read could ever finish: at least one of each.
        , m_maxNumReads(std::max<u32>(maxNumReads, 1))
        , m_maxNumJobs(std::max<u32>(maxNumJobs, 1))
        , m_alignment(std::max<u32>(alignment, 1))
    {
        // The ratio of duration to amount is never a division by zero.
        m_decompressionDurationMicroSec.PushEntry(1);
        // These two seed entries also count as recorded samples, so CollectStatistics needs more
        // than one entry before it reports anything.
        m_bytesDecompressed.PushEntry(1);

        JobManagerDesc desc;
        desc.m_jobManagerName = "Full File Decompressor";
        // Jobs beyond the worker count are still accepted up to m_maxNumJobs and wait in the job
        // manager. With 16 hardware threads and 4 jobs there are 4 workers; with 128 threads and
        // 100 jobs there are 64. hardware_concurrency may return 0 when the count is unknown, so
        // the next line raises the result to at least one worker.
        const u32 workers = std::min<u32>({ VQStd::thread::hardware_concurrency(), m_maxNumJobs, 64u });
        desc.m_workerThreads.assign(std::max<u32>(workers, 1), JobManagerThreadDesc{});
        m_decompressionJobManager = std::make_unique<JobManager>(desc);
        m_decompressionJobContext = std::make_unique<JobContext>(*m_decompressionJobManager);

        m_readBuffers.assign(m_maxNumReads, nullptr);
        m_readBufferSizes.assign(m_maxNumReads, 0);
        m_readRequests.assign(m_maxNumReads, nullptr);
        m_readBufferStatus.assign(m_maxNumReads, ReadBufferStatus::Unused);
        // Sized once and not resized afterwards: running jobs hold references to elements of this
        // vector, and a reallocation would leave them dangling.
        m_processingJobs.resize(m_maxNumJobs);
    }

    FullFileDecompressor::~FullFileDecompressor()
    {
        // The context was built on the manager, so it goes first. Buffers are freed only after
        // both are gone, because jobs read from m_compressedData while they run.
        m_decompressionJobContext.reset();
        m_decompressionJobManager.reset();
        for (u32 i = 0; i < m_maxNumReads; ++i)
        {
            FreeReadBuffer(i);
        }
        for (DecompressionInformation& job : m_processingJobs)
        {
            if (job.m_compressedData)
            {
                Free(job.m_compressedData, job.m_compressedDataSize, m_alignment);
            }
        }
    }

    // Only reads and dedicated cache commands name a file that may be in an archive, so these are
    // translated here. The rest takes the default path of the base class. The null test after the
    // assert keeps a null request from being dereferenced where the assert does not stop
    // execution.
    void FullFileDecompressor::PrepareRequest(FileRequest* request)
    {
        VQ_Assert(request != nullptr, "PrepareRequest was provided a null request.");
        if (request == nullptr)
        {
            return;
        }
        FileRequest::CommandVariant& command = request->GetCommand();
        if (auto* read = std::get_if<Requests::ReadRequestData>(&command))
        {
            PrepareReadRequest(request, *read);
        }
        else if (auto* create = std::get_if<Requests::CreateDedicatedCacheData>(&command))
        {
            PrepareDedicatedCache(request, create->m_path);
        }
        else if (auto* destroy = std::get_if<Requests::DestroyDedicatedCacheData>(&command))
        {
            PrepareDedicatedCache(request, destroy->m_path);
        }
        else
        {
            StreamStackEntry::PrepareRequest(request);
        }
    }

    // Ends in one of three ways: a path unknown to the archives goes down the stack unchanged, a
    // compressed entry becomes a compressed read that this class later executes, and a stored
    // entry becomes a plain read at the matching place in the archive file. For the last two, a
    // loose file may still win in UseArchiveUnlessLooseFile.
    void FullFileDecompressor::PrepareReadRequest(FileRequest* request, Requests::ReadRequestData& data)
    {
        CompressionInfo info;
        if (!CompressionUtils::FindCompressionInfo(info, data.m_path.GetRelativePath()))
        {
            StreamStackEntry::PrepareRequest(request);
            return;
        }
        // Copied out now because info is moved into the compressed read further down, while the
        // priority is still needed after that.
        const u8 searchPriority = info.m_searchPriority;
        // Past the end of a stored entry lie the bytes of other files, which the archive would hand over as this
        // file's: such a read is the archive's to refuse (a loose file may still serve it).
        if (!info.m_isCompressed && (data.m_offset > info.m_uncompressedSize || data.m_size > info.m_uncompressedSize - data.m_offset))
        {
            // The test subtracts only once the offset is known to lie within the entry, so neither
            // side can wrap around. For an entry of 100 bytes, offset 80 with size 20 passes,
            // while size 30 exceeds the 20 bytes left and arrives here. The null archive request
            // tells the callee that the archive has nothing to offer.
            UseArchiveUnlessLooseFile(request, data.m_path, nullptr, nullptr, searchPriority,
                                      "Callback in FullFileDecompressor::PrepareReadRequest expected FileExistsCheck but got another command.");
            return;
        }
        FileRequest* archiveRequest = m_context->GetNewInternalRequest();
        FileRequest* pathStore = nullptr;
        if (info.m_isCompressed)
        {
            VQ_Assert(static_cast<bool>(info.m_decompressor),
                      "FullFileDecompressor::PrepareRequest found a compressed file, but no decompressor to decompress with.");
            // The requested range is not compared with the file size on this path.
            // PartialDecompression does that once the data has been unpacked, and fails the
            // request if the range does not fit.
            archiveRequest->CreateCompressedRead(request, std::move(info), data.m_output, data.m_offset, data.m_size);
        }
        else
        {
            // The entry's data lies unmodified in the archive, so the client's offset is simply
            // added to the entry's start: an entry at 4096 read from offset 100 becomes an archive
            // read at 4196.
            const u64 archiveOffset = info.m_offset + data.m_offset;
            const bool sharedRead = info.m_isSharedPak;
            pathStore = m_context->GetNewInternalRequest();
            // The store is the parent of the archive read and the child of the client request,
            // giving the chain read, store, client. The read takes its path from the store, so the
            // command has to be created before its path is fetched.
            pathStore->CreateRequestPathStore(request, std::move(info.m_archiveFilename));
            const RequestPath& archivePath = std::get<Requests::RequestPathStoreData>(pathStore->GetCommand()).m_path;
            archiveRequest->CreateRead(pathStore, data.m_output, data.m_outputSize, archivePath, archiveOffset, data.m_size, sharedRead);
        }
        UseArchiveUnlessLooseFile(request, data.m_path, archiveRequest, pathStore, searchPriority,
                                  "Callback in FullFileDecompressor::PrepareReadRequest expected FileExistsCheck but got another command.");
    }

    // Translates a cache command for a file into one for the range that its data occupies in the
    // archive. It is called for create and destroy commands only, which is why the else branch
    // below can assume a destruction.
    void FullFileDecompressor::PrepareDedicatedCache(FileRequest* request, const RequestPath& path)
    {
        CompressionInfo info;
        if (!CompressionUtils::FindCompressionInfo(info, path.GetRelativePath()))
        {
            StreamStackEntry::PrepareRequest(request);
            return;
        }
        FileRequest* archiveRequest = m_context->GetNewInternalRequest();
        // The range spans the stored bytes, not the unpacked size, since the stages below see only
        // the archive file.
        const FileRange range = FileRange::CreateRange(info.m_offset, info.m_compressedSize);
        if (std::holds_alternative<Requests::CreateDedicatedCacheData>(request->GetCommand()))
        {
            archiveRequest->CreateDedicatedCacheCreation(info.m_archiveFilename, range, request);
        }
        else
        {
            archiveRequest->CreateDedicatedCacheDestruction(info.m_archiveFilename, range, request);
        }
        UseArchiveUnlessLooseFile(request, path, archiveRequest, nullptr, info.m_searchPriority,
                                  "Callback in FullFileDecompressor::PrepareDedicatedCache expected FileExistsCheck but got another command.");
    }

    // Decides who serves the client. A nonzero search priority, or having no stage below to ask,
    // selects the archive at once. Otherwise an existence check is sent down and the choice is
    // made in its callback, so the archive request stays prepared but unpushed until then.
    void FullFileDecompressor::UseArchiveUnlessLooseFile(FileRequest* client, const RequestPath& path, FileRequest* archiveRequest,
                                                         FileRequest* pathStore, u8 searchPriority, const char* unexpectedCommandMessage)
    {
        // Without an archive request the archive cannot serve the client: it fails unless a loose file does.
        const auto useArchive = [this, client, archiveRequest]()
        {
            // The client is completed right here when there is no archive request, as no child
            // request exists that could finish it later.
            if (archiveRequest)
            {
                m_context->PushPreparedRequest(archiveRequest);
                return;
            }
            client->SetStatus(RequestStatus::Failed);
            m_context->MarkRequestAsCompleted(client);
        };
        if (searchPriority != 0 || !m_next)
        {
            useArchive();
            return;
        }
        FileRequest* check = m_context->GetNewInternalRequest();
        check->CreateFileExistsCheck(path);
        // The callback runs after this function has returned, so it captures useArchive and the
        // request pointers by value. A check that comes back with an unexpected command is treated
        // like a file that was not found.
        check->SetCompletionCallback(
            [this, client, archiveRequest, pathStore, unexpectedCommandMessage, useArchive](FileRequest& checkRequest)
            {
                const auto* exists = std::get_if<Requests::FileExistsCheckData>(&checkRequest.GetCommand());
                VQ_Assert(exists != nullptr, "%s", unexpectedCommandMessage);
                if (exists != nullptr && exists->m_found)
                {
                    if (archiveRequest)
                    {
                        // The loose file wins, so the requests prepared for the archive are given
                        // up. The read is rejected before the path store because the store is its
                        // parent.
                        m_context->RejectRequest(archiveRequest);
                    }
                    if (pathStore)
                    {
                        m_context->RejectRequest(pathStore);
                    }
                    // Calls the base class version on purpose: PrepareRequest of this class would
                    // find the archive entry again and start another check.
                    StreamStackEntry::PrepareRequest(client);
                }
                else
                {
                    useArchive();
                }
            });
        // The check goes straight to the next entry and bypasses QueueRequest of this class.
        // FileExistsCheck here answers from the archives, so it would report the archived copy as
        // found and the loose file would appear to exist.
        m_next->QueueRequest(check);
    }

    // Holds back compressed reads and existence checks for ExecuteRequests and forwards everything
    // else. A report is answered here and still forwarded, so that the entries below can add their
    // own values.
    void FullFileDecompressor::QueueRequest(FileRequest* request)
    {
        VQ_Assert(request != nullptr, "QueueRequest was provided a null request.");
        if (request == nullptr)
        {
            return;
        }
        FileRequest::CommandVariant& command = request->GetCommand();
        if (std::holds_alternative<Requests::CompressedReadData>(command))
        {
            m_pendingReads.push_back(request);
        }
        else if (std::holds_alternative<Requests::FileExistsCheckData>(command))
        {
            m_pendingFileExistChecks.push_back(request);
        }
        else
        {
            if (auto* report = std::get_if<Requests::ReportData>(&command))
            {
                Report(*report);
            }
            StreamStackEntry::QueueRequest(request);
        }
    }

    // Does one round of work in order of importance: decompressions, then archive reads, then a
    // single existence check if neither of the first two applied. Decompressions come first
    // because each one started releases a read slot, which the reads can fill in the same call.
    // The result is true when this entry had work of its own, otherwise it is whatever the entry
    // below returns.
    bool FullFileDecompressor::ExecuteRequests()
    {
        bool jobStarted = false;
        // m_numInFlightReads counts occupied read slots, including those whose read has ended and
        // whose data awaits decompression, so zero means there is nothing to decompress either.
        if (m_numInFlightReads > 0 && m_numRunningJobs < m_maxNumJobs)
        {
            jobStarted = StartDecompressions();
        }
        if (!m_pendingReads.empty() && m_numInFlightReads < m_maxNumReads)
        {
            // A read that fails to start takes no slot, so the loop can carry on with the next one
            // in the queue.
            while (!m_pendingReads.empty() && m_numInFlightReads < m_maxNumReads)
            {
                FileRequest* compressed = m_pendingReads.front();
                m_pendingReads.pop_front();
                StartArchiveRead(compressed);
            }
        }
        else if (!jobStarted)
        {
            if (m_pendingFileExistChecks.empty())
            {
                return StreamStackEntry::ExecuteRequests();
            }
            FileRequest* check = m_pendingFileExistChecks.front();
            m_pendingFileExistChecks.pop_front();
            FileExistsCheck(check);
        }
        StreamStackEntry::ExecuteRequests();
        return true;
    }

    // Answers the check itself only when the archives know the path. For an unknown path nothing
    // is recorded here and the question is passed on, as a lower entry may still find the file.
    void FullFileDecompressor::FileExistsCheck(FileRequest* checkRequest)
    {
        auto& check = std::get<Requests::FileExistsCheckData>(checkRequest->GetCommand());
        CompressionInfo info;
        if (CompressionUtils::FindCompressionInfo(info, check.m_path.GetRelativePath()))
        {
            check.m_found = true;
            checkRequest->SetStatus(RequestStatus::Completed);
            m_context->MarkRequestAsCompleted(checkRequest);
            return;
        }
        StreamStackEntry::QueueRequest(checkRequest);
    }

    // Reserves a read slot and a buffer for the compressed bytes, then sends the archive read to
    // the next entry. Failures before the slot is filled in complete the compressed request as
    // failed and leave the slot tables and counters untouched.
    void FullFileDecompressor::StartArchiveRead(FileRequest* compressedRequest)
    {
        if (!m_next)
        {
            compressedRequest->SetStatus(RequestStatus::Failed);
            m_context->MarkRequestAsCompleted(compressedRequest);
            return;
        }
        const auto freeSlot = std::find(m_readBufferStatus.begin(), m_readBufferStatus.end(), ReadBufferStatus::Unused);
        if (freeSlot == m_readBufferStatus.end())
        {
            VQ_Assert(false, "%u of %u read slots are used in the FullFileDecompressor, but no empty slot was found.", m_numInFlightReads.load(),
                      m_maxNumReads);
            // Returned to the front so the request keeps its place in the queue.
            m_pendingReads.push_front(compressedRequest);
            return;
        }
        const u32 slot = static_cast<u32>(freeSlot - m_readBufferStatus.begin());
        auto* data = std::get_if<Requests::CompressedReadData>(&compressedRequest->GetCommand());
        if (data == nullptr)
        {
            VQ_Assert(false, "Compressed request that's starting a read in FullFileDecompressor didn't contain compression read data.");
            compressedRequest->SetStatus(RequestStatus::Failed);
            m_context->MarkRequestAsCompleted(compressedRequest);
            return;
        }
        const CompressionInfo& info = data->m_compressionInfo;
        VQ_Assert(static_cast<bool>(info.m_decompressor), "FullFileDecompressor is planning to a queue a request for reading but couldn't find a decompressor.");

        // The data is placed this far into the aligned buffer, so that its memory address and its
        // archive offset leave the same remainder. With an alignment of 4096 and an offset of
        // 10000 the adjustment is 1808.
        const u32 adjustment = static_cast<u32>(info.m_offset % m_alignment);
        // The size comes from the archive: one that no buffer can hold fails the read here, before anything
        // is read into a buffer that is not there.
        const bool representable = info.m_compressedSize <= std::numeric_limits<u64>::max() - 2 * u64(m_alignment);
        // Rounds adjustment plus data up to whole alignment units. With adjustment 1808, alignment
        // 4096 and 5000 compressed bytes, (5000 + 1808 + 4095) / 4096 is 2, giving 8192 bytes. The
        // limit tested above leaves room for two alignments, and adjustment plus the rounding term
        // stay below that, so the sum cannot overflow.
        const u64 bufferSize = representable ? (info.m_compressedSize + adjustment + m_alignment - 1) / m_alignment * m_alignment : 0;
        u8* const buffer = representable ? Allocate(bufferSize, m_alignment) : nullptr;
        if (buffer == nullptr)
        {
            compressedRequest->SetStatus(RequestStatus::Failed);
            m_context->MarkRequestAsCompleted(compressedRequest);
            return;
        }
        m_readBuffers[slot] = buffer;
        m_readBufferSizes[slot] = bufferSize;
        m_memoryUsage += bufferSize;

        // The room behind the data lets stages below round the read up without a buffer of their own.
        FileRequest* archiveRead = m_context->GetNewInternalRequest();
        archiveRead->CreateRead(compressedRequest, m_readBuffers[slot] + adjustment, bufferSize - adjustment, info.m_archiveFilename, info.m_offset,
                                info.m_compressedSize, info.m_isSharedPak);
        // The slot index is all the callback needs to find the buffer. Slot tables and counter are
        // filled in before the request is queued, so the callback finds them complete whenever it
        // runs.
        archiveRead->SetCompletionCallback([this, slot](FileRequest& read) { FinishArchiveRead(&read, slot); });
        m_readRequests[slot] = archiveRead;
        m_readBufferStatus[slot] = ReadBufferStatus::ReadInFlight;
        ++m_numInFlightReads;
        m_next->QueueRequest(archiveRead);
    }

    // Moves a slot on after its archive read. Any status other than completed, cancellation
    // included, empties the slot. On success the slot keeps its buffer and remains counted in
    // m_numInFlightReads until StartDecompressions hands the buffer to a job, which limits how
    // much compressed data can pile up.
    void FullFileDecompressor::FinishArchiveRead(FileRequest* readRequest, u32 readSlot)
    {
        if (readRequest->GetStatus() != RequestStatus::Completed)
        {
            // The failure reaches the client through the parent chain.
            FreeReadBuffer(readSlot);
            m_readRequests[readSlot] = nullptr;
            m_readBufferStatus[readSlot] = ReadBufferStatus::Unused;
            VQ_Assert(m_numInFlightReads > 0,
                      "Trying to decrement a read request after it was canceled or failed in FullFileDecompressor, but no read requests are "
                      "supposed to be queued.");
            --m_numInFlightReads;
            return;
        }
        FileRequest* compressed = readRequest->GetParent();
        VQ_Assert(compressed != nullptr, "Read requests started by FullFileDecompressor is missing a parent request.");
        m_readBufferStatus[readSlot] = ReadBufferStatus::PendingDecompression;
        ++m_numPendingDecompression;
        // Keeps the compressed request open until its decompression ends.
        FileRequest* wait = m_context->GetNewInternalRequest();
        wait->CreateWait(compressed);
        // The slot now tracks the wait request in place of the finished read. Both have the
        // compressed request as parent, which StartDecompressions and UpdateCompletionEstimates
        // rely on.
        m_readRequests[readSlot] = wait;
    }

    // Pairs read slots that are ready with free job slots until either runs out. The compressed
    // buffer changes owner from read slot to job, so the read slot can be reused while the job is
    // still running. Returns whether at least one job was started.
    bool FullFileDecompressor::StartDecompressions()
    {
        bool started = false;
        for (u32 slot = 0; slot < m_maxNumReads && m_numInFlightReads > 0 && m_numRunningJobs < m_maxNumJobs; ++slot)
        {
            if (m_readBufferStatus[slot] != ReadBufferStatus::PendingDecompression)
            {
                continue;
            }
            u32 jobSlot = m_maxNumJobs;
            // Searches round robin from the slot after the one used last; m_maxNumJobs serves as
            // the value for none found. With 4 slots, m_nextJobSlot at 3 and slot 3 busy, the
            // candidates are 3 and then 0. If 0 is free it is taken and the next search begins at
            // 1.
            for (u32 i = 0; i < m_maxNumJobs; ++i)
            {
                const u32 candidate = (m_nextJobSlot + i) % m_maxNumJobs;
                if (!m_processingJobs[candidate].IsProcessing())
                {
                    jobSlot = candidate;
                    break;
                }
            }
            if (jobSlot == m_maxNumJobs)
            {
                break;
            }
            m_nextJobSlot = (jobSlot + 1) % m_maxNumJobs;

            FileRequest* wait = m_readRequests[slot];
            VQ_Assert(std::holds_alternative<Requests::WaitData>(wait->GetCommand()), "File request waiting for decompression wasn't marked as being a wait operation.");
            FileRequest* compressed = wait->GetParent();
            auto* data = compressed ? std::get_if<Requests::CompressedReadData>(&compressed->GetCommand()) : nullptr;
            VQ_Assert(data != nullptr, "Compressed request in FullFileDecompressor that's starting decompression didn't contain compression read data.");
            if (data == nullptr)
            {
                continue;
            }
            const CompressionInfo& info = data->m_compressionInfo;
            VQ_Assert(static_cast<bool>(info.m_decompressor), "FullFileDecompressor is queuing a decompression job but couldn't find a decompressor.");

            // Attached before the job starts, because a worker may complete the wait request as
            // soon as the job is running.
            wait->SetCompletionCallback([this, jobSlot](FileRequest& request) { FinishDecompression(&request, jobSlot); });
            DecompressionInformation& job = m_processingJobs[jobSlot];
            job.m_waitRequest = wait;
            job.m_queueTime = Clock::now();
            // Starts out equal to the queue time so that estimates made before a worker picks up
            // the job have a valid value. The worker overwrites it.
            job.m_jobStartTime = job.m_queueTime;
            job.m_compressedData = m_readBuffers[slot];
            job.m_compressedDataSize = m_readBufferSizes[slot];
            job.m_alignmentOffset = static_cast<u32>(info.m_offset % m_alignment);
            // Only a read of exactly the whole file can be unpacked directly into the client's
            // buffer. For a file of 1000 bytes, offset 0 with size 1000 is a full read, while
            // offset 0 with size 999 is partial and needs a temporary buffer.
            job.m_isPartial = !(data->m_readOffset == 0 && data->m_readSize == info.m_uncompressedSize);
            // From here the job owns the buffer. Clearing the slot's pointer and size keeps the
            // destructor from freeing it twice. m_memoryUsage stays as it is, since the memory
            // remains allocated.
            m_readBuffers[slot] = nullptr;
            m_readBufferSizes[slot] = 0;
            if (job.m_isPartial)
            {
                // Accounts in advance for the temporary buffer that the worker will allocate.
                // FinishDecompression subtracts the same amount, including when the job failed.
                m_memoryUsage += info.m_uncompressedSize;
            }
            --m_numPendingDecompression;
            ++m_numRunningJobs;

            // The job captures this pointer and its own entry rather than this object; the two
            // decompression functions it calls are static.
            StreamerContext* context = m_context;
            auto* decompression = new JobFunction(
                [context, &job]()
                {
                    if (job.m_isPartial)
                    {
                        PartialDecompression(context, job);
                    }
                    else
                    {
                        FullDecompression(context, job);
                    }
                },
                true, m_decompressionJobContext.get());
            decompression->Start();

            m_readBufferStatus[slot] = ReadBufferStatus::Unused;
            m_readRequests[slot] = nullptr;
            --m_numInFlightReads;
            started = true;
        }
        return started;
    }

    // Runs on a worker thread and unpacks directly into the client's output, without an
    // intermediate copy. Each path, including the ones without data or decompressor, ends by
    // completing the wait request, since otherwise the compressed request above it would stay open
    // and the job slot occupied.
    void FullFileDecompressor::FullDecompression(StreamerContext* context, DecompressionInformation& info)
    {
        info.m_jobStartTime = Clock::now();
        FileRequest* compressed = info.m_waitRequest->GetParent();
        auto* data = compressed ? std::get_if<Requests::CompressedReadData>(&compressed->GetCommand()) : nullptr;
        bool succeeded = false;
        if (data == nullptr)
        {
            VQ_Assert(false, "Compressed request in FullFileDecompressor that's running full decompression didn't contain compression read data.");
        }
        else if (!data->m_compressionInfo.m_decompressor)
        {
            VQ_Assert(false, "Full decompressor job started, but there's no decompressor callback assigned.");
        }
        else
        {
            const CompressionInfo& compressionInfo = data->m_compressionInfo;
            VQ_Assert(data->m_readOffset == 0, "FullFileDecompressor is doing a full decompression on a file request with an offset (%zu).",
                      static_cast<size_t>(data->m_readOffset));
            VQ_Assert(data->m_readSize == compressionInfo.m_uncompressedSize,
                      "FullFileDecompressor is doing a full decompression, but the target buffer size (%llu) doesn't match the decompressed size (%zu).",
                      static_cast<unsigned long long>(data->m_readSize), static_cast<size_t>(compressionInfo.m_uncompressedSize));
            succeeded = compressionInfo.m_decompressor(compressionInfo, info.m_compressedData + info.m_alignmentOffset, compressionInfo.m_compressedSize,
                                                       data->m_output, compressionInfo.m_uncompressedSize);
        }
        info.m_waitRequest->SetStatus(succeeded ? RequestStatus::Completed : RequestStatus::Failed);
        // Must be the last use of info: completing the wait request leads to FinishDecompression,
        // which frees the compressed buffer and clears the entry for another job.
        context->MarkRequestAsCompletedAndWakeUp(info.m_waitRequest);
    }

    // Runs on a worker thread for reads that want only part of a file. The whole file is unpacked
    // into a temporary buffer and the requested range copied out, so even a small read costs the
    // time and memory of the full file.
    void FullFileDecompressor::PartialDecompression(StreamerContext* context, DecompressionInformation& info)
    {
        info.m_jobStartTime = Clock::now();
        FileRequest* compressed = info.m_waitRequest->GetParent();
        auto* data = compressed ? std::get_if<Requests::CompressedReadData>(&compressed->GetCommand()) : nullptr;
        bool succeeded = false;
        if (data == nullptr)
        {
            VQ_Assert(false, "Compressed request in FullFileDecompressor that's running partial decompression didn't contain compression read data.");
        }
        else if (!data->m_compressionInfo.m_decompressor)
        {
            VQ_Assert(false, "Partial decompressor job started, but there's no decompressor callback assigned.");
        }
        else
        {
            const CompressionInfo& compressionInfo = data->m_compressionInfo;
            const u64 uncompressedSize = compressionInfo.m_uncompressedSize;
            // An empty file still gets a buffer of one byte, so a null result means only that the
            // allocation failed. The call to Free repeats the same size expression and alignment.
            u8* decompressed = Allocate(std::max<u64>(uncompressedSize, 1), 16);
            // A file too large for the temporary buffer fails: the decompressor is never handed a null output.
            if (decompressed != nullptr)
            {
                succeeded = compressionInfo.m_decompressor(compressionInfo, info.m_compressedData + info.m_alignmentOffset,
                                                           compressionInfo.m_compressedSize, decompressed, uncompressedSize);
                // A range past the end of the file fails instead of copying beyond the decompressed bytes.
                if (data->m_readOffset > uncompressedSize || data->m_readSize > uncompressedSize - data->m_readOffset)
                {
                    // Comparing the size with what remains after the offset avoids an overflowing
                    // sum. In a file of 1000 bytes, offset 900 with size 100 is copied, while size
                    // 200 exceeds the remaining 100 and fails.
                    succeeded = false;
                }
                else
                {
                    memcpy(data->m_output, decompressed + data->m_readOffset, data->m_readSize);
                }
                Free(decompressed, std::max<u64>(uncompressedSize, 1), 16);
            }
        }
        info.m_waitRequest->SetStatus(succeeded ? RequestStatus::Completed : RequestStatus::Failed);
        context->MarkRequestAsCompletedAndWakeUp(info.m_waitRequest);
    }

    // Completion callback of the wait request and the counterpart of StartDecompressions: it
    // records timings, returns the accounted memory, frees the compressed buffer and releases the
    // job slot. The outcome of the decompression makes no difference here, as the worker has
    // already stored it in the request status.
    void FullFileDecompressor::FinishDecompression(FileRequest* waitRequest, u32 jobSlot)
    {
        DecompressionInformation& job = m_processingJobs[jobSlot];
        FileRequest* compressed = waitRequest->GetParent();
        VQ_Assert(compressed != nullptr, "A wait request attached to FullFileDecompressor was completed but didn't have a parent compressed request.");
        auto* data = compressed ? std::get_if<Requests::CompressedReadData>(&compressed->GetCommand()) : nullptr;
        VQ_Assert(data != nullptr, "Compressed request in FullFileDecompressor that completed decompression didn't contain compression read data.");

        m_memoryUsage -= job.m_compressedDataSize;
        if (job.m_isPartial && data != nullptr)
        {
            m_memoryUsage -= data->m_compressionInfo.m_uncompressedSize;
        }
        const auto now = Clock::now();
        m_decompressionJobDelayMicroSec.PushEntry(MicrosecondsBetween(job.m_queueTime, job.m_jobStartTime));
        m_decompressionDurationMicroSec.PushEntry(MicrosecondsBetween(job.m_jobStartTime, now));
        // The amount recorded is the compressed size, so the ratio of duration to amount is time
        // per compressed byte. UpdateCompletionEstimates multiplies on the same basis, and the two
        // have to stay in step.
        m_bytesDecompressed.PushEntry(data ? static_cast<s64>(data->m_compressionInfo.m_compressedSize) : 0);

        Free(job.m_compressedData, job.m_compressedDataSize, m_alignment);
        job.m_compressedData = nullptr;
        job.m_compressedDataSize = 0;
        job.m_waitRequest = nullptr;
        VQ_Assert(m_numRunningJobs > 0, "About to complete a decompression job, but the internal count doesn't see a running job.");
        --m_numRunningJobs;
    }

    // Does nothing for a slot without a buffer, which lets the destructor call it for each slot.
    // The slot's status, request and the in-flight counter are left to the caller.
    void FullFileDecompressor::FreeReadBuffer(u32 readSlot)
    {
        if (m_readBuffers[readSlot])
        {
            m_memoryUsage -= m_readBufferSizes[readSlot];
            Free(m_readBuffers[readSlot], m_readBufferSizes[readSlot], m_alignment);
            m_readBuffers[readSlot] = nullptr;
            m_readBufferSizes[readSlot] = 0;
        }
    }

    bool FullFileDecompressor::IsIdle() const
    {
        // Reads that wait for decompression are covered by m_numInFlightReads too, as their slots
        // are still occupied.
        return m_pendingReads.empty() && m_pendingFileExistChecks.empty() && m_numInFlightReads == 0 && m_numPendingDecompression == 0 &&
               m_numRunningJobs == 0;
    }

    void FullFileDecompressor::UpdateStatus(Status& status) const
    {
        StreamStackEntry::UpdateStatus(status);
        // The stack can accept only as much as its tightest entry. If the entries below report 10
        // slots and 3 of 4 read slots are taken here, the result is 1. The casts to signed keep
        // the subtraction from wrapping.
        status.m_numAvailableSlots = std::min(status.m_numAvailableSlots, static_cast<s32>(m_maxNumReads) - static_cast<s32>(m_numInFlightReads.load()));
        status.m_isIdle = status.m_isIdle && IsIdle();
    }

    // Estimates are built in two layers. The call to the base class lets the stack estimate the
    // requests first, then this entry adds the job delay and decompression time on top. Swapping
    // the two would let the later estimates replace the added time.
    void FullFileDecompressor::UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
                                                         RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd)
    {
        // The queues are appended back to front, so the request due next ends up last in the
        // vector. The reverse walk at the end of this function therefore meets the requests in the
        // order in which they will be started.
        internalPending.insert(internalPending.end(), m_pendingFileExistChecks.rbegin(), m_pendingFileExistChecks.rend());
        internalPending.insert(internalPending.end(), m_pendingReads.rbegin(), m_pendingReads.rend());
        StreamStackEntry::UpdateCompletionEstimates(now, internalPending, pendingBegin, pendingEnd);

        const double microsecondsPerByte =
            static_cast<double>(m_decompressionDurationMicroSec.GetTotal()) / static_cast<double>(std::max<s64>(m_bytesDecompressed.GetTotal(), 1));
        auto decompressionTime = [microsecondsPerByte](const FileRequest* request) -> s64
        {
            const auto* data = request ? std::get_if<Requests::CompressedReadData>(&request->GetCommand()) : nullptr;
            return data ? EstimatedMicroseconds(data->m_compressionInfo.m_compressedSize, microsecondsPerByte) : 0;
        };

        s64 smallestRemaining = std::numeric_limits<s64>::max();
        for (const DecompressionInformation& job : m_processingJobs)
        {
            if (job.IsProcessing() && job.m_waitRequest != nullptr)
            {
                // Expected duration minus the time already spent. A job that overruns its estimate
                // counts as finishing now instead of in the past.
                const s64 remaining = std::max<s64>(decompressionTime(job.m_waitRequest->GetParent()) - MicrosecondsBetween(job.m_jobStartTime, now), 0);
                EstimateAfter(job.m_waitRequest, now, remaining);
                smallestRemaining = std::min(smallestRemaining, remaining);
            }
        }
        // The lower bound of 1 avoids a division by zero before any job has been recorded.
        const u64 delaySamples = std::clamp<u64>(m_decompressionJobDelayMicroSec.GetNumRecorded(), 1, MovingWindow<s64>::WindowSize);
        const s64 averageDelay = m_decompressionJobDelayMicroSec.GetTotal() / static_cast<s64>(delaySamples);
        // A new job has to wait for the earliest running one to end. With an average delay of 50
        // microseconds and jobs with 300 and 120 left, the next start is 170 away; with no running
        // job it is 50. The maximum value of smallestRemaining marks that no job was found and is
        // excluded, because adding to it would overflow.
        const s64 nextJobStart = m_numRunningJobs > 0 && smallestRemaining != std::numeric_limits<s64>::max() ? averageDelay + smallestRemaining : averageDelay;

        for (u32 slot = 0; slot < m_maxNumReads; ++slot)
        {
            FileRequest* request = m_readRequests[slot];
            if (request == nullptr || m_readBufferStatus[slot] == ReadBufferStatus::Unused)
            {
                continue;
            }
            FileRequest* compressed = request->GetParent();
            IStreamerTypes::TimePoint start = now;
            if (m_readBufferStatus[slot] == ReadBufferStatus::ReadInFlight && request->GetEstimatedCompletion() != IStreamerTypes::TimePoint{})
            {
                // Data that is still being read cannot be decompressed before the read ends, so
                // counting begins at its estimated completion. With the read due in 400
                // microseconds, the next job start at 170 and a decompression of 1000, the
                // estimate is 1570 from now. Slots whose data has arrived count from now.
                start = request->GetEstimatedCompletion();
            }
            EstimateAfter(request, start, nextJobStart + decompressionTime(compressed));
        }
        auto estimateQueued = [&](FileRequest* request)
        {
            // Other kinds of request in these queues need no decompression and keep the estimate
            // they already have.
            if (std::holds_alternative<Requests::CompressedReadData>(request->GetCommand()))
            {
                EstimateAfter(request, request->GetEstimatedCompletion(), averageDelay + decompressionTime(request));
            }
        };
        std::for_each(internalPending.rbegin(), internalPending.rend(), estimateQueued);
        std::for_each(pendingBegin, pendingEnd, estimateQueued);
    }

    void FullFileDecompressor::CollectStatistics(VQStd::vector<Statistic>& statistics) const
    {
        // The constructor's seed is the first entry, so statistics appear only after a real
        // decompression has been recorded.
        if (m_bytesDecompressed.GetNumRecorded() > 1)
        {
            const VQStd::string_view owner(m_name);
            statistics.push_back(Statistic::CreateInteger(owner, "Available decompression slots",
                static_cast<s64>(m_maxNumJobs) - static_cast<s64>(m_numRunningJobs.load()),
                "The number of available slots to decompress files with. Increasing the number of slots will require more hardware resources "
                "and may negatively impact other cpu utilization but improves performance of Streamer.",
                1));
            statistics.push_back(Statistic::CreateInteger(owner, "Available read slots",
                static_cast<s64>(m_maxNumReads) - static_cast<s64>(m_numInFlightReads.load()),
                "The number of slots available to queue read requests into. Increasing this number will allow more read requests to be "
                "processed but new slots will not become available until a read file can queued in a decompression slot. Increasing this "
                "number will only be helpful if decompressing is faster than reading, otherwise the number of slots can be kept around the "
                "same number as there are decompression slots.",
                1));
            statistics.push_back(Statistic::CreateInteger(owner, "Pending decompression", static_cast<s64>(m_numPendingDecompression.load()),
                "The number of requests that have completed reading and are waiting for a decompression slot to become available. If this "
                "value is frequently more than zero than the number of decompression slots may need to be increased, a faster decompressor "
                "is needed or the number of read slots can be reduced.",
                1));
            statistics.push_back(Statistic::CreateByteSize(owner, "Buffer memory", m_memoryUsage.load(),
                "The total amount of memory in megabytes used by the decompressor. This is dependent on the compressed file sizes and may "
                "improve by reducing the file sizes of the largest files in the archive.",
                2));
            statistics.push_back(Statistic::CreateFloat(owner, "Decompression job delay (avg. ms)",
                static_cast<double>(m_decompressionJobDelayMicroSec.CalculateAverage()) / 1000.0,
                "The amount of time in milliseconds between queuing a decompression job and it starting. If this is too long it may indicate "
                "that the job system is too saturated to pick decompression jobs.",
                1));
            // The factor converts microseconds to seconds. A total of 1,000,000 bytes over 2000
            // microseconds gives 500,000,000 bytes per second, counted in compressed bytes.
            statistics.push_back(Statistic::CreateBytesPerSecond(owner, "Decompression Speed per job",
                static_cast<double>(m_bytesDecompressed.GetTotal()) / (static_cast<double>(m_decompressionDurationMicroSec.GetTotal()) * 0.000001),
                "The average speed that the decompressor can handle. If this is not higher than the average read speed than decompressing "
                "can't keep up with file reads. Increasing the number of jobs can help hide this issue, but only for parallel reads, while "
                "individual reads will still remain decompression bound.",
                2));
        }
        StreamStackEntry::CollectStatistics(statistics);
    }

    // Answers only configuration reports and ignores other types. QueueRequest calls it before
    // forwarding the request, so these values are added ahead of those from the entries below.
    void FullFileDecompressor::Report(const Requests::ReportData& data) const
    {
        if (data.m_reportType != IStreamerTypes::ReportType::Config)
        {
            return;
        }
        const VQStd::string_view owner(m_name);
        data.m_output.push_back(Statistic::CreateInteger(owner, "Max number of reads", m_maxNumReads,
            "The maximum number of parallel reads this decompressor node will support.", 1));
        data.m_output.push_back(Statistic::CreateInteger(owner, "Max number of jobs", m_maxNumJobs,
            "The maximum number of decompression jobs that can run in parallel. A thread per job will be used. A dedicated job system is used "
            "as not to interfere with the regular job/task system, but this does add additional thread scheduling work to the operating system "
            "and may impact how stable the performance on the rest of the engine is. If there are functions that periodically take much "
            "longer, look for excessive context switches by the operating systems and if found lowering this value may help reduce those at "
            "the cost or streaming speeds.",
            1));
        data.m_output.push_back(Statistic::CreateByteSize(owner, "Alignment", m_alignment,
            "The alignment for read buffer. This allows enough memory to be reserved in the read buffer to allow for alignment to happen by "
            "later nodes without requiring additional temporary buffers. This does not adjust the offset or read size in order to allow cache "
            "nodes to remain effective.",
            2));
        data.m_output.push_back(NextNodeStatistic());
    }
} // namespace VQ::IO
