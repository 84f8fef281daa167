#pragma once
// A general-purpose heap behind the allocator interface: requests of up to 512
// bytes come from size-class buckets of 64 KiB pages, larger ones from a
// best-fit tree of blocks cut out of 64 KiB-aligned chunks. Empty pages and
// chunks go back to the system only on GarbageCollect (or when an allocation
// would otherwise fail). The debug form adds a 16-byte guard behind every
// allocation, a record with the allocating call stack per live block, and a
// report of leaks when the heap is destroyed.
//
// The schema never allocates: its heap object lives inside the schema itself.

#include <VqCore/Memory/IAllocator.h>

namespace VQ
{
    template<bool DebugAllocator>
    class HphaSchemaBase : public IAllocator
    {
    public:
        //! The heap itself; defined in VqCore/Memory/Internal/HpAllocator.h.
        class HpAllocator;

        HphaSchemaBase();
        ~HphaSchemaBase() override;

        AllocateAddress allocate(size_type byteSize, align_type alignment) override;
        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0) override;
        AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment) override;
        size_type get_allocated_size(pointer ptr, align_type alignment = 1) const override;
        //! Returns every empty bucket page and every entirely free tree chunk to the system.
        void GarbageCollect() override;
        //! Bucket and tree bytes handed out, read without locks.
        size_type NumAllocatedBytes() const override;

        size_type GetMemoryGuardSize() const { return DebugAllocator ? 16 : 0; }
        size_type GetFreeLinkSize() const { return 8; }
        size_type GetMaxContiguousAllocationSize() const;

    private:
        static constexpr std::size_t HeapStorageSize = 6144;
        //! The heap keeps its shared counters on cache lines of their own.
        static constexpr std::size_t HeapStorageAlignment = 64;

        HpAllocator* m_allocator;
        alignas(HeapStorageAlignment) unsigned char m_heapStorage[HeapStorageSize];
    };

    extern template class HphaSchemaBase<false>;
    extern template class HphaSchemaBase<true>;

    //! The plain heap the system allocator owns.
    class HphaSchema : public HphaSchemaBase<false>
    {
    };
} // namespace VQ
