#pragma once
// The frame of the randomized tests that compare an algorithm with a second,
// obviously right way of getting its answer. Under ctest each test runs a few
// rounds for every one of a fixed list of seeds, so a failure is repeatable;
// the environment variable VQ_RANDOM_ROUNDS asks for that many rounds per
// seed in a long run. On a mismatch a test shrinks the failing input with
// ShrinkList and prints the seed, the round and what is left; CheckRandomCases
// does all of that for inputs made of a start and a list of steps.

#include <gtest/gtest.h>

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
    //! The seeds every randomized test starts from.
    inline const std::vector<std::uint32_t>& RandomSeeds()
    {
        static const std::vector<std::uint32_t> seeds{ 1, 7, 42, 1234, 99991 };
        return seeds;
    }

    //! Rounds per seed: quick under ctest, VQ_RANDOM_ROUNDS when that is a positive number.
    inline std::size_t RandomRounds(std::size_t quick)
    {
        if (const char* text = std::getenv("VQ_RANDOM_ROUNDS"))
        {
            char* end = nullptr;
            const unsigned long long rounds = std::strtoull(text, &end, 10);
            if (end != text && *end == '\0' && rounds > 0)
            {
                return static_cast<std::size_t>(rounds);
            }
        }
        return quick;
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
        for (const std::uint32_t seed : RandomSeeds())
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
                ADD_FAILURE() << "seed " << seed << " round " << round << ", start " << show(input.first) << ", " << smallest.size()
                              << " steps: " << mismatch(input.first, smallest);
                return cases;
            }
        }
        std::cout << cases << " cases\n";
        return cases;
    }
} // namespace VqTest
