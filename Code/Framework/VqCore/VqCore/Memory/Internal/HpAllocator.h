#pragma once
// The heap of the HPHA schema. Only the schema's implementation and the heap's
// tests include this header.
//
// Small blocks: 64 size classes of 8..512 bytes, 8 apart. Each class owns a
// list of 64 KiB pages aligned to their size; a page header at the page start
// names its class, found by masking an element's address, so elements carry
// no header of their own. Whether a pointer is a bucket element at all is
// answered by the heap's page map, never by reading its page boundary: for a
// tree block that address is inside another block. Pages with free elements
// stand at the front of their list, full pages at the back.
//
// Large blocks: chunks of at least 64 KiB, aligned to 64 KiB, cut into blocks
// with two-word boundary headers (previous header, size with a used bit) and
// closed by used zero-size fences. Free blocks live in a red-black tree keyed
// by size, whose nodes are stored in the free blocks' payloads; blocks of an
// equal size share one tree position through a ring, oldest served first.

#include <VqCore/Memory/HphaSchema.h>
#include <VqCore/Debug/StackTracer.h>
#include <VqCore/Memory/Internal/HphaPageMap.h>
#include <VqCore/std/allocator_adapter.h>
#include <VqCore/std/allocator_stateless.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <set>
#include <tuple>
#include <vector>

namespace VQ
{
    template<bool DebugAllocator>
    class HphaSchemaBase<DebugAllocator>::HpAllocator : public IAllocator
    {
    public:
        using size_type = IAllocator::size_type;
        using align_type = IAllocator::align_type;

        static constexpr size_t NUM_BUCKETS = 64;
        static constexpr size_t MAX_SMALL_ALLOCATION = 512;
        static constexpr size_t MEMORY_GUARD_SIZE = DebugAllocator ? 16 : 0;
        //! Far beyond any address space; a larger size or alignment would wrap round in the
        //! header, guard and rounding arithmetic and be served by a small block.
        static constexpr size_t MAX_REQUEST = std::numeric_limits<size_t>::max() / 4;
        static constexpr size_t FREE_LINK_SIZE = 8;
        static constexpr size_t BL_FLAG_MASK = 3;
        static constexpr size_t BL_USED = 1;
        static constexpr size_t SPLIT_THRESHOLD = 56; // block header + free node
        static constexpr size_t DEBUG_UNKNOWN_SIZE = ~size_t(0);
        static constexpr unsigned int DEBUG_STACK_DEPTH = 16;
        static constexpr unsigned int DEBUG_STACK_SKIP = 6;
        static constexpr size_type MAX_CONTIGUOUS_ALLOCATION = size_type(1) << 33;
        static constexpr size_t CACHE_LINE_SIZE = 64;

        //////////////////////////////////////////////////////////////////////
        // Buckets

        struct page_link
        {
            page_link* mNext = nullptr;
            page_link* mPrev = nullptr;
        };

        struct page : page_link
        {
            page(size_t elemSize, size_t pageSize);

            size_t elem_size() const { return (size_t(mBucketIndex) + 1) * 8; }
            unsigned bucket_index() const { return mBucketIndex; }
            size_t count() const { return mUseCount; }
            bool empty() const { return mUseCount == 0; }
            void inc_ref() { ++mUseCount; }
            void dec_ref();

            void* mFreeList = nullptr;
            u16 mBucketIndex = 0;
            u16 mUseCount = 0;
        };

        class bucket
        {
        public:
            bucket();
            bucket(const bucket&) = delete;
            bucket& operator=(const bucket&) = delete;

            std::mutex& get_lock() { return mLock; }
            page* page_list_begin() const { return static_cast<page*>(mPageList.mNext); }
            const page_link* page_list_end() const { return &mPageList; }
            bool page_list_empty() const { return mPageCount == 0; }
            size_t page_count() const { return mPageCount; }
            void add_free_page(page* p);
            page* get_free_page();
            void* alloc(page* p);
            void free(page* p, void* ptr);
            void unlink(page* p);
            void push_back(page* p);

        private:
            u64 mPageCount = 0;
            page_link mPageList;
            std::mutex mLock;
        };

        static bool is_small_allocation(size_t size) { return size + MEMORY_GUARD_SIZE <= MAX_SMALL_ALLOCATION; }
        static size_t clamp_small_allocation(size_t size)
        {
            return size + MEMORY_GUARD_SIZE < FREE_LINK_SIZE ? FREE_LINK_SIZE - MEMORY_GUARD_SIZE : size;
        }
        static u32 bucket_spacing_function(size_t size) { return ((u32(size) + 7) >> 3) - 1; }
        static u32 bucket_spacing_function_aligned(size_t size) { return (u32(size) >> 3) - 1; }
        static size_t bucket_spacing_function_inverse(size_t bi) { return (bi + 1) * 8; }

