// The renderer hardware interface's bookkeeping beside what a program would
// use without it, in the same run and in turn:
// - sorting draw lists of 10^4 to 10^6 items by key then depth beside
//   std::sort with the same order written out plainly;
// - the free-list allocator over 10^3 to 10^5 blocks of 64 B to 4 KiB, first
//   fit and best fit, beside a bump allocator (which never reuses anything)
//   and malloc, in frames as the allocator's users run it: allocating every
//   block; freeing every other one, its garbage collected at the frame's end;
//   allocating as many again into the holes; then freeing everything;
// - the page-tile allocator handing out and taking back spans of 1 to 16
//   tiles of pages of 10^3 to 10^5 tiles, beside a bump allocator over the
//   tiles and malloc of the same sizes;
// - over the renderer's test back end (DeviceRows.h): the frame-graph compile
//   of 10^2 to 10^4 scopes beside a plain topological sort, pipeline-state
//   cache lookups of 10^2 to 10^4 compiled states beside a hash map, and the
//   shader-resource-group compile of 10^2 to 10^4 groups beside copying their
//   bytes.

#include <Lumora/RHI/DrawList.h>
#include <Lumora/RHI/FreeListAllocator.h>
#include <Lumora/RHI/PageTileAllocator.h>

#include <RHI/TestRhiEnvironment.h>
#include <support/PairedTable.h>

