#pragma once
// The one global allocator of a type. The first Get() constructs it (its
// constructor runs PostCreate); every later Get() returns the same object.

#include <new>

namespace VQ
{
    template<class Allocator>
    class AllocatorInstance
    {
    public:
        static Allocator& Get() { return Instance(); }

    private:
        // The single place that holds the instance. The object is built in static
        // storage and deliberately never destroyed: containers with static storage
        // duration may still return blocks to it while the process exits, and a
        // destroyed allocator would turn those calls into calls on a dead object.
        static Allocator& Instance()
        {
            alignas(Allocator) static unsigned char s_storage[sizeof(Allocator)];
            static Allocator* const s_instance = new (s_storage) Allocator();
            return *s_instance;
        }
    };
} // namespace VQ
