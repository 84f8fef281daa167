#pragma once
// The frame of the randomized tests that compare an algorithm with an
// independent oracle: a fixed list of seeds, a number of cases per seed that
// the environment variable VQ_RANDOM_ROUNDS raises for long runs, and a
// greedy shrinker that cuts a failing input down to a small one that still
// fails, so the report names a seed and an input a person can read.
//
//   VqTest::ForEachRandomCase(200, [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
//   {
//       ... make an input from random, compare; on a mismatch shrink it, report the seed and the round
//       and return false ...
//       return true;
//   });

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>

namespace VqTest
{
    inline constexpr std::array<std::uint32_t, 4> RandomSeeds = { 1u, 20261229u, 0x5eedu, 987654321u };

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
} // namespace VqTest
