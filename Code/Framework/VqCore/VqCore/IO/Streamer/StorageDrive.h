#pragma once
// The bottom stage of the stream stack: executes reads, existence checks and
// size queries on local files, one per ExecuteRequests call, keeping a fixed
// number of files open with least-recently-used replacement. Its timing
// windows drive the completion estimates the scheduler orders requests by.

#include <VqCore/IO/Streamer/DriveRequests.h>
#include <VqCore/IO/Streamer/MovingWindow.h>
#include <VqCore/IO/Streamer/RecentlyUsedIndex.h>
#include <VqCore/IO/Streamer/RequestPath.h>
#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/IO/Streamer/StreamerConfiguration.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <deque>

namespace VQ::IO
{
    //! Always the bottom of a stack: it ignores the stages listed before it.
    class StorageDriveConfig final : public IStreamerStackConfig
    {
    public:
        VQ_RTTI(VQ::IO::StorageDriveConfig, "{3D568902-6C09-4E9E-A4DB-8B561481D298}", IStreamerStackConfig);
        VQ_CLASS_ALLOCATOR(StorageDriveConfig, SystemAllocator);

        VQStd::shared_ptr<StreamStackEntry> AddStreamStackEntry(const HardwareInformation& hardware,
                                                                VQStd::shared_ptr<StreamStackEntry> parent) override;
        static void Reflect(ReflectContext* context);

        //! At least 2, the smallest handle order.
        u32 m_maxFileHandles = 1024;
    };

    class StorageDrive : public StreamStackEntry
    {
    public:
        //! A seek or a switch to another file.
        static constexpr s64 SeekCostNs = 12'000'000;

        explicit StorageDrive(u32 maxFileHandles);
        ~StorageDrive() override;

        void SetNext(VQStd::shared_ptr<StreamStackEntry> next) override;
        void PrepareRequest(FileRequest* request) override;
        void QueueRequest(FileRequest* request) override;
        bool ExecuteRequests() override;
        void UpdateStatus(Status& status) const override;
        void UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
            RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd) override;
        void CollectStatistics(VQStd::vector<Statistic>& statistics) const override;

        //! The slot holding the path, or all ones.
        u32 FindFileInCache(const RequestPath& filePath) const;

    private:
        template<class Drive>
        friend void PrepareDriveRequest(Drive& drive, FileRequest* request);
        template<class Drive>
        friend void QueueDriveRequest(Drive& drive, FileRequest* request);
        template<class Drive>
        friend bool ExecuteDriveRequest(Drive& drive);

        void EstimateCompletionTimeForRequest(
            FileRequest* request, IStreamerTypes::TimePoint& startTime, const RequestPath*& activeFile, u64& activeOffset) const;
        void ReadFile(FileRequest* request);
        void FileExistsRequest(FileRequest* request);
        void FileMetaDataRetrievalRequest(FileRequest* request);
        //! Always true: the cancel is finished here.
        bool CancelRequest(FileRequest* cancelRequest, FileRequestPtr& target);
        void FlushCache(const RequestPath& filePath);
        void FlushEntireCache();
        void Report(const Requests::ReportData& data) const;
        s32 AvailableSlots() const { return 1 - static_cast<s32>(m_numPending.load(std::memory_order_relaxed)); }

        MovingWindow<s64> m_fileOpenCloseTimeAverage;
        MovingWindow<s64> m_getFileExistsTimeAverage;
        MovingWindow<s64> m_getFileMetaDataTimeAverage;
        MovingWindow<s64> m_readTimeAverage;
        MovingWindow<u64> m_readSizeAverage;
        RequestQueue m_pendingRequests;
        RecentlyUsedIndex m_fileLastUsedIndex;
        VQStd::vector<RequestPath> m_filePaths;
        VQStd::vector<VQStd::unique_ptr<SystemFile>> m_fileHandles;
        u64 m_activeOffset = 0;
        u32 m_activeCacheSlot = RecentlyUsedIndex::None;
        std::atomic<std::size_t> m_numPending{ 0 };
    };
} // namespace VQ::IO
