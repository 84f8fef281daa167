#pragma once
// One pool: pages of the page size, aligned to it, carved into equal elements,
// one bucket per multiple of the minimum allocation size. The page header sits
// at the page's end, so the page of any element is found by masking its
// address. Shared by the pool and thread-pool schemas (included by their .cpp
// files only); the schema implementation supplies the free-page list.

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/IAllocator.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <numeric>

namespace VQ::Internal
{
    struct PoolFreeNode
    {
        PoolFreeNode* m_next;
    };

    //! The part of a page header every pool page has, in order.
    struct PoolPageLinks
    {
        void* m_next;
        void* m_prev;
        PoolFreeNode* m_freeLast;
        u64 m_freeCount;
        PoolFreeNode* m_freeFirst;
    };

    constexpr u32 PoolCheckXor = 0xFEEDF00D;

    //! Each schema marks its pages with a key of its own: every page has the same header at the same place,
    //! so a check word made from the address alone would take a block of another schema for one of its own,
    //! link that page into two pools and have both hand out its elements.
    inline u32 NextPoolPageKey()
    {
        static std::atomic<u32> s_nextKey{ 1 };
        return s_nextKey.fetch_add(1, std::memory_order_relaxed);
    }

    //! Both schemas report a block that is not theirs with the same text.
    inline void ReportForeignAddress(const void* address)
    {
        VQ_Error("Memory", false, "Address 0x%08x is not in the ThreadPool!", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    }

    //! Impl provides: PageAllocator(), PageKey(), PopFreePage(), PushFreePage(page), OnPageTaken(page).
    template<class Page, class Impl>
    class PoolAllocation
    {
    public:
        struct Bucket
        {
            u64 m_numPages;
            Page* m_first;
            Page* m_last;
        };

        PoolAllocation(Impl* impl, u64 pageSize, u64 minAllocationSize, u64 maxAllocationSize)
            : m_impl(impl)
            , m_pageSize(pageSize)
        {
            VQ_Assert(impl && impl->PageAllocator(), "We need the page allocator setup!");
            VQ_Assert(pageSize >= maxAllocationSize * 4, "We need to fit at least 4 objects in a pool! Increase your page size! Page %d MaxAllocationSize %d",
                static_cast<int>(pageSize), static_cast<int>(maxAllocationSize));
            VQ_Assert(minAllocationSize == maxAllocationSize || (minAllocationSize & (minAllocationSize - 1)) == 0,
                "Min allocation should be either equal to max allocation size or power of two");
            m_minAllocationSize = minAllocationSize < 8 ? 8 : minAllocationSize;
            m_maxAllocationSize = maxAllocationSize > minAllocationSize ? maxAllocationSize : minAllocationSize;
            m_minAllocationShift = 3;
            if (minAllocationSize >= 16 && minAllocationSize < (u64(1) << 31))
            {
                m_minAllocationShift = 0;
                while ((u64(2) << m_minAllocationShift) <= minAllocationSize)
                {
                    ++m_minAllocationShift;
                }
            }
            else if (minAllocationSize >= (u64(1) << 31))
            {
                m_minAllocationShift = 0;
            }
            VQ_Assert(m_maxAllocationSize % m_minAllocationSize == 0,
                "You need to be able to divide m_maxAllocationSize (%d) / m_minAllocationSize (%d) without fraction!",
                static_cast<int>(m_maxAllocationSize), static_cast<int>(m_minAllocationSize));
            m_numBuckets = m_maxAllocationSize / m_minAllocationSize;
            VQ_Assert(m_numBuckets <= 0xFFFF, "You can't have more than 65535 number of buckets! We need to increase the index size!");
            CreateBuckets();
        }

        ~PoolAllocation()
        {
            if (!m_buckets)
            {
                return;
            }
            // Pages that still hold live blocks are reported and left alone.
            ReleaseFreePagesInBuckets();
            for (u64 i = 0; i < m_numBuckets; ++i)
            {
                Bucket& bucket = m_buckets[i];
                VQ_Assert(bucket.m_first == nullptr, "Found page for bucket %p", static_cast<void*>(&bucket));
            }
            m_impl->PageAllocator()->deallocate(m_buckets, 0, 8);
        }

        PoolAllocation(const PoolAllocation&) = delete;
        PoolAllocation& operator=(const PoolAllocation&) = delete;

        Page* PageOf(const void* address) const { return PageOf(address, m_pageSize); }

        //! The presumed header of the page holding address; null for null.
        static Page* PageOf(const void* address, u64 pageSize)
        {
            if (!address)
            {
                return nullptr;
            }
            const auto start = reinterpret_cast<uintptr_t>(address) & ~static_cast<uintptr_t>(pageSize - 1);
            return reinterpret_cast<Page*>(start + pageSize - sizeof(Page));
        }

        static u32 CheckWord(const Page* page, u32 pageKey)
        {
            return static_cast<u32>(reinterpret_cast<uintptr_t>(page)) ^ PoolCheckXor ^ pageKey;
        }

        //! Whether the page is one of the schema's whose pages carry the key.
        static bool IsValid(const Page* page, u32 pageKey) { return page && page->m_check == CheckWord(page, pageKey); }

        static void* PageStart(Page* page, u64 pageSize) { return reinterpret_cast<char*>(page) + sizeof(Page) - pageSize; }

        AllocateAddress Allocate(u64 byteSize, u64 alignment)
        {
            VQ_Assert(byteSize != 0, "You can not allocate 0 bytes!");
            VQ_Assert(alignment != 0 && (alignment & (alignment - 1)) == 0, "Alignment must be >0 and power of 2!");
            if (alignment == 0)
            {
                alignment = 1; // reported above; served with no alignment demand
            }
            // A size must be a multiple of both the minimum and the alignment, or a minimum that is not a power of
            // two would give an element of a size no bucket holds. Rounded only where it cannot wrap: a size near
            // the top of the range would round to 0.
            const u64 step = alignment <= m_maxAllocationSize ? std::lcm(m_minAllocationSize, alignment) : alignment;
            const bool roundable = step <= m_maxAllocationSize && byteSize <= UINT64_MAX - step;
            const u64 size = roundable ? RoundUp(byteSize == 0 ? 1 : byteSize, step) : std::max(byteSize, step);
            if (size > m_maxAllocationSize)
            {
                VQ_Assert(false, "Allocation size (%llu) is too big (max: %llu) for pools!", static_cast<unsigned long long>(size),
                    static_cast<unsigned long long>(m_maxAllocationSize));
                return {};
            }
            // Creation only reports a page too small for its sizes. Such a page must refuse the element instead
            // of being written outside of, and only a power-of-two page is found again by masking an address.
            if ((m_pageSize & (m_pageSize - 1)) != 0 || m_pageSize < sizeof(Page) || m_pageSize - sizeof(Page) < size)
            {
                VQ_Assert(false, "A pool page of %llu bytes cannot hold an element of %llu bytes!", static_cast<unsigned long long>(m_pageSize),
                    static_cast<unsigned long long>(size));
                return {};
            }
            if (!m_buckets && !CreateBuckets())
            {
                return {};
            }
            // The shift serves only a power-of-two minimum; any other would index past the buckets.
            const u64 bucketIndex = (u64(1) << m_minAllocationShift) == m_minAllocationSize ? (size >> m_minAllocationShift) - 1
                                                                                             : size / m_minAllocationSize - 1;
            Bucket& bucket = m_buckets[bucketIndex];
            Page* page = bucket.m_first;
            if (page && page->m_links.m_freeCount)
            {
                if (page->m_links.m_freeCount == 1 && bucket.m_first != bucket.m_last)
                {
                    Unlink(bucket, page);
                    PushBack(bucket, page);
                }
            }
            else
            {
                page = TakePage(static_cast<u32>(bucketIndex), static_cast<u32>(size));
                if (!page)
                {
                    return {};
                }
                PushFront(bucket, page);
            }
            PoolFreeNode* node = page->m_links.m_freeFirst;
            page->m_links.m_freeFirst = node->m_next;
            if (!page->m_links.m_freeFirst)
            {
                page->m_links.m_freeLast = nullptr;
            }
            --page->m_links.m_freeCount;
            m_numBytesAllocated.store(m_numBytesAllocated.load(std::memory_order_relaxed) + size, std::memory_order_relaxed);
            return { node, size };
        }

        //! The page must be one of this pool's, already validated.
        u64 DeAllocate(Page* page, void* address)
        {
            auto* node = static_cast<PoolFreeNode*>(address);
            const bool wasFull = page->m_links.m_freeCount == 0;
            node->m_next = page->m_links.m_freeFirst;
            page->m_links.m_freeFirst = node;
            if (!page->m_links.m_freeLast)
            {
                page->m_links.m_freeLast = node;
            }
            ++page->m_links.m_freeCount;

            Bucket& bucket = m_buckets[page->m_bucketIndex];
            if (wasFull && bucket.m_first != page)
            {
                Unlink(bucket, page);
                PushFront(bucket, page);
            }
            if (page->m_links.m_freeCount == page->m_maxElements)
            {
                if (bucket.m_first != page)
                {
                    Unlink(bucket, page);
                    if (bucket.m_first && bucket.m_first->m_links.m_freeCount)
                    {
                        m_impl->PushFreePage(page);
                    }
                    else
                    {
                        PushFront(bucket, page);
                    }
                }
                else
                {
                    auto* next = static_cast<Page*>(page->m_links.m_next);
                    if (!next || next->m_links.m_freeCount != next->m_maxElements)
                    {
                        Unlink(bucket, page);
                        m_impl->PushFreePage(page);
                    }
                }
            }
            const u64 size = page->m_elementSize;
            m_numBytesAllocated.store(m_numBytesAllocated.load(std::memory_order_relaxed) - size, std::memory_order_relaxed);
            return size;
        }

        //! Returns every entirely free page still in a bucket to the page allocator.
        void ReleaseFreePagesInBuckets()
        {
            for (u64 i = 0; m_buckets && i < m_numBuckets; ++i)
            {
                Bucket& bucket = m_buckets[i];
                for (Page* page = bucket.m_first; page;)
                {
                    auto* next = static_cast<Page*>(page->m_links.m_next);
                    if (page->m_links.m_freeCount == page->m_maxElements)
                    {
                        Unlink(bucket, page);
                        m_impl->PageAllocator()->deallocate(PageStart(page, m_pageSize), 0, m_pageSize);
                    }
                    page = next;
                }
            }
        }

        u64 NumAllocatedBytes() const { return m_numBytesAllocated.load(std::memory_order_relaxed); }
        u64 PageSize() const { return m_pageSize; }
        u64 MinAllocationSize() const { return m_minAllocationSize; }
        u64 MaxAllocationSize() const { return m_maxAllocationSize; }
        u64 NumBuckets() const { return m_numBuckets; }
        const Bucket& GetBucket(u64 index) const { return m_buckets[index]; }

    private:
        static u64 RoundUp(u64 value, u64 multiple) { return (value + multiple - 1) / multiple * multiple; }

        bool CreateBuckets()
        {
            // Creation only reports too many buckets; a table whose size does not fit in a size would be
            // allocated a few bytes long and every bucket written past it.
            if (m_numBuckets > SIZE_MAX / sizeof(Bucket))
            {
                VQ_Assert(false, "A pool of %llu buckets cannot hold its bucket table!", static_cast<unsigned long long>(m_numBuckets));
                return false;
            }
            m_buckets = static_cast<Bucket*>(static_cast<void*>(m_impl->PageAllocator()->allocate(sizeof(Bucket) * m_numBuckets, 8)));
            for (u64 i = 0; m_buckets && i < m_numBuckets; ++i)
            {
                m_buckets[i] = Bucket{ 0, nullptr, nullptr };
            }
            return m_buckets != nullptr;
        }

        Page* TakePage(u32 bucketIndex, u32 elementSize)
        {
            Page* page = m_impl->PopFreePage();
            if (page)
            {
                if (page->m_bucketIndex != bucketIndex)
                {
                    ThreadElements(page, bucketIndex, elementSize);
                }
            }
            else
            {
                void* start = m_impl->PageAllocator()->allocate(m_pageSize, m_pageSize);
                if (!start)
                {
                    return nullptr;
                }
                page = new (static_cast<char*>(start) + m_pageSize - sizeof(Page)) Page();
                page->m_check = CheckWord(page, m_impl->PageKey());
                ThreadElements(page, bucketIndex, elementSize);
            }
            m_impl->OnPageTaken(page);
            return page;
        }

        void ThreadElements(Page* page, u32 bucketIndex, u32 elementSize)
        {
            page->m_bucketIndex = bucketIndex;
            page->m_elementSize = elementSize;
            page->m_maxElements = static_cast<u32>((m_pageSize - sizeof(Page)) / elementSize);
            char* start = static_cast<char*>(PageStart(page, m_pageSize));
            PoolFreeNode* previous = nullptr;
            for (u32 i = 0; i < page->m_maxElements; ++i)
            {
                auto* node = reinterpret_cast<PoolFreeNode*>(start + static_cast<u64>(i) * elementSize);
                node->m_next = nullptr;
                if (previous)
                {
                    previous->m_next = node;
                }
                else
                {
                    page->m_links.m_freeFirst = node;
                }
                previous = node;
            }
            page->m_links.m_freeLast = previous;
            page->m_links.m_freeCount = page->m_maxElements;
        }

        static void PushFront(Bucket& bucket, Page* page)
        {
            page->m_links.m_prev = nullptr;
            page->m_links.m_next = bucket.m_first;
            if (bucket.m_first)
            {
                bucket.m_first->m_links.m_prev = page;
            }
            else
            {
                bucket.m_last = page;
            }
            bucket.m_first = page;
            ++bucket.m_numPages;
        }

        static void PushBack(Bucket& bucket, Page* page)
        {
            page->m_links.m_next = nullptr;
            page->m_links.m_prev = bucket.m_last;
            if (bucket.m_last)
            {
                bucket.m_last->m_links.m_next = page;
            }
            else
            {
                bucket.m_first = page;
            }
            bucket.m_last = page;
            ++bucket.m_numPages;
        }

        static void Unlink(Bucket& bucket, Page* page)
        {
            auto* next = static_cast<Page*>(page->m_links.m_next);
            auto* prev = static_cast<Page*>(page->m_links.m_prev);
            if (prev)
            {
                prev->m_links.m_next = next;
            }
            else
            {
                bucket.m_first = next;
            }
            if (next)
            {
                next->m_links.m_prev = prev;
            }
            else
            {
                bucket.m_last = prev;
            }
            page->m_links.m_next = page->m_links.m_prev = nullptr;
            --bucket.m_numPages;
        }

        Impl* m_impl;
        u64 m_pageSize;
        u64 m_minAllocationShift = 3;
        u64 m_minAllocationSize = 8;
        u64 m_maxAllocationSize = 8;
        u64 m_numBuckets = 0;
        Bucket* m_buckets = nullptr;
        std::atomic<u64> m_numBytesAllocated{ 0 };
    };
} // namespace VQ::Internal
