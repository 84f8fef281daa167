/*
 * Takes file requests from any thread and feeds them to the stream stack from one scheduling
 * thread. Callers append to a pending list under a lock and wake that thread, which swaps the list
 * out, links each request to an internal one and has the stack prepare it. Prepared requests are
 * sorted by command rank, lateness and closeness to the last read position, then handed over while
 * the stack reports free slots. Completed requests are finalized between rounds of execution.
 * Stopping drains the stack and answers what was not yet handed over as canceled, so the thread
 * must be joined before the scheduler goes away.
 */
#include <VqCore/IO/Streamer/Scheduler.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <limits>
#include <thread>

namespace VQ::IO
{
    namespace
    {
        // Zero is excluded explicitly because the bit test alone would accept it: 8 & 7 is 0,
        // while 12 & 11 is 8.
        bool IsPowerOfTwo(u64 value) { return value != 0 && (value & (value - 1)) == 0; }

        // A higher rank is queued earlier. The cases are positions in the command variant, so
        // inserting or reordering an alternative there changes the ranks without a compile error.
        // Cancel comes first so that it can still catch prepared reads, and a report at 63 comes
        // after the reads, which take the default of 127.
        u8 CommandRank(const FileRequest::CommandVariant& command)
        {
            switch (command.index())
            {
            case 0:
                return 0;
            case 9: // cancel
                return 255;
            case 7: // file exists
            case 8: // meta data
            case 10: // reschedule
            case 11: // flush
            case 12: // flush all
            case 13: // dedicated cache creation
            case 14: // dedicated cache destruction
                return 191;
            case 15: // report
                return 63;
            default:
                return 127;
            }
        }

        // The search starts at the request itself and climbs the parents, so it works for a client
        // read and for the reads derived from it. Null means no ancestor is a client read.
        Requests::ReadRequestData* FindClientRead(FileRequest* request)
        {
            for (; request != nullptr; request = request->GetParent())
            {
                if (auto* read = std::get_if<Requests::ReadRequestData>(&request->GetCommand()))
                {
                    return read;
                }
            }
            return nullptr;
        }

        const Requests::ReadRequestData* FindClientRead(const FileRequest* request)
        {
            return FindClientRead(const_cast<FileRequest*>(request));
        }

        // Must run before each UpdateStatus, because the status object is reused. A stack that
        // changes nothing then reads as idle with room, instead of repeating the previous answer.
        void ResetStatus(StreamStackEntry::Status& status)
        {
            status.m_numAvailableSlots = std::numeric_limits<s32>::max();
            status.m_isIdle = true;
        }
    } // namespace

    Scheduler::Scheduler(VQStd::shared_ptr<StreamStackEntry> streamStack, u64 memoryAlignment, u64 sizeAlignment, u64 granularity)
    {
        VQ_Assert(IsPowerOfTwo(memoryAlignment), "Memory alignment provided to VQ::IO::Scheduler isn't a power of two.");
        VQ_Assert(IsPowerOfTwo(sizeAlignment), "Size alignment provided to VQ::IO::Scheduler isn't a power of two.");

        ResetStatus(m_stackStatus);
        streamStack->UpdateStatus(m_stackStatus);
        VQ_Assert(m_stackStatus.m_isIdle, "Stream stack provided to the scheduler is already active.");

        m_recommendations.m_memoryAlignment = memoryAlignment;
        m_recommendations.m_sizeAlignment = sizeAlignment;
        m_recommendations.m_granularity = granularity;
        // Clamped in 64 bits before the narrowing: a slot count left at the reset value of
        // 2147483647 becomes 65535, and a negative one becomes 0.
        m_recommendations.m_maxConcurrentRequests = static_cast<u16>(std::min<s64>(std::max<s64>(m_stackStatus.m_numAvailableSlots, 0), 65535));

        // Moved last, since the status query above still needs the parameter.
        m_threadData_Stack = std::move(streamStack);
    }

