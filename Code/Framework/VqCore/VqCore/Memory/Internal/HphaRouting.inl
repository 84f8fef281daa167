// Entry points of the HPHA heap: routing between buckets and tree, the
// purge-and-retry, and the hooks into the debug records (no-ops in the plain
// heap). Included by HphaSchema.cpp only.

namespace VQ
{
    template<bool D>
    HphaSchemaBase<D>::HpAllocator::HpAllocator() = default;

    template<bool D>
    HphaSchemaBase<D>::HpAllocator::~HpAllocator()
    {
        if constexpr (D)
        {
            report();
            check();
        }
        bucket_purge();
        tree_purge();
        if constexpr (D)
        {
            for (size_t i = 0; i < NUM_BUCKETS; ++i)
            {
                HPHA_ASSERT_REASON(mBuckets[i].page_list_empty(), "mBuckets[i].page_list_empty()", "small object leak");
            }
            if (!mFreeTree.empty())
            {
                if (Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
                {
                    for (free_node* node = mFreeTree.first(); node; node = mFreeTree.successor(node))
                    {
                        VQ_Printf("HPHA", "Block in free tree: %p, size=%zi bytes", static_cast<void*>(node->get_block()),
                            static_cast<ssize_t>(node->size()));
                    }
                }
                HPHA_ASSERT(mFreeTree.empty(), "mFreeTree.empty()");
            }
            mDebugMap.clear();
        }
        // Blocks still in use keep their chunks; their free neighbours are only forgotten.
        mFreeTree.clear();
    }

    template<bool D>
    void* HphaSchemaBase<D>::HpAllocator::SystemAlloc(size_t size, size_t alignment)
    {
        constexpr size_t PageAlignment = 65536;
        VQ_Assert(alignment % PageAlignment == 0, "Invalid allocation/page alignment %d should be a multiple of %d!",
            static_cast<int>(alignment), static_cast<int>(PageAlignment));
        return memalign(alignment, size);
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::SystemFree(void* ptr)
    {
        ::free(ptr);
    }

    template<bool D>
    unsigned HphaSchemaBase<D>::HpAllocator::aligned_bucket(size_t size, size_t alignment)
    {
        size_t m = std::max<size_t>(size, 8);
        if (alignment > 8)
        {
            m = (m + alignment - 1) & ~(alignment - 1);
        }
        return m > MAX_SMALL_ALLOCATION ? unsigned(NUM_BUCKETS) : bucket_spacing_function(m);
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::usable_size(void* ptr) const
    {
        return ptr_in_bucket(ptr) ? bucket_ptr_size(ptr) : tree_ptr_size(ptr);
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::allocate(size_type byteSize, align_type alignment)
    {
        AllocateAddress result = alloc(byteSize, alignment);
        if (!result)
        {
            purge();
            result = alloc(byteSize, alignment);
        }
        return result;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::alloc(size_t size, size_t alignment)
    {
        HPHA_ASSERT((alignment & (alignment - 1)) == 0, "(alignment & (alignment - 1)) == 0");
        if ((alignment & (alignment - 1)) != 0 || size == 0 || size > MAX_REQUEST || alignment > MAX_REQUEST)
        {
            return {};
        }
        if (alignment <= 8)
        {
            return alloc(size);
        }
        AllocateAddress result;
        debug_source source;
        if (!is_small_allocation(size) || alignment > MAX_SMALL_ALLOCATION)
        {
            result = tree_alloc_aligned(size + MEMORY_GUARD_SIZE, alignment);
            source = DEBUG_SOURCE_TREE;
        }
        else
        {
            result = bucket_alloc_direct(aligned_bucket(size + MEMORY_GUARD_SIZE, alignment));
            source = DEBUG_SOURCE_BUCKETS;
        }
        debug_add(result, size, source, DEBUG_FLAGS_ALL);
        return result;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::alloc(size_t size)
    {
        if (size == 0 || size > MAX_REQUEST)
        {
            return {};
        }
        AllocateAddress result;
        debug_source source;
        if (!is_small_allocation(size))
        {
            result = tree_alloc(size + MEMORY_GUARD_SIZE);
            source = DEBUG_SOURCE_TREE;
        }
        else
        {
            result = bucket_alloc_direct(bucket_spacing_function(std::max<size_t>(size + MEMORY_GUARD_SIZE, 8)));
            source = DEBUG_SOURCE_BUCKETS;
        }
        debug_add(result, size, source, DEBUG_FLAGS_ALL);
        return result;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::size_type HphaSchemaBase<D>::HpAllocator::deallocate(
        pointer ptr, size_type byteSize, align_type alignment)
    {
        if (!ptr)
        {
            return 0;
        }
        if (byteSize == 0)
        {
            return free(ptr);
        }
        if (alignment == 0)
        {
            return free(ptr, byteSize);
        }
        return free(ptr, byteSize, alignment);
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::size_type HphaSchemaBase<D>::HpAllocator::free(void* ptr)
    {
        if (!ptr)
        {
            return 0;
        }
        const bool inBucket = ptr_in_bucket(ptr);
        if constexpr (D)
        {
            const debug_info info =
                debug_remove(ptr, DEBUG_UNKNOWN_SIZE, inBucket ? DEBUG_SOURCE_BUCKETS : DEBUG_SOURCE_TREE, DEBUG_FLAGS_ALL);
            if (info.source == DEBUG_SOURCE_UNKNOWN)
            {
                return 0; // reported: released twice or never ours
            }
        }
        return inBucket ? bucket_free(ptr) : tree_free(ptr);
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::size_type HphaSchemaBase<D>::HpAllocator::free(void* ptr, size_t size)
    {
        if (!ptr)
        {
            return 0;
        }
        if (!is_small_allocation(size))
        {
            if (ptr_in_bucket(ptr))
            {
                HPHA_ASSERT(false, "!ptr_in_bucket(ptr)");
                // The caller's size is wrong; a tree release of an element would lose it, so it goes back to its page.
                return free(ptr);
            }
            if constexpr (D)
            {
                if (debug_remove(ptr, size, DEBUG_SOURCE_TREE, DEBUG_FLAGS_ALL).source == DEBUG_SOURCE_UNKNOWN)
                {
                    return 0;
                }
            }
            return tree_free(ptr);
        }
        if (!ptr_in_bucket(ptr))
        {
            HPHA_ASSERT(false, "ptr_in_bucket(ptr)");
            // The caller's size is wrong; releasing by a page header that is not
            // one would corrupt a bucket, so the block goes back where it came from.
            return free(ptr);
        }
        if constexpr (D)
        {
            if (debug_remove(ptr, size, DEBUG_SOURCE_BUCKETS, DEBUG_FLAGS_ALL).source == DEBUG_SOURCE_UNKNOWN)
            {
                return 0;
            }
        }
        return bucket_free_direct(ptr, bucket_spacing_function(std::max<size_t>(size + MEMORY_GUARD_SIZE, 8)));
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::size_type HphaSchemaBase<D>::HpAllocator::free(void* ptr, size_t size, size_t alignment)
    {
        if (!ptr)
        {
            return 0;
        }
        if (!is_small_allocation(size) || alignment > MAX_SMALL_ALLOCATION)
        {
            if (ptr_in_bucket(ptr))
            {
                HPHA_ASSERT(false, "!ptr_in_bucket(ptr)");
                return free(ptr);
            }
            if constexpr (D)
            {
                if (debug_remove(ptr, size, DEBUG_SOURCE_TREE, DEBUG_FLAGS_ALL).source == DEBUG_SOURCE_UNKNOWN)
                {
                    return 0;
                }
            }
            return tree_free(ptr);
        }
        if (!ptr_in_bucket(ptr))
        {
            HPHA_ASSERT_REASON(false, "ptr_in_bucket(ptr)", "small object ptr not in a bucket");
            return free(ptr);
        }
        if constexpr (D)
        {
            if (debug_remove(ptr, size, DEBUG_SOURCE_BUCKETS, DEBUG_FLAGS_ALL).source == DEBUG_SOURCE_UNKNOWN)
            {
                return 0;
            }
        }
        return bucket_free_direct(ptr, aligned_bucket(size + MEMORY_GUARD_SIZE, alignment));
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::reallocate(pointer ptr, size_type newSize, align_type alignment)
    {
        AllocateAddress result = realloc(ptr, newSize, alignment);
        if (newSize != 0 && !result)
        {
            purge();
            result = realloc(ptr, newSize, alignment);
        }
        return result;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::realloc(void* ptr, size_t size, size_t alignment)
    {
        HPHA_ASSERT((alignment & (alignment - 1)) == 0, "(alignment & (alignment - 1)) == 0");
        if ((alignment & (alignment - 1)) != 0 || size > MAX_REQUEST || alignment > MAX_REQUEST)
        {
            return {};
        }
        if (alignment <= 8)
        {
            return realloc(ptr, size);
        }
        if (!ptr)
        {
            return alloc(size, alignment);
        }
        if (size == 0)
        {
            free(ptr);
            return {};
        }
        // A block without a record lies among the free ones (or is no block of ours): resizing it would hand it
        // out a second time.
        if (!debug_check(ptr))
        {
            return {};
        }
        if ((reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) != 0)
        {
            const AllocateAddress moved = alloc(size, alignment);
            if (!moved)
            {
                return {};
            }
            std::memcpy(moved.m_value, ptr, std::min(usable_size(ptr), size));
            free(ptr);
            return moved;
        }
        if (!ptr_in_bucket(ptr))
        {
            const size_t oldUsable = ptr_get_block_header(ptr)->size() - MEMORY_GUARD_SIZE;
            if (!is_small_allocation(size) || alignment > MAX_SMALL_ALLOCATION)
            {
                const debug_info old = debug_remove(ptr, DEBUG_UNKNOWN_SIZE, DEBUG_SOURCE_TREE, DEBUG_FLAGS_GUARD_CHECK);
                const AllocateAddress result = tree_realloc_aligned(ptr, size + MEMORY_GUARD_SIZE, alignment);
                debug_add(result ? result.m_value : ptr, result ? size : old.size, DEBUG_SOURCE_TREE, 0);
                return result;
            }
            const AllocateAddress result = bucket_alloc_direct(aligned_bucket(size + MEMORY_GUARD_SIZE, alignment));
            if (!result)
            {
                return {};
            }
            debug_add(result, size, DEBUG_SOURCE_BUCKETS, DEBUG_FLAGS_FILL);
            HPHA_ASSERT(size <= oldUsable, "size <= ptr_get_block_header(ptr)->size() - MEMORY_GUARD_SIZE");
            std::memcpy(result.m_value, ptr, std::min(size, oldUsable));
            debug_remove(ptr, DEBUG_UNKNOWN_SIZE, DEBUG_SOURCE_TREE, DEBUG_FLAGS_ALL);
            tree_free(ptr);
            return result;
        }
        const size_t elementUsable = ptr_get_page(ptr)->elem_size() - MEMORY_GUARD_SIZE;
        if (is_small_allocation(size) && alignment <= MAX_SMALL_ALLOCATION)
        {
            const debug_info old = debug_remove(ptr, DEBUG_UNKNOWN_SIZE, DEBUG_SOURCE_BUCKETS, DEBUG_FLAGS_GUARD_CHECK);
            const AllocateAddress result =
                bucket_realloc_aligned(ptr, std::max<size_t>(size + MEMORY_GUARD_SIZE, 8), alignment);
            debug_add(result ? result.m_value : ptr, result ? size : old.size, DEBUG_SOURCE_BUCKETS, 0);
            return result;
        }
        const AllocateAddress result = tree_alloc_aligned(size + MEMORY_GUARD_SIZE, alignment);
        if (!result)
        {
            return {};
        }
        debug_add(result, size, DEBUG_SOURCE_TREE, DEBUG_FLAGS_FILL);
        HPHA_ASSERT(size >= elementUsable, "size >= (ptr_get_page(ptr)->elem_size() - MEMORY_GUARD_SIZE)");
        std::memcpy(result.m_value, ptr, std::min(size, elementUsable));
        debug_remove(ptr, DEBUG_UNKNOWN_SIZE, DEBUG_SOURCE_BUCKETS, DEBUG_FLAGS_ALL);
        bucket_free(ptr);
        return result;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::realloc(void* ptr, size_t size)
    {
        if (!ptr)
        {
            return alloc(size);
        }
        if (size > MAX_REQUEST)
        {
            return {};
        }
        if (size == 0)
        {
            free(ptr);
            return {};
        }
        // As above: no record, no block to resize.
        if (!debug_check(ptr))
        {
            return {};
        }
        if (ptr_in_bucket(ptr))
        {
            const size_t elementUsable = ptr_get_page(ptr)->elem_size() - MEMORY_GUARD_SIZE;
            if (!is_small_allocation(size))
            {
                const AllocateAddress result = tree_alloc(size + MEMORY_GUARD_SIZE);
                if (!result)
                {
                    return {};
                }
                debug_add(result, size, DEBUG_SOURCE_TREE, DEBUG_FLAGS_FILL);
                std::memcpy(result.m_value, ptr, elementUsable);
                debug_remove(ptr, DEBUG_UNKNOWN_SIZE, DEBUG_SOURCE_BUCKETS, DEBUG_FLAGS_ALL);
                bucket_free(ptr);
                return result;
            }
            const debug_info old = debug_remove(ptr, DEBUG_UNKNOWN_SIZE, DEBUG_SOURCE_BUCKETS, DEBUG_FLAGS_GUARD_CHECK);
            const AllocateAddress result = bucket_realloc(ptr, std::max<size_t>(size + MEMORY_GUARD_SIZE, 8));
            debug_add(result ? result.m_value : ptr, result ? size : old.size, DEBUG_SOURCE_BUCKETS, 0);
            return result;
        }
        if (!is_small_allocation(size))
        {
            const debug_info old = debug_remove(ptr, DEBUG_UNKNOWN_SIZE, DEBUG_SOURCE_TREE, DEBUG_FLAGS_GUARD_CHECK);
            const AllocateAddress result = tree_realloc(ptr, size + MEMORY_GUARD_SIZE);
            debug_add(result ? result.m_value : ptr, result ? size : old.size, DEBUG_SOURCE_TREE, 0);
            return result;
        }
        const size_t oldUsable = ptr_get_block_header(ptr)->size() - MEMORY_GUARD_SIZE;
        const AllocateAddress result = bucket_alloc(std::max<size_t>(size + MEMORY_GUARD_SIZE, 8));
        if (!result)
        {
            return {};
        }
        debug_add(result, size, DEBUG_SOURCE_BUCKETS, DEBUG_FLAGS_FILL);
        HPHA_ASSERT(size <= oldUsable, "size <= ptr_get_block_header(ptr)->size() - MEMORY_GUARD_SIZE");
        std::memcpy(result.m_value, ptr, std::min(size, oldUsable));
        debug_remove(ptr, DEBUG_UNKNOWN_SIZE, DEBUG_SOURCE_TREE, DEBUG_FLAGS_ALL);
        tree_free(ptr);
        return result;
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::size(void* ptr) const
    {
        if (!ptr)
        {
            return 0;
        }
        debug_check(ptr);
        return usable_size(ptr);
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::size_type HphaSchemaBase<D>::HpAllocator::get_allocated_size(
        pointer ptr, align_type alignment) const
    {
        VQ_UNUSED(alignment);
        return size(ptr);
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::resize(void* ptr, size_t size)
    {
        if (!ptr)
        {
            return 0;
        }
        HPHA_ASSERT(size > 0, "size > 0");
        // As for a reallocation: a block without a record lies among the free ones, and growing it would hand
        // it out a second time.
        if (!debug_check(ptr))
        {
            return 0;
        }
        size_t newSize;
        debug_source source;
        if (ptr_in_bucket(ptr))
        {
            newSize = ptr_get_page(ptr)->elem_size() - MEMORY_GUARD_SIZE;
            source = DEBUG_SOURCE_BUCKETS;
            debug_remove(ptr, DEBUG_UNKNOWN_SIZE, source, DEBUG_FLAGS_GUARD_CHECK);
        }
        else
        {
            // The guard is checked before a shrink can overwrite it. A tree block
            // never shrinks into the bucket range.
            source = DEBUG_SOURCE_TREE;
            debug_remove(ptr, DEBUG_UNKNOWN_SIZE, source, DEBUG_FLAGS_GUARD_CHECK);
            // Never more than any memory holds, so that the size cannot wrap round to a shrink.
            const size_t wanted = std::min(std::max<size_t>(size, MAX_SMALL_ALLOCATION + 8), MAX_REQUEST);
            newSize = tree_resize(ptr, wanted + MEMORY_GUARD_SIZE) - MEMORY_GUARD_SIZE;
        }
        debug_add(ptr, newSize, source, 0);
        return newSize;
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::allocated() const
    {
        return bucket_allocated_bytes() + tree_allocated_bytes();
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::purge()
    {
        bucket_purge();
        tree_purge();
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::GetMaxAllocationSize()
    {
        purge();
        return std::max(bucket_get_max_allocation(), tree_get_max_allocation());
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::GetUnAllocatedMemory(bool print) const
    {
        return bucket_get_unused_memory(print) + tree_get_unused_memory(print);
    }
} // namespace VQ
