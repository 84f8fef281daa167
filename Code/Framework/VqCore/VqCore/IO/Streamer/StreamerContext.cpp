/*
 * Supplies the streamer's requests from two recycle bins, queues them for scheduling and turns
 * finished ones into callbacks, completed parents and reusable objects. Finished requests enter
 * the completed queue under its lock; FinalizeCompletedRequests swaps that queue out, passes each
 * status up to the parent and sends client callbacks to the task executor. Such a task may
 * complete a further parent, which returns through the same queue, and the outstanding count shows
 * when the tasks are done. The internal bin has no lock of its own, while the external bin is
 * guarded by a mutex.
 */
#include <VqCore/IO/Streamer/StreamerContext.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Task/TaskExecutor.h>
#include <VqCore/Task/TaskGraph.h>

#include <new>
#include <utility>

namespace VQ::IO
{
    namespace
    {
        // Given to both allocate and deallocate, so that memory goes back with the alignment it
        // was requested with.
        constexpr std::size_t RequestAlignment = 32;

        // Storage and construction are separate steps here, so the object must end in
        // DeleteAligned; a plain delete would hand the memory to a different allocator.
        template<class T, class... Args>
        T* NewAligned(Args&&... args)
        {
            void* memory = AllocatorInstance<SystemAllocator>::Get().allocate(sizeof(T), RequestAlignment);
            return new (memory) T(std::forward<Args>(args)...);
        }

        template<class T>
        void DeleteAligned(T* object)
        {
            // The destructor runs first, while the storage is still valid. T must be the very type
            // that was created, because sizeof(T) is the size reported to the allocator.
            object->~T();
            AllocatorInstance<SystemAllocator>::Get().deallocate(object, sizeof(T), RequestAlignment);
        }

        // The context whose client completion callback the calling thread runs, and what is to run once it returns.
        thread_local const StreamerContext* t_callbackContext = nullptr;
        thread_local VQStd::function<void()> t_afterCallback;
    } // namespace

    bool StreamerContext::IsRunningCompletionCallback() const
    {
        // The marker is thread-local, so no lock is needed. A callback of another context running
        // on this thread answers false.
        return t_callbackContext == this;
    }

    void StreamerContext::RunAfterCompletionCallback(VQStd::function<void()> work)
    {
        // There is one slot per thread. The completion task empties it before the next callback
        // can run on that thread, so a filled slot here means a second deferral from the same
        // callback.
        VQ_Assert(t_callbackContext != nullptr && !t_afterCallback, "Work can be deferred only once, from inside a completion callback.");
        t_afterCallback = std::move(work);
    }

    // The owner is a separate shared object, so it can outlast this context; its back pointer is
    // what tells whether the context still exists.
    StreamerContext::StreamerContext()
        : m_externalOwner(std::make_shared<ExternalRequestOwner>())
        , m_taskExecutor(TaskExecutor::Instance())
    {
        m_externalOwner->m_context = this;
    }

    StreamerContext::~StreamerContext()
    {
        {
            // From here on a client request let go of is freed by its last release instead of recycled here.
            std::lock_guard<std::recursive_mutex> lock(m_externalOwner->m_lock);
            m_externalOwner->m_context = nullptr;
        }
        // Only requests lying in the bin are freed; one that is still handed out is not reached
        // from here.
        for (FileRequest* request : m_internalRecycleBin)
        {
            DeleteInternalRequest(request);
        }
        m_internalRecycleBin.clear();
        std::lock_guard<std::mutex> lock(m_externalRequestsLock);
        for (ExternalFileRequest* request : m_externalRecycleBin)
        {
            DeleteExternalRequest(request);
        }
        m_externalRecycleBin.clear();
    }

    FileRequest* StreamerContext::NewInternalRequest()
    {
        return NewAligned<FileRequest>(FileRequest::Usage::Internal);
    }

    void StreamerContext::DeleteInternalRequest(FileRequest* request)
    {
        DeleteAligned(request);
    }

    ExternalFileRequest* StreamerContext::NewExternalRequest()
    {
        // The owner goes along with every client request, so that its last release can find out
        // whether there is still a context to return to.
        return NewAligned<ExternalFileRequest>(m_externalOwner);
    }

    void StreamerContext::DeleteOrphanedRequest(ExternalFileRequest* request)
    {
        // Static, because no context is left to call it on at this point.
        DeleteExternalRequest(request);
    }

