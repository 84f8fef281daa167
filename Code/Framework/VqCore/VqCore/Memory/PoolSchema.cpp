/*
 * Implements the unlocked pool on top of PoolAllocation, which does the block handling and calls
 * back into PoolSchemaImpl for its page allocator, page key and spare pages. PoolSchema itself is
 * a thin shell: it owns the implementation object through one pointer and forwards to it. While
 * that pointer is null, before Create and after Destroy, calls return empty or zero results.
 * Freeing and size queries start from the address alone, by finding the header of the page it lies
 * in.
 */
#include <VqCore/Memory/PoolSchema.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/Internal/PoolAllocation.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/allocator_stateless.h>

namespace VQ
{
    namespace
    {
        struct PoolPage
        {
            Internal::PoolPageLinks m_links;
            u32 m_bucketIndex;
            u32 m_check;
            u32 m_elementSize;
            u32 m_maxElements;
        };
        // The four u32 fields take 16 of the 56 bytes and the links the other 40; a change to
        // either stops the build here.
        static_assert(sizeof(PoolPage) == 56);
    } // namespace

    class PoolSchemaImpl
    {
    public:
        using Allocation = Internal::PoolAllocation<PoolPage, PoolSchemaImpl>;

        PoolSchemaImpl(u64 pageSize, u64 minAllocationSize, u64 maxAllocationSize)
            : m_pageKey(Internal::NextPoolPageKey())
            , m_pageAllocator(&AllocatorInstance<SystemAllocator>::Get())
            , m_allocation(this, pageSize, minAllocationSize, maxAllocationSize)
            , m_pageSize(pageSize)
        {
        }

        ~PoolSchemaImpl()
        {
            GarbageCollect();
        }

        IAllocator* PageAllocator() const { return m_pageAllocator; }
        u32 PageKey() const { return m_pageKey; }

        // Takes the page pushed last, or returns null when none is spare. After pushing A and then
        // B, the calls return B, A and null, and the count goes 2, 1, 0.
        PoolPage* PopFreePage()
        {
            PoolPage* page = m_freePages;
            if (page)
            {
                m_freePages = static_cast<PoolPage*>(page->m_links.m_next);
                // Cleared so that the page does not carry a link into the spare list to its next
                // use.
                page->m_links.m_next = nullptr;
                --m_numFreePages;
            }
            return page;
        }

        void PushFreePage(PoolPage* page)
        {
            page->m_links.m_next = m_freePages;
            page->m_links.m_prev = nullptr;
            m_freePages = page;
            ++m_numFreePages;
        }

        // A hook for the page's new user. The thread pool's version records the owning thread's
        // pool here; a single pool has no owner to record.
        void OnPageTaken(PoolPage*) {}

        void GarbageCollect()
        {
            while (PoolPage* page = PopFreePage())
            {
                // The pop has already read the link out of the header, which is gone after this
                // call. Size 0 makes the system allocator use the block's own usable size for its
                // over-release check.
                m_pageAllocator->deallocate(Allocation::PageStart(page, m_pageSize), 0, m_pageSize);
            }
            m_allocation.ReleaseFreePagesInBuckets();
        }

        //! The page of a block this pool handed out, else null (reported).
        PoolPage* ValidPage(const void* address) const
        {
            PoolPage* page = m_allocation.PageOf(address);
            if (!Allocation::IsValid(page, m_pageKey))
            {
                Internal::ReportForeignAddress(address);
                return nullptr;
            }
            return page;
        }

        // Members are constructed in this order. The key and page allocator are set before
        // m_allocation is handed the this pointer; m_pageSize and the spare list are set after it,
        // so the constructor of m_allocation must not rely on them.
        u32 m_pageKey;
        IAllocator* m_pageAllocator;
        Allocation m_allocation;
        u64 m_pageSize;
        PoolPage* m_freePages = nullptr;
        u64 m_numFreePages = 0;
    };

    PoolSchema::~PoolSchema()
    {
        Destroy();
    }

    bool PoolSchema::Create(size_type pageSize, size_type minAllocationSize, size_type maxAllocationSize)
    {
        VQ_Assert(m_impl == nullptr, "PoolSchema is already created!");
        // A second Create leaves the existing pool and its blocks as they are and returns false.
        if (m_impl)
        {
            return false;
        }
        // Storage and object are made separately, so Destroy must mirror this: run the destructor
        // by hand, then give the storage back to the same stateless allocator.
        void* storage = VQStd::stateless_allocator().allocate(sizeof(PoolSchemaImpl), alignof(PoolSchemaImpl));
        m_impl = new (storage) PoolSchemaImpl(pageSize, minAllocationSize, maxAllocationSize);
        return true;
    }

    void PoolSchema::Destroy()
    {
        if (m_impl)
        {
            m_impl->~PoolSchemaImpl();
            VQStd::stateless_allocator().deallocate(m_impl);
            // Makes a repeated Destroy do nothing, including the one from the destructor, and lets
            // Create be called again.
            m_impl = nullptr;
        }
    }

    AllocateAddress PoolSchema::allocate(size_type byteSize, align_type alignment)
    {
        return m_impl ? m_impl->m_allocation.Allocate(byteSize, alignment) : AllocateAddress();
    }

    PoolSchema::size_type PoolSchema::deallocate(pointer ptr, size_type, align_type)
    {
        PoolPage* page = m_impl ? m_impl->ValidPage(ptr) : nullptr;
        // The page header leads to the block's size, so the caller's size and alignment are
        // ignored. The wrapper subtracts the returned amount from its count; 0 leaves that count
        // unchanged.
        return page ? m_impl->m_allocation.DeAllocate(page, ptr) : 0;
    }

    AllocateAddress PoolSchema::reallocate(pointer ptr, size_type, align_type alignment)
    {
        VQ_Assert(false, "unsupported");
        return { ptr, get_allocated_size(ptr, alignment) };
    }

    PoolSchema::size_type PoolSchema::get_allocated_size(pointer ptr, align_type) const
    {
        if (!m_impl)
        {
            return 0;
        }
        // Makes the same check as ValidPage but without the report, so asking about a foreign
        // address quietly gives 0. The size returned is the whole element, not the bytes once
        // requested.
        const PoolPage* page = m_impl->m_allocation.PageOf(ptr);
        return PoolSchemaImpl::Allocation::IsValid(page, m_impl->PageKey()) ? page->m_elementSize : 0;
    }

    void PoolSchema::GarbageCollect()
    {
        if (m_impl)
        {
            m_impl->GarbageCollect();
        }
    }

    PoolSchema::size_type PoolSchema::NumAllocatedBytes() const
    {
        return m_impl ? m_impl->m_allocation.NumAllocatedBytes() : 0;
    }
} // namespace VQ
