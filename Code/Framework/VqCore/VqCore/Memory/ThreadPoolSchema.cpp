#include <VqCore/Memory/PoolSchema.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/Internal/PoolAllocation.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/allocator_adapter.h>
#include <VqCore/std/allocator_stateless.h>

#include <mutex>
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
    };

    class ThreadPoolSchemaImpl
    {
    public:
        ThreadPoolSchemaImpl(ThreadPoolSchema::GetThreadPoolData get, ThreadPoolSchema::SetThreadPoolData set, u64 pageSize, u64 minAllocationSize,
            u64 maxAllocationSize)
            : m_getThreadPoolData(get)
            , m_setThreadPoolData(set)
            , m_pageAllocator(&AllocatorInstance<SystemAllocator>::Get())
            , m_pageSize(pageSize)
            , m_minAllocationSize(minAllocationSize)
            , m_maxAllocationSize(maxAllocationSize)
        {
        }

        ~ThreadPoolSchemaImpl()
        {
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

        void OnPageTaken(ThreadPoolPage* page) { page->m_owner = m_getThreadPoolData(); }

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

        ThreadPoolData* CallingThreadData()
        {
            ThreadPoolData* data = m_getThreadPoolData();
            if (!data)
            {
                void* storage = VQStd::stateless_allocator().allocate(sizeof(ThreadPoolData), alignof(ThreadPoolData));
                data = new (storage) ThreadPoolData(this, m_pageSize, m_minAllocationSize, m_maxAllocationSize);
                m_setThreadPoolData(data);
                std::lock_guard lock(m_mutex);
                m_threads.push_back(data);
            }
            return data;
        }

        ThreadPoolPage* PageOf(const void* address) const { return ThreadPoolAllocation::PageOf(address, m_pageSize); }

        //! The page of a block this schema handed out with its owner, else null (reported).
        ThreadPoolPage* OwnedPage(const void* address) const
        {
            ThreadPoolPage* page = PageOf(address);
            if (!ThreadPoolAllocation::IsValid(page))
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

        ThreadPoolSchema::GetThreadPoolData m_getThreadPoolData;
        ThreadPoolSchema::SetThreadPoolData m_setThreadPoolData;
        ThreadPoolPage* m_freePages = nullptr;
        u64 m_numFreePages = 0;
        std::vector<ThreadPoolData*, VQStd::allocator_adapter<ThreadPoolData*, VQStd::stateless_allocator>> m_threads;
        IAllocator* m_pageAllocator;
        u64 m_pageSize;
        u64 m_minAllocationSize;
        u64 m_maxAllocationSize;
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
            ThreadPoolSchemaImpl(m_getThreadPoolData, m_setThreadPoolData, pageSize, minAllocationSize, maxAllocationSize);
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
        const bool known = m_getThreadPoolData() != nullptr;
        ThreadPoolData* data = m_impl->CallingThreadData();
        if (known)
        {
            data->Drain();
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
        if (owner == m_getThreadPoolData())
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
        if (!ThreadPoolAllocation::IsValid(page))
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
        std::lock_guard lock(m_impl->m_mutex);
        if (ThreadPoolData* data = m_getThreadPoolData())
        {
            data->Drain();
            data->m_pool.ReleaseFreePagesInBuckets();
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
