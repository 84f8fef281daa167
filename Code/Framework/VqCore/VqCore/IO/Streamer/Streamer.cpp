/*
 * Fills in file requests for clients and passes them to a scheduler that works on its own thread.
 * The methods that describe work come in pairs: one form obtains a new request and delegates to
 * the other, which writes the command into a request the caller already has. Neither form queues
 * anything, so the caller still has to give the request to one of the queue methods. Status and
 * result queries go straight to the request behind a handle, without passing through the
 * scheduler.
 */
#include <VqCore/IO/Streamer/Streamer.h>

#include <VqCore/Debug/Report.h>

#include <chrono>
#include <limits>

namespace VQ::IO
{
    namespace
    {
        // Converts a deadline relative to now into an absolute point on the streamer's clock. Zero
        // gives the present moment and a negative value one in the past. The clock is read when
        // the request is filled in, not when it is queued: a request given 2 ms and queued 5 ms
        // later is already 3 ms late.
        Requests::Deadline ToTimePoint(IStreamerTypes::Deadline deadline)
        {
            // Tested first because the marker has the same type as a real deadline and would
            // otherwise go through the range checks as a duration.
            if (deadline == IStreamerTypes::s_noDeadline)
            {
                return Requests::NoDeadline;
            }
            // Far deadlines saturate at the ends of the clock instead of overflowing
            // into a time point on the other side of now.
            using Duration = Requests::Deadline::duration;
            using Rep = Duration::rep;
            // With a nanosecond clock this is 1000, which makes limit about 9.2e15 microseconds. A
            // clock coarser than a microsecond would give 0 here, and the constant division on the
            // next line would then fail to compile.
            constexpr Rep perMicrosecond = std::chrono::duration_cast<Duration>(std::chrono::microseconds(1)).count();
            constexpr Rep limit = std::numeric_limits<Rep>::max() / perMicrosecond;
            // Checked on the raw count, before duration_cast scales it and could overflow.
            if (deadline.count() > limit)
            {
                return Requests::Deadline::max();
            }
            if (deadline.count() < -limit)
            {
                return Requests::Deadline::min();
            }
            const Requests::Deadline now = IStreamerTypes::ClockType::now();
            const Rep ticks = std::chrono::duration_cast<Duration>(deadline).count();
            const Rep nowTicks = now.time_since_epoch().count();
            // Compares by subtraction, because the sum itself is what could overflow. On a scale
            // ending at 127, with nowTicks 100 and ticks 50, the test is 100 > 77, so the end of
            // the clock is returned instead of 150.
            if (ticks > 0 && nowTicks > std::numeric_limits<Rep>::max() - ticks)
            {
                return Requests::Deadline::max();
            }
            // The mirror case: taking away negative ticks moves up from the minimum, so this
            // expression cannot overflow either. With a minimum of -128, nowTicks -100 and ticks
            // -50, the test is -100 < -78.
            if (ticks < 0 && nowTicks < std::numeric_limits<Rep>::min() - ticks)
            {
                return Requests::Deadline::min();
            }
            return now + Duration(ticks);
        }

        RequestPath ToRequestPath(VQStd::string_view relativePath)
        {
            return RequestPath(PathView(relativePath, PosixPathSeparator));
        }
    } // namespace

    Streamer::Streamer(const VQStd::thread_desc& threadDesc, VQStd::unique_ptr<Scheduler> streamerScheduler)
        : m_streamerThread(std::move(streamerScheduler))
    {
        // Read before Start, while this scheduler's thread is not yet started. Nothing in this
        // class writes the member afterwards, so GetRecommendations can hand out a reference
        // without a lock.
        m_streamerThread->GetRecommendations(m_recommendations);
        m_streamerThread->Start(threadDesc);
    }

