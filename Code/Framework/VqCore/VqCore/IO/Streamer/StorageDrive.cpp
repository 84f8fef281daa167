/*
 * Serves reads, existence checks and size queries through a cache of open handles, and predicts
 * when queued requests will finish. The shared drive templates are friends of the drive, which
 * gives them access to the pending queue and the private handlers. The read, existence and size
 * handlers time their work into moving windows and hand the request back through m_context, which
 * must be set by then. Estimates and statistics read those same windows. m_fileHandles,
 * m_filePaths and m_fileLastUsedIndex share slot numbers, so a change to one slot has to keep all
 * three in step.
 */
#include <VqCore/IO/Streamer/StorageDrive.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Streamer/DriveRequests.h>
#include <VqCore/IO/Streamer/StreamerContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <chrono>
#include <filesystem>
#include <limits>

namespace VQ::IO
{
    namespace
    {
        using RequestStatus = IStreamerTypes::RequestStatus;
        constexpr u32 NoSlot = RecentlyUsedIndex::None;
    } // namespace

    VQStd::shared_ptr<StreamStackEntry> StorageDriveConfig::AddStreamStackEntry(const HardwareInformation&, VQStd::shared_ptr<StreamStackEntry>)
    {
        return VQStd::make_shared<StorageDrive>(m_maxFileHandles);
    }

