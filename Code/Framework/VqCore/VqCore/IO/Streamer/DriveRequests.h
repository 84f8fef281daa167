#pragma once
// What every drive at the bottom of a stream stack does the same way, whatever
// it reads from: read requests become internal reads, its own work (reads,
// existence checks, size queries) waits in its queue and is run one request at a
// time, a cancel takes the work the drive still has queued, and timings are
// summed up for its statistics. The drive templates below reach a drive's
// queue and its handlers (`ReadFile`, `FileExistsRequest`,
// `FileMetaDataRetrievalRequest`, `CancelRequest`, `FlushCache`,
// `FlushEntireCache`, `Report`); a drive befriends them.

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Streamer/FileRequest.h>
#include <VqCore/IO/Streamer/MovingWindow.h>
#include <VqCore/IO/Streamer/Statistics.h>
#include <VqCore/IO/Streamer/StreamStackEntry.h>

#include <array>

namespace VQ::IO
{
    class StreamerContext;

    //! Pushes an internal read for `request` when it is a read request; false for any other request.
    bool PrepareDriveRead(StreamerContext& context, FileRequest* request);

    //! Cancels and finishes every request in `pending` that works on `target`; true when there was one.
    bool CancelPendingRequests(StreamerContext& context, RequestQueue& pending, const FileRequestPtr& target);

    //! Average, minimum and maximum of a window of timings.
    std::array<Statistic::Time, 3> TimeRangeOf(const MovingWindow<s64>& window);

    //! The work a drive queues for itself rather than passing it on.
    inline bool IsDriveWork(const FileRequest::CommandVariant& command)
    {
        return std::holds_alternative<Requests::ReadData>(command) || std::holds_alternative<Requests::FileExistsCheckData>(command) ||
            std::holds_alternative<Requests::FileMetaDataRetrievalData>(command);
    }

    //! A drive's PrepareRequest: reads become internal reads, the rest goes on to the next stage.
    template<class Drive>
    void PrepareDriveRequest(Drive& drive, FileRequest* request)
    {
        if (request == nullptr)
        {
            VQ_Assert(false, "PrepareRequest was provided a null request.");
            return;
        }
        if (!PrepareDriveRead(*drive.m_context, request))
        {
            drive.StreamStackEntry::PrepareRequest(request);
        }
    }

    //! A drive's QueueRequest: its own work is queued; a cancel the drive did not finish (it had none
    //! of the target's work) goes on, so that it is still finished exactly once; flushes and reports
    //! are applied and, like every other request, go on to the next stage.
    template<class Drive>
    void QueueDriveRequest(Drive& drive, FileRequest* request)
    {
        if (request == nullptr)
        {
            VQ_Assert(false, "QueueRequest was provided a null request.");
            return;
        }
        FileRequest::CommandVariant& command = request->GetCommand();
        if (IsDriveWork(command))
        {
            drive.m_pendingRequests.push_back(request);
            drive.m_numPending.store(drive.m_pendingRequests.size(), std::memory_order_relaxed);
            return;
        }
        if (auto* cancel = std::get_if<Requests::CancelData>(&command))
        {
            if (!drive.CancelRequest(request, cancel->m_target))
            {
                drive.StreamStackEntry::QueueRequest(request);
            }
            return;
        }
        if (auto* flush = std::get_if<Requests::FlushData>(&command))
        {
            drive.FlushCache(flush->m_path);
        }
        else if (std::holds_alternative<Requests::FlushAllData>(command))
        {
            drive.FlushEntireCache();
        }
        else if (auto* report = std::get_if<Requests::ReportData>(&command))
        {
            drive.Report(*report);
        }
        drive.StreamStackEntry::QueueRequest(request);
    }

    //! A drive's ExecuteRequests: the oldest of its own requests, or, with none queued, the next stage's.
    template<class Drive>
    bool ExecuteDriveRequest(Drive& drive)
    {
        if (drive.m_pendingRequests.empty())
        {
            return drive.StreamStackEntry::ExecuteRequests();
        }
        FileRequest* request = drive.m_pendingRequests.front();
        drive.m_pendingRequests.pop_front();
        drive.m_numPending.store(drive.m_pendingRequests.size(), std::memory_order_relaxed);
        const FileRequest::CommandVariant& command = request->GetCommand();
        if (std::holds_alternative<Requests::ReadData>(command))
        {
            drive.ReadFile(request);
        }
        else if (std::holds_alternative<Requests::FileExistsCheckData>(command))
        {
            drive.FileExistsRequest(request);
        }
        else if (std::holds_alternative<Requests::FileMetaDataRetrievalData>(command))
        {
            drive.FileMetaDataRetrievalRequest(request);
        }
        return true;
    }

    //! Estimates in the order the drive will meet them: its own queue, the stack's internal requests
    //! (newest last), then the scheduler's pending ones.
    template<class Estimate>
    void EstimateInDriveOrder(const RequestQueue& own, VQStd::vector<FileRequest*>& internalPending, RequestQueue::iterator pendingBegin,
        RequestQueue::iterator pendingEnd, Estimate&& estimate)
    {
        for (FileRequest* request : own)
        {
            estimate(request);
        }
        for (auto it = internalPending.rbegin(); it != internalPending.rend(); ++it)
        {
            estimate(*it);
        }
        for (auto it = pendingBegin; it != pendingEnd; ++it)
        {
            estimate(*it);
        }
    }
} // namespace VQ::IO