    void StreamerContext::DeleteExternalRequest(ExternalFileRequest* request)
    {
        DeleteAligned(request);
    }

    FileRequest* StreamerContext::GetNewInternalRequest()
    {
        // A capacity of zero means the bin was never filled, so the first call creates a whole
        // batch. Later an empty bin means that everything is in use, and one request is made at a
        // time. With a batch of 64, the first call creates 64 and leaves 63, the 64th leaves 0,
        // and a 65th without any return allocates a single request. That one joins the bin when it
        // is recycled, so the bin grows to the peak demand.
        if (m_internalRecycleBin.empty())
        {
            if (m_internalRecycleBin.capacity() != 0)
            {
                return NewInternalRequest();
            }
            m_internalRecycleBin.reserve(BatchSize);
            for (std::size_t i = 0; i < BatchSize; ++i)
            {
                FileRequest* request = NewInternalRequest();
                // Requests in the bin carry this mark, by which RecycleRequest recognizes one that
                // is handed back twice.
                request->SetInRecycleBin(true);
                m_internalRecycleBin.push_back(request);
            }
        }
        FileRequest* request = m_internalRecycleBin.back();
        m_internalRecycleBin.pop_back();
        // The size is mirrored in an atomic so that it can be read without touching the vector.
        // Relaxed order is enough for a number that guards no other data.
        m_internalRecycleBinSize.store(m_internalRecycleBin.size(), std::memory_order_relaxed);
        VQ_Assert(request->GetUsage() == FileRequest::Usage::Internal, "FileRequest ended up in the wrong recycle bin.");
        // An empty command shows that the request went through Reset, or is new, before it is
        // handed out again.
        VQ_Assert(std::holds_alternative<std::monostate>(request->GetCommand()), "FileRequest wasn't properly reset.");
        request->SetInRecycleBin(false);
        return request;
    }

    FileRequestPtr StreamerContext::GetNewExternalRequestUnguarded()
    {
        ExternalFileRequest* request = nullptr;
        // The same filling scheme as for internal requests: a batch on first use, single
        // allocations once the bin has run dry.
        if (m_externalRecycleBin.empty())
        {
            if (m_externalRecycleBin.capacity() != 0)
            {
                return FileRequestPtr(NewExternalRequest());
            }
            m_externalRecycleBin.reserve(BatchSize);
            for (std::size_t i = 0; i < BatchSize; ++i)
            {
                ExternalFileRequest* fresh = NewExternalRequest();
                fresh->m_request.SetInRecycleBin(true);
                m_externalRecycleBin.push_back(fresh);
            }
        }
        request = m_externalRecycleBin.back();
        m_externalRecycleBin.pop_back();
        m_externalRecycleBinSize.store(m_externalRecycleBin.size(), std::memory_order_relaxed);
        VQ_Assert(request->m_request.GetUsage() == FileRequest::Usage::External, "FileRequest ended up in the wrong recycle bin.");
        VQ_Assert(std::holds_alternative<std::monostate>(request->m_request.GetCommand()), "ExternalFileRequest wasn't properly reset.");
        request->m_request.SetInRecycleBin(false);
        return FileRequestPtr(request);
    }

    FileRequestPtr StreamerContext::GetNewExternalRequest()
    {
        // The mutex is not recursive: a caller that already holds GetExternalRequestLock() must
        // use the unguarded variant, or it would deadlock here.
        std::lock_guard<std::mutex> lock(m_externalRequestsLock);
        return GetNewExternalRequestUnguarded();
    }

    void StreamerContext::GetNewExternalRequestBatch(VQStd::vector<FileRequestPtr>& requests, std::size_t count)
    {
        // Locked once for the whole batch instead of once per request. The new requests are
        // appended, so what the vector already holds stays.
        std::lock_guard<std::mutex> lock(m_externalRequestsLock);
        for (std::size_t i = 0; i < count; ++i)
        {
            requests.push_back(GetNewExternalRequestUnguarded());
        }
    }

    void StreamerContext::RecycleRequest(FileRequest* request)
    {
        VQ_Assert(request->GetNumDependencies() == 0, "Requests with children can not be safely recycled.");
        VQ_Assert(request->GetUsage() != FileRequest::Usage::External, "An external file request is being released as an internal one.");
        VQ_Assert(!request->IsInRecycleBin(), "Internal request that's already been recycled is being recycled again.");
        if (request->IsInRecycleBin())
        {
            // Already in the bin once: a second entry would be handed out twice and freed twice.
            return;
        }
        // Reset comes before the push, since GetNewInternalRequest expects an empty command. The
        // mark is set after Reset, so nothing Reset does can lose it.
        request->Reset();
        request->SetInRecycleBin(true);
        m_internalRecycleBin.push_back(request);
        m_internalRecycleBinSize.store(m_internalRecycleBin.size(), std::memory_order_relaxed);
    }

