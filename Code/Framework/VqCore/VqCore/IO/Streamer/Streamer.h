/*
 * Puts a client interface in front of a scheduler whose thread is started at construction and
 * stopped on destruction. Overloads that take a FileRequestPtr& write into that request, for
 * instance one from CreateRequestBatch, and return the same reference. Filling in a request,
 * setting its callback and queueing it are separate steps, taken in that order. Status and results
 * are read afterwards through a handle.
 */
#pragma once
// The streamer: turns each client call into a client request of the
// scheduler it owns, answers status queries on handles and hands out read
// results and their memory.

#include <VqCore/IO/Streamer/IStreamer.h>
#include <VqCore/IO/Streamer/Scheduler.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/thread.h>

namespace VQ::IO
{
    class Streamer final : public IStreamer
    {
    public:
        VQ_RTTI(Streamer, "{3D880982-6E3F-4913-9947-55E01030D4AA}", IStreamer);

        //! Takes the scheduler over and starts its thread.
        Streamer(const VQStd::thread_desc& threadDesc, VQStd::unique_ptr<Scheduler> streamerScheduler);
        // May run inside one of this streamer's own completion callbacks; the scheduler then
        // outlives this object until that callback has returned.
        ~Streamer() override;

        // outputBuffer stays the caller's memory and has to remain valid until the request has
        // ended. The deadline is relative to the moment of this call.
        FileRequestPtr Read(VQStd::string_view relativePath, void* outputBuffer, u64 outputBufferSize, u64 readSize, Deadline deadline,
            Priority priority, u64 offset) override;
        FileRequestPtr& Read(FileRequestPtr& request, VQStd::string_view relativePath, void* outputBuffer, u64 outputBufferSize, u64 readSize,
            Deadline deadline, Priority priority, u64 offset) override;
        FileRequestPtr Read(VQStd::string_view relativePath, IStreamerTypes::RequestMemoryAllocator& allocator, u64 size, Deadline deadline,
            Priority priority, u64 offset) override;
        FileRequestPtr& Read(FileRequestPtr& request, VQStd::string_view relativePath, IStreamerTypes::RequestMemoryAllocator& allocator, u64 size,
            Deadline deadline, Priority priority, u64 offset) override;
        FileRequestPtr Cancel(FileRequestPtr target) override;
        FileRequestPtr& Cancel(FileRequestPtr& request, FileRequestPtr target) override;
        FileRequestPtr RescheduleRequest(FileRequestPtr target, Deadline newDeadline, Priority newPriority) override;
        FileRequestPtr& RescheduleRequest(FileRequestPtr& request, FileRequestPtr target, Deadline newDeadline, Priority newPriority) override;
        FileRequestPtr CreateDedicatedCache(VQStd::string_view relativePath) override;
        FileRequestPtr& CreateDedicatedCache(FileRequestPtr& request, VQStd::string_view relativePath) override;
        FileRequestPtr DestroyDedicatedCache(VQStd::string_view relativePath) override;
        FileRequestPtr& DestroyDedicatedCache(FileRequestPtr& request, VQStd::string_view relativePath) override;
        FileRequestPtr FlushCache(VQStd::string_view relativePath) override;
        FileRequestPtr& FlushCache(FileRequestPtr& request, VQStd::string_view relativePath) override;
        FileRequestPtr FlushCaches() override;
        FileRequestPtr& FlushCaches(FileRequestPtr& request) override;
        FileRequestPtr Report(VQStd::vector<Statistic>& output, IStreamerTypes::ReportType reportType) override;
        FileRequestPtr& Report(FileRequestPtr& request, VQStd::vector<Statistic>& output, IStreamerTypes::ReportType reportType) override;
        FileRequestPtr Custom(std::any data) override;
        FileRequestPtr& Custom(FileRequestPtr& request, std::any data) override;
        FileRequestPtr& SetRequestCompleteCallback(FileRequestPtr& request, OnCompleteCallback callback) override;
        FileRequestPtr CreateRequest() override;
        void CreateRequestBatch(VQStd::vector<FileRequestPtr>& requests, std::size_t count) override;
        void QueueRequest(const FileRequestPtr& request) override;
        void QueueRequestBatch(const VQStd::vector<FileRequestPtr>& requests) override;
        // Takes the pointers out of the caller's vector; use the const overload to keep them for
        // later status queries.
        void QueueRequestBatch(VQStd::vector<FileRequestPtr>&& requests) override;
        bool HasRequestCompleted(FileRequestHandle request) const override;
        IStreamerTypes::RequestStatus GetRequestStatus(FileRequestHandle request) const override;
        IStreamerTypes::TimePoint GetEstimatedRequestCompletionTime(FileRequestHandle request) const override;
        // Const for the streamer only: a claim changes the request behind the handle by taking its
        // allocator away.
        bool GetReadRequestResult(FileRequestHandle request, void*& buffer, u64& numBytesRead, IStreamerTypes::ClaimMemory claimMemory) const override;
        void CollectStatistics(VQStd::vector<Statistic>& statistics) override;
        //! Turns the figures of the scheduler, the context and the stack into profiler counters.
        void RecordStatistics();
        // The reference is valid as long as the streamer is, and its contents do not change after
        // construction.
        const IStreamerTypes::Recommendations& GetRecommendations() const override { return m_recommendations; }
        void SuspendProcessing() override;
        void ResumeProcessing() override;
        bool IsSuspended() const override;

    private:
        // The constructor needs a scheduler that is not null, and the methods use this pointer
        // without a check. Only the destructor empties it.
        VQStd::unique_ptr<Scheduler> m_streamerThread;
        IStreamerTypes::Recommendations m_recommendations;
    };
} // namespace VQ::IO