#include "DeviceRows.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    std::uint64_t g_sink = 0;

    //! The same order as the draw list's key-then-depth sort, for plain numbers.
    bool PlainKeyThenDepth(const DrawItemProperties& a, const DrawItemProperties& b)
    {
        if (a.m_sortKey != b.m_sortKey)
        {
            return a.m_sortKey < b.m_sortKey;
        }
        if (a.m_depth != b.m_depth)
        {
            return a.m_depth < b.m_depth;
        }
        return a.m_item < b.m_item;
    }

    void SortRows(std::size_t count, int rounds, std::vector<VqBenchmark::PairedRow>& rows)
    {
        std::mt19937 random{ static_cast<unsigned>(count) };
        // A few hundred keys, as materials and passes give, and depths spread over the view.
        std::uniform_int_distribution<std::int64_t> key(0, 300);
        std::uniform_real_distribution<float> depth(0.1f, 1000.0f);
        DrawList source(count);
        for (std::size_t index = 0; index < count; ++index)
        {
            source[index].m_sortKey = key(random);
            source[index].m_depth = depth(random);
            source[index].m_item = reinterpret_cast<const DrawItem*>(std::uintptr_t(16 * (index + 1)));
        }
        DrawList ours;
        DrawList plain;
        const auto prepare = [&]
        {
            ours = source;
            plain = source;
        };
        rows.push_back(VqBenchmark::TimeInTurn("sort by key then depth", double(count), rounds, prepare,
            { [&] { SortDrawList(ours, DrawListSortType::KeyThenDepth); },
                [&] { std::sort(plain.begin(), plain.end(), PlainKeyThenDepth); } }));
        prepare();
        SortDrawList(ours, DrawListSortType::KeyThenDepth);
        std::sort(plain.begin(), plain.end(), PlainKeyThenDepth);
        for (std::size_t index = 0; index < count; ++index)
        {
            if (ours[index].m_item != plain[index].m_item)
            {
                std::fprintf(stderr, "the sorts disagree at %zu of %zu\n", index, count);
                std::exit(1);
            }
        }
    }

    struct Churn
    {
        explicit Churn(std::size_t count)
        {
            std::mt19937 random{ static_cast<unsigned>(count) };
            std::uniform_int_distribution<std::size_t> size(64, 4096);
            for (std::size_t index = 0; index < count; ++index)
            {
                m_sizes.push_back(size(random));
                m_refill.push_back(size(random) / 2);
            }
        }
        std::vector<std::size_t> m_sizes;
        std::vector<std::size_t> m_refill; //!< sizes of the second round, smaller so that they fit the holes
    };

    //! Allocates every block, frees every other one, allocates as many again, frees everything. Each of the
    //! four steps is a frame, ended by endFrame: the free list hands out freed ranges only once their garbage
    //! is collected, which its users do every frame, so the refill goes into the holes and not past them.
    template<class Allocate, class Free, class EndFrame>
    void RunChurn(const Churn& churn, std::vector<std::uintptr_t>& blocks, Allocate allocate, Free free, EndFrame endFrame)
    {
        const std::size_t count = churn.m_sizes.size();
        blocks.resize(count);
        for (std::size_t index = 0; index < count; ++index)
        {
            blocks[index] = allocate(churn.m_sizes[index]);
        }
        endFrame();
        for (std::size_t index = 0; index < count; index += 2)
        {
            free(blocks[index]);
            blocks[index] = 0;
        }
        endFrame();
        for (std::size_t index = 0; index < count; index += 2)
        {
            blocks[index] = allocate(churn.m_refill[index]);
        }
        endFrame();
        for (std::uintptr_t block : blocks)
        {
            g_sink += block;
            free(block);
        }
        endFrame();
    }

    void FreeListRows(std::size_t count, int rounds, std::vector<VqBenchmark::PairedRow>& rows)
    {
        const Churn churn(count);
        std::vector<std::uintptr_t> blocks;
        const auto freeList = [&](FreeListSearchPolicy policy)
        {
            return [&, policy]
            {
                FreeListAllocator allocator;
                FreeListAllocator::Descriptor descriptor;
                descriptor.m_capacity = 4096ull * 2 * count;
                descriptor.m_minimumAlignment = 256;
                descriptor.m_policy = policy;
                allocator.Init(descriptor);
                // The end of the first frame's blocks: a refill past it did not go into a hole.
                std::uintptr_t firstFrameEnd = 0;
                std::size_t allocations = 0;
                std::size_t refillsPastTheHoles = 0;
                RunChurn(churn, blocks,
                    [&](std::size_t size)
                    {
                        const VirtualAddress address = allocator.Allocate(size, 256);
                        if (address.IsNull())
                        {
                            std::fprintf(stderr, "the free list ran out at %zu blocks\n", churn.m_sizes.size());
                            std::exit(1);
                        }
                        if (allocations++ < count)
                        {
                            firstFrameEnd = std::max(firstFrameEnd, std::uintptr_t(address.m_value + size));
                        }
                        else if (address.m_value >= firstFrameEnd)
                        {
                            ++refillsPastTheHoles;
                        }
                        return std::uintptr_t(address.m_value);
                    },
                    [&](std::uintptr_t block) { allocator.DeAllocate(VirtualAddress::CreateFromOffset(block)); },
                    [&] { allocator.GarbageCollect(); });
                // Every refill is at most half the largest block, so nearly all of them fit a hole.
                if (refillsPastTheHoles * 10 > count / 2)
                {
                    std::fprintf(stderr, "%zu of %zu refills went past the freed blocks\n", refillsPastTheHoles, count / 2);
                    std::exit(1);
                }
                // Collected in its last frame, every range is back and merged into one.
                const FreeListAllocator::NodeHandle first = allocator.GetFirstFreeHandle();
                if (allocator.GetAllocatedByteCount() != 0 || first.IsNull() || !allocator.GetNode(first).m_next.IsNull() ||
                    allocator.GetNode(first).m_byteCount != descriptor.m_capacity)
                {
                    std::fprintf(stderr, "the free list kept %zu bytes after its last frame\n", allocator.GetAllocatedByteCount());
                    std::exit(1);
                }
                allocator.Shutdown();
            };
        };
        const auto bump = [&]
        {
            std::uintptr_t next = 0;
            RunChurn(churn, blocks,
                [&](std::size_t size)
                {
                    next = (next + 255) & ~std::uintptr_t(255);
                    const std::uintptr_t block = next;
                    next += size;
                    return block;
                },
                [](std::uintptr_t) {}, [] {});
        };
        const auto heap = [&]
        {
            RunChurn(churn, blocks, [](std::size_t size) { return reinterpret_cast<std::uintptr_t>(std::aligned_alloc(256, (size + 255) & ~std::size_t(255))); },
                [](std::uintptr_t block) { std::free(reinterpret_cast<void*>(block)); }, [] {});
        };
        rows.push_back(VqBenchmark::TimeInTurn("free list, first fit", double(count), rounds, [] {}, { freeList(FreeListSearchPolicy::FirstFit), bump, heap }));
        rows.push_back(VqBenchmark::TimeInTurn("free list, best fit", double(count), rounds, [] {}, { freeList(FreeListSearchPolicy::BestFit), bump, heap }));
    }

    void PageTileRows(std::size_t tiles, int rounds, std::vector<VqBenchmark::PairedRow>& rows)
    {
        std::mt19937 random{ static_cast<unsigned>(tiles) };
        std::uniform_int_distribution<std::uint32_t> request(1, 16);
        std::vector<std::uint32_t> requests;
        std::size_t total = 0;
        while (total + 16 <= tiles)
        {
            requests.push_back(request(random));
            total += requests.back();
        }
        std::vector<VQStd::vector<PageTileSpan>> handed(requests.size());
        std::vector<void*> blocks(requests.size());
        const auto pageTiles = [&]
        {
            PageTileAllocator allocator;
            allocator.Init(static_cast<std::uint32_t>(tiles));
            // Everything out, every other request back, the same again into the holes, then everything back.
            for (std::size_t index = 0; index < requests.size(); ++index)
            {
                std::uint32_t got = 0;
                handed[index] = allocator.TryAllocate(requests[index], got);
            }
            for (std::size_t index = 0; index < requests.size(); index += 2)
            {
                allocator.DeAllocate(handed[index]);
            }
            for (std::size_t index = 0; index < requests.size(); index += 2)
            {
                std::uint32_t got = 0;
                handed[index] = allocator.TryAllocate(requests[index], got);
            }
            for (const VQStd::vector<PageTileSpan>& spans : handed)
            {
                allocator.DeAllocate(spans);
            }
            if (!allocator.IsPageFree() || allocator.GetFreeList().size() != 1)
            {
                std::fprintf(stderr, "the page kept %u tiles in %zu free spans\n", allocator.GetUsedTileCount(), allocator.GetFreeList().size());
                std::exit(1);
            }
        };
        const auto bump = [&]
        {
            std::uint32_t next = 0;
            for (int pass = 0; pass < 2; ++pass)
            {
                for (std::size_t index = pass; index < requests.size(); index += 1 + pass)
                {
                    g_sink += next;
                    next += requests[index];
                }
            }
        };
        const auto heap = [&]
        {
            for (std::size_t index = 0; index < requests.size(); ++index)
            {
                blocks[index] = std::malloc(requests[index] * 64u);
            }
            for (std::size_t index = 0; index < requests.size(); index += 2)
            {
                std::free(blocks[index]);
            }
            for (std::size_t index = 0; index < requests.size(); index += 2)
            {
                blocks[index] = std::malloc(requests[index] * 64u);
            }
            for (void* block : blocks)
            {
                std::free(block);
            }
        };
        rows.push_back(VqBenchmark::TimeInTurn("page tiles", double(tiles), rounds, [] {}, { pageTiles, bump, heap }));
    }
} // namespace