    Scheduler::~Scheduler()
    {
        // The loop uses the members of this object, so its thread has to be joined before they are
        // destroyed.
        if (m_isRunning)
        {
            Stop();
        }
        std::lock_guard<std::mutex> lock(m_pendingRequestsLock);
        m_pendingRequests.clear();
    }

    void Scheduler::Start(const VQStd::thread_desc& threadDesc)
    {
        if (m_isRunning)
        {
            return;
        }
        // Set before the thread exists, because the loop tests it on entry and would otherwise end
        // at once.
        m_isRunning = true;
        m_mainLoopDesc = threadDesc;
        m_mainLoopDesc.m_name = "IO Scheduler";
        m_mainLoop = VQStd::thread(m_mainLoopDesc, [this] { Thread_MainLoop(); });
    }

    void Scheduler::Stop()
    {
        // The flag is cleared before the wake-up, so the woken thread sees it. The loop tests it
        // only between sleeps: unless processing is suspended, the requests it can still make
        // progress on are worked off first, and the join waits for that and for the final drain.
        m_isRunning = false;
        m_context.WakeUpSchedulingThread();
        if (m_mainLoop.joinable())
        {
            m_mainLoop.join();
        }
    }

    FileRequestPtr Scheduler::CreateRequest()
    {
        // The context call takes no lock of its own, as its name says, so the lock is held here
        // around it.
        std::lock_guard<std::mutex> lock(m_context.GetExternalRequestLock());
        return m_context.GetNewExternalRequestUnguarded();
    }

    void Scheduler::CreateRequestBatch(VQStd::vector<FileRequestPtr>& requests, std::size_t count)
    {
        requests.reserve(requests.size() + count);
        m_context.GetNewExternalRequestBatch(requests, count);
    }