    void StreamerContext::RecycleRequest(ExternalFileRequest* request)
    {
        VQ_Assert(request->m_request.GetNumDependencies() == 0, "External requests with children can not be safely recycled.");
        VQ_Assert(!request->m_request.IsInRecycleBin(), "External request that's already been recycled is being recycled again.");
        if (request->m_request.IsInRecycleBin())
        {
            return;
        }
        // Reset and the mark come before the lock, which then covers only the bin itself. The
        // caller must therefore be the last user of the request.
        request->m_request.Reset();
        request->m_request.SetInRecycleBin(true);
        std::lock_guard<std::mutex> lock(m_externalRequestsLock);
        m_externalRecycleBin.push_back(request);
        m_externalRecycleBinSize.store(m_externalRecycleBin.size(), std::memory_order_relaxed);
    }

    FileRequest* StreamerContext::RejectRequest(FileRequest* request)
    {
        VQ_Assert(request->GetNumDependencies() == 0, "Requests with children can not be safely rejected.");
        // Read before recycling, because the request is reset there and its parent may no longer
        // be available.
        FileRequest* parent = request->GetParent();
        if (parent != nullptr)
        {
            // Only the dependency is removed: no status is passed on and the parent is not
            // completed, even when this was its last child. The returned parent lets the caller
            // decide.
            parent->RemoveDependency();
        }
        RecycleRequest(request);
        return parent;
    }

    void StreamerContext::PushPreparedRequest(FileRequest* request)
    {
        // fetch_add returns the old value, so the first request gets id 1 and later ones get
        // higher ids.
        const u64 total = m_totalRequests.fetch_add(1) + 1;
        request->SetPendingId(total);
        m_preparedRequests.push_back(request);
    }

    FileRequest* StreamerContext::PopPreparedRequest()
    {
        // The front is taken unchecked, so the queue must not be empty.
        FileRequest* request = m_preparedRequests.front();
        m_preparedRequests.pop_front();
        return request;
    }

    void StreamerContext::MarkRequestAsCompleted(FileRequest* request)
    {
        // The lock is recursive because MarkRequestAsCompletedAndWakeUp already holds it when it
        // calls this method. No wake-up is given here; that is left to the caller.
        std::lock_guard<std::recursive_mutex> lock(m_completedLock);
        VQ_Assert(request->GetNumDependencies() == 0, "A request with dependencies is marked as completed.");
        VQ_Assert(!request->IsInRecycleBin(), "Request that's already been marked for deletion has been added again.");
        m_completed.push_back(request);
    }

    void StreamerContext::MarkRequestAsCompletedAndWakeUp(FileRequest* request)
    {
        std::lock_guard<std::recursive_mutex> lock(m_completedLock);
        MarkRequestAsCompleted(request);
        WakeUpSchedulingThread();
    }

    bool StreamerContext::CompleteParentOf(FileRequest& child)
    {
        // The parent is used unchecked, so callers test for one first.
        FileRequest* parent = child.GetParent();
        VQ_Assert(parent->GetNumDependencies() != 0,
            "A file request with a parent has completed, but the request wasn't registered as a dependency with the parent.");
        // The status is handed over before the dependency goes, so that whoever sees the count
        // reach zero finds it in place. With two children, the first leaves one dependency and
        // answers false, the second leaves none and answers true.
        parent->SetStatus(child.GetStatus());
        return parent->RemoveDependency() == 0;
    }