int main(int argc, char** argv)
{
    // Tables may be named on the command line to run only those: sort, allocators, device.
    const auto wanted = [&](const char* table)
    { return argc < 2 || std::any_of(argv + 1, argv + argc, [table](const char* argument) { return std::strcmp(argument, table) == 0; }); };
    bool same = true;
    if (wanted("sort"))
    {
        std::vector<VqBenchmark::PairedRow> sorts;
        for (const std::size_t count : { std::size_t(10000), std::size_t(100000), std::size_t(1000000) })
        {
            SortRows(count, count >= 1000000 ? 5 : 9, sorts);
        }
        VqBenchmark::PrintTable("Draw-list sort beside std::sort (medians)", { "draw list", "std::sort" }, sorts);
    }
    if (wanted("allocators"))
    {
        std::vector<VqBenchmark::PairedRow> freeLists;
        std::vector<VqBenchmark::PairedRow> pages;
        for (const std::size_t count : { std::size_t(1000), std::size_t(10000), std::size_t(100000) })
        {
            // A refill into 5 * 10^4 holes walks them: a best-fit round of 10^5 blocks takes about a minute.
            FreeListRows(count, count >= 100000 ? 3 : 5, freeLists);
            PageTileRows(count, 7, pages);
        }
        VqBenchmark::PrintTable("Free-list allocator beside a bump allocator and malloc (medians)", { "free list", "bump", "malloc" }, freeLists);
        VqBenchmark::PrintTable("Page-tile allocator beside a bump allocator and malloc (medians)", { "page tiles", "bump", "malloc" }, pages);
        same &= g_sink != 0;
    }
    if (wanted("device"))
    {
        // The back end's log would be timed with the hardware interface; it is not kept.
        VqTest::Rhi::TestRhiEnvironment rhi(1);
        rhi.Log().SetRecording(false);
        std::vector<VqBenchmark::PairedRow> frameGraphs;
        std::vector<VqBenchmark::PairedRow> pipelineStates;
        std::vector<VqBenchmark::PairedRow> groups;
        for (const std::size_t count : { std::size_t(100), std::size_t(1000), std::size_t(10000) })
        {
            same &= RhiBenchmarks::FrameGraphRows(count, count >= 10000 ? 5 : 9, frameGraphs);
            same &= RhiBenchmarks::PipelineStateCacheRows(count, 9, pipelineStates);
            same &= RhiBenchmarks::ShaderResourceGroupRows(count, 9, groups);
        }
        VqBenchmark::PrintTable("Frame-graph compile beside a plain topological sort (medians)", { "frame graph", "plain sort" }, frameGraphs);
        VqBenchmark::PrintTable("Pipeline-state cache lookup beside std::unordered_map (medians)", { "cache", "unordered_map" }, pipelineStates);
        VqBenchmark::PrintTable("Shader-resource-group compile beside copying the bytes (medians)", { "group compile", "memcpy" }, groups);
    }
    return same ? 0 : 1;
}
