#pragma once
// What every drive at the bottom of a stream stack does the same way, whatever
// it reads from: read requests become internal reads, a cancel takes the work
// the drive still has queued, and timings are summed up for its statistics.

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
} // namespace VQ::IO
