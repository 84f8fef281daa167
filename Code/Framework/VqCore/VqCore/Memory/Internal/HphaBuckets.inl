// Small-block buckets of the HPHA heap; included by HphaSchema.cpp only.

namespace VQ
{
    template<bool D>
    HphaSchemaBase<D>::HpAllocator::page::page(size_t elemSize, size_t pageSize)
    {
        this->mNext = nullptr;
        this->mPrev = nullptr;
        mBucketIndex = static_cast<u16>(elemSize / 8 - 1);
        mUseCount = 0;
        // The last element ends at the page end; the slack sits after the header.
        unsigned char* const pageStart = reinterpret_cast<unsigned char*>(this);
        unsigned char* const first = pageStart + sizeof(page) + (pageSize - sizeof(page)) % elemSize;
        unsigned char* const end = pageStart + pageSize;
        for (unsigned char* element = first; element < end; element += elemSize)
        {
            unsigned char* const following = element + elemSize;
            *reinterpret_cast<void**>(element) = following < end ? following : nullptr;
        }
        mFreeList = first;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::page::dec_ref()
    {
        HPHA_ASSERT(mUseCount > 0, "mUseCount > 0");
        --mUseCount;
    }

    template<bool D>
    HphaSchemaBase<D>::HpAllocator::bucket::bucket()
    {
        mPageList.mNext = &mPageList;
        mPageList.mPrev = &mPageList;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::bucket::add_free_page(page* p)
    {
        p->mPrev = &mPageList;
        p->mNext = mPageList.mNext;
        mPageList.mNext->mPrev = p;
        mPageList.mNext = p;
        ++mPageCount;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::bucket::push_back(page* p)
    {
        p->mNext = &mPageList;
        p->mPrev = mPageList.mPrev;
        mPageList.mPrev->mNext = p;
        mPageList.mPrev = p;
        ++mPageCount;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::bucket::unlink(page* p)
    {
        p->mPrev->mNext = p->mNext;
        p->mNext->mPrev = p->mPrev;
        p->mNext = nullptr;
        p->mPrev = nullptr;
        --mPageCount;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::page* HphaSchemaBase<D>::HpAllocator::bucket::get_free_page()
    {
        if (!page_list_empty())
        {
            page* p = page_list_begin();
            if (p->mFreeList)
            {
                return p;
            }
        }
        return nullptr;
    }

    template<bool D>
    void* HphaSchemaBase<D>::HpAllocator::bucket::alloc(page* p)
    {
        HPHA_ASSERT(p && p->mFreeList, "p && p->mFreeList");
        if (!p || !p->mFreeList)
        {
            return nullptr;
        }
        p->inc_ref();
        void* element = p->mFreeList;
        p->mFreeList = *static_cast<void**>(element);
        if (!p->mFreeList)
        {
            // Full pages wait at the back of the list.
            unlink(p);
            push_back(p);
        }
        return element;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::bucket::free(page* p, void* ptr)
    {
        *static_cast<void**>(ptr) = p->mFreeList;
        p->mFreeList = ptr;
    }

    template<bool D>
    bool HphaSchemaBase<D>::HpAllocator::ptr_in_bucket(const void* ptr) const
    {
        return mBucketPages.Contains(ptr);
    }

    template<bool D>
    void* HphaSchemaBase<D>::HpAllocator::bucket_system_alloc()
    {
        return SystemAlloc(m_poolPageSize, m_poolPageSize);
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::bucket_system_free(void* ptr)
    {
        HPHA_ASSERT(ptr, "ptr");
        if (ptr)
        {
            SystemFree(ptr);
        }
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::page* HphaSchemaBase<D>::HpAllocator::bucket_grow(size_t elemSize)
    {
        HPHA_ASSERT((m_poolPageSize - sizeof(page)) / elemSize <= std::numeric_limits<unsigned short>::max(),
            "(m_poolPageSize - sizeof(page)) / elemSize <= VQStd::numeric_limits<unsigned short>::max()");
        void* ptr = bucket_system_alloc();
        if (!ptr)
        {
            return nullptr;
        }
        HPHA_ASSERT((reinterpret_cast<size_t>(ptr) & (m_poolPageSize - 1)) == 0, "((size_t)ptr & (m_poolPageSize - 1)) == 0");
        page* const p = new (ptr) page(elemSize, m_poolPageSize);
        // The header is complete before the map names the page.
        if (!mBucketPages.Insert(p))
        {
            bucket_system_free(ptr);
            return nullptr;
        }
        return p;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::bucket_alloc(size_t size)
    {
        HPHA_ASSERT(size <= MAX_SMALL_ALLOCATION, "size <= MAX_SMALL_ALLOCATION");
        const unsigned bi = bucket_spacing_function(size);
        HPHA_ASSERT(bi < NUM_BUCKETS, "bi < NUM_BUCKETS");
        if (size == 0 || bi >= NUM_BUCKETS)
        {
            return {};
        }
        const AllocateAddress result = bucket_alloc_direct(bi);
        HPHA_ASSERT(!result || result.m_size >= size, "p->elem_size() >= size");
        return result;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::bucket_alloc_direct(unsigned bi)
    {
        HPHA_ASSERT(bi < NUM_BUCKETS, "bi < NUM_BUCKETS");
        if (bi >= NUM_BUCKETS)
        {
            return {};
        }
        bucket& b = mBuckets[bi];
        const size_t elemSize = bucket_spacing_function_inverse(bi);
        std::lock_guard<std::mutex> lock(b.get_lock());
        page* p = b.get_free_page();
        if (!p)
        {
            p = bucket_grow(elemSize);
            if (!p)
            {
                return {};
            }
            b.add_free_page(p);
        }
        mBucketAllocatedBytes.fetch_add(elemSize, std::memory_order_relaxed);
        return { b.alloc(p), elemSize };
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::size_type HphaSchemaBase<D>::HpAllocator::bucket_free(void* ptr)
    {
        return bucket_free_direct(ptr, ptr_get_page(ptr)->bucket_index());
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::size_type HphaSchemaBase<D>::HpAllocator::bucket_free_direct(void* ptr, unsigned bi)
    {
        page* p = ptr_get_page(ptr);
        HPHA_ASSERT(bi < NUM_BUCKETS, "bi < NUM_BUCKETS");
        if (bi != p->bucket_index())
        {
            HPHA_ASSERT(bi == p->bucket_index(), "bi == p->bucket_index()");
            // The page knows its own bucket; updating another bucket's list would corrupt it.
            bi = p->bucket_index();
        }
        if (bi >= NUM_BUCKETS)
        {
            return 0;
        }
        bucket& b = mBuckets[bi];
        const size_t elemSize = p->elem_size();
        std::lock_guard<std::mutex> lock(b.get_lock());
        mBucketAllocatedBytes.fetch_sub(elemSize, std::memory_order_relaxed);
        const bool wasFull = p->mFreeList == nullptr;
        b.free(p, ptr);
        p->dec_ref();
        if (wasFull)
        {
            b.unlink(p);
            b.add_free_page(p);
        }
        return elemSize;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::bucket_realloc(void* ptr, size_t size)
    {
        const size_t elemSize = ptr_get_page(ptr)->elem_size();
        if (size == elemSize)
        {
            return { ptr, size };
        }
        const AllocateAddress result = bucket_alloc(size);
        if (!result)
        {
            return {};
        }
        std::memcpy(result.m_value, ptr, std::min(elemSize, size) - MEMORY_GUARD_SIZE);
        bucket_free(ptr);
        return result;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::bucket_realloc_aligned(void* ptr, size_t size, size_t alignment)
    {
        const size_t elemSize = ptr_get_page(ptr)->elem_size();
        if (size == elemSize && (size & (alignment - 1)) == 0)
        {
            return { ptr, size };
        }
        const AllocateAddress result = bucket_alloc_direct(aligned_bucket(size, alignment));
        if (!result)
        {
            return {};
        }
        std::memcpy(result.m_value, ptr, std::min(elemSize, size) - MEMORY_GUARD_SIZE);
        bucket_free(ptr);
        return result;
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::bucket_ptr_size(void* ptr) const
    {
        page* p = ptr_get_page(ptr);
        const unsigned bi = p->bucket_index();
        HPHA_ASSERT(bi < NUM_BUCKETS, "p->bucket_index() < NUM_BUCKETS");
        if (bi >= NUM_BUCKETS)
        {
            return 0;
        }
        std::lock_guard<std::mutex> lock(mBuckets[bi].get_lock());
        return p->elem_size() - MEMORY_GUARD_SIZE;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::bucket_purge()
    {
        for (size_t bi = 0; bi < NUM_BUCKETS; ++bi)
        {
            bucket& b = mBuckets[bi];
            std::lock_guard<std::mutex> lock(b.get_lock());
            // Full pages stand at the back, so the walk ends at the first of them.
            page_link* link = b.page_list_begin();
            while (link != b.page_list_end())
            {
                page* p = static_cast<page*>(link);
                if (!p->mFreeList)
                {
                    break;
                }
                link = p->mNext;
                if (p->empty())
                {
                    b.unlink(p);
                    mBucketPages.Erase(p);
                    bucket_system_free(p);
                }
            }
        }
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::bucket_get_max_allocation() const
    {
        for (size_t bi = NUM_BUCKETS; bi-- > 0;)
        {
            bucket& b = mBuckets[bi];
            std::lock_guard<std::mutex> lock(b.get_lock());
            if (!b.page_list_empty() && b.page_list_begin()->mFreeList)
            {
                return bucket_spacing_function_inverse(bi);
            }
        }
        return 0;
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::bucket_get_unused_memory(bool print) const
    {
        size_t unused = 0;
        // A bucket's lines are printed once its lock is let go: the trace that is told may take an element of that
        // bucket, which takes the lock. The lines' memory comes from the C library, not from this heap.
        struct PageLine
        {
            const void* m_page;
            size_t m_available;
        };
        std::vector<PageLine, VQStd::allocator_adapter<PageLine, VQStd::stateless_allocator>> lines;
        const bool printing = print && Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        for (size_t bi = NUM_BUCKETS; bi-- > 0;)
        {
            bucket& b = mBuckets[bi];
            const size_t elemSize = bucket_spacing_function_inverse(bi);
            {
                std::lock_guard<std::mutex> lock(b.get_lock());
                for (const page_link* link = b.page_list_begin(); link != b.page_list_end(); link = link->mNext)
                {
                    const page* p = static_cast<const page*>(link);
                    if (!p->mFreeList)
                    {
                        break;
                    }
                    const size_t available = (m_poolPageSize - sizeof(page)) - p->count() * elemSize;
                    unused += available;
                    if (printing)
                    {
                        lines.push_back({ p, available });
                    }
                }
            }
            for (const PageLine& line : lines)
            {
                VQ_Printf("System", "Unused Bucket %d page %p elementSize: %d available: %d elements\n", static_cast<int>(bi), line.m_page,
                    static_cast<int>(elemSize), static_cast<int>(line.m_available / elemSize));
            }
            lines.clear();
        }
        return unused;
    }
} // namespace VQ