    void Scheduler::QueueRequest(FileRequestPtr request)
    {
        VQ_Assert(m_isRunning, "Trying to queue a request when Streamer's scheduler isn't running.");
        if (RefuseWithoutExecutor(request))
        {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_pendingRequestsLock);
            m_pendingRequests.push_back(std::move(request));
        }
        m_context.WakeUpSchedulingThread();
    }

    // Answers true when the request has been dealt with and must not be queued. Only a request
    // with a completion callback needs the executor, so one without a callback passes. The status
    // is set before the callback runs, letting the callback see the failure, and it runs on the
    // calling thread.
    bool Scheduler::RefuseWithoutExecutor(const FileRequestPtr& request)
    {
        if (!request || m_context.HasTaskExecutor() || !request->m_request.HasCompletionCallback())
        {
            return false;
        }
        VQ_Error("Streamer", false, "Streamer has no task executor to run completion callbacks on: the request is refused.");
        request->m_request.SetStatus(IStreamerTypes::RequestStatus::Failed);
        request->m_request.RunCompletionCallback();
        return true;
    }

    void Scheduler::QueueRequestBatch(const VQStd::vector<FileRequestPtr>& requests)
    {
        VQ_Assert(m_isRunning, "Trying to queue a batch of requests when Streamer's scheduler isn't running.");
        // Refused requests run their callbacks, which may queue again: outside the lock.
        VQStd::vector<FileRequestPtr> accepted;
        accepted.reserve(requests.size());
        for (const FileRequestPtr& request : requests)
        {
            if (!RefuseWithoutExecutor(request))
            {
                accepted.push_back(request);
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_pendingRequestsLock);
            m_pendingRequests.insert(m_pendingRequests.end(), accepted.begin(), accepted.end());
        }
        m_context.WakeUpSchedulingThread();
    }

    void Scheduler::QueueRequestBatch(VQStd::vector<FileRequestPtr>&& requests)
    {
        VQ_Assert(m_isRunning, "Trying to queue a batch of requests when Streamer's scheduler isn't running.");
        // Refusals run callbacks here as well, so this also happens before the lock is taken. The
        // survivors are then moved out one by one, which leaves the caller's vector with
        // moved-from entries.
        requests.erase(std::remove_if(requests.begin(), requests.end(), [this](const FileRequestPtr& request) { return RefuseWithoutExecutor(request); }),
            requests.end());
        {
            std::lock_guard<std::mutex> lock(m_pendingRequestsLock);
            for (FileRequestPtr& request : requests)
            {
                m_pendingRequests.push_back(std::move(request));
            }
        }
        m_context.WakeUpSchedulingThread();
    }

    // Only raises a flag. The loop tests it at the top of a round, so a round already under way
    // continues until it makes no more progress.
    void Scheduler::SuspendProcessing()
    {
        m_isSuspended = true;
    }

    void Scheduler::ResumeProcessing()
    {
        // The loop may have gone to sleep while suspended, so clearing the flag needs a wake-up.
        // Without a prior suspend there is nothing to restart.
        if (m_isSuspended)
        {
            m_isSuspended = false;
            m_context.WakeUpSchedulingThread();
        }
    }

    void Scheduler::GetRecommendations(IStreamerTypes::Recommendations& recommendations) const
    {
        recommendations = m_recommendations;
    }

    void Scheduler::CollectStatistics(VQStd::vector<Statistic>& statistics) const
    {
        statistics.push_back(Statistic::CreateBoolean("Scheduler", "Is suspended", m_isSuspended.load(),
            "Whether or not the scheduler is suspended. When suspended the scheduler will not do any processing and effectively prevents "
            "Streamer from doing any work.",
            0));
        m_context.CollectStatistics(statistics);
        m_threadData_Stack->CollectStatistics(statistics);
    }

    namespace
    {
        //! A read whose buffer the streamer is to obtain holds its allocator from the time the scheduler
        //! takes it until the request is reset or its buffer claimed.
        void LockAllocatorOfRead(ExternalFileRequest& request)
        {
            auto* read = std::get_if<Requests::ReadRequestData>(&request.m_request.GetCommand());
            if (read != nullptr && read->m_output == nullptr && read->m_allocator != nullptr)
            {
                read->m_allocator->LockAllocator();
            }
        }
    } // namespace

    void Scheduler::Thread_MainLoop()
    {
        m_threadData_Stack->SetContext(m_context);
        // Kept outside the loop so that swapping it with the pending list passes the storage back
        // and forth instead of allocating for each batch.
        VQStd::vector<FileRequestPtr> outstandingRequests;
        while (m_isRunning)
        {
            // Sleeps here between bursts of work. Once awake, the loops below go on until neither
            // the stack nor the pending list has anything more to offer, or until processing is
            // suspended.
            m_context.SuspendSchedulingThread();
            while (!m_isSuspended)
            {
                Thread_ScheduleRequests();
                while (true)
                {
                    // The status is read again for each request, since the one just queued may
                    // have taken the last slot. With no slot left the remaining requests keep
                    // their sorted order and wait.
                    while (m_context.GetNumPreparedRequests() > 0)
                    {
                        ResetStatus(m_stackStatus);
                        m_threadData_Stack->UpdateStatus(m_stackStatus);
                        if (m_stackStatus.m_numAvailableSlots <= 0)
                        {
                            break;
                        }
                        Thread_QueueNextRequest();
                    }
                    // Finalizing can free slots or make further requests ready, so the queue is
                    // filled again before the stack executes anything more.
                    if (m_context.FinalizeCompletedRequests())
                    {
                        continue;
                    }
                    // Reached only when nothing was finalized. If the stack made no progress
                    // either, it is time to look for new client requests.
                    if (!Thread_ExecuteRequests())
                    {
                        break;
                    }
                }
                // New requests lead to another round, which sorts them together with those still
                // prepared. With none, the thread goes back to sleep.
                if (!Thread_PrepareRequests(outstandingRequests))
                {
                    break;
                }
            }
        }
        // A request queued while the loop was stopping was never prepared: it is answered as canceled, so its
        // caller's completion still comes instead of waiting for good.
        {
            std::lock_guard<std::mutex> lock(m_pendingRequestsLock);
            outstandingRequests.swap(m_pendingRequests);
        }
        for (FileRequestPtr& request : outstandingRequests)
        {
            // Locked as a prepared read's is, since a completed request gives its lock back.
            LockAllocatorOfRead(*request);
            // The pointer is taken before the move below, which hands the reference to the link
            // and leaves the local one unusable.
            FileRequest* client = &request->m_request;
            m_context.GetNewInternalRequest()->CreateRequestLink(std::move(request));
            client->SetStatus(IStreamerTypes::RequestStatus::Canceled);
            m_context.MarkRequestAsCompleted(client);
        }
        outstandingRequests.clear();
        // So is one prepared but never handed to the stack, which had no room for it when the loop stopped.
        StreamerContext::PreparedQueue& prepared = m_context.GetPreparedRequests();
        for (FileRequest* request : prepared)
        {
            request->SetStatus(IStreamerTypes::RequestStatus::Canceled);
            m_context.MarkRequestAsCompleted(request);
        }
        prepared.clear();
        // Lets reads already in the stack finish, and finalizes the requests canceled above.
        Thread_ProcessTillIdle();
    }

    // False means nothing was pending. The lock covers only the swap, so callers can keep queueing
    // while the batch is prepared. The vector passed in must be empty, because the swap turns it
    // into the new pending list.
    bool Scheduler::Thread_PrepareRequests(VQStd::vector<FileRequestPtr>& outstandingRequests)
    {
        {
            std::lock_guard<std::mutex> lock(m_pendingRequestsLock);
            if (m_pendingRequests.empty())
            {
                return false;
            }
            outstandingRequests.swap(m_pendingRequests);
        }
        // Done in a pass of its own while these pointers still hold the requests, since the next
        // loop moves them away.
        for (FileRequestPtr& request : outstandingRequests)
        {
            LockAllocatorOfRead(*request);
        }
        for (FileRequestPtr& request : outstandingRequests)
        {
            FileRequest* client = &request->m_request;
            FileRequest* link = m_context.GetNewInternalRequest();
            link->CreateRequestLink(std::move(request));
            const auto* read = std::get_if<Requests::ReadRequestData>(&client->GetCommand());
            // Checks only a buffer the caller supplied: a read of 100 bytes into 64 fails here,
            // while equal sizes pass. A buffer from an allocator is checked when it is obtained.
            if (read != nullptr && read->m_output != nullptr && read->m_size > read->m_outputSize)
            {
                // Every stage writes the read's size into the caller's buffer: one
                // smaller than that would be written past its end.
                client->SetStatus(IStreamerTypes::RequestStatus::Failed);
                m_context.MarkRequestAsCompleted(client);
                continue;
            }
            client->SetStatus(IStreamerTypes::RequestStatus::Queued);
            m_threadData_Stack->PrepareRequest(client);
        }
        outstandingRequests.clear();
        return true;
    }

    void Scheduler::Thread_ScheduleRequests()
    {
        StreamerContext::PreparedQueue& prepared = m_context.GetPreparedRequests();
        // Estimates come before the sort, because lateness is judged by comparing them with the
        // deadlines.
        m_threadData_Stack->UpdateCompletionEstimates(IStreamerTypes::ClockType::now(), m_processingSize, prepared.begin(), prepared.end());
        m_processingSize.clear();
        if (prepared.size() > 1)
        {
            // FirstRequest puts lhs nearer the front. The sort is not stable, so ties are broken
            // by the lower pending id. The last file and its position do not change during the
            // sort, which keeps the comparison consistent, but they move on as requests are
            // queued, and the order is not recomputed until the next round.
            std::sort(prepared.begin(), prepared.end(),
                [this](const FileRequest* lhs, const FileRequest* rhs)
                {
                    const Order order = Thread_PrioritizeRequests(lhs, rhs);
                    return order == Order::FirstRequest || (order == Order::Equal && lhs->GetPendingId() < rhs->GetPendingId());
                });
        }
    }

    // Compares in fixed steps, each reached only when the earlier ones tie: command rank,
    // lateness, then either priority and deadline for two late reads, or closeness to the last
    // read for the rest. Deadlines of reads that are on time are not compared with each other,
    // which leaves their order to file locality.
    Scheduler::Order Scheduler::Thread_PrioritizeRequests(const FileRequest* first, const FileRequest* second) const
    {
        if (first == second)
        {
            return Order::Equal;
        }
        const u8 firstRank = CommandRank(first->GetCommand());
        const u8 secondRank = CommandRank(second->GetCommand());
        if (firstRank != secondRank)
        {
            return firstRank > secondRank ? Order::FirstRequest : Order::SecondRequest;
        }

        // A request without a client read counts as an on-time read: answering Equal
        // for it against every read would let pending ids close a cycle (a before b
        // before c before a), and the sort needs an order that is one.
        const Requests::ReadRequestData* firstRead = FindClientRead(first);
        const Requests::ReadRequestData* secondRead = FindClientRead(second);
        // An estimate exactly at the deadline still counts as on time.
        const bool firstLate = firstRead != nullptr && first->GetEstimatedCompletion() > firstRead->m_deadline;
        const bool secondLate = secondRead != nullptr && second->GetEstimatedCompletion() > secondRead->m_deadline;
        if (firstLate != secondLate)
        {
            return firstLate ? Order::FirstRequest : Order::SecondRequest;
        }
        // Both are late at this point, and only a request with a client read can be late, so
        // neither pointer is null.
        if (firstLate)
        {
            if (firstRead->m_priority != secondRead->m_priority)
            {
                // The lower priority value goes first.
                return firstRead->m_priority < secondRead->m_priority ? Order::FirstRequest : Order::SecondRequest;
            }
            if (firstRead->m_deadline != secondRead->m_deadline)
            {
                return firstRead->m_deadline < secondRead->m_deadline ? Order::FirstRequest : Order::SecondRequest;
            }
            return Order::Equal;
        }

        // Reports where the request starts reading, using the archive's own name and offset for a
        // compressed read. Other commands answer false, so they sort behind reads of the last file
        // and tie with reads of other files.
        auto onLastFile = [this](const FileRequest* request, u64& offset)
        {
            if (const auto* read = std::get_if<Requests::ReadData>(&request->GetCommand()))
            {
                offset = read->m_offset;
                return read->m_path == m_threadData_LastFile;
            }
            if (const auto* read = std::get_if<Requests::CompressedReadData>(&request->GetCommand()))
            {
                offset = read->m_compressionInfo.m_offset;
                return read->m_compressionInfo.m_archiveFilename == m_threadData_LastFile;
            }
            return false;
        };
        u64 firstOffset = 0;
        u64 secondOffset = 0;
        const bool firstOnLastFile = onLastFile(first, firstOffset);
        const bool secondOnLastFile = onLastFile(second, secondOffset);
        if (firstOnLastFile != secondOnLastFile)
        {
            return firstOnLastFile ? Order::FirstRequest : Order::SecondRequest;
        }
        if (!firstOnLastFile)
        {
            return Order::Equal;
        }
        const u64 position = m_threadData_LastFilePosition;
        // The larger value is the one subtracted from, since these are unsigned and would wrap
        // otherwise. At position 100, offsets 80 and 150 give 20 and 50, so the read at 80 goes
        // first although it lies behind.
        const u64 firstDistance = firstOffset > position ? firstOffset - position : position - firstOffset;
        const u64 secondDistance = secondOffset > position ? secondOffset - position : position - secondOffset;
        if (firstDistance != secondDistance)
        {
            return firstDistance < secondDistance ? Order::FirstRequest : Order::SecondRequest;
        }
        return Order::Equal;
    }

    // Makes sure the client read has a buffer before its data is read. On false the request has
    // already been marked as failed and completed, so the caller must return without queueing it.
    // outputSize may be null when the command has no field for it.
    bool Scheduler::Thread_ObtainReadMemory(FileRequest* request, u64 minimalSize, u64 recommendedSize, void*& output, u64* outputSize)
    {
        Requests::ReadRequestData* clientRead = FindClientRead(request);
        if (clientRead == nullptr)
        {
            VQ_Assert(false, "The issued read request can't be found for the (compressed) read command.");
            // Nothing can receive the data; the read fails rather than write to an unknown place.
            request->SetStatus(IStreamerTypes::RequestStatus::Failed);
            m_context.MarkRequestAsCompleted(request);
            return false;
        }
        // A client read that already has a buffer, its own or one obtained earlier, needs no
        // allocation.
        if (clientRead->m_output != nullptr)
        {
            return true;
        }
        if (clientRead->m_allocator == nullptr)
        {
            VQ_Assert(false, "The read request was issued without a memory allocator or valid output address.");
            request->SetStatus(IStreamerTypes::RequestStatus::Failed);
            m_context.MarkRequestAsCompleted(request);
            return false;
        }
        IStreamerTypes::RequestMemoryAllocatorResult memory =
            clientRead->m_allocator->Allocate(minimalSize, recommendedSize, m_recommendations.m_memoryAlignment);
        // The allocator may return less than was asked for, so the size is checked against what
        // the client wants to read.
        if (memory.m_address == nullptr || memory.m_size < clientRead->m_size)
        {
            if (memory.m_address != nullptr)
            {
                // Too small to use: give it back instead of losing it.
                clientRead->m_allocator->Release(memory.m_address);
            }
            request->SetStatus(IStreamerTypes::RequestStatus::Failed);
            m_context.MarkRequestAsCompleted(request);
            return false;
        }
        // Recorded in the client read, so a later request under the same client read finds the
        // buffer and does not allocate another.
        clientRead->m_output = memory.m_address;
        clientRead->m_outputSize = memory.m_size;
        clientRead->m_memoryType = memory.m_type;
        output = memory.m_address;
        if (outputSize != nullptr)
        {
            *outputSize = memory.m_size;
        }
        return true;
    }

    void Scheduler::Thread_QueueNextRequest()
    {
        // The queue must not be empty, which the main loop checks before calling.
        FileRequest* request = m_context.PopPreparedRequest();
        request->SetStatus(IStreamerTypes::RequestStatus::Processing);
        FileRequest::CommandVariant& command = request->GetCommand();
        if (auto* read = std::get_if<Requests::ReadData>(&command))
        {
            const Requests::ReadRequestData* clientRead = FindClientRead(request);
            const u64 size = clientRead != nullptr ? clientRead->m_size : 0;
            const u64 offset = clientRead != nullptr ? clientRead->m_offset : 0;
            // The recommended size is computed from the client's size and offset, so the allocator
            // can offer more than the bare read needs.
            if (!Thread_ObtainReadMemory(request, size, m_recommendations.CalculateRecommendedMemorySize(size, offset), read->m_output, &read->m_outputSize))
            {
                return;
            }
            // Updated only once memory was obtained, so a failed read does not shift the position.
            // A read of 1024 bytes at 4096 leaves the position at 5120, and a follow-up read
            // starting there has distance 0 in the next sort.
            m_threadData_LastFile = read->m_path;
            m_threadData_LastFilePosition = read->m_offset + read->m_size;
            m_threadData_Stack->QueueRequest(request);
        }
        else if (auto* compressed = std::get_if<Requests::CompressedReadData>(&command))
        {
            const Requests::ReadRequestData* clientRead = FindClientRead(request);
            const u64 size = clientRead != nullptr ? clientRead->m_size : 0;
            // The client's size serves as both the minimal and the recommended size, and no output
            // size is stored.
            if (!Thread_ObtainReadMemory(request, size, size, compressed->m_output, nullptr))
            {
                return;
            }
            m_threadData_LastFile = compressed->m_compressionInfo.m_archiveFilename;
            // The position advances by the compressed size, because that is how far the read gets
            // in the archive.
            m_threadData_LastFilePosition = compressed->m_compressionInfo.m_offset + compressed->m_compressionInfo.m_compressedSize;
            m_threadData_Stack->QueueRequest(request);
        }
        else if (auto* cancel = std::get_if<Requests::CancelData>(&command))
        {
            Thread_ProcessCancelRequest(request, *cancel);
        }
        else if (auto* reschedule = std::get_if<Requests::RescheduleData>(&command))
        {
            Thread_ProcessRescheduleRequest(request, *reschedule);
        }
        else if (std::holds_alternative<Requests::FlushData>(command) || std::holds_alternative<Requests::FlushAllData>(command))
        {
            // The stack is drained first, so the flush does not meet reads still in flight.
            // Requests in the prepared queue stay there and are handed over afterwards.
            Thread_ProcessTillIdle();
            m_threadData_Stack->QueueRequest(request);
        }
        else
        {
            m_threadData_Stack->QueueRequest(request);
        }
    }

    // Answers the prepared requests that work on the target right here, because the stack has not
    // received them yet. The cancel request itself was popped before this call, so it is not among
    // those searched.
    void Scheduler::Thread_ProcessCancelRequest(FileRequest* request, Requests::CancelData& data)
    {
        StreamerContext::PreparedQueue& prepared = m_context.GetPreparedRequests();
        for (auto it = prepared.begin(); it != prepared.end();)
        {
            if ((*it)->WorksOn(data.m_target))
            {
                (*it)->SetStatus(IStreamerTypes::RequestStatus::Canceled);
                m_context.MarkRequestAsCompleted(*it);
                // Erasing invalidates the iterator, so the loop continues from the one returned,
                // which already is the next request.
                it = prepared.erase(it);
            }
            else
            {
                ++it;
            }
        }
        // The cancel goes on to the stack as well, since requests handed over earlier are no
        // longer in the prepared queue.
        m_threadData_Stack->QueueRequest(request);
    }

    // Writes the new deadline and priority into the client read, where the comparison looks them
    // up. The queue is not sorted again here, so the change takes effect with the next scheduling
    // round. If no prepared request works on the target, nothing changes and the request still
    // completes.
    void Scheduler::Thread_ProcessRescheduleRequest(FileRequest* request, Requests::RescheduleData& data)
    {
        for (FileRequest* prepared : m_context.GetPreparedRequests())
        {
            if (prepared->WorksOn(data.m_target))
            {
                if (Requests::ReadRequestData* read = FindClientRead(prepared))
                {
                    read->m_deadline = data.m_newDeadline;
                    read->m_priority = data.m_newPriority;
                }
            }
        }
        request->SetStatus(IStreamerTypes::RequestStatus::Completed);
        m_context.MarkRequestAsCompleted(request);
    }

    bool Scheduler::Thread_ExecuteRequests()
    {
        return m_threadData_Stack->ExecuteRequests();
    }

    // Runs the stack until it is idle, no completion task is outstanding and nothing is left to
    // finalize. It does not queue prepared requests, so it also ends while some are still waiting.
    // It is used before a flush and once more when the loop stops.
    void Scheduler::Thread_ProcessTillIdle()
    {
        while (true)
        {
            ResetStatus(m_stackStatus);
            m_threadData_Stack->UpdateStatus(m_stackStatus);
            // Both conditions are needed, as completion tasks can still be running after the stack
            // itself has gone idle.
            if (m_stackStatus.m_isIdle && m_context.GetOutstandingTaskCount() == 0)
            {
                // Requests completed last (those canceled while stopping, a parent its last child's task completed)
                // may still wait to be finalized, and finalizing them can start completion tasks: the loop ends
                // only once nothing is left, so no task runs on this context after the loop has stopped.
                if (!m_context.FinalizeCompletedRequests())
                {
                    break;
                }
                continue;
            }
            // Both calls are made on every pass, so completed requests are finalized even when the
            // stack had no work.
            const bool worked = Thread_ExecuteRequests();
            const bool finalized = m_context.FinalizeCompletedRequests();
            if (!worked && !finalized)
            {
                // Only completion tasks on other threads are left; let them run.
                std::this_thread::yield();
            }
        }
    }
} // namespace VQ::IO
