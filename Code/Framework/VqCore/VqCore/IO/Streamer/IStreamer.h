/*
 * Nearly every operation comes in two forms: one returns a new request, the other fills a request
 * the client already holds, such as one made up front by CreateRequest or CreateRequestBatch.
 * Cancelling, rescheduling, cache work, reports and custom commands are requests too, so they have
 * to be queued just like reads. After queueing, the client learns the outcome from its callback or
 * by polling the status through a handle, and then fetches a read's data with
 * GetReadRequestResult.
 */
#pragma once
// The streamer interface through which the framework does asynchronous file
// work. Making or filling a request never starts work: the client queues it,
// usually after attaching a completion callback. Callbacks run on task workers.

#include <VqCore/IO/Streamer/FileRequest.h>
#include <VqCore/IO/Streamer/IStreamerTypes.h>
#include <VqCore/IO/Streamer/Statistics.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <any>

namespace VQ::IO
{
    class IStreamer
    {
    public:
        VQ_RTTI(IStreamer, "{0015594D-6EA5-4309-A2AD-1D704F264A66}");

        using OnCompleteCallback = VQStd::function<void(FileRequestHandle)>;
        using Deadline = IStreamerTypes::Deadline;
        using Priority = IStreamerTypes::Priority;

        virtual ~IStreamer() = default;

        // The caller owns the buffer and has to keep it alive until the request has finished,
        // because the data is written after this call returns. Buffer size and read size are
        // separate so that the buffer may be larger, for example 8192 bytes for a read of 5000,
        // which leaves the stages room for aligned transfers.
        virtual FileRequestPtr Read(VQStd::string_view relativePath, void* outputBuffer, u64 outputBufferSize, u64 readSize,
            Deadline deadline = IStreamerTypes::s_noDeadline, Priority priority = 0, u64 offset = 0) = 0;
        virtual FileRequestPtr& Read(FileRequestPtr& request, VQStd::string_view relativePath, void* outputBuffer, u64 outputBufferSize,
            u64 readSize, Deadline deadline = IStreamerTypes::s_noDeadline, Priority priority = 0, u64 offset = 0) = 0;
        // The buffer comes from the allocator only while the request is being worked on, so the
        // allocator, taken by reference, has to outlive the request.
        virtual FileRequestPtr Read(VQStd::string_view relativePath, IStreamerTypes::RequestMemoryAllocator& allocator, u64 size,
            Deadline deadline = IStreamerTypes::s_noDeadline, Priority priority = 0, u64 offset = 0) = 0;
        virtual FileRequestPtr& Read(FileRequestPtr& request, VQStd::string_view relativePath, IStreamerTypes::RequestMemoryAllocator& allocator,
            u64 size, Deadline deadline = IStreamerTypes::s_noDeadline, Priority priority = 0, u64 offset = 0) = 0;
        // The target is the request to stop; the returned request is the cancel command itself.
        virtual FileRequestPtr Cancel(FileRequestPtr target) = 0;
        virtual FileRequestPtr& Cancel(FileRequestPtr& request, FileRequestPtr target) = 0;
        // Neither new value has a default: pass s_noDeadline to leave the target without a
        // deadline.
        virtual FileRequestPtr RescheduleRequest(FileRequestPtr target, Deadline newDeadline, Priority newPriority) = 0;
        virtual FileRequestPtr& RescheduleRequest(FileRequestPtr& request, FileRequestPtr target, Deadline newDeadline, Priority newPriority) = 0;
        virtual FileRequestPtr CreateDedicatedCache(VQStd::string_view relativePath) = 0;
        virtual FileRequestPtr& CreateDedicatedCache(FileRequestPtr& request, VQStd::string_view relativePath) = 0;
        virtual FileRequestPtr DestroyDedicatedCache(VQStd::string_view relativePath) = 0;
        virtual FileRequestPtr& DestroyDedicatedCache(FileRequestPtr& request, VQStd::string_view relativePath) = 0;
        virtual FileRequestPtr FlushCache(VQStd::string_view relativePath) = 0;
        virtual FileRequestPtr& FlushCache(FileRequestPtr& request, VQStd::string_view relativePath) = 0;
        virtual FileRequestPtr FlushCaches() = 0;
        virtual FileRequestPtr& FlushCaches(FileRequestPtr& request) = 0;
        // The statistics are appended when the queued request is processed, so the vector has to
        // stay alive and untouched by the caller until then.
        virtual FileRequestPtr Report(VQStd::vector<Statistic>& output, IStreamerTypes::ReportType reportType) = 0;
        virtual FileRequestPtr& Report(FileRequestPtr& request, VQStd::vector<Statistic>& output, IStreamerTypes::ReportType reportType) = 0;
        virtual FileRequestPtr Custom(std::any data) = 0;
        virtual FileRequestPtr& Custom(FileRequestPtr& request, std::any data) = 0;
        // Attach the callback before queueing; once queued, the request may already have finished.
        virtual FileRequestPtr& SetRequestCompleteCallback(FileRequestPtr& request, OnCompleteCallback callback) = 0;
        virtual FileRequestPtr CreateRequest() = 0;
        virtual void CreateRequestBatch(VQStd::vector<FileRequestPtr>& requests, std::size_t count) = 0;
        virtual void QueueRequest(const FileRequestPtr& request) = 0;
        virtual void QueueRequestBatch(const VQStd::vector<FileRequestPtr>& requests) = 0;
        // This overload may take over the vector's contents, so the caller should not rely on them
        // afterwards.
        virtual void QueueRequestBatch(VQStd::vector<FileRequestPtr>&& requests) = 0;
        virtual bool HasRequestCompleted(FileRequestHandle request) const = 0;
        virtual IStreamerTypes::RequestStatus GetRequestStatus(FileRequestHandle request) const = 0;
        virtual IStreamerTypes::TimePoint GetEstimatedRequestCompletionTime(FileRequestHandle request) const = 0;
        // The buffer and byte count are outputs; check the returned value before using them.
        virtual bool GetReadRequestResult(FileRequestHandle request, void*& buffer, u64& numBytesRead,
            IStreamerTypes::ClaimMemory claimMemory = IStreamerTypes::ClaimMemory::No) const = 0;
        virtual void CollectStatistics(VQStd::vector<Statistic>& statistics) = 0;
        virtual const IStreamerTypes::Recommendations& GetRecommendations() const = 0;
        virtual void SuspendProcessing() = 0;
        virtual void ResumeProcessing() = 0;
        virtual bool IsSuspended() const = 0;
    };
} // namespace VQ::IO
