/*
 * Turns a client's read into an internal child read, takes a canceled client's work out of a
 * drive's queue, and condenses a window of timings into three figures for the statistics.
 */
#include <VqCore/IO/Streamer/DriveRequests.h>

#include <VqCore/IO/Streamer/StreamerContext.h>

namespace VQ::IO
{
    bool PrepareDriveRead(StreamerContext& context, FileRequest* request)
    {
        auto* read = std::get_if<Requests::ReadRequestData>(&request->GetCommand());
        if (!read)
        {
            return false;
        }
        FileRequest* internalRead = context.GetNewInternalRequest();
        // The child refers to the path inside the parent's command, so that command must stay in
        // place until the child is done.
        internalRead->CreateRead(request, read->m_output, read->m_outputSize, read->m_path, read->m_offset, read->m_size, false);
        context.PushPreparedRequest(internalRead);
        return true;
    }

    bool CancelPendingRequests(StreamerContext& context, RequestQueue& pending, const FileRequestPtr& target)
    {
        bool canceled = false;
        for (auto it = pending.begin(); it != pending.end();)
        {
            if ((*it)->WorksOn(target))
            {
                (*it)->SetStatus(IStreamerTypes::RequestStatus::Canceled);
                // The status goes first, so the context is handed a request already marked as
                // canceled.
                context.MarkRequestAsCompleted(*it);
                it = pending.erase(it);
                canceled = true;
            }
            else
            {
                ++it;
            }
        }
        return canceled;
    }

    std::array<Statistic::Time, 3> TimeRangeOf(const MovingWindow<s64>& window)
    {
        return { Statistic::Time(window.CalculateAverage()), Statistic::Time(window.GetMinimum()), Statistic::Time(window.GetMaximum()) };
    }
} // namespace VQ::IO
