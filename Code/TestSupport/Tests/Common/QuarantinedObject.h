#pragma once
// For the tests of an object that calls outside code which may destroy it: an
// object made as a Quarantined<T> is not given back to the allocator when it is
// deleted. Its memory is filled with a pattern and kept until the test asks
// whether anything wrote to it after the destruction, which a use after free
// that only writes (a member assigned on return) would never show otherwise.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace VqTest
{
    template<class T>
    class Quarantined : public T
    {
    public:
        using T::T;

        // Not inlined: the compiler would pair the allocation it sees with the delete below, which keeps the memory.
        [[gnu::noinline]] static void* operator new(std::size_t size) { return std::malloc(size); }
        [[gnu::noinline]] static void operator delete(void* memory, std::size_t size)
        {
            std::memset(memory, Pattern, size);
            Held().emplace_back(memory, size);
        }

        //! How many objects went since the last call, and whether each still holds nothing but the pattern;
        //! their memory is freed here.
        static bool UntouchedSinceDeleted(std::size_t& deleted)
        {
            bool untouched = true;
            std::vector<std::pair<void*, std::size_t>> held = std::exchange(Held(), {});
            for (const auto& [memory, size] : held)
            {
                const auto* bytes = static_cast<const unsigned char*>(memory);
                for (std::size_t i = 0; i < size; ++i)
                {
                    untouched = untouched && bytes[i] == Pattern;
                }
                std::free(memory);
            }
            deleted = held.size();
            return untouched;
        }

    private:
        static constexpr unsigned char Pattern = 0xA5;
        static std::vector<std::pair<void*, std::size_t>>& Held()
        {
            static std::vector<std::pair<void*, std::size_t>> s_held;
            return s_held;
        }
    };
} // namespace VqTest
