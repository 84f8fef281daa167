#include <VqCore/Memory/OSAllocator.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AlignedBlock.h>

namespace VQ
{
    OSAllocator::OSAllocator()
    {
        PostCreate();
    }

    OSAllocator::~OSAllocator()
    {
        PreDestroy();
        Destroy();
    }

    bool OSAllocator::Create()
    {
        // The count is of the blocks still held, which a second create does not give back: zeroed here, their
        // frees would take it below zero. The constructor has already started it at zero.
        return true;
    }

    AllocateAddress OSAllocator::allocate(size_type byteSize, align_type alignment)
    {
        void* address = Internal::AlignedAlloc(byteSize, alignment);
        if (!address && byteSize != 0)
        {
            VQ_Printf("Memory", "======================================================\n");
            VQ_Printf("Memory",
                "OSAllocator run out of system memory!\nWe can't track the debug allocator, since it's used for tracking and pipes "
                "trought the OS... here are the other allocator status:\n");
            OnOutOfMemory(byteSize, alignment);
        }
        const size_type usable = Internal::UsableSize(address);
        m_numAllocatedBytes += usable;
        return { address, usable };
    }

    OSAllocator::size_type OSAllocator::deallocate(pointer ptr, size_type, align_type)
    {
        const size_type usable = Internal::UsableSize(ptr);
        if (ptr)
        {
            m_numAllocatedBytes -= usable;
        }
        Internal::AlignedFree(ptr);
        return usable;
    }

    AllocateAddress OSAllocator::reallocate(pointer ptr, size_type newSize, align_type alignment)
    {
        const size_type oldUsable = Internal::UsableSize(ptr);
        void* newAddress = Internal::AlignedRealloc(ptr, newSize, alignment);
        if (!newAddress)
        {
            return {};
        }
        const size_type newUsable = Internal::UsableSize(newAddress);
        m_numAllocatedBytes += newUsable - oldUsable;
        return { newAddress, newUsable };
    }

    OSAllocator::size_type OSAllocator::get_allocated_size(pointer ptr, align_type) const
    {
        return Internal::UsableSize(ptr);
    }
} // namespace VQ
