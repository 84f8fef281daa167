/*
 * Tests a map that records which memory pages are marked, where an address inside a marked page
 * counts as contained. The first three tests run on one thread and cover page edges, independence
 * of neighbouring pages and refusal of addresses outside the range. The last one lets eight
 * threads insert, erase and look up interleaved pages of one shared map. Each thread compares the
 * map with its own record of what it did, and the main thread judges the findings after joining.
 */
#include <VqCore/Memory/Internal/HphaPageMap.h>

#include <Tests/Support/StressDuration.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace HphaPageMapTests
{
    constexpr uintptr_t Page = uintptr_t(1) << VQ::HphaPageMap::PageShift;

    const void* At(uintptr_t address)
    {
        return reinterpret_cast<const void*>(address);
    }

    TEST(HphaPageMap, AMarkedPageHoldsEveryAddressOfItsPageAndNoOther)
    {
        struct Case
        {
            const char* m_name;
            uintptr_t m_page;
        };
        // The first page, the last one below 2^48, and pages on either side of
        // where each level of the map changes.
        const Case cases[] = {
            { "first", 0 },
            { "last", (uintptr_t(1) << VQ::HphaPageMap::AddressBits) - Page },
            { "end of a 64-page word", 63 * Page },
            { "start of a leaf", uintptr_t(1) << 32 },
            { "end of a leaf", (uintptr_t(1) << 32) - Page },
            { "start of a middle level", uintptr_t(1) << 41 },
            { "typical heap", 0x7f3a12340000 },
        };
        for (const Case& c : cases)
        {
            // A fresh map for each case means Insert has to make the lower levels itself, with
            // nothing left over from an earlier case.
            VQ::HphaPageMap map;
            EXPECT_FALSE(map.Contains(At(c.m_page))) << c.m_name;
            ASSERT_TRUE(map.Insert(At(c.m_page))) << c.m_name;
            EXPECT_TRUE(map.Contains(At(c.m_page))) << c.m_name;
            EXPECT_TRUE(map.Contains(At(c.m_page + 1))) << c.m_name;
            EXPECT_TRUE(map.Contains(At(c.m_page + Page - 1))) << c.m_name;
            // For the "last" case this address is 2^48 itself, so the lookup must also answer
            // false just outside the range.
            EXPECT_FALSE(map.Contains(At(c.m_page + Page))) << c.m_name;
            // Page 0 has no address below it; subtracting 1 would wrap to the highest address.
            if (c.m_page != 0)
            {
                EXPECT_FALSE(map.Contains(At(c.m_page - 1))) << c.m_name;
            }
            map.Erase(At(c.m_page));
            EXPECT_FALSE(map.Contains(At(c.m_page))) << c.m_name;
        }
    }

    TEST(HphaPageMap, ErasingAPageKeepsItsNeighboursAndAnUnknownPageIsNoError)
    {
        VQ::HphaPageMap map;
        const uintptr_t base = 0x7f0000000000;
        // 130 pages fill two 64-page words and two pages of a third. Page 64 is the first of the
        // second word, so erasing it would expose an off-by-one at the word edge.
        for (uintptr_t i = 0; i < 130; ++i)
        {
            ASSERT_TRUE(map.Insert(At(base + i * Page)));
        }
        map.Erase(At(base + 64 * Page));
        map.Erase(At(0x100000000000)); // never marked: nothing is made for it
        for (uintptr_t i = 0; i < 130; ++i)
        {
            EXPECT_EQ(map.Contains(At(base + i * Page)), i != 64) << i;
        }
    }

    TEST(HphaPageMap, AddressesBeyondItsRangeAreRefusedAndNeverContained)
    {
        VQ::HphaPageMap map;
        // Cut down to its low 48 bits, 2^48 becomes 0. An insert that masked the address instead
        // of checking it would mark page 0, which the last expectation rules out.
        const uintptr_t beyond = uintptr_t(1) << VQ::HphaPageMap::AddressBits;
        EXPECT_FALSE(map.Insert(At(beyond)));
        EXPECT_FALSE(map.Contains(At(beyond)));
        EXPECT_FALSE(map.Contains(At(~uintptr_t(0))));
        map.Erase(At(beyond));
        EXPECT_FALSE(map.Contains(At(0))) << "the refused page does not wrap around";
    }

    TEST(HphaPageMap, ThreadsMarkingAndForgettingTheirOwnPagesSeeOnlyTheirOwnChanges)
    {
        // Thread t owns pages t, t + Threads, ..., so every word is shared by all
        // threads while each page has one writer that always knows its state.
        // The pages straddle 2^41, where the top level, a middle level and a
        // leaf all change, so the threads also race to make lower levels.
        constexpr unsigned Threads = 8;
        constexpr uintptr_t PagesPerThread = 512;
        // The 8 * 512 = 4096 pages lie half below and half above the boundary, 2048 on each side.
        const uintptr_t base = (uintptr_t(1) << 41) - Threads * PagesPerThread / 2 * Page;
        VQ::HphaPageMap map;
        const VqTest::StressClock clock;
        // Each thread writes just its own element, so no lock is needed; the main thread reads
        // them after the joins.
        std::vector<std::string> faults(Threads);
        std::vector<unsigned long> rounds(Threads, 0);
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < Threads; ++t)
        {
            threads.emplace_back([&, t] {
                auto page = [&](uintptr_t i) { return At(base + (i * Threads + t) * Page); };
                // Local to the thread on purpose: vector<bool> packs its flags, so threads sharing
                // one would write the same memory.
                std::vector<bool> marked(PagesPerThread, false);
                while (faults[t].empty() && (rounds[t] < 3 || clock.Running()))
                {
                    for (uintptr_t i = 0; i < PagesPerThread && faults[t].empty(); ++i)
                    {
                        // A third of the pages is erased per round, shifting by one each time. For
                        // thread 0, round 0 erases 0, 3, 6 and round 1 erases 2, 5, 8. Three
                        // rounds therefore erase every page once, and Insert also meets pages that
                        // are already marked, where it must still return true.
                        if ((i + rounds[t] + t) % 3 == 0)
                        {
                            map.Erase(page(i));
                            marked[i] = false;
                        }
                        else if (!map.Insert(page(i)))
                        {
                            faults[t] = "insert refused";
                        }
                        else
                        {
                            marked[i] = true;
                        }
                    }
                    for (uintptr_t i = 0; i < PagesPerThread && faults[t].empty(); ++i)
                    {
                        if (map.Contains(page(i)) != marked[i])
                        {
                            faults[t] = "page " + std::to_string(i) + " read back wrong in round " + std::to_string(rounds[t]);
                        }
                    }
                    ++rounds[t];
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (unsigned t = 0; t < Threads; ++t)
        {
            EXPECT_EQ(faults[t], "") << "thread " << t;
        }
    }
} // namespace HphaPageMapTests
