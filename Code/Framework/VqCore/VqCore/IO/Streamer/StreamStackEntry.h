#pragma once
// The base of every stage of the stream stack. Each operation passes through
// to the next stage by default; the last stage pushes prepared requests into
// the context's prepared queue and finishes requests nobody handled.

#include <VqCore/IO/Streamer/FileRequest.h>
#include <VqCore/IO/Streamer/Statistics.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <deque>

namespace VQ::IO
{
    class StreamerContext;

    using RequestQueue = std::deque<FileRequest*, VQStd::allocator_adapter<FileRequest*>>;

    class StreamStackEntry
    {
    public:
        struct Status
        {
            s32 m_numAvailableSlots = 2147483647;
            bool m_isIdle = true;
        };

        explicit StreamStackEntry(VQStd::string name);
        virtual ~StreamStackEntry() = default;

        virtual const VQStd::string& GetName() const;
        virtual void SetNext(VQStd::shared_ptr<StreamStackEntry> next);
        virtual VQStd::shared_ptr<StreamStackEntry> GetNext() const;
        virtual void SetContext(StreamerContext& context);
        virtual void PrepareRequest(FileRequest* request);
        virtual void QueueRequest(FileRequest* request);
        virtual bool ExecuteRequests();
        virtual void UpdateStatus(Status& status) const;
        virtual void UpdateCompletionEstimates(IStreamerTypes::TimePoint now, VQStd::vector<FileRequest*>& internalPending,
            RequestQueue::iterator pendingBegin, RequestQueue::iterator pendingEnd);
        virtual void CollectStatistics(VQStd::vector<Statistic>& statistics) const;

    protected:
        //! The time a transfer of `bytes` takes at `microsecondsPerByte`, held at a bound no real transfer comes near:
        //! a size taken from damaged data would otherwise overflow the estimates, which only order requests.
        static s64 EstimatedMicroseconds(u64 bytes, double microsecondsPerByte);

        //! The report line that names the stage after this one, "<None>" for the last.
        Statistic NextNodeStatistic() const;

        VQStd::string m_name;
        VQStd::shared_ptr<StreamStackEntry> m_next;
        StreamerContext* m_context = nullptr;
    };
} // namespace VQ::IO