        page* ptr_get_page(const void* ptr) const
        {
            return reinterpret_cast<page*>(reinterpret_cast<uintptr_t>(ptr) & ~uintptr_t(m_poolPageSize - 1));
        }
        bool ptr_in_bucket(const void* ptr) const;

        AllocateAddress bucket_alloc(size_t size);
        AllocateAddress bucket_alloc_direct(unsigned bi);
        size_type bucket_free(void* ptr);
        size_type bucket_free_direct(void* ptr, unsigned bi);
        AllocateAddress bucket_realloc(void* ptr, size_t size);
        AllocateAddress bucket_realloc_aligned(void* ptr, size_t size, size_t alignment);
        size_t bucket_ptr_size(void* ptr) const;
        page* bucket_grow(size_t elemSize);
        void* bucket_system_alloc();
        void bucket_system_free(void* ptr);
        void bucket_purge();
        size_t bucket_get_max_allocation() const;
        size_t bucket_get_unused_memory(bool print) const;

        //////////////////////////////////////////////////////////////////////
        // Tree

        struct block_header
        {
            block_header* prev() const { return mPrev; }
            size_t size() const { return mSizeAndFlags & ~BL_FLAG_MASK; }
            unsigned char* mem() const { return reinterpret_cast<unsigned char*>(const_cast<block_header*>(this) + 1); }
            block_header* next() const { return reinterpret_cast<block_header*>(mem() + size()); }
            bool used() const { return (mSizeAndFlags & BL_USED) != 0; }
            void set_used() { mSizeAndFlags |= BL_USED; }
            void set_unused() { mSizeAndFlags &= ~BL_USED; }
            void set_prev(block_header* prev) { mPrev = prev; }
            void set_size(size_t size);
            void set_next(block_header* next);
            void link_after(block_header* bl);
            void unlink();

            block_header* mPrev;
            size_t mSizeAndFlags;
        };

        struct free_node
        {
            block_header* get_block() const
            {
                return reinterpret_cast<block_header*>(reinterpret_cast<uintptr_t>(this) - sizeof(block_header));
            }
            size_t size() const { return get_block()->size(); }

            free_node* mLeft;
            free_node* mRight;
            free_node* mPrev; //!< ring of equal sizes
            free_node* mNext;
            uintptr_t mParent; //!< parent with the red flag in bit 0; 0 for a ring-only node
        };

        //! Intrusive ordered multiset of free blocks by payload size.
        class free_tree
        {
        public:
            free_tree();
            free_tree(const free_tree&) = delete;
            free_tree& operator=(const free_tree&) = delete;

            bool empty() const { return mCount == 0; }
            size_t size() const { return mCount; }
            void insert(free_node* node);
            void erase(free_node* node);
            //! Smallest size >= n (a tree position), or null.
            free_node* lower_bound(size_t n) const;
            //! Smallest size > n (a tree position), or null.
            free_node* upper_bound(size_t n) const;
            //! First node in ascending order, rings included; null when empty.
            free_node* first() const;
            //! The node after node in ascending order (the ring after its tree node).
            free_node* successor(free_node* node) const;
            free_node* largest() const;
            //! Forgets every node without touching the memory.
            void clear();

        private:
            free_node* nil() const { return const_cast<free_node*>(&mNil); }
            static free_node* parent(const free_node* n) { return reinterpret_cast<free_node*>(n->mParent & ~uintptr_t(3)); }
            static bool is_red(const free_node* n) { return (n->mParent & 1) != 0; }
            static void set_parent(free_node* n, free_node* p)
            {
                n->mParent = reinterpret_cast<uintptr_t>(p) | (n->mParent & 1);
            }
            static void set_red(free_node* n) { n->mParent |= 1; }
            static void set_black(free_node* n) { n->mParent &= ~uintptr_t(1); }
            static void copy_color(free_node* to, const free_node* from)
            {
                to->mParent = (to->mParent & ~uintptr_t(1)) | (from->mParent & 1);
            }
            free_node* minimum(free_node* n) const;
            free_node* tree_next(free_node* n) const;
            void rotate_left(free_node* x);
            void rotate_right(free_node* x);
            void transplant(free_node* u, free_node* v);
            void insert_fixup(free_node* z);
            void erase_fixup(free_node* x);
            void rb_erase(free_node* z);