    Streamer::~Streamer()
    {
        if (m_streamerThread->IsRunningCompletionCallback())
        {
            // Destroyed from one of its own completion callbacks: stopping waits for every callback task, this one
            // included, so the scheduler is stopped and destroyed on this thread once the callback has returned.
            Scheduler* scheduler = m_streamerThread.release();
            // release() has left the member empty, so the delete in this lambda is the one that
            // frees the scheduler. The lambda must not capture this, as the Streamer is gone by
            // the time it runs.
            StreamerContext::RunAfterCompletionCallback(
                [scheduler]
                {
                    scheduler->Stop();
                    delete scheduler;
                });
            return;
        }
        m_streamerThread->Stop();
        m_streamerThread.reset();
    }

    FileRequestPtr Streamer::Read(VQStd::string_view relativePath, void* outputBuffer, u64 outputBufferSize, u64 readSize, Deadline deadline,
        Priority priority, u64 offset)
    {
        FileRequestPtr request = CreateRequest();
        Read(request, relativePath, outputBuffer, outputBufferSize, readSize, deadline, priority, offset);
        return request;
    }

    FileRequestPtr& Streamer::Read(FileRequestPtr& request, VQStd::string_view relativePath, void* outputBuffer, u64 outputBufferSize,
        u64 readSize, Deadline deadline, Priority priority, u64 offset)
    {
        // CreateReadRequest takes the offset before the read size, the reverse of this method's
        // order. Both are u64, so swapping them would still compile and read the wrong range.
        request->m_request.CreateReadRequest(
            ToRequestPath(relativePath), outputBuffer, outputBufferSize, offset, readSize, ToTimePoint(deadline), priority);
        return request;
    }

    FileRequestPtr Streamer::Read(VQStd::string_view relativePath, IStreamerTypes::RequestMemoryAllocator& allocator, u64 size,
        Deadline deadline, Priority priority, u64 offset)
    {
        FileRequestPtr request = CreateRequest();
        Read(request, relativePath, allocator, size, deadline, priority, offset);
        return request;
    }

    FileRequestPtr& Streamer::Read(FileRequestPtr& request, VQStd::string_view relativePath, IStreamerTypes::RequestMemoryAllocator& allocator,
        u64 size, Deadline deadline, Priority priority, u64 offset)
    {
        // The allocator goes in by address and is used again when GetReadRequestResult claims the
        // memory, so it has to stay alive as long as the request refers to it.
        request->m_request.CreateReadRequest(ToRequestPath(relativePath), &allocator, offset, size, ToTimePoint(deadline), priority);
        return request;
    }

    // Cancelling is a request of its own: the returned request has to be queued before it can act
    // on target.
    FileRequestPtr Streamer::Cancel(FileRequestPtr target)
    {
        FileRequestPtr request = CreateRequest();
        Cancel(request, std::move(target));
        return request;
    }

    FileRequestPtr& Streamer::Cancel(FileRequestPtr& request, FileRequestPtr target)
    {
        request->m_request.CreateCancel(std::move(target));
        return request;
    }

    FileRequestPtr Streamer::RescheduleRequest(FileRequestPtr target, Deadline newDeadline, Priority newPriority)
    {
        FileRequestPtr request = CreateRequest();
        RescheduleRequest(request, std::move(target), newDeadline, newPriority);
        return request;
    }

    FileRequestPtr& Streamer::RescheduleRequest(FileRequestPtr& request, FileRequestPtr target, Deadline newDeadline, Priority newPriority)
    {
        // The new deadline counts from this call, not from when target was made: 10 ms asks for a
        // finish 10 ms from now, however long target has been waiting.
        request->m_request.CreateReschedule(std::move(target), ToTimePoint(newDeadline), newPriority);
        return request;
    }

    FileRequestPtr Streamer::CreateDedicatedCache(VQStd::string_view relativePath)
    {
        FileRequestPtr request = CreateRequest();
        CreateDedicatedCache(request, relativePath);
        return request;
    }

    FileRequestPtr& Streamer::CreateDedicatedCache(FileRequestPtr& request, VQStd::string_view relativePath)
    {
        request->m_request.CreateDedicatedCacheCreation(ToRequestPath(relativePath), FileRange(), nullptr);
        return request;
    }

