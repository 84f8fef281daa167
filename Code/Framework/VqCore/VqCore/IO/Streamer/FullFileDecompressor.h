#pragma once
// A stage that serves reads of files stored in archives. A compressed file's
// whole data is read from the archive into a buffer of this stage, then
// decompressed on this stage's own job manager ("Full File Decompressor")
// into the caller's buffer, or into a temporary buffer for a part of the
// file. A file stored uncompressed becomes a plain read of the archive. When
// the archive asks for loose files first (search priority 0), a loose file of
// the same path wins and the read goes down the stack unchanged. Dedicated
// cache commands for archived files are redirected to the file's range of
// the archive in the same way.
//
// Everything but the decompression runs on the scheduler thread; a job
// touches only its own job slot, the caller's buffer and its wait request.

#include <VqCore/IO/Streamer/MovingWindow.h>
#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/IO/Streamer/StreamerConfiguration.h>

#include <deque>
#include <memory>

namespace VQ
{
    class JobContext;
    class JobManager;
} // namespace VQ

namespace VQ::IO
{
    class FullFileDecompressorConfig final : public IStreamerStackConfig
    {
    public:
        VQ_RTTI(VQ::IO::FullFileDecompressorConfig, "{C96B7EC1-8C73-4493-A7CB-66F5D550FC3A}", IStreamerStackConfig);
        VQ_CLASS_ALLOCATOR(FullFileDecompressorConfig, SystemAllocator);

        VQStd::shared_ptr<StreamStackEntry> AddStreamStackEntry(const HardwareInformation& hardware,
                                                                VQStd::shared_ptr<StreamStackEntry> parent) override;
        static void Reflect(ReflectContext* context);

        u32 m_maxNumReads = 2;
        u32 m_maxNumJobs = 2;
    };

    class FullFileDecompressor final : public StreamStackEntry
    {
    public:
        struct DecompressionInformation
        {
            bool IsProcessing() const { return m_compressedData != nullptr; }

            IStreamerTypes::TimePoint m_queueTime;
            IStreamerTypes::TimePoint m_jobStartTime;
            u8* m_compressedData = nullptr;
            u64 m_compressedDataSize = 0;
            FileRequest* m_waitRequest = nullptr;
            u32 m_alignmentOffset = 0;
            bool m_isPartial = false;
        };

        FullFileDecompressor(u32 maxNumReads, u32 maxNumJobs, u32 alignment);
        ~FullFileDecompressor() override;

        void PrepareRequest(FileRequest* request) override;
        void QueueRequest(FileRequest* request) override;
        bool ExecuteRequests() override;
        void UpdateStatus(Status& status) const override;
        void UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
                                       RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd) override;
        void CollectStatistics(VQStd::vector<Statistic>& statistics) const override;

        bool IsIdle() const;

    private:
        enum class ReadBufferStatus : u8
        {
            Unused = 0,
            ReadInFlight = 1,
            PendingDecompression = 2,
        };

        void PrepareReadRequest(FileRequest* request, Requests::ReadRequestData& data);
        void PrepareDedicatedCache(FileRequest* request, const RequestPath& path);
        //! Sends the archive request on, or first asks the stages below whether a loose file of the path exists.
        void UseArchiveUnlessLooseFile(FileRequest* client, const RequestPath& path, FileRequest* archiveRequest, FileRequest* pathStore,
                                       u8 searchPriority, const char* unexpectedCommandMessage);
        void FileExistsCheck(FileRequest* checkRequest);
        void StartArchiveRead(FileRequest* compressedRequest);
        void FinishArchiveRead(FileRequest* readRequest, u32 readSlot);
        bool StartDecompressions();
        void FinishDecompression(FileRequest* waitRequest, u32 jobSlot);
        static void FullDecompression(StreamerContext* context, DecompressionInformation& info);
        static void PartialDecompression(StreamerContext* context, DecompressionInformation& info);
        void FreeReadBuffer(u32 readSlot);
        void Report(const Requests::ReportData& data) const;

        std::deque<FileRequest*, VQStd::allocator_adapter<FileRequest*>> m_pendingReads;
        std::deque<FileRequest*, VQStd::allocator_adapter<FileRequest*>> m_pendingFileExistChecks;
        MovingWindow<s64> m_decompressionJobDelayMicroSec;
        MovingWindow<s64> m_decompressionDurationMicroSec;
        MovingWindow<s64> m_bytesDecompressed;
        VQStd::vector<u8*> m_readBuffers;
        VQStd::vector<u64> m_readBufferSizes;
        VQStd::vector<FileRequest*> m_readRequests;
        VQStd::vector<ReadBufferStatus> m_readBufferStatus;
        VQStd::vector<DecompressionInformation> m_processingJobs;
        std::unique_ptr<JobManager> m_decompressionJobManager;
        std::unique_ptr<JobContext> m_decompressionJobContext;
        std::atomic<u64> m_memoryUsage{ 0 };
        u32 m_maxNumReads;
        std::atomic<u32> m_numInFlightReads{ 0 };
        std::atomic<u32> m_numPendingDecompression{ 0 };
        u32 m_maxNumJobs;
        std::atomic<u32> m_numRunningJobs{ 0 };
        u32 m_alignment;
        u32 m_nextJobSlot = 0;
    };
} // namespace VQ::IO
