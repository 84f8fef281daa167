// The free-list and page-tile allocators beside models that track every byte
// and every tile, over random sequences of allocations, frees and garbage
// collections: each answer is the one the model predicts (so no two blocks
// overlap and every alignment holds), the free list is the model's free runs,
// and everything is free again once everything is freed.

#include <Lumora/RHI/FreeListAllocator.h>
#include <Lumora/RHI/PageTileAllocator.h>

#include "ByteRangeModel.h"

#include <Common/RecordingTrace.h>
#include <Support/RandomRounds.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::ByteRangeModel;

    // Uniform over 0 to bound - 1. The bound must be at least 1, since 0 - 1 wraps to the largest
    // size_t; callers with a computed bound add 2 to it for that reason.
    std::size_t Below(std::mt19937& random, std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); }

    // One allocator configuration. RunFreeList takes it by const reference and builds a new
    // allocator from it, so the same setup can be replayed on many shortened sequences.
    struct FreeListSetup
    {
        uint64_t m_base = 0;
        uint64_t m_capacity = 0;
        uint64_t m_minimumAlignment = 0;
        // Counted in GarbageCollect calls, not in time.
        uint64_t m_latency = 0;
        FreeListSearchPolicy m_policy = FreeListSearchPolicy::FirstFit;

        std::string Text() const
        {
            return "base " + std::to_string(m_base) + ", capacity " + std::to_string(m_capacity) + ", minimum alignment " +
                std::to_string(m_minimumAlignment) + ", latency " + std::to_string(m_latency) +
                (m_policy == FreeListSearchPolicy::BestFit ? ", best fit" : ", first fit");
        }
    };

    // One operation as plain data. It names no address, so a sequence stays meaningful after steps
    // have been removed from it while shrinking.
    struct FreeListStep
    {
        enum Kind
        {
            Allocate,
            Free, //!< the pick-th live block, counted modulo their number
            Collect,
            CollectForce,
        };
        Kind m_kind = Allocate;
        // Size and alignment are read for Allocate and the pick for Free; the generator fills them
        // in for every kind, and the others ignore them.
        uint64_t m_size = 0;
        uint64_t m_alignment = 0;
        std::size_t m_pick = 0;

        std::string Text() const
        {
            switch (m_kind)
            {
            case Allocate:
                return "allocate " + std::to_string(m_size) + " at " + std::to_string(m_alignment);
            case Free:
                return "free #" + std::to_string(m_pick);
            case Collect:
                return "collect";
            default:
                return "collect all";
            }
        }
    };

    // Follows the allocator's linked free list from its head and returns offset and byte count for
    // each node. The order is kept, so the comparison with the model also requires the nodes to be
    // linked in the order of the model's runs.
    std::vector<std::pair<uint64_t, uint64_t>> FreeRanges(const FreeListAllocator& allocator)
    {
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
        for (auto handle = allocator.GetFirstFreeHandle(); !handle.IsNull(); handle = allocator.GetNode(handle).m_next)
        {
            ranges.emplace_back(allocator.GetNode(handle).m_offset, allocator.GetNode(handle).m_byteCount);
        }
        return ranges;
    }

    //! Empty when the allocator does what the model says at every step, else the first difference.
    std::string RunFreeList(const FreeListSetup& setup, const std::vector<FreeListStep>& steps)
    {
        // Declared before the allocator, so it is destroyed after it and outlives every allocator
        // call in this function.
        VqTest::RecordingTrace trace;
        FreeListAllocator allocator;
        FreeListAllocator::Descriptor descriptor;
        descriptor.m_baseAddress = VirtualAddress{ setup.m_base };
        descriptor.m_capacity = setup.m_capacity;
        descriptor.m_minimumAlignment = setup.m_minimumAlignment;
        descriptor.m_releaseLatency = setup.m_latency;
        descriptor.m_policy = setup.m_policy;
        allocator.Init(descriptor);

        ByteRangeModel model(setup.m_base, setup.m_capacity);
        std::vector<uint64_t> live; // aligned offsets
        // A block handed back to the allocator whose bytes are not reusable yet, with the
        // collection cycle in which it was freed.
        struct Pending
        {
            uint64_t m_offset;
            uint64_t m_cycle;
        };
        std::deque<Pending> pending;
        uint64_t cycle = 0;

        // Returns an empty string when allocator and model agree. It runs after a step has been
        // applied to both, and the text passed in names that step in the message.
        auto check = [&](const std::string& after) -> std::string
        {
            if (FreeRanges(allocator) != model.FreeRuns())
            {
                return after + ": the free list is " + ByteRangeModel::RunsText(FreeRanges(allocator)) + ", the model's free runs " +
                    ByteRangeModel::RunsText(model.FreeRuns());
            }
            // Blocks waiting for collection still count here, because the model goes on holding
            // them until a collection releases them.
            if (allocator.GetAllocationCount() != model.HeldCount() || allocator.GetAllocatedByteCount() != model.HeldBytes())
            {
                return after + ": " + std::to_string(allocator.GetAllocationCount()) + " blocks of " + std::to_string(allocator.GetAllocatedByteCount()) +
                    " bytes, the model " + std::to_string(model.HeldCount()) + " of " + std::to_string(model.HeldBytes());
            }
            // Compared last, so a difference in state is reported ahead of an assert. The steps
            // are meant to be valid uses, including sizes of zero and sizes that do not fit, so
            // any recorded assert is a failure.
            if (!trace.Asserts().empty())
            {
                return after + ": assert " + trace.Asserts()[0];
            }
            return {};
        };

        for (std::size_t index = 0; index < steps.size(); ++index)
        {
            const FreeListStep& step = steps[index];
            const std::string after = "step " + std::to_string(index) + " (" + step.Text() + ")";
            switch (step.m_kind)
            {
            case FreeListStep::Allocate:
            {
                // The larger of the two wins: a request for 100 under a minimum of 256 is placed
                // at 256. The allocator below gets the unmodified request, so it has to apply the
                // minimum by itself.
                const uint64_t alignment = std::max(step.m_alignment, setup.m_minimumAlignment);
                // An empty request gets no block and is not put to the model. The placement is
                // worked out before anything is held, so both sides decide from the same state.
                const auto placed =
                    step.m_size == 0 ? std::nullopt : model.Place(step.m_size, alignment, setup.m_policy == FreeListSearchPolicy::BestFit);
                const VirtualAddress address = allocator.Allocate(step.m_size, step.m_alignment);
                // The model works in offsets from the base, the allocator in addresses. No
                // placement means that the allocator must answer Null.
                const VirtualAddress expected = placed ? VirtualAddress{ setup.m_base + placed->first } : VirtualAddress::Null;
                if (address != expected)
                {
                    return after + ": address " + std::to_string(address.m_value) + ", the model " + std::to_string(expected.m_value);
                }
                // The model takes the block after the address has matched, and a failed request
                // leaves both the model and the live list unchanged.
                if (placed)
                {
                    model.Hold(placed->first, placed->second);
                    live.push_back(placed->first);
                }
                break;
            }
            case FreeListStep::Free:
            {
                // Nothing to free, which happens in random sequences and also when shrinking
                // removes the allocations a free depended on. The state has not changed, so the
                // check is skipped as well.
                if (live.empty())
                {
                    continue;
                }
                // Folds any number onto a live block: pick 7 with three live blocks means index 1.
                const std::size_t pick = step.m_pick % live.size();
                allocator.DeAllocate(VirtualAddress{ setup.m_base + live[pick] });
                // The model is not told yet. Its bytes stay held, so the check after this step
                // demands that the allocator has not returned the block to its free list early.
                pending.push_back({ live[pick], cycle });
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
                break;
            }
            case FreeListStep::Collect:
                // Entries are queued in order of their cycle, so the loop can stop at the first
                // one that is too young. With a latency of 2, a block freed in cycle 0 survives
                // the collections at cycles 0 and 1 and is released by the third, at cycle 2. With
                // a latency of 0 the next collection releases it.
                while (!pending.empty() && cycle - pending.front().m_cycle >= setup.m_latency)
                {
                    model.Release(pending.front().m_offset);
                    pending.pop_front();
                }
                // Advanced after the ages were compared, so a block freed just before a collection
                // has age 0 in it. Moving this above the loop would make the model release blocks
                // one collection too soon.
                ++cycle;
                allocator.GarbageCollect();
                break;
            case FreeListStep::CollectForce:
                // A forced collection ignores the latency. The cycle is left as it is, which does
                // no harm because the queue becomes empty and later entries are judged by
                // differences alone.
                for (const Pending& garbage : pending)
                {
                    model.Release(garbage.m_offset);
                }
                pending.clear();
                allocator.GarbageCollectForce();
                break;
            }
            if (std::string problem = check(after); !problem.empty())
            {
                return problem;
            }
        }

        // Blocks freed earlier but still pending need no call here; the forced collection below
        // takes them along with these.
        for (uint64_t offset : live)
        {
            allocator.DeAllocate(VirtualAddress{ setup.m_base + offset });
        }
        allocator.GarbageCollectForce();
        // The neighbouring free pieces must have merged into a single run from 0 to the capacity.
        // A list of several runs that add up to the same size is a failure. The model is no longer
        // consulted, as the end state is known.
        const std::vector<std::pair<uint64_t, uint64_t>> whole =
            setup.m_capacity ? std::vector<std::pair<uint64_t, uint64_t>>{ { 0, setup.m_capacity } } : std::vector<std::pair<uint64_t, uint64_t>>{};
        if (FreeRanges(allocator) != whole || allocator.GetAllocationCount() != 0 || allocator.GetAllocatedByteCount() != 0 || !trace.Asserts().empty())
        {
            return "after freeing everything: free list " + ByteRangeModel::RunsText(FreeRanges(allocator)) + ", " +
                std::to_string(allocator.GetAllocationCount()) + " blocks left" + (trace.Asserts().empty() ? "" : ", assert " + trace.Asserts()[0]);
        }
        return {};
    }

    // Works for both step types, since it needs nothing but their Text method. Steps are joined
    // with "; " in the order they ran.
    template<class Step>
    std::string StepsText(const std::vector<Step>& steps)
    {
        std::string text;
        for (const Step& step : steps)
        {
            text += (text.empty() ? "" : "; ") + step.Text();
        }
        return text;
    }

    TEST(AllocatorOracle, FreeListBlocksAreWhereAByteModelPutsThem)
    {
        // One base is odd and beyond 32 bits, so an address computed in a narrower type would not
        // match. The alignments below include values that are no powers of two, such as 3, 24 and
        // 100, which rounding with a bit mask would get wrong.
        static const uint64_t bases[] = { 0, 16, 1000, (uint64_t(1) << 40) + 7 };
        static const uint64_t minimumAlignments[] = { 0, 1, 16, 256 };
        static const uint64_t alignments[] = { 0, 1, 2, 3, 4, 8, 16, 24, 64, 100, 256, 512 };
        std::size_t steps = 0;
        std::size_t sequences = 0;
        VqTest::ForEachRandomCase(100,
            [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
            {
                FreeListSetup setup;
                setup.m_base = bases[Below(random, std::size(bases))];
                // One case in eight gets a tiny range of 1 to 64 bytes, where exhaustion and exact
                // fits come up often; the others get 1 to 8192.
                setup.m_capacity = 1 + Below(random, Below(random, 8) == 0 ? 64 : 8192);
                setup.m_minimumAlignment = minimumAlignments[Below(random, std::size(minimumAlignments))];
                setup.m_latency = Below(random, 3);
                setup.m_policy = Below(random, 2) ? FreeListSearchPolicy::BestFit : FreeListSearchPolicy::FirstFit;
                std::vector<FreeListStep> sequence(1 + Below(random, 40));
                // The draws depend on their order, so adding, removing or moving one changes what
                // a given seed produces from there on.
                for (FreeListStep& step : sequence)
                {
                    const std::size_t kind = Below(random, 10);
                    // Out of ten values, 0 to 4 allocate, 5 to 7 free, 8 collects and 9 collects
                    // by force. Allocations outnumber frees, so the range tends to fill up.
                    step.m_kind = kind < 5 ? FreeListStep::Allocate : kind < 8 ? FreeListStep::Free : kind < 9 ? FreeListStep::Collect : FreeListStep::CollectForce;
                    // Mostly 0 up to a quarter of the capacity plus 1, and one time in ten up to
                    // twice the capacity plus 1. For 8192 bytes that is at most 2049 or 16385, so
                    // both zero and requests that can't fit are covered.
                    step.m_size = Below(random, 10) == 0 ? Below(random, 2 * setup.m_capacity + 2) : Below(random, setup.m_capacity / 4 + 2);
                    step.m_alignment = alignments[Below(random, std::size(alignments))];
                    step.m_pick = Below(random, 64);
                }
                steps += sequence.size();
                ++sequences;
                if (const std::string problem = RunFreeList(setup, sequence); !problem.empty())
                {
                    // A candidate counts as failing for any difference, so the shrunk sequence may
                    // show another symptom than the first one. Each try starts with a new
                    // allocator and model, so the tries don't influence one another.
                    const auto small = VqTest::ShrinkSequence(
                        sequence, [&](const std::vector<FreeListStep>& candidate) { return !RunFreeList(setup, candidate).empty(); });
                    // The short sequence is run again for its own message, because the step
                    // numbers of the first message refer to the long one.
                    ADD_FAILURE() << VqTest::SeedText(seed, round) << ", " << setup.Text() << ": " << problem << "; shrunk to [" << StepsText(small)
                                  << "]: " << RunFreeList(setup, small);
                    return false;
                }
                return true;
            });
        std::printf("[ free list ] %zu sequences, %zu steps\n", sequences, steps);
    }

    struct TileStep
    {
        bool m_allocate = true;
        uint32_t m_count = 0; //!< tiles asked for
        std::size_t m_pick = 0; //!< which handed-out span is freed, modulo their number

        std::string Text() const { return m_allocate ? "allocate " + std::to_string(m_count) : "free #" + std::to_string(m_pick); }
    };

    // Keeps the order of the spans, since that is part of what is compared; tiles 4 and 5 followed
    // by tile 0 read {4,2}{0,1}.
    std::string SpansText(const VQStd::vector<PageTileSpan>& spans)
    {
        std::string text;
        for (const PageTileSpan& span : spans)
        {
            text += "{" + std::to_string(span.m_offset) + "," + std::to_string(span.m_tileCount) + "}";
        }
        return text.empty() ? "none" : text;
    }

    //! Runs of tiles in the state asked for: lowest first, or highest first.
    VQStd::vector<PageTileSpan> Runs(const std::vector<bool>& tiles, bool state, bool highestFirst)
    {
        VQStd::vector<PageTileSpan> runs;
        for (uint32_t tile = 0; tile < tiles.size(); ++tile)
        {
            if (tiles[tile] != state)
            {
                continue;
            }
            // Extends the last run when this tile directly follows it. With tiles 0, 1 and 3 in
            // the wanted state, tile 1 grows {0,1} to {0,2}, and tile 3 starts {3,1} because 0 + 2
            // is not 3. Runs are therefore maximal and never touch each other.
            if (!runs.empty() && runs.back().m_offset + runs.back().m_tileCount == tile)
            {
                ++runs.back().m_tileCount;
            }
            else
            {
                runs.push_back({ tile, 1 });
            }
        }
        // Turns round the order of the runs, not their contents: each one still gives its lowest
        // tile as the offset.
        if (highestFirst)
        {
            std::reverse(runs.begin(), runs.end());
        }
        return runs;
    }

    // Plays the steps on an allocator and on one flag per tile, and returns an empty string if
    // they agree throughout, else the first difference. Unlike the free-list run there is no
    // latency: a freed tile is available to the next step.
    std::string RunPageTiles(uint32_t total, const std::vector<TileStep>& steps)
    {
        VqTest::RecordingTrace trace;
        PageTileAllocator allocator;
        allocator.Init(total);
        std::vector<bool> free(total, true);
        // Holds single spans, not whole allocations. An allocation that came back in two pieces
        // can thus be freed in part, with other steps in between.
        std::vector<PageTileSpan> handedOut;
        for (std::size_t index = 0; index < steps.size(); ++index)
        {
            const TileStep& step = steps[index];
            const std::string after = "step " + std::to_string(index) + " (" + step.Text() + ")";
            if (step.m_allocate)
            {
                // The model hands out the highest free tiles.
                std::vector<bool> taken(total, false);
                uint32_t expectedCount = 0;
                // The test decrements after comparing, so the body sees total - 1 down to 0 and
                // the unsigned counter is never used below zero. When too few tiles are free the
                // loop ends short, and the model expects a partial result: a request for 5 with 2
                // free gives 2.
                for (uint32_t tile = total; tile-- > 0 && expectedCount < step.m_count;)
                {
                    if (free[tile])
                    {
                        taken[tile] = true;
                        free[tile] = false;
                        ++expectedCount;
                    }
                }
                // Built from the tiles taken in this step, so a span doesn't merge with a
                // neighbour handed out before. With tiles 7, 3 and 2 free, a request for 3 must
                // return {7,1} and then {2,2}.
                const VQStd::vector<PageTileSpan> expected = Runs(taken, true, true);
                uint32_t count = 0;
                const VQStd::vector<PageTileSpan> spans = allocator.TryAllocate(step.m_count, count);
                if (spans != expected || count != expectedCount)
                {
                    return after + ": " + std::to_string(count) + " tiles in " + SpansText(spans) + ", the model " + std::to_string(expectedCount) +
                        " in " + SpansText(expected);
                }
                handedOut.insert(handedOut.end(), spans.begin(), spans.end());
            }
            else if (!handedOut.empty())
            {
                const std::size_t pick = step.m_pick % handedOut.size();
                // Copied, because the erase on the next line would invalidate a reference to the
                // element.
                const PageTileSpan span = handedOut[pick];
                handedOut.erase(handedOut.begin() + static_cast<std::ptrdiff_t>(pick));
                allocator.DeAllocate(span);
                std::fill(free.begin() + span.m_offset, free.begin() + span.m_offset + span.m_tileCount, true);
            }
            // Runs after a free with nothing handed out, too. The allocator's list must be sorted
            // from the lowest offset and fully merged to equal these runs.
            const VQStd::vector<PageTileSpan> freeRuns = Runs(free, true, false);
            const auto freeCount = static_cast<uint32_t>(std::count(free.begin(), free.end(), true));
            // The counters are compared apart from the list, so one that drifts while the list
            // stays right is still noticed.
            if (allocator.GetFreeList() != freeRuns || allocator.GetFreeTileCount() != freeCount || allocator.GetUsedTileCount() != total - freeCount ||
                allocator.IsPageFree() != (freeCount == total))
            {
                return after + ": free list " + SpansText(allocator.GetFreeList()) + " with " + std::to_string(allocator.GetFreeTileCount()) +
                    " free, the model " + SpansText(freeRuns) + " with " + std::to_string(freeCount);
            }
            if (!trace.Asserts().empty())
            {
                return after + ": assert " + trace.Asserts()[0];
            }
        }
        // Uses the overload that takes many spans, giving back the rest in one call; the vector
        // may be empty. Afterwards a single span over the whole page must remain.
        allocator.DeAllocate(VQStd::vector<PageTileSpan>(handedOut.begin(), handedOut.end()));
        if (allocator.GetFreeList() != VQStd::vector<PageTileSpan>{ { 0, total } } || !allocator.IsPageFree())
        {
            return "after freeing everything: free list " + SpansText(allocator.GetFreeList());
        }
        return {};
    }

    // Same scheme as the free-list test: random steps, comparison with the model, and on a
    // difference a shrunk sequence in the message.
    TEST(AllocatorOracle, PageTilesAreTheHighestFreeTilesOfATileModel)
    {
        std::size_t sequences = 0;
        VqTest::ForEachRandomCase(150,
            [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
            {
                // One page in four has up to 300 tiles, the others up to 24, where a short
                // sequence is enough to use up the page.
                const auto total = static_cast<uint32_t>(1 + Below(random, Below(random, 4) == 0 ? 300 : 24));
                std::vector<TileStep> sequence(1 + Below(random, 30));
                for (TileStep& step : sequence)
                {
                    step.m_allocate = Below(random, 2) == 0;
                    // One request in eight ranges up to total + 2, so it can ask for more than the
                    // page holds; the rest stay at or below a quarter of the page plus 1. For 24
                    // tiles that is 0 to 26 against 0 to 7.
                    step.m_count = static_cast<uint32_t>(Below(random, 8) == 0 ? Below(random, total + 3) : Below(random, total / 4 + 2));
                    step.m_pick = Below(random, 64);
                }
                ++sequences;
                if (const std::string problem = RunPageTiles(total, sequence); !problem.empty())
                {
                    const auto small =
                        VqTest::ShrinkSequence(sequence, [&](const std::vector<TileStep>& candidate) { return !RunPageTiles(total, candidate).empty(); });
                    ADD_FAILURE() << VqTest::SeedText(seed, round) << ", " << total << " tiles: " << problem << "; shrunk to [" << StepsText(small)
                                  << "]: " << RunPageTiles(total, small);
                    return false;
                }
                return true;
            });
        std::printf("[ page tiles ] %zu sequences\n", sequences);
    }
} // namespace
