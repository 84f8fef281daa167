#pragma once
// One instance of T per thread and per context object: created (value-
// initialised, then given to the init function) on the thread's first
// GetThreadStorage, reachable without a lock after that, enumerable from any thread
// and destroyed when the thread ends, whoever started it (VQStd::ThreadEventBus
// for the framework's threads, a thread-local record for every thread; the stop
// function, when one is given, sees it first) or the context is destroyed.
//
// Each thread remembers, per T, the id of the context it used last and the
// storage that context gave it; ids are unique in the process (never reused),
// so a new context at a dead one's address cannot be mistaken for it. A
// storage's contents are not guarded: its thread uses it freely, and others
// touch it (through ForEachStorage) only when the data's owner guarantees the thread
// is not using it. A storage the walking thread asks for from inside a walk is made
// at once but listed when its walk is over; a clear from inside a walk is refused,
// and a destruction from inside one is reported and ends the walk there. A destruction
// from inside an init function is reported too; the storage being made outlives it.

#include <VqCore/Debug/Report.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>
#include <VqCore/std/parallel/thread.h>
#include <VqCore/std/parallel/threadbus.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace VQ::RHI
{
    namespace Internal
    {
        //! The next context id of the process (from 1), shared by every module through the environment.
        //! 64 bits wide: contexts cleared every frame would run a 32-bit count round (and through 0,
        //! the id a thread remembers before its first access) within weeks.
        uint64_t NextThreadLocalContextId();
    } // namespace Internal

    template<class T>
    class ThreadLocalContext : public VQStd::ThreadEventBus::Handler
    {
    public:
        using InitFunction = std::function<void(T&)>;
        //! Given the storage of a thread that ends, on that thread, before the storage is destroyed; called with no
        //! lock of the context held, so it may take locks of its owner's.
        using StopFunction = std::function<void(T&)>;

        explicit ThreadLocalContext(InitFunction initFunction = [](T&) {}, StopFunction stopFunction = {})
            : m_contextId(Internal::NextThreadLocalContextId())
            , m_initFunction(std::move(initFunction))
            , m_stopFunction(std::move(stopFunction))
        {
            VQStd::ThreadEventBus::Handler::BusConnect();
        }

        ~ThreadLocalContext() override
        {
            {
                // A thread ending meanwhile finishes with this context first; one that ends later finds it gone.
                std::lock_guard link(m_link->m_mutex);
                m_link->m_context = nullptr;
            }
            m_alive->store(false);
            VQStd::ThreadEventBus::Handler::BusDisconnect();
            // The thread's own walk holds the lock shared and would never give it up to the exclusive one. The
            // walk sees the context gone when the callable returns and touches nothing of it any more.
            // Other threads' walks are waited for.
            const bool walked = IsWalkedByThisThread();
            VQ_Assert(!walked, "A context cannot be destroyed from inside a walk of its storages; the walk ends here.");
            VQ_Assert(std::none_of(Building().begin(), Building().end(), [this](const auto& building) { return building.first == this; }),
                "A context cannot be destroyed from inside the init function of one of its storages; the storage lives until its thread ends.");
            // A context made later at this address must not take the storage under construction for its own.
            for (auto& building : Building())
            {
                if (building.first == this)
                {
                    building.first = nullptr;
                }
            }
            std::unique_lock lock(m_mutex, std::defer_lock);
            if (walked)
            {
                m_destroyedInWalk->store(true);
            }
            else
            {
                lock.lock();
            }
            m_threadIds.clear();
            m_storages.clear();
            std::lock_guard unlisted(m_unlistedMutex);
            m_unlistedIds.clear();
            m_unlistedStorages.clear();
        }

        ThreadLocalContext(const ThreadLocalContext&) = delete;
        ThreadLocalContext& operator=(const ThreadLocalContext&) = delete;

        uint64_t GetContextId() const { return m_contextId; }

        T& GetThreadStorage()
        {
            if (s_lastContextId == m_contextId)
            {
                return *s_lastStorage;
            }
            // An init function that used another context of this type in between no longer finds its storage
            // remembered; not listed yet, it would otherwise be started again, and its init again.
            for (const auto& [context, building] : Building())
            {
                if (context == this)
                {
                    Remember(building);
                    return *building;
                }
            }
            const VQStd::thread_id threadId = VQStd::this_thread::get_id();
            {
                std::shared_lock lock(m_mutex);
                for (size_t i = 0; i < m_threadIds.size(); ++i)
                {
                    if (m_threadIds[i] == threadId)
                    {
                        Remember(m_storages[i].get());
                        return *m_storages[i];
                    }
                }
                std::lock_guard unlisted(m_unlistedMutex);
                for (size_t i = 0; i < m_unlistedIds.size(); ++i)
                {
                    if (m_unlistedIds[i] == threadId)
                    {
                        Remember(m_unlistedStorages[i].get());
                        return *m_unlistedStorages[i];
                    }
                }
            }
            // The init function runs outside the lock, as the thread's storage already: one that asks the context
            // for the thread's storage or walks the storages would otherwise wait on the lock its own thread holds.
            // Only this thread adds its entry, so nobody can add it meanwhile; the storage is listed once initialised.
            auto created = std::make_unique<T>();
            T* storage = created.get();
            ThreadEnd::Watch(m_link);
            Remember(storage);
            Building().emplace_back(this, storage);
            // The init function may destroy the context; then nothing of it is touched any more.
            const std::shared_ptr<const std::atomic<bool>> alive = m_alive;
            try
            {
                m_initFunction(*storage);
            }
            catch (...)
            {
                // The storage dies with the refused init: the thread must not find it remembered next time.
                Building().pop_back();
                Forget(storage);
                throw;
            }
            Building().pop_back();
            if (!alive->load())
            {
                // The caller holds the storage it asked for: it stays the thread's until the thread ends, belonging to
                // no context, and is not remembered, so no later context can be handed it.
                Forget(storage);
                Orphans().push_back(std::move(created));
                return *storage;
            }
            if (IsWalkedByThisThread())
            {
                // The walk holds the lock shared, and its lists must not change under it: the storage waits
                // until the walk is over.
                std::lock_guard unlisted(m_unlistedMutex);
                m_unlistedIds.push_back(threadId);
                m_unlistedStorages.push_back(std::move(created));
            }
            else
            {
                std::unique_lock lock(m_mutex);
                m_threadIds.push_back(threadId);
                m_storages.push_back(std::move(created));
            }
            Remember(storage);
            return *storage;
        }

        //! Destroys every thread's storage and takes a new id, so that no thread's remembered
        //! storage matches any more; the next GetThreadStorage of each thread creates a new one.
        void ClearStorage()
        {
            if (IsWalkedByThisThread())
            {
                // The walk's own lock would never be given up, and what it walks would be destroyed under it.
                VQ_Assert(false, "The storages cannot be cleared from inside a walk of them; nothing is cleared.");
                return;
            }
            std::unique_lock lock(m_mutex);
            m_threadIds.clear();
            m_storages.clear();
            {
                std::lock_guard unlisted(m_unlistedMutex);
                m_unlistedIds.clear();
                m_unlistedStorages.clear();
            }
            m_contextId = Internal::NextThreadLocalContextId();
        }

        template<class Function>
        void ForEachStorage(Function&& function)
        {
            Walk walk(*this);
            std::shared_lock lock(m_mutex);
            for (size_t i = 0; i < m_storages.size(); ++i)
            {
                function(*m_storages[i]);
                if (walk.ContextDestroyed())
                {
                    // The lock went with the context.
                    lock.release();
                    return;
                }
            }
        }

        template<class Function>
        void ForEachStorage(Function&& function) const
        {
            Walk walk(*this);
            std::shared_lock lock(m_mutex);
            for (size_t i = 0; i < m_storages.size(); ++i)
            {
                function(static_cast<const T&>(*m_storages[i]));
                if (walk.ContextDestroyed())
                {
                    lock.release();
                    return;
                }
            }
        }

    private:
        //! Marks the walks of the calling thread for their duration; the outermost one, once its lock is given up,
        //! lists the storages asked for meanwhile.
        class Walk
        {
        public:
            explicit Walk(const ThreadLocalContext& context)
                : m_context(&context)
                , m_destroyed(context.m_destroyedInWalk)
            {
                Walked().push_back(m_context);
            }
            ~Walk()
            {
                // Only the address is compared once the context is gone.
                Walked().erase(std::find(Walked().begin(), Walked().end(), m_context));
                if (!ContextDestroyed() && !m_context->IsWalkedByThisThread())
                {
                    m_context->ListUnlisted();
                }
            }
            Walk(const Walk&) = delete;
            Walk& operator=(const Walk&) = delete;

            //! True once the walk's own callable destroyed the context.
            bool ContextDestroyed() const { return m_destroyed->load(); }

        private:
            const ThreadLocalContext* const m_context;
            const std::shared_ptr<const std::atomic<bool>> m_destroyed;
        };

        bool IsWalkedByThisThread() const
        {
            return std::find(Walked().begin(), Walked().end(), this) != Walked().end();
        }

        void ListUnlisted() const
        {
            {
                std::lock_guard unlisted(m_unlistedMutex);
                if (m_unlistedIds.empty())
                {
                    return;
                }
            }
            std::unique_lock lock(m_mutex);
            std::lock_guard unlisted(m_unlistedMutex);
            for (size_t i = 0; i < m_unlistedIds.size(); ++i)
            {
                m_threadIds.push_back(m_unlistedIds[i]);
                m_storages.push_back(std::move(m_unlistedStorages[i]));
            }
            m_unlistedIds.clear();
            m_unlistedStorages.clear();
        }

        //! What a thread's end reaches the context through; the context lets go of it when destroyed.
        struct Link
        {
            explicit Link(ThreadLocalContext* context)
                : m_context(context)
            {
            }
            //! Recursive: a stop function run through it may destroy the context on the same thread.
            std::recursive_mutex m_mutex;
            //! Changed under the mutex; read without it only to forget links of contexts that are gone.
            std::atomic<ThreadLocalContext*> m_context;
        };

        //! Ends the thread's storages when the thread ends, whoever started it. The thread-end event comes only from
        //! threads the framework started, and the system gives the identity of an ended thread to a later one: a
        //! storage left behind by any other thread went to the next thread with that identity, used and not
        //! initialised for it. For a framework thread the event has already taken the storages, and this finds none.
        class ThreadEnd
        {
        public:
            ~ThreadEnd()
            {
                const VQStd::thread_id threadId = VQStd::this_thread::get_id();
                // A stop function may make a storage in another context on this thread: that context is watched from
                // then on, behind the ones still to go, and gets its turn too.
                m_ending = true;
                for (std::size_t i = 0; i < m_links.size(); ++i)
                {
                    const std::shared_ptr<Link> link = m_links[i];
                    std::lock_guard lock(link->m_mutex);
                    if (ThreadLocalContext* context = link->m_context.load())
                    {
                        context->OnThreadStopped(threadId);
                    }
                }
                Ended() = true;
            }

            //! From the thread's first storage in the context on; nothing once the thread's own end is over (a
            //! storage asked for by a later thread-local's destructor stays listed, as no end is left to take it).
            static void Watch(const std::shared_ptr<Link>& link)
            {
                if (!Ended())
                {
                    Of().Add(link);
                }
            }

        private:
            void Add(const std::shared_ptr<Link>& link)
            {
                if (m_ending)
                {
                    // The walk above reads the list by position: nothing is taken out of it now.
                    m_links.push_back(link);
                    return;
                }
                if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
                {
                    return;
                }
                // Contexts destroyed since are of no more use to the thread. Their locks are not taken: another
                // thread's end may hold one across a stop function for as long as that takes.
                m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                  [](const std::shared_ptr<Link>& watched) { return watched->m_context.load() == nullptr; }),
                    m_links.end());
                m_links.push_back(link);
            }

            static ThreadEnd& Of()
            {
                // Made after the thread's other lists, so destroyed before them: a stop function it runs may still
                // ask for storages and walk them.
                Building();
                Walked();
                Orphans();
                thread_local ThreadEnd end;
                return end;
            }

            //! Trivially destroyed, so still readable after the record is gone.
            static bool& Ended()
            {
                thread_local bool ended = false;
                return ended;
            }

            VQStd::vector<std::shared_ptr<Link>> m_links;
            bool m_ending = false;
        };

        // VQStd::ThreadEvents
        void OnThreadStarted(const VQStd::thread_id&, const VQStd::thread_desc*) override {}
        void OnThreadStopped(const VQStd::thread_id& threadId) override
        {
            const std::unique_ptr<T> dropped = TakeStorageOf(threadId);
            if (!dropped || !m_stopFunction)
            {
                return;
            }
            // The stop function may destroy the context; then nothing of it is touched any more.
            const std::shared_ptr<const std::atomic<bool>> alive = m_alive;
            m_stopFunction(*dropped);
            if (alive->load())
            {
                // A storage the stop function asked for on the ending thread would stay listed for good, and a later
                // thread given the same id would take it, used, for its own: it goes with the thread as well.
                TakeStorageOf(threadId);
            }
        }

        //! Takes the thread's storage out of the context; the thread no longer remembers it.
        std::unique_ptr<T> TakeStorageOf(const VQStd::thread_id& threadId)
        {
            std::unique_ptr<T> taken;
            {
                std::unique_lock lock(m_mutex);
                for (size_t i = 0; i < m_threadIds.size(); ++i)
                {
                    if (m_threadIds[i] == threadId)
                    {
                        std::swap(m_threadIds[i], m_threadIds.back());
                        m_threadIds.pop_back();
                        std::swap(m_storages[i], m_storages.back());
                        taken = std::move(m_storages.back());
                        m_storages.pop_back();
                        break;
                    }
                }
            }
            if (taken)
            {
                Forget(taken.get());
            }
            return taken;
        }

        void Remember(T* storage)
        {
            s_lastContextId = m_contextId;
            s_lastStorage = storage;
        }

        static void Forget(const T* storage)
        {
            if (s_lastStorage == storage)
            {
                s_lastContextId = 0;
                s_lastStorage = nullptr;
            }
        }

        static thread_local uint64_t s_lastContextId;
        static thread_local T* s_lastStorage;
        //! The storages the thread is initialising, innermost last, with their contexts.
        //! A function's own, as Walked(): the destructor asks for it too.
        static VQStd::vector<std::pair<const ThreadLocalContext*, T*>>& Building()
        {
            thread_local VQStd::vector<std::pair<const ThreadLocalContext*, T*>> building;
            return building;
        }
        //! The contexts the thread is walking, innermost last. A function's own: the destructor asks for it, and a
        //! thread-local member first used from a destructor instantiated at the end of a file is refused by GCC 12.
        static VQStd::vector<const ThreadLocalContext*>& Walked()
        {
            thread_local VQStd::vector<const ThreadLocalContext*> walked;
            return walked;
        }

        //! Storages whose context was destroyed by their own init function; they end with their thread.
        static VQStd::vector<std::unique_ptr<T>>& Orphans()
        {
            thread_local VQStd::vector<std::unique_ptr<T>> orphans;
            return orphans;
        }

        uint64_t m_contextId;
        InitFunction m_initFunction;
        StopFunction m_stopFunction;
        mutable VQStd::shared_spin_mutex m_mutex;
        // Mutable so that a walk of a const context may list what was asked for during it.
        mutable VQStd::vector<VQStd::thread_id> m_threadIds;
        mutable VQStd::vector<std::unique_ptr<T>> m_storages;
        //! Storages made while their thread walked the context, not yet listed; taken after m_mutex when both are.
        mutable std::mutex m_unlistedMutex;
        mutable VQStd::vector<VQStd::thread_id> m_unlistedIds;
        mutable VQStd::vector<std::unique_ptr<T>> m_unlistedStorages;
        //! False once the context is being destroyed; held by a thread-end call across its stop function.
        std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
        const std::shared_ptr<Link> m_link = std::make_shared<Link>(this);
        //! Set when the context is destroyed from inside its walk on the same thread; held by each walk, which
        //! then ends without touching the context. Others' walks are waited for instead, so it stays apart from
        //! m_alive.
        std::shared_ptr<std::atomic<bool>> m_destroyedInWalk = std::make_shared<std::atomic<bool>>(false);
    };

    template<class T>
    thread_local uint64_t ThreadLocalContext<T>::s_lastContextId = 0;

    template<class T>
    thread_local T* ThreadLocalContext<T>::s_lastStorage = nullptr;

} // namespace VQ::RHI