    bool StreamerContext::FinalizeCompletedRequests()
    {
        TaskGraph graph("FinalizeCompletedRequests");
        graph.SetRetained(false);
        bool hasTasks = false;
        bool result = false;
        RequestQueue local;
        while (true)
        {
            {
                std::lock_guard<std::recursive_mutex> lock(m_completedLock);
                // The lock is held just for the swap, so callbacks run without it and may mark
                // further requests. The outer loop swaps again until nothing new has arrived.
                local.swap(m_completed);
            }
            if (local.empty())
            {
                break;
            }
            while (!local.empty())
            {
                FileRequest* request = local.front();
                local.pop_front();
                if (request->GetUsage() == FileRequest::Usage::Internal)
                {
                    // Internal callbacks run right here on the finalizing thread, before the
                    // parent learns the status.
                    request->RunCompletionCallback();
                    if (request->GetParent() != nullptr && CompleteParentOf(*request))
                    {
                        // A completed parent joins the local queue, so a whole chain of requests
                        // can finish within one call.
                        local.push_back(request->GetParent());
                    }
                    // Recycled last, since the steps above still read the request and its parent.
                    // Client requests are not recycled in this loop; that happens when their last
                    // reference goes.
                    RecycleRequest(request);
                }
                else if (request->HasCompletionCallback())
                {
                    // Raised before the task is submitted, so the count cannot read zero while a
                    // callback is still to come.
                    m_outstandingTasks.fetch_add(1);
                    hasTasks = true;
                    graph.AddTask(m_taskDescriptor,
                        [this, request]
                        {
                            t_callbackContext = this;
                            request->RunCompletionCallback();
                            t_callbackContext = nullptr;
                            FileRequest* parent = request->GetParent();
                            if (parent != nullptr && CompleteParentOf(*request))
                            {
                                // The local queue belongs to the finalizing thread, so a parent
                                // completed on this thread has to go through the locked one. The
                                // wake-up below gets it collected.
                                MarkRequestAsCompleted(parent);
                            }
                            // The count drops last: the scheduler stops once it is
                            // zero and may destroy this context at once, so the
                            // wake-up comes before, for every task.
                            WakeUpSchedulingThread();
                            // Moved to a local, because the slot must be empty for the next
                            // callback on this thread, and a moved-from function is not guaranteed
                            // to be empty, hence the explicit reset.
                            VQStd::function<void()> after = std::move(t_afterCallback);
                            t_afterCallback = nullptr;
                            m_outstandingTasks.fetch_sub(1);
                            // The callback asked for the streamer's end: waiting for it inside the callback would
                            // wait for this very task.
                            if (after)
                            {
                                // The context may already be gone here, so only the task's own
                                // local is used.
                                after();
                            }
                        });
                }
                else if (request->GetParent() != nullptr && CompleteParentOf(*request))
                {
                    // A client request without a callback needs no task; its parent is completed
                    // on this thread.
                    local.push_back(request->GetParent());
                }
            }
            result = true;
        }
        if (hasTasks)
        {
            // Callbacks from all rounds go out in one graph. No order is set between them, so two
            // callbacks may run at the same time or in either order.
            graph.SubmitOnExecutor(*m_taskExecutor);
        }
        return result;
    }

    void StreamerContext::WakeUpSchedulingThread()
    {
        m_threadSync.WakeUpSchedulingThread();
    }

    void StreamerContext::SuspendSchedulingThread()
    {
        m_threadSync.SuspendSchedulingThread();
    }

    void StreamerContext::CollectStatistics(VQStd::vector<Statistic>& statistics) const
    {
        // The prepared queue is read without a lock, so this belongs on the scheduler thread; the
        // other numbers come from atomics.
        statistics.push_back(Statistic::CreateInteger("Context", "Pending requests", static_cast<s64>(m_preparedRequests.size()),
            "The number of requests that are waiting to be queued for processing. These are the requests that can still be scheduled. Larger "
            "numbers allow the scheduler to do more optimizations.",
            1));
        // Counts calls of PushPreparedRequest, so a request that is pushed twice counts twice.
        statistics.push_back(Statistic::CreateInteger(
            "Context", "Total requests", static_cast<s64>(m_totalRequests.load()), "The total number of requests Streamer has processed.", 0));
        statistics.push_back(Statistic::CreateInteger("Context", "Outstanding tasks", static_cast<s64>(m_outstandingTasks.load()),
            "The number of tasks, such as completion tasks, the context is still waiting to be completed by the Task Graph.", 1));
        statistics.push_back(Statistic::CreateInteger("Context", "Internal bucket size", static_cast<s64>(GetInternalRecycleBinSize()),
            "The total number of requests available in the internal recycle bin. Having at least a few available helps avoids memory "
            "allocations from Streamer for internal management.",
            1));
        statistics.push_back(Statistic::CreateInteger("Context", "External bucket size", static_cast<s64>(GetExternalRecycleBinSize()),
            "The total number of requests available in the external recycle bin. Having at least a few available helps avoid memory "
            "allocations from Streamer and speeds up creating new requests to issue to Streamer.",
            1));
    }
} // namespace VQ::IO
