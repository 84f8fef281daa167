// Tree allocator of the HPHA heap; included by HphaSchema.cpp only. Every
// operation holds the recursive tree lock for its whole run.

namespace VQ
{
    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::block_header::set_size(size_t size)
    {
        HPHA_ASSERT((size & BL_FLAG_MASK) == 0, "(size & BL_FLAG_MASK) == 0");
        mSizeAndFlags = (mSizeAndFlags & BL_FLAG_MASK) | (size & ~BL_FLAG_MASK);
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::block_header::set_next(block_header* next)
    {
        HPHA_ASSERT(reinterpret_cast<unsigned char*>(next) >= mem(), "next >= mem()");
        set_size(static_cast<size_t>(reinterpret_cast<unsigned char*>(next) - mem()));
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::block_header::link_after(block_header* bl)
    {
        block_header* const following = bl->next();
        mPrev = bl;
        bl->set_next(this);
        set_next(following);
        following->mPrev = this;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::block_header::unlink()
    {
        block_header* const following = next();
        mPrev->set_next(following);
        following->mPrev = mPrev;
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::tree_round(size_t size)
    {
        return (std::max(size, sizeof(free_node)) + 15) & ~size_t(15);
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::aligned_offset(const void* mem, size_t alignment)
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(mem);
        const uintptr_t mask = alignment - 1;
        size_t off = ((p + mask) & ~mask) - p;
        if (off >= 1 && off < SPLIT_THRESHOLD)
        {
            // No room for a free block in front: go to the next aligned position.
            off = ((p + SPLIT_THRESHOLD + mask) & ~mask) - p;
        }
        return off;
    }

    template<bool D>
    void* HphaSchemaBase<D>::HpAllocator::tree_system_alloc(size_t size)
    {
        return SystemAlloc(size, m_treePageAlignment);
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::tree_system_free(void* ptr, size_t size)
    {
        VQ_UNUSED(size);
        HPHA_ASSERT(ptr, "ptr");
        if (ptr)
        {
            SystemFree(ptr);
        }
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::block_header* HphaSchemaBase<D>::HpAllocator::tree_add_block(void* mem, size_t size)
    {
        auto* front = static_cast<block_header*>(mem);
        front->mPrev = nullptr;
        front->mSizeAndFlags = BL_USED;
        auto* bl = reinterpret_cast<block_header*>(static_cast<unsigned char*>(mem) + sizeof(block_header));
        bl->mPrev = front;
        bl->mSizeAndFlags = 0;
        bl->set_size(size - 3 * sizeof(block_header));
        auto* back = reinterpret_cast<block_header*>(static_cast<unsigned char*>(mem) + size - sizeof(block_header));
        back->mPrev = bl;
        back->mSizeAndFlags = BL_USED;
        return bl;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::block_header* HphaSchemaBase<D>::HpAllocator::tree_grow(size_t n)
    {
        const size_t sizeWithBlockHeaders = n + 3 * sizeof(block_header);
        size_t newSize = sizeWithBlockHeaders;
        if (newSize < m_treePageSize)
        {
            newSize = (newSize + m_treePageSize - 1) & ~(m_treePageSize - 1);
            HPHA_ASSERT(newSize >= sizeWithBlockHeaders, "newSize >= sizeWithBlockHeaders");
        }
        void* mem = tree_system_alloc(newSize);
        return mem ? tree_add_block(mem, newSize) : nullptr;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::block_header* HphaSchemaBase<D>::HpAllocator::tree_grow_aligned(size_t n, size_t alignment)
    {
        size_t sizeWithBlockHeaders;
        if (alignment < 64)
        {
            sizeWithBlockHeaders = n + 48;
        }
        else if (alignment == 64)
        {
            sizeWithBlockHeaders = n + 144;
        }
        else
        {
            sizeWithBlockHeaders = n + alignment + 16;
        }
        size_t newSize = sizeWithBlockHeaders;
        if (newSize < m_treePageSize)
        {
            newSize = (newSize + m_treePageSize - 1) & ~(m_treePageSize - 1);
            HPHA_ASSERT(newSize >= sizeWithBlockHeaders, "newSize >= sizeWithBlockHeaders");
        }
        void* mem = tree_system_alloc(newSize);
        if (!mem)
        {
            return nullptr;
        }
        block_header* bl = tree_add_block(mem, newSize);
        const size_t off = aligned_offset(bl->mem(), alignment);
        if (off >= SPLIT_THRESHOLD)
        {
            block_header* aligned = split_block(bl, off - sizeof(block_header));
            tree_attach(bl);
            bl = aligned;
        }
        VQ_Assert((reinterpret_cast<size_t>(bl->mem()) & (alignment - 1)) == 0, "The allocated memory address %p is not aligned to %zu",
            static_cast<void*>(bl->mem()), alignment);
        VQ_Assert(bl->size() >= n, "The allocated memory size %zu is less than %zu", bl->size(), n);
        return bl;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::block_header* HphaSchemaBase<D>::HpAllocator::split_block(block_header* bl, size_t size)
    {
        HPHA_ASSERT(size + sizeof(block_header) + sizeof(free_node) <= bl->size(),
            "size + sizeof(block_header) + sizeof(free_node) <= bl->size()");
        auto* rest = reinterpret_cast<block_header*>(bl->mem() + size);
        rest->mSizeAndFlags = 0;
        rest->link_after(bl);
        rest->set_unused();
        return rest;
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::block_header* HphaSchemaBase<D>::HpAllocator::coalesce_block(block_header* bl)
    {
        HPHA_ASSERT(!bl->used(), "!bl->used()");
        block_header* following = bl->next();
        if (!following->used())
        {
            tree_detach(following);
            following->unlink();
        }
        block_header* preceding = bl->prev();
        if (!preceding->used())
        {
            tree_detach(preceding);
            bl->unlink();
            bl = preceding;
        }
        return bl;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::tree_attach(block_header* bl)
    {
        mFreeTree.insert(reinterpret_cast<free_node*>(bl->mem()));
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::tree_detach(block_header* bl)
    {
        mFreeTree.erase(reinterpret_cast<free_node*>(bl->mem()));
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::block_header* HphaSchemaBase<D>::HpAllocator::tree_extract(size_t n)
    {
        free_node* candidate = mFreeTree.lower_bound(n);
        if (!candidate)
        {
            return nullptr;
        }
        free_node* chosen = candidate->mNext; // the oldest of its ring, or itself when alone
        mFreeTree.erase(chosen);
        return chosen->get_block();
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::block_header* HphaSchemaBase<D>::HpAllocator::tree_extract_aligned(size_t n, size_t alignment)
    {
        free_node* lo = mFreeTree.lower_bound(n);
        if (!lo)
        {
            return nullptr;
        }
        // Every block above hi fits whatever its address.
        free_node* hi = mFreeTree.upper_bound(n + alignment + SPLIT_THRESHOLD);
        free_node* chosen = nullptr;
        for (free_node* node = lo; node; node = mFreeTree.successor(node))
        {
            if (node == hi)
            {
                chosen = hi->mNext;
                break;
            }
            if (node->size() >= aligned_offset(node, alignment) + n)
            {
                chosen = node;
                break;
            }
        }
        if (!chosen)
        {
            return nullptr;
        }
        mFreeTree.erase(chosen);
        block_header* bl = chosen->get_block();
        const size_t off = aligned_offset(bl->mem(), alignment);
        if (off >= SPLIT_THRESHOLD)
        {
            block_header* aligned = split_block(bl, off - sizeof(block_header));
            tree_attach(bl);
            bl = aligned;
        }
        return bl;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::tree_alloc(size_t size)
    {
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        const size_t n = tree_round(size);
        block_header* newBl = tree_extract(n);
        if (!newBl)
        {
            newBl = tree_grow(n);
            if (!newBl)
            {
                return {};
            }
        }
        HPHA_ASSERT(!newBl->used(), "!newBl->used()");
        HPHA_ASSERT(newBl && newBl->size() >= n, "newBl && newBl->size() >= size");
        if (newBl->size() >= n + SPLIT_THRESHOLD)
        {
            // Free blocks never touch, so the rest needs no merge.
            tree_attach(split_block(newBl, n));
        }
        newBl->set_used();
        mTreeAllocatedBytes.fetch_add(newBl->size(), std::memory_order_relaxed);
        return { newBl->mem(), newBl->size() };
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::tree_alloc_aligned(size_t size, size_t alignment)
    {
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        const size_t n = tree_round(size);
        block_header* newBl = tree_extract_aligned(n, alignment);
        if (!newBl)
        {
            newBl = tree_grow_aligned(n, alignment);
            if (!newBl)
            {
                return {};
            }
        }
        HPHA_ASSERT(newBl && newBl->size() >= n, "newBl && newBl->size() >= size");
        if (newBl->size() >= n + SPLIT_THRESHOLD)
        {
            tree_attach(split_block(newBl, n));
        }
        newBl->set_used();
        HPHA_ASSERT((reinterpret_cast<size_t>(newBl->mem()) & (alignment - 1)) == 0, "((size_t)newBl->mem() & (alignment - 1)) == 0");
        mTreeAllocatedBytes.fetch_add(newBl->size(), std::memory_order_relaxed);
        return { newBl->mem(), newBl->size() };
    }

    template<bool D>
    typename HphaSchemaBase<D>::HpAllocator::size_type HphaSchemaBase<D>::HpAllocator::tree_free(void* ptr)
    {
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        block_header* bl = ptr_get_block_header(ptr);
        HPHA_ASSERT(bl->used(), "bl->used()");
        if (!bl->used())
        {
            // Entering a free block a second time would corrupt the tree.
            return 0;
        }
        const size_t size = bl->size();
        mTreeAllocatedBytes.fetch_sub(size, std::memory_order_relaxed);
        bl->set_unused();
        tree_attach(coalesce_block(bl));
        return size;
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::shrink_in_place(block_header* bl, size_t n)
    {
        const size_t before = bl->size();
        block_header* rest = split_block(bl, n);
        block_header* following = rest->next();
        if (!following->used())
        {
            tree_detach(following);
            following->unlink();
        }
        tree_attach(rest);
        mTreeAllocatedBytes.fetch_sub(before - bl->size(), std::memory_order_relaxed);
    }

    template<bool D>
    bool HphaSchemaBase<D>::HpAllocator::grow_into_next(block_header* bl, size_t n)
    {
        const size_t before = bl->size();
        block_header* following = bl->next();
        if (following->used() || before + sizeof(block_header) + following->size() < n)
        {
            return false;
        }
        tree_detach(following);
        following->unlink();
        if (bl->size() >= n + SPLIT_THRESHOLD)
        {
            tree_attach(split_block(bl, n));
        }
        mTreeAllocatedBytes.fetch_add(bl->size() - before, std::memory_order_relaxed);
        return true;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::tree_realloc(void* ptr, size_t size)
    {
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        const size_t n = tree_round(size);
        block_header* bl = ptr_get_block_header(ptr);
        const size_t c = bl->size();
        if (n <= c)
        {
            if (c >= n + SPLIT_THRESHOLD)
            {
                shrink_in_place(bl, n);
            }
            HPHA_ASSERT(bl->size() >= size, "bl->size() >= size");
            return { ptr, bl->size() };
        }
        if (grow_into_next(bl, n))
        {
            HPHA_ASSERT(bl->size() >= size, "bl->size() >= size");
            return { ptr, bl->size() };
        }
        block_header* following = bl->next();
        const size_t f = following->used() ? 0 : sizeof(block_header) + following->size();
        block_header* preceding = bl->prev();
        if (!preceding->used() && preceding->size() + sizeof(block_header) + c + f >= n)
        {
            tree_detach(preceding);
            if (!following->used())
            {
                tree_detach(following);
                following->unlink();
            }
            bl->unlink();
            preceding->set_used();
            HPHA_ASSERT(preceding->size() >= size, "bl->size() >= size");
            std::memmove(preceding->mem(), ptr, c);
            if (preceding->size() >= n + SPLIT_THRESHOLD)
            {
                tree_attach(split_block(preceding, n));
            }
            mTreeAllocatedBytes.fetch_add(preceding->size() - c, std::memory_order_relaxed);
            return { preceding->mem(), preceding->size() };
        }
        const AllocateAddress moved = tree_alloc(size);
        if (!moved)
        {
            return {};
        }
        std::memcpy(moved.m_value, ptr, c - MEMORY_GUARD_SIZE);
        tree_free(ptr);
        return moved;
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::HpAllocator::tree_realloc_aligned(void* ptr, size_t size, size_t alignment)
    {
        HPHA_ASSERT((reinterpret_cast<size_t>(ptr) & (alignment - 1)) == 0, "((size_t)ptr & (alignment - 1)) == 0");
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        const size_t n = tree_round(size);
        block_header* bl = ptr_get_block_header(ptr);
        const size_t c = bl->size();
        if (n <= c)
        {
            if (c >= n + SPLIT_THRESHOLD)
            {
                shrink_in_place(bl, n);
            }
            HPHA_ASSERT(bl->size() >= size, "bl->size() >= size");
            return { ptr, bl->size() };
        }
        if (grow_into_next(bl, n))
        {
            HPHA_ASSERT(bl->size() >= size, "bl->size() >= size");
            return { ptr, bl->size() };
        }
        block_header* following = bl->next();
        const size_t f = following->used() ? 0 : sizeof(block_header) + following->size();
        block_header* preceding = bl->prev();
        if (!preceding->used())
        {
            const size_t off = aligned_offset(preceding->mem(), alignment);
            if (preceding->size() + sizeof(block_header) + c + f >= off + n)
            {
                tree_detach(preceding);
                if (!following->used())
                {
                    tree_detach(following);
                    following->unlink();
                }
                bl->unlink();
                block_header* target = preceding;
                if (off >= SPLIT_THRESHOLD)
                {
                    // The aligned position lies at or below ptr, and the leading free
                    // block ends below it, so neither touches the data before the move.
                    target = split_block(preceding, off - sizeof(block_header));
                    tree_attach(preceding);
                }
                target->set_used();
                std::memmove(target->mem(), ptr, c);
                if (target->size() >= n + SPLIT_THRESHOLD)
                {
                    tree_attach(split_block(target, n));
                }
                HPHA_ASSERT(target->size() >= size && (reinterpret_cast<size_t>(target->mem()) & (alignment - 1)) == 0,
                    "bl->size() >= size && ((size_t)bl->mem() & (alignment - 1)) == 0");
                mTreeAllocatedBytes.fetch_add(target->size() - c, std::memory_order_relaxed);
                return { target->mem(), target->size() };
            }
        }
        const AllocateAddress moved = tree_alloc_aligned(size, alignment);
        if (!moved)
        {
            return {};
        }
        std::memcpy(moved.m_value, ptr, c - MEMORY_GUARD_SIZE);
        tree_free(ptr);
        return moved;
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::tree_resize(void* ptr, size_t size)
    {
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        const size_t n = tree_round(size);
        block_header* bl = ptr_get_block_header(ptr);
        const size_t c = bl->size();
        if (n > c)
        {
            if (grow_into_next(bl, n))
            {
                HPHA_ASSERT(bl->size() >= size, "bl->size() >= size");
            }
        }
        else if (c >= n + SPLIT_THRESHOLD)
        {
            shrink_in_place(bl, n);
        }
        return bl->size();
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::tree_ptr_size(void* ptr) const
    {
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        const block_header* bl = ptr_get_block_header(ptr);
        return bl->used() ? bl->size() - MEMORY_GUARD_SIZE : 0;
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::tree_get_max_allocation() const
    {
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        const free_node* node = mFreeTree.largest();
        return node ? node->size() : 0;
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::tree_get_unused_memory(bool print) const
    {
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        size_t unused = 0;
        const bool printing = print && Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        for (free_node* node = mFreeTree.first(); node; node = mFreeTree.successor(node))
        {
            unused += node->size();
            if (printing)
            {
                VQ_Printf("System", "Unused Treenode %p size: %zu\n", static_cast<void*>(node), node->size());
            }
        }
        return unused;
    }

    template<bool D>
    size_t HphaSchemaBase<D>::HpAllocator::tree_block_count() const
    {
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        return mFreeTree.size();
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::tree_purge_block(block_header* bl)
    {
        HPHA_ASSERT(!bl->used(), "!bl->used()");
        HPHA_ASSERT(bl->prev() && bl->prev()->used(), "bl->prev() && bl->prev()->used()");
        HPHA_ASSERT(bl->next() && bl->next()->used(), "bl->next() && bl->next()->used()");
        if (bl->prev()->prev() != nullptr || bl->next()->size() != 0)
        {
            return;
        }
        tree_detach(bl);
        block_header* front = bl->prev();
        void* mem = front;
        HPHA_ASSERT((reinterpret_cast<size_t>(mem) & (m_treePageAlignment - 1)) == 0,
            "((size_t)mem & (m_treePageAlignment - 1)) == 0");
        const size_t chunkSize = bl->size() + 3 * sizeof(block_header);
        front->mPrev = reinterpret_cast<block_header*>(~uintptr_t(0));
        front->mSizeAndFlags = ~size_t(0);
        tree_system_free(mem, chunkSize);
    }

    template<bool D>
    void HphaSchemaBase<D>::HpAllocator::tree_purge()
    {
        std::lock_guard<std::recursive_mutex> lock(mTreeMutex);
        free_node* node = mFreeTree.first();
        while (node)
        {
            free_node* following = mFreeTree.successor(node);
            tree_purge_block(node->get_block());
            node = following;
        }
    }
} // namespace VQ
