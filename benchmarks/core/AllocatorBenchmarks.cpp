// The HPHA heap (the schema the system allocator owns), the system allocator
// itself and glibc malloc/free under the same replacement workload: a window
// of live blocks in which every step frees one block and allocates another of
// a size drawn from a fixed sequence. Each thread has its own window; the heap
// is shared by all threads, as in the program.
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/HphaSchema.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    enum class Mix
    {
        Small, //!< 8-256 bytes
        Medium, //!< 1-64 KiB
        Mixed, //!< nine small blocks to one medium block
    };

    constexpr std::size_t WindowSize = 1024;
    constexpr std::size_t SequenceLength = 4096; // a power of two

    std::vector<std::size_t> MakeSizes(Mix mix, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::size_t> small(8, 256);
        std::uniform_int_distribution<std::size_t> medium(1024, 64 * 1024);
        std::vector<std::size_t> sizes(SequenceLength);
        for (std::size_t i = 0; i < SequenceLength; ++i)
        {
            const bool isSmall = mix == Mix::Small || (mix == Mix::Mixed && i % 10 != 0);
            sizes[i] = isSmall ? small(random) : medium(random);
        }
        return sizes;
    }

    struct Malloc
    {
        void* Allocate(std::size_t size) { return std::malloc(size); }
        void Free(void* p, std::size_t) { std::free(p); }
    };

    struct Hpha
    {
        static VQ::HphaSchema& Heap()
        {
            static VQ::HphaSchema* heap = new VQ::HphaSchema(); // lives for the program
            return *heap;
        }
        void* Allocate(std::size_t size) { return Heap().allocate(size, 16); }
        void Free(void* p, std::size_t size) { Heap().deallocate(p, size, 16); }
    };

    struct System
    {
        void* Allocate(std::size_t size) { return VQ::AllocatorInstance<VQ::SystemAllocator>::Get().allocate(size, 16); }
        void Free(void* p, std::size_t size) { VQ::AllocatorInstance<VQ::SystemAllocator>::Get().deallocate(p, size, 16); }
    };

    template<class Allocator, Mix TheMix>
    void Replace(benchmark::State& state)
    {
        Allocator allocator;
        const std::vector<std::size_t> sizes = MakeSizes(TheMix, 1234u + static_cast<unsigned>(state.thread_index()));
        std::vector<void*> blocks(WindowSize, nullptr);
        std::vector<std::size_t> blockSizes(WindowSize, 0);
        std::size_t step = 0;
        for (auto _ : state)
        {
            const std::size_t slot = (step * 7919) % WindowSize;
            if (blocks[slot])
            {
                allocator.Free(blocks[slot], blockSizes[slot]);
            }
            const std::size_t size = sizes[step & (SequenceLength - 1)];
            void* block = allocator.Allocate(size);
            static_cast<char*>(block)[0] = 1; // touch it, as a user would
            blocks[slot] = block;
            blockSizes[slot] = size;
            ++step;
        }
        for (std::size_t i = 0; i < WindowSize; ++i)
        {
            if (blocks[i])
            {
                allocator.Free(blocks[i], blockSizes[i]);
            }
        }
        state.SetItemsProcessed(state.iterations());
    }

#define VQ_ALLOCATOR_BENCHMARK(allocator, mix)                                                                                        \
    BENCHMARK_TEMPLATE(Replace, allocator, Mix::mix)->Name("Alloc/" #mix "/" #allocator)->Threads(1)->Threads(8)->UseRealTime()

    VQ_ALLOCATOR_BENCHMARK(Malloc, Small);
    VQ_ALLOCATOR_BENCHMARK(Hpha, Small);
    VQ_ALLOCATOR_BENCHMARK(System, Small);
    VQ_ALLOCATOR_BENCHMARK(Malloc, Medium);
    VQ_ALLOCATOR_BENCHMARK(Hpha, Medium);
    VQ_ALLOCATOR_BENCHMARK(System, Medium);
    VQ_ALLOCATOR_BENCHMARK(Malloc, Mixed);
    VQ_ALLOCATOR_BENCHMARK(Hpha, Mixed);
    VQ_ALLOCATOR_BENCHMARK(System, Mixed);
} // namespace
