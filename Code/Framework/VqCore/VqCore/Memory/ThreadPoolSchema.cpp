#include <VqCore/Memory/PoolSchema.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/Internal/PoolAllocation.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/allocator_adapter.h>
#include <VqCore/std/allocator_stateless.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace VQ
{
    namespace
    {
        struct ThreadPoolPage
        {
            Internal::PoolPageLinks m_links;
            ThreadPoolData* m_owner;
            u64 m_reserved; // keeps the header at 72 bytes
            u32 m_bucketIndex;
            u32 m_check;
            u32 m_elementSize;
            u32 m_maxElements;
        };
        static_assert(sizeof(ThreadPoolPage) == 72);

        void Backoff(unsigned& yields)
        {
            for (unsigned i = 0; i < yields; ++i)
            {
                std::this_thread::yield();
            }
            if (yields < 32)
            {
                yields *= 2;
            }
            else
            {
                yields = 1;
                std::this_thread::yield();
            }
        }
    } // namespace

    using ThreadPoolAllocation = Internal::PoolAllocation<ThreadPoolPage, ThreadPoolSchemaImpl>;

    namespace
    {
        // The pool the calling thread has in each schema it used, keyed by the schema's serial number. The thread
        // storage the schema's owner supplies is one slot per allocator type, shared by every schema of that type:
        // a thread using two of them, or one created after another was destroyed, would be served from a pool that
        // is not the schema's, or one already freed. Serial numbers are never reused, so an entry a destroyed schema
        // left behind matches no later schema and is never followed.
        struct ThreadPoolEntry
        {
            u64 m_serial;
            ThreadPoolData* m_data;
        };

        constexpr std::size_t MaxSchemasPerThread = 16;

        // Trivially destructible, so that it serves until the thread's very end.
        struct CallingThreadPools
        {
            ThreadPoolEntry m_entries[MaxSchemasPerThread];
            std::size_t m_count;
        };

        thread_local CallingThreadPools t_pools{};

        std::atomic<u64> s_nextSerial{ 1 };

        // The serials of the schemas that exist, asked only to make room in a thread's full table.
        struct LiveSchemas
        {
            std::mutex m_mutex;
            std::vector<u64, VQStd::allocator_adapter<u64, VQStd::stateless_allocator>> m_serials;
        };

        LiveSchemas& Live()
        {
            // Never destroyed: schemas may go away during the process's own shut-down.
            static LiveSchemas* s_live = new (VQStd::stateless_allocator().allocate(sizeof(LiveSchemas), alignof(LiveSchemas))) LiveSchemas();
            return *s_live;
        }

        void DropEntriesOfDestroyedSchemas(CallingThreadPools& pools)
        {
            LiveSchemas& live = Live();
            std::lock_guard lock(live.m_mutex);
            std::size_t kept = 0;
            for (std::size_t i = 0; i < pools.m_count; ++i)
            {
                if (std::find(live.m_serials.begin(), live.m_serials.end(), pools.m_entries[i].m_serial) != live.m_serials.end())
                {
                    pools.m_entries[kept++] = pools.m_entries[i];
                }
            }
            pools.m_count = kept;
        }

        void MarkCallingThreadPoolsEnded(void*);

        //! Its destructor runs when a thread that has pools ends, after the thread's own objects are gone.
        pthread_key_t ThreadEndKey()
        {
            static const pthread_key_t s_key = []
            {
                pthread_key_t key;
                pthread_key_create(&key, &MarkCallingThreadPoolsEnded);
                return key;
            }();
            return s_key;
        }
    } // namespace

    struct ThreadPoolData
    {
        ThreadPoolData(ThreadPoolSchemaImpl* impl, u64 pageSize, u64 minAllocationSize, u64 maxAllocationSize)
            : m_pool(impl, pageSize, minAllocationSize, maxAllocationSize)
        {
        }

        //! Takes back every block other threads freed into this pool.
        void Drain()
        {
            Internal::PoolFreeNode* node = m_remoteFrees.exchange(nullptr, std::memory_order_acquire);
            while (node)
            {
                Internal::PoolFreeNode* next = node->m_next;
                m_pool.DeAllocate(m_pool.PageOf(node), node);
                node = next;
            }
        }

        ThreadPoolAllocation m_pool;
        std::atomic<Internal::PoolFreeNode*> m_remoteFrees{ nullptr };
        //! Set when the owning thread has ended: the pool is then nobody's, and garbage collection takes it back.
        std::atomic<bool> m_ended{ false };
    };

    namespace
    {
        // Nobody else drains the blocks other threads free into an ended thread's pool, nor releases its empty
        // pages. Only the pools of schemas that still exist are marked; a schema is removed from the live list
        // before its pools are freed.
        void MarkCallingThreadPoolsEnded(void*)
        {
            const CallingThreadPools& pools = t_pools;
            LiveSchemas& live = Live();
            std::lock_guard lock(live.m_mutex);
            for (std::size_t i = 0; i < pools.m_count; ++i)
            {
                if (std::find(live.m_serials.begin(), live.m_serials.end(), pools.m_entries[i].m_serial) != live.m_serials.end())
                {
                    pools.m_entries[i].m_data->m_ended.store(true, std::memory_order_release);
                }
            }
        }
    } // namespace

    class ThreadPoolSchemaImpl
    {
    public:
        ThreadPoolSchemaImpl(ThreadPoolSchema::SetThreadPoolData set, u64 pageSize, u64 minAllocationSize, u64 maxAllocationSize)
            : m_setThreadPoolData(set)
            , m_pageAllocator(&AllocatorInstance<SystemAllocator>::Get())
            , m_pageSize(pageSize)
            , m_minAllocationSize(minAllocationSize)
            , m_maxAllocationSize(maxAllocationSize)
            , m_serial(s_nextSerial.fetch_add(1, std::memory_order_relaxed))
            , m_pageKey(Internal::NextPoolPageKey())
        {
            LiveSchemas& live = Live();
            std::lock_guard lock(live.m_mutex);
            live.m_serials.push_back(m_serial);
        }

        ~ThreadPoolSchemaImpl()
        {
            {
                LiveSchemas& live = Live();
                std::lock_guard lock(live.m_mutex);
                live.m_serials.erase(std::remove(live.m_serials.begin(), live.m_serials.end(), m_serial), live.m_serials.end());
            }
            CallingThreadPools& pools = t_pools;
            for (std::size_t i = 0; i < pools.m_count; ++i)
            {
                if (pools.m_entries[i].m_serial == m_serial)
                {
                    pools.m_entries[i] = pools.m_entries[--pools.m_count];
                    break;
                }
            }
            std::lock_guard lock(m_mutex);
            for (ThreadPoolData* data : m_threads)
            {
                data->Drain();
            }
            for (ThreadPoolData* data : m_threads)
            {
                data->~ThreadPoolData();
                VQStd::stateless_allocator().deallocate(data);
            }
            m_threads.clear();
            ReleaseFreePages();
            m_setThreadPoolData(nullptr);
        }

        IAllocator* PageAllocator() const { return m_pageAllocator; }
        u32 PageKey() const { return m_pageKey; }

        ThreadPoolPage* PopFreePage()
        {
            std::lock_guard lock(m_mutex);
            ThreadPoolPage* page = m_freePages;
            if (page)
            {
                m_freePages = static_cast<ThreadPoolPage*>(page->m_links.m_next);
                page->m_links.m_next = nullptr;
                --m_numFreePages;
            }
            return page;
        }

        void PushFreePage(ThreadPoolPage* page)
        {
            std::lock_guard lock(m_mutex);
            page->m_links.m_next = m_freePages;
            page->m_links.m_prev = nullptr;
            page->m_owner = nullptr;
            m_freePages = page;
            ++m_numFreePages;
        }

        // Pages are taken only by the thread allocating from its own pool.
        void OnPageTaken(ThreadPoolPage* page) { page->m_owner = CallingThreadData(); }

        void ReleaseFreePages()
        {
            std::lock_guard lock(m_mutex);
            while (ThreadPoolPage* page = m_freePages)
            {
                m_freePages = static_cast<ThreadPoolPage*>(page->m_links.m_next);
                m_pageAllocator->deallocate(ThreadPoolAllocation::PageStart(page, m_pageSize), 0, m_pageSize);
            }
            m_numFreePages = 0;
        }

        //! The calling thread's pool, for its own use. A thread still at work after it was seen ending (the
        //! destructor of one of its objects allocates) takes it back first, once no collection works on it.
        ThreadPoolData* OwnCallingThreadData()
        {
            ThreadPoolData* data = CallingThreadData();
            if (data && data->m_ended.load(std::memory_order_acquire))
            {
                std::lock_guard lock(m_mutex);
                data->m_ended.store(false, std::memory_order_relaxed);
                pthread_setspecific(ThreadEndKey(), &t_pools);
            }
            return data;
        }

        //! The calling thread's pool in this schema, or null before its first allocation.
        ThreadPoolData* CallingThreadData() const
        {
            const CallingThreadPools& pools = t_pools;
            for (std::size_t i = 0; i < pools.m_count; ++i)
            {
                if (pools.m_entries[i].m_serial == m_serial)
                {
                    return pools.m_entries[i].m_data;
                }
            }
            return nullptr;
        }

        //! A pool for the calling thread, which has none yet; null (reported) when the thread uses too many schemas.
        ThreadPoolData* CreateCallingThreadData()
        {
            CallingThreadPools& pools = t_pools;
            if (pools.m_count == MaxSchemasPerThread)
            {
                DropEntriesOfDestroyedSchemas(pools);
            }
            if (pools.m_count == MaxSchemasPerThread)
            {
                VQ_Assert(false, "A thread can allocate from at most %zu thread-pool schemas at once!", MaxSchemasPerThread);
                return nullptr;
            }
            void* storage = VQStd::stateless_allocator().allocate(sizeof(ThreadPoolData), alignof(ThreadPoolData));
            ThreadPoolData* data = new (storage) ThreadPoolData(this, m_pageSize, m_minAllocationSize, m_maxAllocationSize);
            pools.m_entries[pools.m_count++] = ThreadPoolEntry{ m_serial, data };
            pthread_setspecific(ThreadEndKey(), &pools);
            m_setThreadPoolData(data);
            std::lock_guard lock(m_mutex);
            m_threads.push_back(data);
            return data;
        }

        ThreadPoolPage* PageOf(const void* address) const { return ThreadPoolAllocation::PageOf(address, m_pageSize); }

        //! The page of a block this schema handed out with its owner, else null (reported).
        ThreadPoolPage* OwnedPage(const void* address) const
        {
            ThreadPoolPage* page = PageOf(address);
            if (!ThreadPoolAllocation::IsValid(page, m_pageKey))
            {
                Internal::ReportForeignAddress(address);
                return nullptr;
            }
            if (!page->m_owner)
            {
                VQ_Assert(false, "We must have valid page thread data for the page!");
                return nullptr;
            }
            return page;
        }

        ThreadPoolSchema::SetThreadPoolData m_setThreadPoolData;
        ThreadPoolPage* m_freePages = nullptr;
        u64 m_numFreePages = 0;
        std::vector<ThreadPoolData*, VQStd::allocator_adapter<ThreadPoolData*, VQStd::stateless_allocator>> m_threads;
        IAllocator* m_pageAllocator;
        u64 m_pageSize;
        u64 m_minAllocationSize;
        u64 m_maxAllocationSize;
        u64 m_serial;
        u32 m_pageKey;
        mutable std::recursive_mutex m_mutex;
    };

    ThreadPoolSchema::ThreadPoolSchema(GetThreadPoolData getThreadPoolData, SetThreadPoolData setThreadPoolData)
        : m_getThreadPoolData(getThreadPoolData)
        , m_setThreadPoolData(setThreadPoolData)
    {
    }

    ThreadPoolSchema::~ThreadPoolSchema()
    {
        Destroy();
    }

    bool ThreadPoolSchema::Create(size_type pageSize, size_type minAllocationSize, size_type maxAllocationSize)
    {
        VQ_Assert(m_impl == nullptr, "ThreadPoolSchema is already created!");
        if (m_impl)
        {
            return false;
        }
        void* storage = VQStd::stateless_allocator().allocate(sizeof(ThreadPoolSchemaImpl), alignof(ThreadPoolSchemaImpl));
        m_impl = new (storage)
            ThreadPoolSchemaImpl(m_setThreadPoolData, pageSize, minAllocationSize, maxAllocationSize);
        return true;
    }

    void ThreadPoolSchema::Destroy()
    {
        if (m_impl)
        {
            GarbageCollect();
            m_impl->~ThreadPoolSchemaImpl();
            VQStd::stateless_allocator().deallocate(m_impl);
            m_impl = nullptr;
        }
    }

    AllocateAddress ThreadPoolSchema::allocate(size_type byteSize, align_type alignment)
    {
        if (!m_impl)
        {
            return {};
        }
        ThreadPoolData* data = m_impl->OwnCallingThreadData();
        if (data)
        {
            data->Drain();
        }
        else if (!(data = m_impl->CreateCallingThreadData()))
        {
            return {};
        }
        return data->m_pool.Allocate(byteSize, alignment);
    }

    ThreadPoolSchema::size_type ThreadPoolSchema::deallocate(pointer ptr, size_type, align_type)
    {
        ThreadPoolPage* page = m_impl ? m_impl->OwnedPage(ptr) : nullptr;
        if (!page)
        {
            return 0;
        }
        ThreadPoolData* owner = page->m_owner;
        if (owner == m_impl->OwnCallingThreadData())
        {
            return owner->m_pool.DeAllocate(page, ptr);
        }
        const size_type size = page->m_elementSize;
        auto* node = static_cast<Internal::PoolFreeNode*>(ptr);
        node->m_next = owner->m_remoteFrees.load(std::memory_order_relaxed);
        unsigned yields = 1;
        while (!owner->m_remoteFrees.compare_exchange_weak(node->m_next, node, std::memory_order_release, std::memory_order_relaxed))
        {
            Backoff(yields);
        }
        return size;
    }

    AllocateAddress ThreadPoolSchema::reallocate(pointer ptr, size_type, align_type alignment)
    {
        VQ_Assert(false, "unsupported");
        return { ptr, get_allocated_size(ptr, alignment) };
    }

    ThreadPoolSchema::size_type ThreadPoolSchema::get_allocated_size(pointer ptr, align_type) const
    {
        if (!m_impl)
        {
            return 0;
        }
        const ThreadPoolPage* page = m_impl->PageOf(ptr);
        if (!ThreadPoolAllocation::IsValid(page, m_impl->PageKey()))
        {
            return 0;
        }
        if (!page->m_owner)
        {
            VQ_Assert(false, "We must have valid page thread data for the page!");
            return 0;
        }
        return page->m_elementSize;
    }

    void ThreadPoolSchema::GarbageCollect()
    {
        if (!m_impl)
        {
            return;
        }
        ThreadPoolData* own = m_impl->OwnCallingThreadData();
        std::lock_guard lock(m_impl->m_mutex);
        // Other threads work on their own pools without the lock; only pools of ended threads are free to take.
        for (ThreadPoolData* data : m_impl->m_threads)
        {
            if (data == own || data->m_ended.load(std::memory_order_acquire))
            {
                data->Drain();
                data->m_pool.ReleaseFreePagesInBuckets();
            }
        }
        m_impl->ReleaseFreePages();
    }

    ThreadPoolSchema::size_type ThreadPoolSchema::NumAllocatedBytes() const
    {
        if (!m_impl)
        {
            return 0;
        }
        std::lock_guard lock(m_impl->m_mutex);
        size_type total = 0;
        for (const ThreadPoolData* data : m_impl->m_threads)
        {
            total += data->m_pool.NumAllocatedBytes();
        }
        return total;
    }
} // namespace VQ
