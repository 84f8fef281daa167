/*
 * Builds a heap object inside the schema's own storage and forwards allocation, freeing, resizing
 * and size queries to it. Purging and the byte count each combine the heap's two halves, buckets
 * and tree. The member bodies live here, so other units link against the two instantiations at the
 * end.
 */
#include <VqCore/Memory/HphaSchema.h>

#include <VqCore/Memory/Internal/HpAllocator.h>
#include <VqCore/Memory/Internal/HphaAssert.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <new>
#include <sys/types.h>
#include <vector>

#include <VqCore/Memory/Internal/HphaBuckets.inl>
#include <VqCore/Memory/Internal/HphaFreeTree.inl>
#include <VqCore/Memory/Internal/HphaTree.inl>
#include <VqCore/Memory/Internal/HphaDebug.inl>
#include <VqCore/Memory/Internal/HphaRouting.inl>

namespace VQ
{
    template<bool D>
    HphaSchemaBase<D>::HphaSchemaBase()
    {
        static_assert(sizeof(HpAllocator) <= HeapStorageSize, "the heap object must fit the schema's storage");
        static_assert(alignof(HpAllocator) <= HeapStorageAlignment, "the heap object must fit the alignment of the schema's storage");
        // Placement new takes no memory for the heap object itself. m_allocator then points into
        // this very schema, so the schema must stay at its address while in use.
        m_allocator = new (m_heapStorage) HpAllocator();
    }

    template<bool D>
    HphaSchemaBase<D>::~HphaSchemaBase()
    {
        // The destructor is called by hand because the storage is part of the schema; a delete
        // would try to free it.
        m_allocator->~HpAllocator();
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::allocate(size_type byteSize, align_type alignment)
    {
        return m_allocator->allocate(byteSize, alignment);
    }

    template<bool D>
    typename HphaSchemaBase<D>::size_type HphaSchemaBase<D>::deallocate(pointer ptr, size_type byteSize, align_type alignment)
    {
        return m_allocator->deallocate(ptr, byteSize, alignment);
    }

    template<bool D>
    AllocateAddress HphaSchemaBase<D>::reallocate(pointer ptr, size_type newSize, align_type alignment)
    {
        return m_allocator->reallocate(ptr, newSize, alignment);
    }

    template<bool D>
    typename HphaSchemaBase<D>::size_type HphaSchemaBase<D>::get_allocated_size(pointer ptr, align_type alignment) const
    {
        return m_allocator->get_allocated_size(ptr, alignment);
    }

    template<bool D>
    void HphaSchemaBase<D>::GarbageCollect()
    {
        m_allocator->bucket_purge();
        m_allocator->tree_purge();
    }

    template<bool D>
    typename HphaSchemaBase<D>::size_type HphaSchemaBase<D>::NumAllocatedBytes() const
    {
        // With 4096 bytes in buckets and 65536 in the tree, the answer is 69632.
        return m_allocator->bucket_allocated_bytes() + m_allocator->tree_allocated_bytes();
    }

    template<bool D>
    typename HphaSchemaBase<D>::size_type HphaSchemaBase<D>::GetMaxContiguousAllocationSize() const
    {
        return m_allocator->GetMaxContiguousAllocationSize();
    }

    // Another value of D would need its own line here to link.
    template class HphaSchemaBase<false>;
    template class HphaSchemaBase<true>;
} // namespace VQ