            free_node mNil;
            free_node* mRoot;
            size_t mCount = 0;
        };

        static size_t tree_round(size_t size);
        static block_header* ptr_get_block_header(const void* ptr)
        {
            return reinterpret_cast<block_header*>(reinterpret_cast<uintptr_t>(ptr) - sizeof(block_header));
        }
        static size_t aligned_offset(const void* mem, size_t alignment);

        AllocateAddress tree_alloc(size_t size);
        AllocateAddress tree_alloc_aligned(size_t size, size_t alignment);
        size_type tree_free(void* ptr);
        AllocateAddress tree_realloc(void* ptr, size_t size);
        AllocateAddress tree_realloc_aligned(void* ptr, size_t size, size_t alignment);
        size_t tree_resize(void* ptr, size_t size);
        size_t tree_ptr_size(void* ptr) const;
        size_t tree_get_max_allocation() const;
        size_t tree_get_unused_memory(bool print) const;
        void tree_purge();
        size_t tree_free_block_count() const;

        block_header* split_block(block_header* bl, size_t size);
        block_header* coalesce_block(block_header* bl);
        void tree_attach(block_header* bl);
        void tree_detach(block_header* bl);
        block_header* tree_extract(size_t n);
        block_header* tree_extract_aligned(size_t n, size_t alignment);
        block_header* tree_grow(size_t n);
        block_header* tree_grow_aligned(size_t n, size_t alignment);
        block_header* tree_add_block(void* mem, size_t size);
        void* tree_system_alloc(size_t size);
        void tree_system_free(void* ptr, size_t size);
        void tree_purge_block(block_header* bl);
        void shrink_in_place(block_header* bl, size_t n);
        //! Absorbs a free following block when that makes bl hold n bytes.
        bool grow_into_next(block_header* bl, size_t n);

        //////////////////////////////////////////////////////////////////////
        // Debug records (the plain heap keeps them as no-ops)

        enum debug_source
        {
            DEBUG_SOURCE_BUCKETS = 0,
            DEBUG_SOURCE_TREE = 1,
            DEBUG_SOURCE_UNKNOWN = 2,
        };

        enum memory_debugging_flags
        {
            DEBUG_FLAGS_FILL = 1,
            DEBUG_FLAGS_GUARD_CHECK = 2,
            DEBUG_FLAGS_ALL = DEBUG_FLAGS_FILL | DEBUG_FLAGS_GUARD_CHECK,
        };

        class debug_record
        {
        public:
            debug_record() = default;
            explicit debug_record(void* ptr) : mPtr(ptr) {}
            debug_record(void* ptr, size_t size, debug_source source) : mPtr(ptr), mSize(size), mSource(source) {}

            bool operator<(const debug_record& other) const { return mPtr < other.mPtr; }
            void* ptr() const { return mPtr; }
            void set_ptr(void* ptr) { mPtr = ptr; }
            size_t size() const { return mSize; }
            void set_size(size_t size) { mSize = size; }
            debug_source source() const { return static_cast<debug_source>(mSource); }
            void write_guard();
            bool check_guard() const;
            void record_stack();
            void print_stack() const;

        private:
            void* mPtr = nullptr;
            u64 mSize = 0;
            u32 mSource = DEBUG_SOURCE_UNKNOWN;
            unsigned char mGuardSeed = 0;
            Debug::StackFrame mStack[DEBUG_STACK_DEPTH];
        };

        struct debug_info
        {
            size_t size;
            debug_source source;
        };

        //! The records' memory, from the C library. A record is only bookkeeping: when none can be had, the
        //! failure is reported and thrown to debug_record_map::add, and the allocation it was for still goes on.
        class record_node_allocator : public VQStd::stateless_allocator
        {
        public:
            pointer allocate(size_type byteSize, align_type alignment = 1)
            {
                pointer node = VQStd::stateless_allocator::allocate(byteSize, alignment);
                if (!node && byteSize != 0)
                {
                    VQStd::Internal::NoteContainerAllocationFailure(static_cast<std::size_t>(byteSize));
                    throw std::bad_alloc();
                }
                return node;
            }
        };

