/*
 * Checks how a statistics store hands out, replaces, resets and removes named statistics, for text
 * ids and for CRC ids. Callers push samples through raw pointers into the store, so much of the
 * checking is about which pointers stay the same and which counts start again. The later tests
 * describe add and remove as a set of callbacks and let the lifecycle matrix run them in different
 * orders, comparing the store through a text made by StoreState. A last test covers the pointer
 * identities that such a text leaves out.
 */
#include <VqCore/Statistics/StatisticsManager.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VQ::Statistics::NamedRunningStatistic;
    using VQ::Statistics::StatisticsManager;
    using VQ::Statistics::VarianceType;

    TEST(StatisticsManager, AddRefusesATakenIdUnlessAskedToReplace)
    {
        StatisticsManager<> manager;
        NamedRunningStatistic* first = manager.AddStatistic("frame", "Frame", "us");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetName(), "Frame");
        EXPECT_EQ(first->GetUnits(), "us");
        // One sample makes the statistic distinguishable from a fresh one: the count must stay 1
        // after the refused add and fall to 0 after the replacing one.
        first->PushSample(5.0);

        EXPECT_EQ(manager.AddStatistic("frame", "Other", "ms"), nullptr);
        EXPECT_EQ(manager.GetStatistic("frame"), first);
        EXPECT_EQ(first->GetNumSamples(), 1u);

        // The fourth argument decides what happens on a taken id. Left out, the add is refused
        // with null, and false asks for replacement.
        NamedRunningStatistic* replaced = manager.AddStatistic("frame", "Other", "ms", false);
        ASSERT_NE(replaced, nullptr);
        EXPECT_EQ(manager.GetStatistic("frame"), replaced);
        EXPECT_EQ(replaced->GetName(), "Other");
        EXPECT_EQ(replaced->GetNumSamples(), 0u);

        VQStd::vector<NamedRunningStatistic*> all;
        manager.GetAllStatistics(all);
        // Replacement must reuse the entry for the id. A second entry under the same id would make
        // this 2.
        EXPECT_EQ(all.size(), 1u);
    }

    // Replacing a statistic must not free the one callers already hold: the pointer from the first
    // AddStatistic (or any GetStatistic) stays valid and sees the fresh name, units and counts.
    TEST(StatisticsManager, ReplacingAStatisticKeepsHandedOutPointersValid)
    {
        StatisticsManager<> manager;
        NamedRunningStatistic* held = manager.AddStatistic("frame", "Frame", "us");
        ASSERT_NE(held, nullptr);
        // Two different samples give an average of 6 and a sample variance of 2, so the zeros
        // expected later prove that the running values were cleared along with the count.
        held->PushSample(5.0);
        held->PushSample(7.0);

        NamedRunningStatistic* replaced = manager.AddStatistic("frame", "Other", "ms", false);
        // A fatal check, because the lines below read through the old pointer and may do so only
        // if it is still the statistic in the store.
        ASSERT_EQ(replaced, held);
        EXPECT_EQ(manager.GetStatistic("frame"), held);
        EXPECT_EQ(held->GetName(), "Other");
        EXPECT_EQ(held->GetUnits(), "ms");
        EXPECT_EQ(held->GetNumSamples(), 0u);
        EXPECT_EQ(held->GetAverage(), 0.0);
        EXPECT_EQ(held->GetVariance(VarianceType::Sample), 0.0);
    }

    // The ids include one that is a prefix of the other, a cut-off one and one in different case.
    // "Frame" is also the display name of the first statistic, so the null result shows that
    // lookup goes by id and is case-sensitive.
    TEST(StatisticsManager, LookupComparesWholeNames)
    {
        StatisticsManager<> manager;
        NamedRunningStatistic* frame = manager.AddStatistic("frame", "Frame", "us");
        NamedRunningStatistic* frames = manager.AddStatistic("frames", "Frames", "us");
        EXPECT_EQ(manager.GetStatistic("frame"), frame);
        EXPECT_EQ(manager.GetStatistic("frames"), frames);
        EXPECT_EQ(manager.GetStatistic("fram"), nullptr);
        EXPECT_EQ(manager.GetStatistic("Frame"), nullptr);
    }

    TEST(StatisticsManager, SamplesResetAndRemovalOnACrcKeyedStore)
    {
        // The same store with a hash as its key type, so ids are built as VQ::Crc32 values before
        // each call.
        StatisticsManager<VQ::Crc32> manager;
        const VQ::Crc32 id("tick");
        NamedRunningStatistic* tick = manager.AddStatistic(id, "Tick", "us");
        NamedRunningStatistic* idle = manager.AddStatistic(VQ::Crc32("idle"), "Idle", "us");
        ASSERT_NE(tick, nullptr);
        for (double sample : { 1.0, 2.0, 3.0, 4.0 })
        {
            tick->PushSample(sample);
        }
        idle->PushSample(9.0);
        EXPECT_DOUBLE_EQ(tick->GetAverage(), 2.5);
        EXPECT_DOUBLE_EQ(tick->GetMinimum(), 1.0);
        EXPECT_DOUBLE_EQ(tick->GetMaximum(), 4.0);
        // The mean is 2.5 and the squared deviations are 2.25+0.25+0.25+2.25 = 5. The sample form
        // divides by 3, the population form by 4, which gives 1.25.
        EXPECT_DOUBLE_EQ(tick->GetVariance(VarianceType::Sample), 5.0 / 3.0);
        EXPECT_DOUBLE_EQ(tick->GetVariance(VarianceType::Population), 1.25);

        // Resets the samples but keeps the entries, so both pointers are read again right after
        // it.
        manager.ResetAllStatistics();
        for (NamedRunningStatistic* statistic : { tick, idle })
        {
            EXPECT_EQ(statistic->GetNumSamples(), 0u);
            EXPECT_EQ(statistic->GetAverage(), 0.0);
            EXPECT_EQ(statistic->GetVariance(VarianceType::Sample), 0.0);
        }

        // Removing an unknown id must be a quiet no-op, which the unchanged count of 2 confirms.
        manager.RemoveStatistic(VQ::Crc32("absent"));
        VQStd::vector<NamedRunningStatistic*> all;
        manager.GetAllStatistics(all);
        EXPECT_EQ(all.size(), 2u);

        manager.RemoveStatistic(id);
        EXPECT_EQ(manager.GetStatistic(id), nullptr);
        // Emptied first so that the count below can come from this call alone. From here on the
        // removed statistic's pointer is no longer used.
        all.clear();
        manager.GetAllStatistics(all);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0], idle);
    }

    // What a caller sees of a store: every statistic's name, units and sample count, in name order.
    std::string StoreState(StatisticsManager<>& manager)
    {
        VQStd::vector<NamedRunningStatistic*> all;
        manager.GetAllStatistics(all);
        std::vector<std::string> entries;
        for (NamedRunningStatistic* statistic : all)
        {
            entries.push_back(std::string(statistic->GetName().c_str()) + "/" + statistic->GetUnits().c_str() + "/" +
                std::to_string(statistic->GetNumSamples()));
        }
        // Sorting makes the text independent of the order in which the store lists its entries, so
        // two equal stores compare equal. With both statistics present and two samples in the
        // first it reads "Frame/us/2;Idle/us/1;".
        std::sort(entries.begin(), entries.end());
        std::string text;
        for (const std::string& entry : entries)
        {
            text += entry + ";";
        }
        return text;
    }

    // Add is the start and Remove its inverse. Every store already holds "idle", so that the add
    // that fails (a taken id) has an id to be refused on, and a stop that wiped the table would show.
    VqTest::LifecycleCalls<StatisticsManager<>> StatisticCalls(bool replace)
    {
        VqTest::LifecycleCalls<StatisticsManager<>> calls;
        calls.make = []
        {
            auto manager = std::make_unique<StatisticsManager<>>();
            // The store is new, so this add cannot meet a taken id and its result can be used
            // directly.
            manager->AddStatistic("idle", "Idle", "us")->PushSample(1.0);
            return manager;
        };
        // The flag is captured by value because the callback is called after this function has
        // returned. It is negated for the call: replace = false passes true, so a second start
        // gets null and reports failure, while replace = true passes false and a second start
        // succeeds with the same pointer.
        calls.start = [replace](StatisticsManager<>& manager)
        {
            NamedRunningStatistic* before = manager.GetStatistic("frame");
            NamedRunningStatistic* added = manager.AddStatistic("frame", "Frame", "us", !replace);
            // A replacing add hands out the pointer already held; a refused one hands out none.
            return added != nullptr && (before == nullptr || added == before);
        };
        calls.stop = [](StatisticsManager<>& manager) { manager.RemoveStatistic("frame"); };
        calls.state = [](StatisticsManager<>& manager) { return StoreState(manager); };
        // Reports false when the add is refused, as it must be here: "idle" was added by make and
        // the default is to refuse.
        calls.failingStart = [](StatisticsManager<>& manager) { return manager.AddStatistic("idle", "Other", "ms") != nullptr; };
        // Requires a "frame" statistic in the store, so it belongs after a successful start. It
        // looks the statistic up again each time instead of holding a pointer across calls.
        calls.use = [](StatisticsManager<>& manager)
        {
            manager.GetStatistic("frame")->PushSample(2.0);
            manager.GetStatistic("frame")->PushSample(4.0);
        };
        return calls;
    }

    TEST(StatisticsManager, AddAndRemoveHoldThroughEveryOrderOfTheLifecycleMatrix)
    {
        VqTest::RunLifecycleMatrix(StatisticCalls(false));
    }

    TEST(StatisticsManager, ReplacingAddAndRemoveHoldThroughEveryOrderOfTheLifecycleMatrix)
    {
        VqTest::RunLifecycleMatrix(StatisticCalls(true));
    }

    // The rows' outcomes a state text cannot show: a refused second add hands out no pointer and
    // keeps the samples; a replacing one hands out the same pointer, started afresh; the add after
    // a remove is a new statistic; removing twice or before any add leaves the others alone.
    TEST(StatisticsManager, TheLifecycleRowsKeepHeldPointersAndTheOtherStatistics)
    {
        StatisticsManager<> manager;
        NamedRunningStatistic* idle = manager.AddStatistic("idle", "Idle", "us");
        ASSERT_NE(idle, nullptr);
        idle->PushSample(3.0);

        // Nothing named "frame" has been added yet, so this is the remove that comes before any
        // add.
        manager.RemoveStatistic("frame");
        EXPECT_EQ(manager.GetStatistic("idle"), idle);
        EXPECT_EQ(idle->GetNumSamples(), 1u);

        // A refusal must not leave the store unable to accept other ids, which is why a good add
        // follows at once.
        EXPECT_EQ(manager.AddStatistic("idle", "Other", "ms"), nullptr);
        NamedRunningStatistic* frame = manager.AddStatistic("frame", "Frame", "us");
        ASSERT_NE(frame, nullptr) << "an add after a refused one";
        frame->PushSample(5.0);
        EXPECT_EQ(manager.AddStatistic("frame", "Frame", "us"), nullptr);
        EXPECT_EQ(frame->GetNumSamples(), 1u) << "a refused second add changed the statistic";
        // The pointer matches the one already held, but its single sample is gone, in contrast to
        // the refused add just above.
        EXPECT_EQ(manager.AddStatistic("frame", "Frame", "us", false), frame);
        EXPECT_EQ(frame->GetNumSamples(), 0u);

        manager.RemoveStatistic("frame");
        manager.RemoveStatistic("frame");
        EXPECT_EQ(manager.GetStatistic("frame"), nullptr);
        EXPECT_EQ(manager.GetStatistic("idle"), idle);
        EXPECT_EQ(idle->GetNumSamples(), 1u);
        // The earlier pointer ended with the remove and is not read or compared here. What counts
        // is that the new statistic exists, starts with no samples and is the one lookup returns.
        NamedRunningStatistic* again = manager.AddStatistic("frame", "Frame", "us");
        ASSERT_NE(again, nullptr) << "an add after the remove";
        EXPECT_EQ(again->GetNumSamples(), 0u);
        EXPECT_EQ(manager.GetStatistic("frame"), again);
    }
} // namespace
