#include <VqCore/Memory/AlignedBlock.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace VQ::Internal
{
    void* AlignedAlloc(u64 byteSize, u64 alignment)
    {
        return memalign(alignment, byteSize);
    }

    void AlignedFree(void* address)
    {
        free(address);
    }

    u64 UsableSize(const void* address)
    {
        return address ? malloc_usable_size(const_cast<void*>(address)) : 0;
    }

    void* AlignedRealloc(void* address, u64 newSize, u64 alignment)
    {
        void* newAddress = memalign(alignment, newSize);
        if (!newAddress)
        {
            VQ_Assert(false, "aligned_alloc failed in realloc");
            return nullptr;
        }
        if (address)
        {
            std::memcpy(newAddress, address, std::min<u64>(UsableSize(address), newSize));
            free(address);
        }
        return newAddress;
    }
} // namespace VQ::Internal