        //! A fault a record shows, told to the trace once the records' lock is let go: the trace may allocate
        //! from this heap. With the record when its stack is printed before the assertion.
        struct debug_complaint
        {
            const char* expression;
            const char* reason; //!< null when the assertion names none
            bool withStack;
            debug_record record;
        };
        //! From the C library, as the records are.
        using debug_complaints = std::vector<debug_complaint, VQStd::allocator_adapter<debug_complaint, VQStd::stateless_allocator>>;
        static void debug_tell(const debug_complaints& complaints);

        class debug_record_map
            : public std::set<debug_record, std::less<debug_record>,
                  VQStd::allocator_adapter<debug_record, record_node_allocator>>
        {
        public:
            //! False when the allocation stays without a record.
            bool add(void* ptr, size_t size, debug_source source, unsigned flags, debug_complaints& complaints);
            debug_info remove(void* ptr, size_t size, debug_source source, unsigned flags, debug_complaints& complaints);
            //! False when the pointer has no record: released already, or never handed out by this heap.
            bool check(void* ptr, debug_complaints& complaints) const;
        };

        static void memory_fill(void* ptr, size_t size);
        void debug_add(void* ptr, size_t size, debug_source source, unsigned flags);
        debug_info debug_remove(void* ptr, size_t size, debug_source source, unsigned flags);
        //! Reports a missing record or a broken guard; false when the pointer has no record (the plain heap keeps none
        //! and answers true).
        bool debug_check(void* ptr) const;

        //////////////////////////////////////////////////////////////////////
        // The heap

        HpAllocator();
        ~HpAllocator() override;

        AllocateAddress allocate(size_type byteSize, align_type alignment) override;
        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0) override;
        AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment) override;
        size_type get_allocated_size(pointer ptr, align_type alignment = 1) const override;
        size_type max_size() const override { return MAX_CONTIGUOUS_ALLOCATION; }

        AllocateAddress alloc(size_t size, size_t alignment);
        AllocateAddress alloc(size_t size);
        size_type free(void* ptr);
        size_type free(void* ptr, size_t size);
        size_type free(void* ptr, size_t size, size_t alignment);
        AllocateAddress realloc(void* ptr, size_t size, size_t alignment);
        AllocateAddress realloc(void* ptr, size_t size);
        size_t size(void* ptr) const;
        size_t AllocationSize(void* ptr) const { return size(ptr); }
        size_t resize(void* ptr, size_t size);
        size_t allocated() const;
        void purge();
        size_t GetMaxAllocationSize();
        size_type GetMaxContiguousAllocationSize() const { return MAX_CONTIGUOUS_ALLOCATION; }
        size_t GetUnAllocatedMemory(bool print) const;
        void report();
        void check();

        static void* SystemAlloc(size_t size, size_t alignment);
        static void SystemFree(void* ptr);

        // Read-only views for statistics and tests.
        const bucket& get_bucket(size_t bi) const { return mBuckets[bi]; }
        size_t tree_block_count() const;
        size_t bucket_allocated_bytes() const { return mBucketAllocatedBytes.load(std::memory_order_relaxed); }
        size_t tree_allocated_bytes() const { return mTreeAllocatedBytes.load(std::memory_order_relaxed); }
        size_t requested_bytes(debug_source source) const;

    private:
        //! The bucket that serves size bytes at the alignment; NUM_BUCKETS when none fits.
        static unsigned aligned_bucket(size_t size, size_t alignment);
        size_t usable_size(void* ptr) const;
        debug_source source_of(const void* ptr) const
        {
            return ptr_in_bucket(ptr) ? DEBUG_SOURCE_BUCKETS : DEBUG_SOURCE_TREE;
        }

        mutable bucket mBuckets[NUM_BUCKETS];
        HphaPageMap mBucketPages;
        free_tree mFreeTree;
        mutable std::recursive_mutex mTreeMutex;
        // Debug records; empty and untouched in the plain heap.
        mutable debug_record_map mDebugMap;
        mutable std::mutex mDebugMutex;
        size_t mRequestedBytes[2] = { 0, 0 };
        // Every bucket allocation and release of every thread changes the bucket byte count, and every
        // release reads the page size: each on a cache line of its own, so that the count's line moving
        // between cores does not take the sizes' with it.
        alignas(CACHE_LINE_SIZE) std::atomic<size_t> mBucketAllocatedBytes{ 0 };
        alignas(CACHE_LINE_SIZE) std::atomic<size_t> mTreeAllocatedBytes{ 0 };
        alignas(CACHE_LINE_SIZE) const size_t m_treePageSize = 65536;
        const size_t m_treePageAlignment = 65536;
        const size_t m_poolPageSize = 65536;
    };
} // namespace VQ
