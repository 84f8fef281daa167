#pragma once
// Owns the stream stack and the streamer context and runs the "IO Scheduler"
// thread: it takes client requests from a locked pending list, prepares them
// through the stack, keeps the prepared requests ordered by urgency and seek
// distance, feeds the stack while it has free slots and finalizes what
// completed. Client threads touch only the pending list and the flags.

#include <VqCore/IO/Streamer/FileRequest.h>
#include <VqCore/IO/Streamer/IStreamerTypes.h>
#include <VqCore/IO/Streamer/RequestPath.h>
#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/IO/Streamer/StreamerContext.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/thread.h>

#include <atomic>
#include <mutex>

namespace VQ::IO
{
    class Scheduler
    {
    public:
        enum class Order
        {
            FirstRequest = 0,
            SecondRequest = 1,
            Equal = 2,
        };

        Scheduler(VQStd::shared_ptr<StreamStackEntry> streamStack, u64 memoryAlignment, u64 sizeAlignment, u64 granularity);
        ~Scheduler();
        Scheduler(const Scheduler&) = delete;
        Scheduler& operator=(const Scheduler&) = delete;

        void Start(const VQStd::thread_desc& threadDesc);
        void Stop();

        FileRequestPtr CreateRequest();
        void CreateRequestBatch(VQStd::vector<FileRequestPtr>& requests, std::size_t count);
        void QueueRequest(FileRequestPtr request);
        void QueueRequestBatch(const VQStd::vector<FileRequestPtr>& requests);
        void QueueRequestBatch(VQStd::vector<FileRequestPtr>&& requests);

        void SuspendProcessing();
        void ResumeProcessing();
        bool IsSuspended() const { return m_isSuspended.load(); }

        void GetRecommendations(IStreamerTypes::Recommendations& recommendations) const;
        void CollectStatistics(VQStd::vector<Statistic>& statistics) const;

        //! Scheduler thread only; public so that orderings can be checked on their own.
        Order Thread_PrioritizeRequests(const FileRequest* first, const FileRequest* second) const;

        //! Whether the calling thread is inside one of this scheduler's client completion callbacks.
        bool IsRunningCompletionCallback() const { return m_context.IsRunningCompletionCallback(); }

    private:
        //! A request whose completion callback no task executor can run is refused here: it
        //! fails at once and its callback runs on the caller's thread, so nobody waits for it.
        bool RefuseWithoutExecutor(const FileRequestPtr& request);
        void Thread_MainLoop();
        bool Thread_PrepareRequests(VQStd::vector<FileRequestPtr>& outstandingRequests);
        void Thread_ScheduleRequests();
        void Thread_QueueNextRequest();
        bool Thread_ExecuteRequests();
        void Thread_ProcessTillIdle();
        void Thread_ProcessCancelRequest(FileRequest* request, Requests::CancelData& data);
        void Thread_ProcessRescheduleRequest(FileRequest* request, Requests::RescheduleData& data);
        //! Obtains the client read's memory if needed; false when the read was failed instead.
        bool Thread_ObtainReadMemory(FileRequest* request, u64 minimalSize, u64 recommendedSize, void*& output, u64* outputSize);

        VQStd::vector<FileRequest*> m_processingSize;
        RequestPath m_threadData_LastFile;
        VQStd::shared_ptr<StreamStackEntry> m_threadData_Stack;
        u64 m_threadData_LastFilePosition = 0;
        StreamerContext m_context;
        IStreamerTypes::Recommendations m_recommendations;
        StreamStackEntry::Status m_stackStatus;
        std::mutex m_pendingRequestsLock;
        VQStd::vector<FileRequestPtr> m_pendingRequests;
        VQStd::thread m_mainLoop;
        std::atomic<bool> m_isRunning{ false };
        std::atomic<bool> m_isSuspended{ false };
        VQStd::thread_desc m_mainLoopDesc;
    };
} // namespace VQ::IO
