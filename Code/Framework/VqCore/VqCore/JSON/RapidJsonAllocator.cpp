/*
 * Forwards the RapidJSON hooks to the shared allocator instance and hands back plain addresses.
 */
#include <VqCore/JSON/RapidJsonAllocator.h>

#include <VqCore/Memory/AllocatorInstance.h>

namespace VQ::JSON
{
    // Only size and alignment reach the allocator; the other arguments are ignored.
    void* do_malloc(std::size_t size, std::size_t alignment, int, const char*, const char*, int, unsigned int)
    {
        return AllocatorInstance<RapidJSONAllocator>::Get().allocate(size, alignment).GetAddress();
    }

    void* do_realloc(void* pointer, std::size_t newSize, std::size_t alignment)
    {
        return AllocatorInstance<RapidJSONAllocator>::Get().reallocate(pointer, newSize, alignment).GetAddress();
    }

    void do_free(void* pointer)
    {
        // The hook knows only the pointer, so size and alignment are passed as 0.
        AllocatorInstance<RapidJSONAllocator>::Get().deallocate(pointer, 0, 0);
    }
} // namespace VQ::JSON