    // Does nothing for a context of another kind, because the cast then yields null.
    void StorageDriveConfig::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<StorageDriveConfig, IStreamerStackConfig>()->Version(1)->Field("MaxFileHandles", &StorageDriveConfig::m_maxFileHandles);
        }
    }

    // The index, the paths and the handles get the same size here and are not resized afterwards,
    // so a slot number from the index is valid in both vectors. Every slot starts with a null
    // handle, which marks it as free to FindFileInCache.
    StorageDrive::StorageDrive(u32 maxFileHandles)
        : StreamStackEntry("Storage drive (generic)")
        , m_fileLastUsedIndex(maxFileHandles)
    {
        m_filePaths.resize(maxFileHandles);
        m_fileHandles.resize(maxFileHandles);
        // One byte per microsecond until real reads are measured; never divides by zero.
        m_readSizeAverage.PushEntry(1);
        // Paired with the size sample above: both windows start with one entry, and their totals
        // are divided by each other to get a speed, so seeding just one would skew the first
        // estimates.
        m_readTimeAverage.PushEntry(1);
    }

    StorageDrive::~StorageDrive() = default;

    // The given stage is dropped and m_next stays null, so the base class calls made from this
    // class end here.
    void StorageDrive::SetNext(VQStd::shared_ptr<StreamStackEntry>)
    {
        VQ_Assert(false, "StorageDrive isn't allowed to have a node to forward requests to.");
    }

    void StorageDrive::PrepareRequest(FileRequest* request)
    {
        PrepareDriveRequest(*this, request);
    }

    void StorageDrive::QueueRequest(FileRequest* request)
    {
        QueueDriveRequest(*this, request);
    }

    bool StorageDrive::ExecuteRequests()
    {
        return ExecuteDriveRequest(*this);
    }

    // Narrows what the caller passes in: slots are lowered with min and idle is combined with &&,
    // so a stage can reduce the figures but not raise them.
    void StorageDrive::UpdateStatus(Status& status) const
    {
        if (m_fileOpenCloseTimeAverage.GetNumRecorded() == 0)
        {
            // Until a first open has been timed, at most one slot is offered and m_isIdle is left
            // as the caller set it.
            status.m_numAvailableSlots = std::min(status.m_numAvailableSlots, 1);
            return;
        }
        StreamStackEntry::UpdateStatus(status);
        // AvailableSlots is 1 minus the pending count, so it goes negative when requests wait:
        // with 3 pending it gives -2, and an incoming 5 becomes -2.
        status.m_numAvailableSlots = std::min(status.m_numAvailableSlots, AvailableSlots());
        status.m_isIdle = status.m_isIdle && m_pendingRequests.empty();
    }

    // Predicts completion times by walking the requests one after another. The running time, file
    // and offset are locals passed by reference, so each request starts where the one before it
    // ended, while the drive's real position in m_activeCacheSlot and m_activeOffset is not
    // changed by the prediction.
    void StorageDrive::UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
        RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd)
    {
        StreamStackEntry::UpdateCompletionEstimates(now, internalPending, pendingBegin, pendingEnd);

        const RequestPath* activeFile = m_activeCacheSlot == NoSlot ? nullptr : &m_filePaths[m_activeCacheSlot];
        u64 activeOffset = m_activeOffset;
        IStreamerTypes::TimePoint startTime = now;
        EstimateInDriveOrder(m_pendingRequests, internalPending, pendingBegin, pendingEnd,
            [&](FileRequest* request) { EstimateCompletionTimeForRequest(request, startTime, activeFile, activeOffset); });
    }

    // Adds the expected cost of one request to startTime and stores the result as its completion
    // time. A command that is not matched below, or a read of zero bytes, adds nothing and gets
    // the running time as it stands.
    void StorageDrive::EstimateCompletionTimeForRequest(
        FileRequest* request, IStreamerTypes::TimePoint& startTime, const RequestPath*& activeFile, u64& activeOffset) const
    {
        const RequestPath* targetFile = nullptr;
        u64 readSize = 0;
        u64 offset = 0;
        const FileRequest::CommandVariant& command = request->GetCommand();
        if (const auto* read = std::get_if<Requests::ReadData>(&command))
        {
            targetFile = &read->m_path;
            readSize = read->m_size;
            offset = read->m_offset;
        }
        else if (const auto* compressed = std::get_if<Requests::CompressedReadData>(&command))
        {
            // Only the bytes that come off the disk count, so a compressed read is costed by its
            // compressed size and its place in the archive.
            targetFile = &compressed->m_compressionInfo.m_archiveFilename;
            readSize = compressed->m_compressionInfo.m_compressedSize;
            offset = compressed->m_compressionInfo.m_offset;
        }
        else if (std::holds_alternative<Requests::FileExistsCheckData>(command))
        {
            // The windows hold microseconds, and the factor turns them into nanoseconds: an
            // average of 250 adds 250,000 ns.
            startTime += std::chrono::nanoseconds(m_getFileExistsTimeAverage.CalculateAverage() * 1000);
        }
        else if (std::holds_alternative<Requests::FileMetaDataRetrievalData>(command))
        {
            startTime += std::chrono::nanoseconds(m_getFileMetaDataTimeAverage.CalculateAverage() * 1000);
        }

        if (readSize > 0)
        {
            if (activeFile != nullptr && activeFile != targetFile)
            {
                if (FindFileInCache(*targetFile) == NoSlot)
                {
                    startTime += std::chrono::nanoseconds(m_fileOpenCloseTimeAverage.CalculateAverage() * 1000);
                }
                startTime += std::chrono::nanoseconds(SeekCostNs);
                activeOffset = ~u64(0);
            }
            else if (activeOffset != offset)
            {
                startTime += std::chrono::nanoseconds(SeekCostNs);
            }
            // The starting sample leaves the window after 128 reads; a window of reads that returned
            // nothing tells no speed, and the drive keeps its starting one.
            const u64 bytesInWindow = m_readSizeAverage.GetTotal();
            // Both totals are converted to double first, as an integer division would give 0 for
            // any speed above one byte per microsecond. With 4,000,000 bytes in 2,000 microseconds
            // the result is 0.0005, so a read of 1,000,000 bytes is expected to take 500
            // microseconds.
            const double microsecondsPerByte =
                bytesInWindow == 0 ? 1.0 : static_cast<double>(m_readTimeAverage.GetTotal()) / static_cast<double>(bytesInWindow);
            startTime += std::chrono::microseconds(EstimatedMicroseconds(readSize, microsecondsPerByte));
            activeOffset = offset + readSize;
        }
        request->SetEstimatedCompletion(startTime);
    }

    // A linear search over the slots. It does not mark the slot as used, so the estimates can call
    // it without disturbing the replacement order; a caller that uses the handle has to touch the
    // index itself, as ReadFile does.
    u32 StorageDrive::FindFileInCache(const RequestPath& filePath) const
    {
        const u32 slots = static_cast<u32>(m_filePaths.size());
        for (u32 i = 0; i < slots; ++i)
        {
            // A slot without a handle keeps the empty, invalid path, which is also what a path that
            // could not be made holds: such a slot caches no file, whatever it is asked for.
            if (m_fileHandles[i] != nullptr && m_filePaths[i] == filePath)
            {
                return i;
            }
        }
        return NoSlot;
    }

    // Takes the handle from the cache or opens the file into the least recently used slot, then
    // positions it and reads straight into the request's output, which must have room for m_size
    // bytes. The status is set before the request is marked as completed on each path that
    // finishes it.
    void StorageDrive::ReadFile(FileRequest* request)
    {
        auto* data = std::get_if<Requests::ReadData>(&request->GetCommand());
        if (data == nullptr)
        {
            VQ_Assert(false, "FileRequest queued on StorageDrive to be read didn't contain read data.");
            return;
        }

        SystemFile* file = nullptr;
        u32 slot = FindFileInCache(data->m_path);
        if (slot != NoSlot)
        {
            m_fileLastUsedIndex.Touch(slot);
            file = m_fileHandles[slot].get();
        }
        if (file == nullptr)
        {
            slot = m_fileLastUsedIndex.TouchLeastRecentlyUsed();
            if (slot == NoSlot)
            {
                // Without a slot there is nowhere to keep a handle, so the request fails, but it
                // is still marked as completed.
                request->SetStatus(RequestStatus::Failed);
                m_context->MarkRequestAsCompleted(request);
                return;
            }
            // The timer lives to the end of this block, so it covers the open as well as the
            // destruction of the handle that is replaced below.
            TimedWindowScope<MovingWindow<s64>> timer(m_fileOpenCloseTimeAverage);
            auto newFile = VQStd::make_unique<SystemFile>();
            // Opening a pipe would hold the streamer's thread until a writer came, and it has no bytes to read as a file.
            // The path is already the file system's own, so the file IO's aliases are not asked from this thread.
            const char* const filePath = data->m_path.GetAbsolutePathCStr();
            std::error_code statusError;
            if (std::filesystem::is_fifo(filePath, statusError) || !newFile->Open(filePath, SystemFile::OpenReadOnly))
            {
                request->SetStatus(RequestStatus::Failed);
                m_context->MarkRequestAsCompleted(request);
                return;
            }
            // Handle and path are replaced only after the open succeeded, so a failed open leaves
            // the slot's earlier file cached with its matching path. The move destroys the
            // SystemFile that held the slot before.
            m_fileHandles[slot] = std::move(newFile);
            m_filePaths[slot] = data->m_path;
            file = m_fileHandles[slot].get();
            VQ_Assert(file != nullptr, "While searching for file '%s' StorageDevice::ReadFile failed to detect a problem.",
                data->m_path.GetRelativePathCStr());
        }

        u64 bytesRead = 0;
        {
            TimedWindowScope<MovingWindow<s64>> timer(m_readTimeAverage);
            // A read that continues where the last one on this handle ended needs no seek: after
            // 4096 bytes from offset 0 the handle stands at 4096, and a request for offset 4096
            // reads at once.
            bool positioned = file->Tell() == data->m_offset;
            // An offset above the s64 maximum would turn negative in the cast for Seek, so it is
            // not tried and bytesRead stays 0.
            if (!positioned && data->m_offset <= static_cast<u64>(std::numeric_limits<s64>::max()))
            {
                file->Seek(static_cast<s64>(data->m_offset), SystemFile::SeekMode::SeekFromStart);
                positioned = file->Tell() == data->m_offset;
            }
            // A seek that did not take leaves the handle where the last read ended: reading there
            // would hand out other bytes than the ones asked for.
            if (positioned)
            {
                bytesRead = file->Read(data->m_size, data->m_output);
            }
        }
        // Failed and short reads are recorded too, with the bytes they really delivered, because
        // their time went into the read window as well and the two must cover the same reads.
        m_readSizeAverage.PushEntry(bytesRead);
        m_activeCacheSlot = slot;
        m_activeOffset = data->m_offset + bytesRead;

        // A short read is a failure: 1000 bytes delivered for a request of 4096 ends as Failed,
        // although those 1000 bytes are already in the output.
        request->SetStatus(bytesRead == data->m_size ? RequestStatus::Completed : RequestStatus::Failed);
        m_context->MarkRequestAsCompleted(request);
    }

    void StorageDrive::FileExistsRequest(FileRequest* request)
    {
        // std::get throws when the command is of another kind, so this handler may only be given
        // existence checks.
        auto& data = std::get<Requests::FileExistsCheckData>(request->GetCommand());
        {
            TimedWindowScope<MovingWindow<s64>> timer(m_getFileExistsTimeAverage);
            // A file that is held open is reported as found without asking the file system. The
            // answer goes into m_found in the request's own command data, hence the reference
            // above.
            data.m_found = FindFileInCache(data.m_path) != NoSlot || SystemFile::Exists(data.m_path.GetAbsolutePathCStr());
        }
        m_context->MarkRequestAsCompleted(request);
    }

    // Prefers the length from an open handle and looks the file up by path only when it is not
    // cached. The lookup in the cache is part of the measured time, and the block closes the timer
    // before the request is marked as completed.
    void StorageDrive::FileMetaDataRetrievalRequest(FileRequest* request)
    {
        auto& data = std::get<Requests::FileMetaDataRetrievalData>(request->GetCommand());
        {
            TimedWindowScope<MovingWindow<s64>> timer(m_getFileMetaDataTimeAverage);
            const u32 slot = FindFileInCache(data.m_path);
            if (slot == NoSlot)
            {
                const u64 length = SystemFile::Length(data.m_path.GetAbsolutePathCStr());
                // A length of 0 is treated as a failure and leaves m_found and m_fileSize as they
                // were.
                if (length != 0)
                {
                    data.m_fileSize = length;
                    data.m_found = true;
                    request->SetStatus(RequestStatus::Completed);
                }
                else
                {
                    request->SetStatus(RequestStatus::Failed);
                }
            }
            else if (m_fileHandles[slot] == nullptr)
            {
                VQ_Assert(false, "File path '%s' doesn't have an associated file handle.", m_filePaths[slot].GetRelativePathCStr());
                request->SetStatus(RequestStatus::Failed);
            }
            else
            {
                data.m_fileSize = m_fileHandles[slot]->Length();
                data.m_found = true;
                request->SetStatus(RequestStatus::Completed);
            }
        }
        m_context->MarkRequestAsCompleted(request);
    }

    bool StorageDrive::CancelRequest(FileRequest* cancelRequest, FileRequestPtr& target)
    {
        CancelPendingRequests(*m_context, m_pendingRequests, target);
        // The count has to be stored again after the queue may have shrunk, since AvailableSlots
        // reads it and not the queue. Relaxed order is enough for a number that is used alone and
        // publishes no other data.
        m_numPending.store(m_pendingRequests.size(), std::memory_order_relaxed);
        // Nothing is below the bottom drive: the cancel is finished here, found or not.
        cancelRequest->SetStatus(RequestStatus::Completed);
        m_context->MarkRequestAsCompleted(cancelRequest);
        return true;
    }

    // Drops the handle of one file so that the next read opens it anew; a path that is not cached
    // is ignored. Index, handle and path are cleared together, which leaves the slot in the same
    // empty state as after construction.
    void StorageDrive::FlushCache(const RequestPath& filePath)
    {
        const u32 slot = FindFileInCache(filePath);
        if (slot != NoSlot)
        {
            m_fileLastUsedIndex.FlushEntry(slot);
            m_fileHandles[slot].reset();
            m_filePaths[slot].Clear();
        }
    }

    void StorageDrive::FlushEntireCache()
    {
        for (std::size_t i = 0; i < m_fileHandles.size(); ++i)
        {
            m_fileHandles[i].reset();
            m_filePaths[i].Clear();
        }
        m_fileLastUsedIndex.Reset();
    }

    void StorageDrive::CollectStatistics(VQStd::vector<Statistic>& statistics) const
    {
        // The figures keep this view and not a copy, so it has to point at the member m_name and
        // the drive must outlive them.
        const VQStd::string_view owner(m_name.data(), m_name.size());
        const u64 bytesRead = m_readSizeAverage.GetTotal();
        // The starting sample alone totals 1, so no speed is reported before real bytes have been
        // read. As an example, 50,000,000 bytes in 250,000 microseconds is 0.25 seconds and gives
        // 200,000,000 bytes per second.
        if (bytesRead > 1)
        {
            const double seconds = static_cast<double>(m_readTimeAverage.GetTotal()) / 1'000'000.0;
            statistics.push_back(Statistic::CreateBytesPerSecond(owner, "Read Speed", static_cast<double>(bytesRead) / seconds,
                "The average read speed this drive achieved. This is the maximum achievable speed for reading from disk. If this is lower "
                "than expected it may indicate that there's an overhead from the operating system, the drive has seen a lot of use, other "
                "applications are using the same drive and/or anti-virus scans are slowing down reads.",
                2));
        }
        // The first timed open switches on all the figures below, so existence checks and size
        // queries made before it do not show up yet.
        if (m_fileOpenCloseTimeAverage.GetNumRecorded() > 0)
        {
            auto open = TimeRangeOf(m_fileOpenCloseTimeAverage);
            statistics.push_back(Statistic::CreateTimeRange(owner, "File Open & Close", open[0], open[1], open[2],
                "The average amount of time needed to open and close file handles. This is a fixed cost from the operating system. This can "
                "be mitigated running from archives.",
                1));
            auto exists = TimeRangeOf(m_getFileExistsTimeAverage);
            statistics.push_back(Statistic::CreateTimeRange(owner, "Get file exists", exists[0], exists[1], exists[2],
                "The average amount of time in microseconds needed to check if a file exists. This is a fixed cost from the operating "
                "system. This can be mitigated running from archives.",
                1));
            auto metaData = TimeRangeOf(m_getFileMetaDataTimeAverage);
            statistics.push_back(Statistic::CreateTimeRange(owner, "Get file meta data", metaData[0], metaData[1], metaData[2],
                "The average amount of time in microseconds needed to retrieve file information. This is a fixed cost from the operating "
                "system. This can be mitigated running from archives.",
                1));
            statistics.push_back(Statistic::CreateInteger(owner, "Available slots", AvailableSlots(),
                "The total number of available slots to queue requests on. The lower this number, the more active this node is. A small "
                "negative number is ideal as it means there are a few requests available for immediate processing next once a request "
                "completes.",
                1));
        }
    }

    // Answers a report request by appending to its output; a report type without a case adds
    // nothing.
    void StorageDrive::Report(const Requests::ReportData& data) const
    {
        const VQStd::string_view owner(m_name.data(), m_name.size());
        switch (data.m_reportType)
        {
        case IStreamerTypes::ReportType::Config:
            // This is the fixed number of slots, not the number of files open at the moment.
            data.m_output.push_back(Statistic::CreateInteger(owner, "Max file handles", static_cast<s64>(m_fileHandles.size()),
                "The maximum number of file handles this drive node will cache. Increasing this will allow files that are read multiple "
                "times to be processed faster. It's recommended to have this set to at least the largest number of archives that can be in "
                "use at the same time.",
                1));
            data.m_output.push_back(NextNodeStatistic());
            break;
        case IStreamerTypes::ReportType::FileLocks:
            for (std::size_t i = 0; i < m_fileHandles.size(); ++i)
            {
                if (m_fileHandles[i] != nullptr)
                {
                    // The text is copied into the figure because the slot's path can be cleared by
                    // a flush or replaced by another file while the report is still in use.
                    data.m_output.push_back(Statistic::CreatePersistentString(owner, "File lock", VQStd::string(m_filePaths[i].GetRelativePathCStr()), ""));
                }
            }
            break;
        }
    }
} // namespace VQ::IO
