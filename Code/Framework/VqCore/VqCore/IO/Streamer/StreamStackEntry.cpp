/*
 * Links stages into a chain through m_next and hands each operation down it, so a derived stage
 * can override what it handles and call the base to pass the rest on. The chain must be linked
 * before SetContext runs: SetNext gives no context to a stage added later, and the last stage
 * needs m_context to prepare or finish requests.
 */
#include <VqCore/IO/Streamer/StreamStackEntry.h>

#include <VqCore/IO/Streamer/StreamerContext.h>

#include <algorithm>

namespace VQ::IO
{
    s64 StreamStackEntry::EstimatedMicroseconds(u64 bytes, double microsecondsPerByte)
    {
        constexpr double MaxTransferMicroseconds = 1e15; // about thirty years
        // The clamp comes before the cast because converting an out-of-range double to s64 is
        // undefined: the largest u64 at 1.0 gives about 1.8e19, above the s64 limit of about
        // 9.2e18. The bound is 1e18 in nanoseconds, which still fits.
        return static_cast<s64>(std::clamp(static_cast<double>(bytes) * microsecondsPerByte, 0.0, MaxTransferMicroseconds));
    }

    StreamStackEntry::StreamStackEntry(VQStd::string name)
        : m_name(std::move(name))
    {
    }

    const VQStd::string& StreamStackEntry::GetName() const
    {
        return m_name;
    }

    Statistic StreamStackEntry::NextNodeStatistic() const
    {
        // The figure keeps a view of the next stage's name, so that stage must outlive it.
        return Statistic::CreateReferenceString(m_name, "Next node", m_next ? VQStd::string_view(m_next->GetName()) : "<None>",
            "The name of the node that follows this node or none.");
    }

    void StreamStackEntry::SetNext(VQStd::shared_ptr<StreamStackEntry> next)
    {
        m_next = std::move(next);
    }

    VQStd::shared_ptr<StreamStackEntry> StreamStackEntry::GetNext() const
    {
        return m_next;
    }

    void StreamStackEntry::SetContext(StreamerContext& context)
    {
        m_context = &context;
        if (m_next)
        {
            m_next->SetContext(context);
        }
    }

    void StreamStackEntry::PrepareRequest(FileRequest* request)
    {
        if (m_next)
        {
            m_next->PrepareRequest(request);
        }
        else
        {
            m_context->PushPreparedRequest(request);
        }
    }

    void StreamStackEntry::QueueRequest(FileRequest* request)
    {
        if (m_next)
        {
            m_next->QueueRequest(request);
        }
        else
        {
            request->SetStatus(request->FailsWhenUnhandled() ? IStreamerTypes::RequestStatus::Failed : IStreamerTypes::RequestStatus::Completed);
            m_context->MarkRequestAsCompleted(request);
        }
    }

    bool StreamStackEntry::ExecuteRequests()
    {
        return m_next ? m_next->ExecuteRequests() : false;
    }

    void StreamStackEntry::UpdateStatus(Status& status) const
    {
        // At the end of the chain the status stays as the caller set it. The defaults, 2147483647
        // slots and idle, do not affect a stage that combines them with min and &&.
        if (m_next)
        {
            m_next->UpdateStatus(status);
        }
    }

    void StreamStackEntry::UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
        RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd)
    {
        if (m_next)
        {
            m_next->UpdateCompletionEstimates(now, internalPending, pendingBegin, pendingEnd);
        }
    }

    void StreamStackEntry::CollectStatistics(VQStd::vector<Statistic>& statistics) const
    {
        if (m_next)
        {
            m_next->CollectStatistics(statistics);
        }
    }
} // namespace VQ::IO
