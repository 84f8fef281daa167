/*
 * Serves reads, existence checks and size queries through the remote file IO while holding opened
 * files in a fixed table of slots. One slot number ties m_filePaths, m_fileHandles and
 * m_fileLastUsedIndex together, so the three must change in step. A handler normally either
 * completes its request through m_context or hands it to the next stage with
 * StreamStackEntry::QueueRequest. Along the way the handlers fill windows of times and sizes, from
 * which completion estimates and statistics are worked out. m_numPending mirrors the queue length
 * for the status report.
 */
#include <VqFramework/IO/RemoteStorageDrive.h>

#include <VqFramework/Asset/AssetSystemComponentHelper.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Streamer/DriveRequests.h>
#include <VqCore/IO/Streamer/StreamerContext.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <chrono>

namespace VqFramework
{
    using namespace VQ::IO;

    namespace
    {
        using RequestStatus = IStreamerTypes::RequestStatus;
        using Timer = TimedWindowScope<MovingWindow<VQ::s64>>;
    } // namespace

    // The new drive goes in front of the given stack and is returned as its top, with parent as
    // the next stage, so a request the drive cannot serve has somewhere to go.
    VQStd::shared_ptr<StreamStackEntry> RemoteStorageDriveConfig::AddStreamStackEntry(
        const HardwareInformation&, VQStd::shared_ptr<StreamStackEntry> parent)
    {
        // Zero means off, and it stays zero when there is no settings registry.
        VQ::s64 remoteFileSystem = 0;
        if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            constexpr const char* name = "remote_filesystem";
            if (!registry->Get(remoteFileSystem, AssetSystem::BootstrapPlatformKey(name)))
            {
                // The platform's own key wins, and the general key is read only if that one gives
                // no value. A platform value of 0 therefore keeps the drive out even where the
                // general value is 1.
                registry->Get(remoteFileSystem, AssetSystem::BootstrapKey(name));
            }
        }
        if (remoteFileSystem == 0)
        {
            return parent;
        }
        auto drive = VQStd::make_shared<RemoteStorageDrive>(m_maxFileHandles);
        drive->SetNext(std::move(parent));
        return drive;
    }

    // For a context that is not a serialize context the cast gives null and nothing is registered.
    // Stored settings refer to the field by the name "MaxFileHandles", so renaming it would cut
    // them off from m_maxFileHandles.
    void RemoteStorageDriveConfig::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<RemoteStorageDriveConfig, IStreamerStackConfig>()->Version(1)->Field(
                "MaxFileHandles", &RemoteStorageDriveConfig::m_maxFileHandles);
        }
    }

    // The per-slot tables get their size here and are not resized later, so a slot number valid in
    // one is valid in the others. A limit of 0 is allowed: ReadFile then gets no slot and passes
    // the read on.
    RemoteStorageDrive::RemoteStorageDrive(VQ::u32 maxFileHandles)
        : StreamStackEntry("Storage drive(VFS)")
        , m_fileLastUsedIndex(maxFileHandles)
    {
        m_filePaths.resize(maxFileHandles);
        // InvalidHandle is the mark of a free slot; lookup, closing and the lock report test the
        // handle, not the path.
        m_fileHandles.resize(maxFileHandles, InvalidHandle);
        // One microsecond per byte until real reads are measured; the rate's divisor is never zero.
        m_readTimeAverage.PushEntry(1);
        m_readSizeAverage.PushEntry(1);
    }

    RemoteStorageDrive::~RemoteStorageDrive()
    {
        for (VQ::u32 slot = 0; slot < m_fileHandles.size(); ++slot)
        {
            if (m_fileHandles[slot] != InvalidHandle)
            {
                m_fileIO.Close(m_fileHandles[slot]);
            }
        }
    }

    // This and the next two methods hand over to templates written against the drive type. The
    // class befriends them, so they can reach its private members; renaming or changing the
    // signature of a private handler or of the queue can break them.
    void RemoteStorageDrive::PrepareRequest(FileRequest* request)
    {
        PrepareDriveRequest(*this, request);
    }

    void RemoteStorageDrive::QueueRequest(FileRequest* request)
    {
        QueueDriveRequest(*this, request);
    }

    bool RemoteStorageDrive::ExecuteRequests()
    {
        return ExecuteDriveRequest(*this);
    }

    void RemoteStorageDrive::UpdateStatus(Status& status) const
    {
        if (m_fileOpenCloseTimeAverage.GetNumRecorded() == 0)
        {
            return;
        }
        StreamStackEntry::UpdateStatus(status);
        // AvailableSlots is 1 minus the queue length and goes below zero as work piles up: 3
        // pending requests give -2. Taking the minimum lets the most loaded stage decide the
        // value.
        status.m_numAvailableSlots = std::min(status.m_numAvailableSlots, AvailableSlots());
        // The drive can only take the idle mark away, never restore one that another stage has
        // cleared.
        status.m_isIdle = status.m_isIdle && m_numPending.load(std::memory_order_relaxed) == 0;
    }

    void RemoteStorageDrive::UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
        RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd)
    {
        // The base call comes first, so for requests visited below, the estimate written by this
        // drive is the one that stays.
        StreamStackEntry::UpdateCompletionEstimates(now, internalPending, pendingBegin, pendingEnd);

        // Until a first file has been opened there is no active slot, and NoActiveSlot must not be
        // used as an index.
        const RequestPath* activeFile = m_activeCacheSlot == NoActiveSlot ? nullptr : &m_filePaths[m_activeCacheSlot];
        IStreamerTypes::TimePoint startTime = now;
        // startTime is captured by reference and grows with each call, so a request's estimate
        // starts where the one before it ended.
        EstimateInDriveOrder(m_pendingRequests, internalPending, pendingBegin, pendingEnd,
            [&](FileRequest* request) { EstimateCompletionTimeForRequest(request, startTime, activeFile); });
    }

    // Advances startTime by the expected cost of the request and stores the result in it. Commands
    // other than reads, existence checks and metadata queries add nothing and get the time reached
    // so far.
    void RemoteStorageDrive::EstimateCompletionTimeForRequest(
        FileRequest* request, IStreamerTypes::TimePoint& startTime, const RequestPath* activeFile) const
    {
        const RequestPath* targetFile = nullptr;
        VQ::u64 readSize = 0;
        const FileRequest::CommandVariant& command = request->GetCommand();
        if (const auto* read = std::get_if<Requests::ReadData>(&command))
        {
            targetFile = &read->m_path;
            readSize = read->m_size;
        }
        else if (const auto* compressed = std::get_if<Requests::CompressedReadData>(&command))
        {
            // A compressed read is costed by its archive and its compressed size, since those are
            // the file to open and the bytes to fetch, not the unpacked result.
            targetFile = &compressed->m_compressionInfo.m_archiveFilename;
            readSize = compressed->m_compressionInfo.m_compressedSize;
        }
        else if (std::holds_alternative<Requests::FileExistsCheckData>(command))
        {
            startTime += std::chrono::microseconds(m_getFileExistsTimeAverage.CalculateAverage());
        }
        else if (std::holds_alternative<Requests::FileMetaDataRetrievalData>(command))
        {
            startTime += std::chrono::microseconds(m_getFileMetaDataTimeAverage.CalculateAverage());
        }

        if (readSize != 0)
        {
            // A file already held in a slot needs no opening, so only a target outside the table
            // is charged the average open and close time.
            if (activeFile != nullptr && activeFile != targetFile && FindFileInCache(*targetFile) == NoSlot)
            {
                startTime += std::chrono::microseconds(m_fileOpenCloseTimeAverage.CalculateAverage());
            }
            // The starting sample leaves the window after 128 reads; a window of failed reads tells
            // no speed, and the drive keeps its starting one.
            const VQ::u64 bytesInWindow = m_readSizeAverage.GetTotal();
            // With 500 microseconds and 1000 bytes in the windows the rate is 0.5, so a read of
            // 4096 bytes adds 2048 microseconds. Dividing totals instead of averaging per-read
            // rates gives large reads their due weight.
            const double microsecondsPerByte =
                bytesInWindow == 0 ? 1.0 : static_cast<double>(m_readTimeAverage.GetTotal()) / static_cast<double>(bytesInWindow);
            startTime += std::chrono::microseconds(static_cast<VQ::u64>(static_cast<double>(readSize) * microsecondsPerByte));
        }
        request->SetEstimatedCompletion(startTime);
    }

    // A linear scan, so its cost grows with the configured number of handles. It does not mark the
    // slot as used; a caller that goes on to read must do that itself.
    VQ::u32 RemoteStorageDrive::FindFileInCache(const RequestPath& filePath) const
    {
        // Only slots that hold a file: a free slot's path is empty, and so is the path of a request whose text
        // was empty or too long to hold, which would otherwise be taken for a file held open there.
        const VQ::u32 slots = static_cast<VQ::u32>(m_filePaths.size());
        for (VQ::u32 slot = 0; slot < slots; ++slot)
        {
            if (m_fileHandles[slot] != InvalidHandle && m_filePaths[slot] == filePath)
            {
                return slot;
            }
        }
        return NoSlot;
    }

    // Ends a read as failed without trying the next stage. The zero goes into the size window
    // beside the time a failed attempt took, so failures lower the measured speed instead of
    // vanishing from it.
    void RemoteStorageDrive::FailRead(FileRequest* request)
    {
        m_readSizeAverage.PushEntry(0);
        request->SetStatus(RequestStatus::Failed);
        m_context->MarkRequestAsCompleted(request);
    }

    // Leaves the path to the caller: ReadFile overwrites it and the flush methods clear it. On a
    // free slot this does nothing, so it may be called without a test.
    void RemoteStorageDrive::CloseSlot(VQ::u32 slot)
    {
        if (m_fileHandles[slot] != InvalidHandle)
        {
            m_fileIO.Close(m_fileHandles[slot]);
            m_fileHandles[slot] = InvalidHandle;
        }
    }

    // Finds or opens the file, moves to the wanted offset and reads into the caller's buffer.
    // Failing to open passes the request on, as another stage may have the file; failing after
    // that ends the request here.
    void RemoteStorageDrive::ReadFile(FileRequest* request)
    {
        auto* data = std::get_if<Requests::ReadData>(&request->GetCommand());
        if (data == nullptr)
        {
            VQ_Assert(false, "Request doing reading in the RemoteStorageDrive didn't contain read data.");
            return;
        }

        HandleType handle = InvalidHandle;
        VQ::u32 slot = FindFileInCache(data->m_path);
        if (slot != NoSlot)
        {
            // Marking the slot as used keeps a file that is read often from being the next one
            // replaced.
            m_fileLastUsedIndex.Touch(slot);
            handle = m_fileHandles[slot];
        }
        if (handle != InvalidHandle)
        {
            // UpdateCompletionEstimates looks up the active file through this slot.
            m_activeCacheSlot = slot;
        }
        else
        {
            // The slot's old file stays open until the new one has opened, so a failed open leaves
            // paths and handles as they were. With a full table, one handle more than the limit is
            // open for that moment.
            slot = m_fileLastUsedIndex.TouchLeastRecentlyUsed();
            if (slot == NoSlot)
            {
                // A drive without slots holds no file; whatever follows it reads instead.
                StreamStackEntry::QueueRequest(request);
                return;
            }
            HandleType newHandle = InvalidHandle;
            {
                // The scope spans opening the new file and closing the old one, because the
                // estimate charges both as a single cost of switching files.
                Timer timer(m_fileOpenCloseTimeAverage);
                if (!m_fileIO.Open(data->m_path.GetRelativePathCStr(), OpenMode::Read, newHandle))
                {
                    StreamStackEntry::QueueRequest(request);
                    return;
                }
                CloseSlot(slot);
                m_fileHandles[slot] = newHandle;
                m_filePaths[slot] = data->m_path;
            }
            m_activeCacheSlot = slot;
            // Open reported success yet gave no handle. The slot's former file is closed by now,
            // so the path is cleared as well to leave the slot free.
            if (newHandle == InvalidHandle)
            {
                VQ_Assert(false, "While searching for file '%s' RemoteStorageDevice::ReadFile encountered a problem that wasn't reported.",
                    data->m_path.GetRelativePathCStr());
                m_filePaths[slot].Clear();
                FailRead(request);
                return;
            }
            handle = newHandle;
        }

        bool succeeded = false;
        {
            Timer timer(m_readTimeAverage);
            VQ::u64 position = 0;
            // The position is asked for first so that reads in sequence skip the seek: if the last
            // read ended at 4096 and this one starts at 4096, it reads at once. The first step to
            // fail ends the chain with its own warning.
            if (!m_fileIO.Tell(handle, position))
            {
                VQ_Warning("IO", false, "RemoteIO failed to tell the offset for a valid file handle for file '%s'.", data->m_path.GetRelativePathCStr());
            }
            else if (position != data->m_offset && !m_fileIO.Seek(handle, static_cast<VQ::s64>(data->m_offset), SeekType::SeekFromStart))
            {
                VQ_Warning("IO", false, "RemoteIO failed to tell to seek to %llu in '%s'.", static_cast<unsigned long long>(data->m_offset),
                    data->m_path.GetRelativePathCStr());
            }
            else if (!m_fileIO.Read(handle, data->m_output, data->m_size, true))
            {
                VQ_Warning("IO", false, "RemoteIO failed to read %llu bytes at offset %llu from '%s'.", static_cast<unsigned long long>(data->m_size),
                    static_cast<unsigned long long>(data->m_offset), data->m_path.GetRelativePathCStr());
            }
            else
            {
                succeeded = true;
            }
        }
        // Checked after the timer's scope has closed, so the time of a failed attempt is measured
        // too.
        if (!succeeded)
        {
            FailRead(request);
            return;
        }
        // Pairs the byte count with the time just measured; the rate is only meaningful while both
        // windows cover the same reads.
        m_readSizeAverage.PushEntry(data->m_size);
        request->SetStatus(RequestStatus::Completed);
        m_context->MarkRequestAsCompleted(request);
    }

    // A file held open is known to exist, so it is answered without asking the remote side.
    void RemoteStorageDrive::FileExistsRequest(FileRequest* request)
    {
        Timer timer(m_getFileExistsTimeAverage);
        auto& data = std::get<Requests::FileExistsCheckData>(request->GetCommand());
        if (FindFileInCache(data.m_path) != NoSlot)
        {
            data.m_found = true;
            // Without its status the answered check would still read as in progress.
            request->SetStatus(RequestStatus::Completed);
            m_context->MarkRequestAsCompleted(request);
            return;
        }
        if (m_fileIO.Exists(data.m_path.GetAbsolutePathCStr()))
        {
            data.m_found = true;
            request->SetStatus(RequestStatus::Completed);
            m_context->MarkRequestAsCompleted(request);
            return;
        }
        // Not found here is no final answer: m_found is left alone and the next stage decides.
        StreamStackEntry::QueueRequest(request);
    }

    // Asks for the size through the open handle if there is one, otherwise by path.
    void RemoteStorageDrive::FileMetaDataRetrievalRequest(FileRequest* request)
    {
        Timer timer(m_getFileMetaDataTimeAverage);
        auto& data = std::get<Requests::FileMetaDataRetrievalData>(request->GetCommand());
        const VQ::u32 slot = FindFileInCache(data.m_path);
        VQ::u64 size = 0;
        bool found = false;
        if (slot != NoSlot)
        {
            VQ_Assert(m_fileHandles[slot] != InvalidHandle, "File path '%s' doesn't have an associated file handle.", m_filePaths[slot].GetRelativePathCStr());
            found = static_cast<bool>(m_fileIO.Size(m_fileHandles[slot], size));
        }
        else
        {
            found = static_cast<bool>(m_fileIO.Size(data.m_path.GetAbsolutePathCStr(), size));
        }
        if (!found)
        {
            // Nothing has been written to the request yet, so the next stage receives it
            // unchanged.
            StreamStackEntry::QueueRequest(request);
            return;
        }
        data.m_fileSize = size;
        data.m_found = true;
        request->SetStatus(RequestStatus::Completed);
        m_context->MarkRequestAsCompleted(request);
    }

    // When nothing matched the target, cancelRequest is left without a status and uncompleted, and
    // false tells the caller so.
    bool RemoteStorageDrive::CancelRequest(FileRequest* cancelRequest, FileRequestPtr& target)
    {
        const bool canceled = CancelPendingRequests(*m_context, m_pendingRequests, target);
        // Cancelling can take requests out of the queue, so the count is brought back in line
        // whatever the result; otherwise the drive could look busy with no work left.
        m_numPending.store(m_pendingRequests.size(), std::memory_order_relaxed);
        if (canceled)
        {
            cancelRequest->SetStatus(RequestStatus::Completed);
            m_context->MarkRequestAsCompleted(cancelRequest);
        }
        return canceled;
    }

    // Lets go of one file, so that the next read of it opens it anew. A path that is not held is
    // ignored.
    void RemoteStorageDrive::FlushCache(const RequestPath& filePath)
    {
        const VQ::u32 slot = FindFileInCache(filePath);
        if (slot == NoSlot)
        {
            return;
        }
        m_fileLastUsedIndex.FlushEntry(slot);
        VQ_Assert(m_fileHandles[slot] != InvalidHandle, "File path '%s' doesn't have an associated file handle.", m_filePaths[slot].GetRelativePathCStr());
        // The assertion above prints this path, so it has to be cleared after it.
        m_filePaths[slot].Clear();
        CloseSlot(slot);
    }

    // Runs over free slots too, where clearing and closing change nothing.
    void RemoteStorageDrive::FlushEntireCache()
    {
        for (VQ::u32 slot = 0; slot < m_fileHandles.size(); ++slot)
        {
            m_filePaths[slot].Clear();
            CloseSlot(slot);
        }
        // With no file left, the order of use is started afresh along with the table.
        m_fileLastUsedIndex.Reset();
    }

    void RemoteStorageDrive::CollectStatistics(VQStd::vector<Statistic>& statistics) const
    {
        const VQStd::string_view owner(m_name.data(), m_name.size());
        const VQ::u64 bytesRead = m_readSizeAverage.GetTotal();
        // The constructor's starting sample counts as 1 byte, so a total of 1 is no measured
        // speed; from 2 on, real reads have contributed.
        if (bytesRead >= 2)
        {
            // The window holds microseconds: 2,000,000 bytes in 500,000 microseconds is 0.5
            // seconds and gives 4,000,000 bytes per second.
            const double seconds = static_cast<double>(m_readTimeAverage.GetTotal()) / 1'000'000.0;
            statistics.push_back(Statistic::CreateBytesPerSecond(owner, "Read Speed", static_cast<double>(bytesRead) / seconds,
                "The average read speed this node achieved. This is the maximum achievable speed for reading through the network. If this is "
                "lower than expected it may indicate that there's an overhead from the operating system, poor network connection or poor drive "
                "performance on the host.",
                2));
        }
        // The whole group waits for the first timed open, including the existence and metadata
        // times, which may have samples earlier.
        if (m_fileOpenCloseTimeAverage.GetNumRecorded() > 0)
        {
            const auto open = TimeRangeOf(m_fileOpenCloseTimeAverage);
            statistics.push_back(Statistic::CreateTimeRange(owner, "File Open & Close", open[0], open[1], open[2],
                "The average amount of time needed to open and close file handles. This is a fixed cost from the operating system. This can "
                "be mitigated running from archives.",
                1));
            const auto exists = TimeRangeOf(m_getFileExistsTimeAverage);
            statistics.push_back(Statistic::CreateTimeRange(owner, "Get file exists (avg. us)", exists[0], exists[1], exists[2],
                "The average amount of time needed to check if a file exists. This is a fixed cost from the operating system. This can be "
                "mitigated running from archives.",
                1));
            const auto metaData = TimeRangeOf(m_getFileMetaDataTimeAverage);
            statistics.push_back(Statistic::CreateTimeRange(owner, "Get file meta data", metaData[0], metaData[1], metaData[2],
                "The average amount of time needed to retrieve file information. This is a fixed cost from the operating system. This can be "
                "mitigated running from archives.",
                1));
            statistics.push_back(Statistic::CreateInteger(owner, "Available slots", AvailableSlots(),
                "The total number of available slots to queue requests on. The lower this number, the more active this node is. A small "
                "negative number is ideal as it means there are a few requests available for immediate processing next once a request "
                "completes.",
                1));
        }
        StreamStackEntry::CollectStatistics(statistics);
    }

    void RemoteStorageDrive::Report(const Requests::ReportData& data) const
    {
        const VQStd::string_view owner(m_name.data(), m_name.size());
        switch (data.m_reportType)
        {
        case IStreamerTypes::ReportType::Config:
            // The table's size equals the configured limit, however many slots are in use.
            data.m_output.push_back(Statistic::CreateInteger(owner, "Max file handles", static_cast<VQ::s64>(m_fileHandles.size()),
                "The maximum number of file handles this drive node will cache. Increasing this will allow files that are read multiple "
                "times to be processed faster. It's recommended to have this set to at least the largest number of archives that can be in "
                "use at the same time.",
                1));
            data.m_output.push_back(NextNodeStatistic());
            break;
        case IStreamerTypes::ReportType::FileLocks:
            for (VQ::u32 slot = 0; slot < m_fileHandles.size(); ++slot)
            {
                if (m_fileHandles[slot] != InvalidHandle)
                {
                    // The path is copied into a string of its own because the slot's path changes
                    // when the slot is reused or flushed.
                    data.m_output.push_back(
                        Statistic::CreatePersistentString(owner, "File lock", VQStd::string(m_filePaths[slot].GetRelativePathCStr()), ""));
                }
            }
            break;
        default:
            break;
        }
    }
} // namespace VqFramework