    FileRequestPtr Streamer::DestroyDedicatedCache(VQStd::string_view relativePath)
    {
        FileRequestPtr request = CreateRequest();
        DestroyDedicatedCache(request, relativePath);
        return request;
    }

    FileRequestPtr& Streamer::DestroyDedicatedCache(FileRequestPtr& request, VQStd::string_view relativePath)
    {
        request->m_request.CreateDedicatedCacheDestruction(ToRequestPath(relativePath), FileRange(), nullptr);
        return request;
    }

    FileRequestPtr Streamer::FlushCache(VQStd::string_view relativePath)
    {
        FileRequestPtr request = CreateRequest();
        FlushCache(request, relativePath);
        return request;
    }

    FileRequestPtr& Streamer::FlushCache(FileRequestPtr& request, VQStd::string_view relativePath)
    {
        request->m_request.CreateFlush(ToRequestPath(relativePath));
        return request;
    }

    FileRequestPtr Streamer::FlushCaches()
    {
        FileRequestPtr request = CreateRequest();
        FlushCaches(request);
        return request;
    }

    FileRequestPtr& Streamer::FlushCaches(FileRequestPtr& request)
    {
        request->m_request.CreateFlushAll();
        return request;
    }

    FileRequestPtr Streamer::Report(VQStd::vector<Statistic>& output, IStreamerTypes::ReportType reportType)
    {
        FileRequestPtr request = CreateRequest();
        Report(request, output, reportType);
        return request;
    }

    FileRequestPtr& Streamer::Report(FileRequestPtr& request, VQStd::vector<Statistic>& output, IStreamerTypes::ReportType reportType)
    {
        // The vector is handed over by reference and read by the client after completion, so it
        // has to stay alive until the request has ended.
        request->m_request.CreateReport(output, reportType);
        return request;
    }

    FileRequestPtr Streamer::Custom(std::any data)
    {
        FileRequestPtr request = CreateRequest();
        Custom(request, std::move(data));
        return request;
    }

    FileRequestPtr& Streamer::Custom(FileRequestPtr& request, std::any data)
    {
        request->m_request.CreateCustom(std::move(data), true, nullptr);
        return request;
    }

    FileRequestPtr& Streamer::SetRequestCompleteCallback(FileRequestPtr& request, OnCompleteCallback callback)
    {
        // An empty callback is passed on as null. Wrapped in the lambda below, it would look like
        // a valid callback and fail only when called.
        if (!callback)
        {
            request->m_request.SetCompletionCallback(nullptr);
        }
        else
        {
            // Completion delivers a FileRequest&, while clients expect a handle, so the lambda
            // converts. Set the callback before queueing, since a request already queued may
            // finish first.
            request->m_request.SetCompletionCallback(
                [callback = std::move(callback)](FileRequest& completed) { callback(FileRequestHandle(completed)); });
        }
        return request;
    }

    FileRequestPtr Streamer::CreateRequest()
    {
        return m_streamerThread->CreateRequest();
    }

    void Streamer::CreateRequestBatch(VQStd::vector<FileRequestPtr>& requests, std::size_t count)
    {
        m_streamerThread->CreateRequestBatch(requests, count);
    }

    void Streamer::QueueRequest(const FileRequestPtr& request)
    {
        m_streamerThread->QueueRequest(request);
    }

    void Streamer::QueueRequestBatch(const VQStd::vector<FileRequestPtr>& requests)
    {
        m_streamerThread->QueueRequestBatch(requests);
    }

    void Streamer::QueueRequestBatch(VQStd::vector<FileRequestPtr>&& requests)
    {
        m_streamerThread->QueueRequestBatch(std::move(requests));
    }

