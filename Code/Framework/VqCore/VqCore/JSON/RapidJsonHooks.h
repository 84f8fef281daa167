#pragma once
// The allocation hooks of RapidJSON. Every translation unit of the core and
// of what links it sees this header first (the build includes it ahead of
// each source), so the library's own objects (allocators made for documents,
// pointers and stacks) come from the one byte-counting "RapidJSONAllocator"
// wherever they are created and freed. Plain buffers of the library's
// CRT allocator are not covered: this RapidJSON takes them from malloc.

#include <cstddef>
#include <new>

namespace VQ::JSON
{
    void* do_malloc(std::size_t size, std::size_t alignment, int flags = 0, const char* name = nullptr, const char* file = nullptr, int line = 0,
                    unsigned int suppressStackRecord = 0);
    void* do_realloc(void* pointer, std::size_t newSize, std::size_t alignment);
    void do_free(void* pointer);

    template<class T>
    void Delete(T* object)
    {
        if (object)
        {
            object->~T();
            do_free(object);
        }
    }
} // namespace VQ::JSON

#define RAPIDJSON_NEW(x) new (::VQ::JSON::do_malloc(sizeof(decltype(x)), alignof(decltype(x)))) x
#define RAPIDJSON_DELETE(x) ::VQ::JSON::Delete(x)
