#pragma once
// The state the scheduler and every stage share: the recycle bins of internal
// and client requests, the prepared queue, the completed queue with its
// finalization and the synchronizer the scheduler thread sleeps on. Everything
// but the external bin, the completed queue and the synchronizer belongs to
// the scheduler thread.

#include <VqCore/IO/Streamer/FileRequest.h>
#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/IO/Streamer/StreamerContextThreadSync.h>
#include <VqCore/Task/TaskDescriptor.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <mutex>

namespace VQ
{
    class TaskExecutor;
}

namespace VQ::IO
{
    class StreamerContext
    {
    public:
        using PreparedQueue = RequestQueue;

        StreamerContext();
        ~StreamerContext();
        StreamerContext(const StreamerContext&) = delete;
        StreamerContext& operator=(const StreamerContext&) = delete;

        FileRequest* GetNewInternalRequest();
        //! The caller holds the external lock.
        FileRequestPtr GetNewExternalRequestUnguarded();
        FileRequestPtr GetNewExternalRequest();
        void GetNewExternalRequestBatch(VQStd::vector<FileRequestPtr>& requests, std::size_t count);
        std::mutex& GetExternalRequestLock() { return m_externalRequestsLock; }
        //! Frees a client request whose last reference went after its context.
        static void DeleteOrphanedRequest(ExternalFileRequest* request);

        void RecycleRequest(FileRequest* request);
        void RecycleRequest(ExternalFileRequest* request);
        //! Gives up a request that never ran; answers its parent (or null).
        FileRequest* RejectRequest(FileRequest* request);

        void PushPreparedRequest(FileRequest* request);
        FileRequest* PopPreparedRequest();
        PreparedQueue& GetPreparedRequests() { return m_preparedRequests; }
        const PreparedQueue& GetPreparedRequests() const { return m_preparedRequests; }
        std::size_t GetNumPreparedRequests() const { return m_preparedRequests.size(); }

        void MarkRequestAsCompleted(FileRequest* request);
        //! For work finishing on another thread: marks the request and wakes the
        //! scheduling thread under the lock with which that thread collects
        //! completed requests, so the scheduler, which ends only once it has
        //! collected every request it waits for, cannot be destroyed while the
        //! wake-up is still being given.
        void MarkRequestAsCompletedAndWakeUp(FileRequest* request);
        bool FinalizeCompletedRequests();
        u64 GetOutstandingTaskCount() const { return m_outstandingTasks.load(); }
        //! Client completion callbacks run on the task executor taken at construction; without
        //! one, no request with a callback can be finished.
        bool HasTaskExecutor() const { return m_taskExecutor != nullptr; }
        //! Whether the calling thread is inside a client completion callback of this context.
        bool IsRunningCompletionCallback() const;
        //! From inside a client completion callback: runs the work on the same thread once the callback has
        //! returned and the context is done with its request, so that the work may destroy the context.
        static void RunAfterCompletionCallback(VQStd::function<void()> work);

        void WakeUpSchedulingThread();
        void SuspendSchedulingThread();
        Platform::StreamerContextThreadSync& GetStreamerThreadSynchronizer() { return m_threadSync; }

        void CollectStatistics(VQStd::vector<Statistic>& statistics) const;

        // Bin sizes, for watching that steady streaming does not allocate.
        std::size_t GetInternalRecycleBinSize() const { return m_internalRecycleBinSize.load(std::memory_order_relaxed); }
        std::size_t GetExternalRecycleBinSize() const { return m_externalRecycleBinSize.load(std::memory_order_relaxed); }

    private:
        static constexpr std::size_t BatchSize = 64;

        //! Hands the finished child's status to its parent; answers whether the parent is now complete.
        static bool CompleteParentOf(FileRequest& child);
        static FileRequest* NewInternalRequest();
        static void DeleteInternalRequest(FileRequest* request);
        ExternalFileRequest* NewExternalRequest();
        static void DeleteExternalRequest(ExternalFileRequest* request);

        std::shared_ptr<ExternalRequestOwner> m_externalOwner;
        std::mutex m_externalRequestsLock;
        VQStd::vector<ExternalFileRequest*> m_externalRecycleBin;
        VQStd::vector<FileRequest*> m_internalRecycleBin;
        std::recursive_mutex m_completedLock;
        RequestQueue m_completed;
        PreparedQueue m_preparedRequests;
        Platform::StreamerContextThreadSync m_threadSync;
        std::atomic<u64> m_outstandingTasks{ 0 };
        TaskExecutor* m_taskExecutor = nullptr;
        TaskDescriptor m_taskDescriptor{ "Completion callback", "VQ::IO:Streamer", 2 };
        std::atomic<u64> m_totalRequests{ 0 };
        std::atomic<std::size_t> m_internalRecycleBinSize{ 0 };
        std::atomic<std::size_t> m_externalRecycleBinSize{ 0 };
    };
} // namespace VQ::IO