    // True means the request has ended, not that it worked: canceled and failed requests count
    // too. An invalid handle is reported as Failed and so gives true, which ends a polling loop
    // instead of keeping it spinning.
    bool Streamer::HasRequestCompleted(FileRequestHandle request) const
    {
        const IStreamerTypes::RequestStatus status = GetRequestStatus(request);
        return status == IStreamerTypes::RequestStatus::Completed || status == IStreamerTypes::RequestStatus::Canceled ||
            status == IStreamerTypes::RequestStatus::Failed;
    }

    IStreamerTypes::RequestStatus Streamer::GetRequestStatus(FileRequestHandle request) const
    {
        if (request.GetRequest() == nullptr)
        {
            VQ_Assert(false, "The request handle provided to Streamer::GetRequestStatus is invalid.");
            return IStreamerTypes::RequestStatus::Failed;
        }
        return request.GetRequest()->GetStatus();
    }

    IStreamerTypes::TimePoint Streamer::GetEstimatedRequestCompletionTime(FileRequestHandle request) const
    {
        if (request.GetRequest() == nullptr)
        {
            VQ_Assert(false, "The request handle provided to Streamer::GetEstimatedRequestCompletionTime is invalid.");
            return IStreamerTypes::TimePoint{};
        }
        return request.GetRequest()->GetEstimatedCompletion();
    }

    // Gives the buffer and size recorded in the read command. With ClaimMemory::No the result is
    // true for a read in any state, so true alone does not show that the data has arrived; the
    // status does. Each path that returns false clears the outputs to null and 0.
    bool Streamer::GetReadRequestResult(FileRequestHandle request, void*& buffer, u64& numBytesRead, IStreamerTypes::ClaimMemory claimMemory) const
    {
        if (request.GetRequest() == nullptr)
        {
            VQ_Assert(false, "The request handle provided to Streamer::GetReadRequestResult is invalid.");
            buffer = nullptr;
            numBytesRead = 0;
            return false;
        }
        FileRequest& fileRequest = *request.GetRequest();
        auto* read = std::get_if<Requests::ReadRequestData>(&fileRequest.GetCommand());
        if (read == nullptr)
        {
            VQ_Assert(false, "Provided file request did not contain read information");
            buffer = nullptr;
            numBytesRead = 0;
            return false;
        }
        buffer = read->m_output;
        numBytesRead = read->m_size;
        if (claimMemory == IStreamerTypes::ClaimMemory::No)
        {
            return true;
        }
        // Statuses not listed below may claim, Failed and Canceled included, so a successful claim
        // can still return a buffer without the full data.
        const IStreamerTypes::RequestStatus status = fileRequest.GetStatus();
        if (status == IStreamerTypes::RequestStatus::Pending || status == IStreamerTypes::RequestStatus::Queued ||
            status == IStreamerTypes::RequestStatus::Processing)
        {
            // Refused: the scheduler still locks the allocator, allocates the buffer and
            // streams into it, and a read without its allocator fails once it is taken away.
            VQ_Assert(false,
                "Claiming memory from a read request that's still in progress. This can lead to crashing if data is still being streamed "
                "to the request's buffer.");
            buffer = nullptr;
            numBytesRead = 0;
            return false;
        }
        // The lock is released once and the allocator is then forgotten. A second claim finds null
        // here, skips the unlock and returns the same buffer.
        if (read->m_allocator != nullptr)
        {
            read->m_allocator->UnlockAllocator();
            read->m_allocator = nullptr;
        }
        return true;
    }

    void Streamer::CollectStatistics(VQStd::vector<Statistic>& statistics)
    {
        m_streamerThread->CollectStatistics(statistics);
    }

    void Streamer::RecordStatistics()
    {
        VQStd::vector<Statistic> statistics;
        CollectStatistics(statistics);
        Statistic::Record(statistics);
    }

    void Streamer::SuspendProcessing()
    {
        m_streamerThread->SuspendProcessing();
    }

    void Streamer::ResumeProcessing()
    {
        m_streamerThread->ResumeProcessing();
    }

    bool Streamer::IsSuspended() const
    {
        return m_streamerThread->IsSuspended();
    }
} // namespace VQ::IO
