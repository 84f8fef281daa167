#pragma once
// The frame of the randomized tests that compare an algorithm with an
// independent oracle: a fixed list of seeds, a number of cases per seed that
// the environment variable VQ_RANDOM_ROUNDS raises for long runs, and a
// greedy shrinker that cuts a failing input down to a small one that still
// fails, so the report names a seed and an input a person can read. Tests whose
// input is a start and a list of steps hand all of that to CheckRandomCases.
//
//   VqTest::ForEachRandomCase(200, [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
//   {
//       ... make an input from random, compare; on a mismatch shrink it, report the seed and the round
//       and return false ...
//       return true;
//   });

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace VqTest
{
    inline constexpr std::array<std::uint32_t, 8> RandomSeeds = { 1u, 7u, 42u, 1234u, 99991u, 20261229u, 0x5eedu, 987654321u };

    //! Cases per seed: VQ_RANDOM_ROUNDS when it holds a positive number, the given default otherwise.
    inline std::size_t RandomRounds(std::size_t defaultRounds)
    {
        const char* text = std::getenv("VQ_RANDOM_ROUNDS");
        if (text == nullptr)
        {
            return defaultRounds;
        }
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text, &end, 10);
        return end != text && *end == '\0' && value > 0 ? static_cast<std::size_t>(value) : defaultRounds;
    }

    //! Calls `test(seed, round, random)` for RandomRounds(defaultRounds) cases of every seed, with one generator
    //! per seed; stops when `test` returns false (after reporting a failure).
    template<class Test>
    void ForEachRandomCase(std::size_t defaultRounds, Test test)
    {
        const std::size_t rounds = RandomRounds(defaultRounds);
        for (const std::uint32_t seed : RandomSeeds)
        {
            std::mt19937 random(seed);
            for (std::size_t round = 0; round < rounds; ++round)
            {
                if (!test(seed, round, random))
                {
                    return;
                }
            }
        }
    }

    //! Removes elements (chunks first, then single ones) from a sequence for as long as `stillFails`
    //! holds for what is left; returns the smallest failing sequence found. The input must fail.
    template<class Sequence, class StillFails>
    Sequence ShrinkSequence(Sequence failing, StillFails stillFails)
    {
        for (std::size_t chunk = failing.size() / 2; chunk >= 1; chunk /= 2)
        {
            bool removed = true;
            while (removed)
            {
                removed = false;
                for (std::size_t start = 0; start + chunk <= failing.size(); ++start)
                {
                    Sequence candidate = failing;
                    candidate.erase(candidate.begin() + static_cast<std::ptrdiff_t>(start),
                        candidate.begin() + static_cast<std::ptrdiff_t>(start + chunk));
                    if (stillFails(candidate))
                    {
                        failing = std::move(candidate);
                        removed = true;
                        break;
                    }
                }
            }
        }
        return failing;
    }

    //! "seed <n>, case <k>": the line a mismatch report starts with.
    inline std::string SeedText(std::uint32_t seed, std::size_t round)
    {
        return "seed " + std::to_string(seed) + ", case " + std::to_string(round);
    }

    //! The generator of one round: the same seed and round give the same input.
    inline std::mt19937 RoundGenerator(std::uint32_t seed, std::size_t round)
    {
        std::seed_seq sequence{ seed, static_cast<std::uint32_t>(round), static_cast<std::uint32_t>(round >> 32) };
        return std::mt19937(sequence);
    }

    //! Drops items one at a time for as long as the input still fails, so the
    //! list that is left fails and loses that property without any one of its items.
    template<class T, class Fails>
    std::vector<T> ShrinkList(std::vector<T> items, const Fails& fails)
    {
        for (std::size_t i = 0; i < items.size();)
        {
            std::vector<T> fewer = items;
            fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
            if (fails(fewer))
            {
                items = std::move(fewer);
            }
            else
            {
                ++i;
            }
        }
        return items;
    }

    //! Every round of every seed: make(generator, round) gives a pair of a start and a vector of
    //! steps, mismatch(start, steps) an empty text when the code under test and its oracle agree
    //! and else what differs, show(start) the start as text. The first mismatch is shrunk to the
    //! fewest steps that still fail and reported with its seed and round. Prints and returns the
    //! number of cases run.
    template<class Make, class Mismatch, class Show>
    std::size_t CheckRandomCases(std::size_t quickRounds, const Make& make, const Mismatch& mismatch, const Show& show)
    {
        const std::size_t rounds = RandomRounds(quickRounds);
        std::size_t cases = 0;
        for (const std::uint32_t seed : RandomSeeds)
        {
            for (std::size_t round = 0; round < rounds; ++round, ++cases)
            {
                std::mt19937 random = RoundGenerator(seed, round);
                const auto input = make(random, round);
                if (std::string(mismatch(input.first, input.second)).empty())
                {
                    continue;
                }
                const auto smallest = ShrinkList(input.second,
                    [&](const auto& fewer) { return !std::string(mismatch(input.first, fewer)).empty(); });
                ADD_FAILURE() << SeedText(seed, round) << ", start " << show(input.first) << ", " << smallest.size()
                              << " steps: " << mismatch(input.first, smallest);
                return cases;
            }
        }
        std::cout << cases << " cases\n";
        return cases;
    }
} // namespace VqTest
