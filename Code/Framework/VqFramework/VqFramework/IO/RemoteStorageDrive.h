#pragma once
// A stage of the IO streamer that reads files through the asset processor
// instead of the local disk. It keeps a table of files it holds open there,
// reused by least-recent use, so repeated reads of one file (archives above
// all) pay for one open. What it cannot serve, a file the asset processor
// cannot open or does not know, goes on to the next stage, normally a local
// storage drive. It owns the only remote file IO of the process.
//
// The streamer calls its stage operations one at a time on the scheduler
// thread; the drive has no lock of its own.

#include <VqFramework/IO/RemoteFileIO.h>

#include <VqCore/IO/Streamer/DriveRequests.h>
#include <VqCore/IO/Streamer/MovingWindow.h>
#include <VqCore/IO/Streamer/RecentlyUsedIndex.h>
#include <VqCore/IO/Streamer/RequestPath.h>
#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/IO/Streamer/StreamerConfiguration.h>

#include <atomic>

namespace VqFramework
{
    //! Adds a remote storage drive to a streamer profile's stack when the bootstrap
    //! setting "remote_filesystem" is on; otherwise the stack stays as it was.
    class RemoteStorageDriveConfig final : public VQ::IO::IStreamerStackConfig
    {
    public:
        VQ_RTTI(VqFramework::RemoteStorageDriveConfig, "{A37AC957-AC1F-4CAC-BB7B-0CAD5ABAD416}", VQ::IO::IStreamerStackConfig);
        VQ_CLASS_ALLOCATOR(RemoteStorageDriveConfig, VQ::SystemAllocator);

        VQStd::shared_ptr<VQ::IO::StreamStackEntry> AddStreamStackEntry(
            const VQ::IO::HardwareInformation& hardware, VQStd::shared_ptr<VQ::IO::StreamStackEntry> parent) override;
        static void Reflect(VQ::ReflectContext* context);

        VQ::u32 m_maxFileHandles = 1024;
    };

    class RemoteStorageDrive : public VQ::IO::StreamStackEntry
    {
    public:
        using FileRequest = VQ::IO::FileRequest;
        using RequestPath = VQ::IO::RequestPath;

        static constexpr VQ::u32 NoSlot = VQ::IO::RecentlyUsedIndex::None;
        static constexpr VQ::u64 NoActiveSlot = ~VQ::u64(0);

        explicit RemoteStorageDrive(VQ::u32 maxFileHandles);
        //! Closes every held file; queued requests are dropped without being completed.
        ~RemoteStorageDrive() override;

        void PrepareRequest(FileRequest* request) override;
        void QueueRequest(FileRequest* request) override;
        bool ExecuteRequests() override;
        void UpdateStatus(Status& status) const override;
        void UpdateCompletionEstimates(VQ::IO::IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
            VQ::IO::RequestQueue::iterator pendingBegin, VQ::IO::RequestQueue::iterator pendingEnd) override;
        void CollectStatistics(VQStd::vector<VQ::IO::Statistic>& statistics) const override;

        //! The slot holding the path, or NoSlot.
        VQ::u32 FindFileInCache(const RequestPath& filePath) const;

    private:
        template<class Drive>
        friend void VQ::IO::PrepareDriveRequest(Drive& drive, VQ::IO::FileRequest* request);
        template<class Drive>
        friend void VQ::IO::QueueDriveRequest(Drive& drive, VQ::IO::FileRequest* request);
        template<class Drive>
        friend bool VQ::IO::ExecuteDriveRequest(Drive& drive);

        void ReadFile(FileRequest* request);
        void FileExistsRequest(FileRequest* request);
        void FileMetaDataRetrievalRequest(FileRequest* request);
        //! True when some queued request worked on the target; the cancel request is then completed.
        bool CancelRequest(FileRequest* cancelRequest, VQ::IO::FileRequestPtr& target);
        void FlushCache(const RequestPath& filePath);
        void FlushEntireCache();
        void Report(const VQ::IO::Requests::ReportData& data) const;
        void EstimateCompletionTimeForRequest(FileRequest* request, VQ::IO::IStreamerTypes::TimePoint& startTime, const RequestPath* activeFile) const;

        void FailRead(FileRequest* request);
        void CloseSlot(VQ::u32 slot);
        VQ::s32 AvailableSlots() const { return 1 - static_cast<VQ::s32>(m_numPending.load(std::memory_order_relaxed)); }

        VQ::IO::RemoteFileIO m_fileIO;
        VQ::IO::MovingWindow<VQ::s64> m_fileOpenCloseTimeAverage;
        VQ::IO::MovingWindow<VQ::s64> m_getFileExistsTimeAverage;
        VQ::IO::MovingWindow<VQ::s64> m_getFileMetaDataTimeAverage;
        VQ::IO::MovingWindow<VQ::s64> m_readTimeAverage;
        VQ::IO::MovingWindow<VQ::u64> m_readSizeAverage;
        VQ::IO::RequestQueue m_pendingRequests;
        VQ::IO::RecentlyUsedIndex m_fileLastUsedIndex;
        VQStd::vector<RequestPath> m_filePaths;
        VQStd::vector<VQ::IO::HandleType> m_fileHandles;
        VQ::u64 m_activeCacheSlot = NoActiveSlot;
        std::atomic<std::size_t> m_numPending{ 0 };
    };
} // namespace VqFramework
