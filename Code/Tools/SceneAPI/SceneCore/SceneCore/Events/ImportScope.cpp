#include <SceneCore/Events/ImportScope.h>

#include <VqCore/Debug/Report.h>

#include <atomic>
#include <deque>

namespace VQ::SceneAPI::Events
{
    namespace
    {
        // The scope of the outermost loading on this thread; loadings started inside it
        // leave the queue to it, so what the outer loaders queued waits for the outer end.
        thread_local ImportScope* t_outermost = nullptr;

        struct QueuedCall
        {
            //! The loading of the thread that queued the call; null when that thread was not loading.
            const ImportScope* m_owner;
            VQStd::function<void()> m_call;
        };

        struct Queue
        {
            std::recursive_mutex m_mutex;
            std::deque<QueuedCall> m_calls;
            //! Counts the times the queue was dropped: a run under way learns from it that its remaining calls went too.
            std::atomic<u64> m_drops{ 0 };
        };

        Queue& TheQueue()
        {
            static Queue queue;
            return queue;
        }

        bool RunsFor(const QueuedCall& call, const ImportScope* scope) { return call.m_owner == nullptr || call.m_owner == scope; }
    } // namespace

    void AssetPostImportRequestBus::QueueFunction(VQStd::function<void()> function)
    {
        Queue& queue = TheQueue();
        std::lock_guard<std::recursive_mutex> lock(queue.m_mutex);
        queue.m_calls.push_back(QueuedCall{ t_outermost, std::move(function) });
    }

    void AssetPostImportRequestBus::ExecuteQueuedEvents()
    {
        ExecuteFor(t_outermost);
        Base::ExecuteQueuedEvents();
    }

    bool AssetPostImportRequestBus::IsQueueEmpty()
    {
        Queue& queue = TheQueue();
        {
            std::lock_guard<std::recursive_mutex> lock(queue.m_mutex);
            if (!queue.m_calls.empty())
            {
                return false;
            }
        }
        return Base::IsQueueEmpty();
    }

    void AssetPostImportRequestBus::ClearQueuedEvents()
    {
        Queue& queue = TheQueue();
        std::deque<QueuedCall> dropped;
        {
            std::lock_guard<std::recursive_mutex> lock(queue.m_mutex);
            dropped.swap(queue.m_calls);
            queue.m_drops.fetch_add(1, std::memory_order_acq_rel);
        }
        Base::ClearQueuedEvents();
    }

    bool AssetPostImportRequestBus::HasCallsFor(const ImportScope* scope)
    {
        Queue& queue = TheQueue();
        {
            std::lock_guard<std::recursive_mutex> lock(queue.m_mutex);
            for (const QueuedCall& call : queue.m_calls)
            {
                if (RunsFor(call, scope))
                {
                    return true;
                }
            }
        }
        return !Base::IsQueueEmpty();
    }

    void AssetPostImportRequestBus::ExecuteFor(const ImportScope* scope)
    {
        // Taken out under the lock and run outside it; calls queued meanwhile wait for the next run, and
        // the calls of another thread's loading stay where they are, in their order.
        Queue& queue = TheQueue();
        std::deque<VQStd::function<void()>> calls;
        u64 drops = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(queue.m_mutex);
            for (auto it = queue.m_calls.begin(); it != queue.m_calls.end();)
            {
                if (RunsFor(*it, scope))
                {
                    calls.push_back(std::move(it->m_call));
                    it = queue.m_calls.erase(it);
                }
                else
                {
                    ++it;
                }
            }
            drops = queue.m_drops.load(std::memory_order_acquire);
        }
        while (!calls.empty())
        {
            if (calls.front())
            {
                calls.front()();
            }
            else
            {
                VQ_Assert(false, "Bad function call!");
            }
            calls.pop_front();
            if (queue.m_drops.load(std::memory_order_acquire) != drops)
            {
                calls.clear();
            }
        }
    }

    ImportScope::ImportScope()
    {
        if (!t_outermost)
        {
            t_outermost = this;
            BusConnect();
        }
    }

    ImportScope::~ImportScope()
    {
        if (t_outermost != this)
        {
            return;
        }
        // Still connected, so a queued RunAfterImport broadcast reaches this scope. A queued call may queue a
        // follow-up of its own: that belongs to this loading too, not to whichever loading ends next.
        while (AssetPostImportRequestBus::HasCallsFor(this))
        {
            AssetPostImportRequestBus::ExecuteFor(this);
            AssetPostImportRequestBus::Base::ExecuteQueuedEvents();
        }
        BusDisconnect();
        t_outermost = nullptr;
    }

    void ImportScope::RunAfterImport(const VQStd::function<void()>& function)
    {
        // Scopes of loadings on other threads are connected too; the calling thread's own scope runs the
        // function, so it runs once. A thread that is not loading (a loader's worker) has no scope of its own:
        // the first scope the broadcast reaches runs it for that thread. The broadcast holds the bus's lock,
        // so no scope joins or leaves while the first one is looked for.
        if (t_outermost == nullptr)
        {
            AssetPostImportRequest* first = nullptr;
            AssetPostImportRequestBus::EnumerateHandlers(
                [&first](AssetPostImportRequest* handler)
                {
                    first = handler;
                    return false;
                });
            if (first != this)
            {
                return;
            }
        }
        else if (t_outermost != this)
        {
            return;
        }
        VQ_Assert(static_cast<bool>(function), "RunAfterImport needs a function to run.");
        if (function)
        {
            function();
        }
    }
} // namespace VQ::SceneAPI::Events
