#include <VqCore/Memory/AlignedBlock.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace VQ::Internal
{
    namespace
    {
        // The C library rounds other alignments up to the next power of two;
        // doing it here keeps the call within its documented contract.
        u64 PowerOfTwoAlignment(u64 alignment)
        {
            u64 result = 1;
            while (result < alignment && result != (u64(1) << 63))
            {
                result <<= 1;
            }
            return result;
        }
    } // namespace

    void* AlignedAlloc(u64 byteSize, u64 alignment)
    {
        return memalign(PowerOfTwoAlignment(alignment), byteSize);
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
        void* newAddress = memalign(PowerOfTwoAlignment(alignment), newSize);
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
