/*
 * Checks how records that several threads add to one VisibleObjectContext are merged into the
 * single list that GetList returns. Threads are started, held or joined at chosen moments, which
 * decides whether a thread is alive or has ended when FinalizeLists runs. The tests call
 * FinalizeLists between adding records and reading them, as that call fills the list. Records are
 * compared by user data address and depth, in order.
 */
#include <Lumora/RPI.Public/VisibleObjectContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <VqCore/std/parallel/thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RPI::VisibleObjectContext;

        // Copies the merged list into plain pairs that gtest can compare as a whole; the copy also
        // outlives the next FinalizeLists.
        std::vector<std::pair<const void*, float>> Records(const VisibleObjectContext& context)
        {
            std::vector<std::pair<const void*, float>> records;
            for (const auto& record : context.GetList())
            {
                records.emplace_back(record.m_userData, record.m_depth);
            }
            return records;
        }

        // Only the addresses serve, as six distinct non-null user data pointers; the zero values
        // are never read.
        const int Objects[6] = {};
    } // namespace

    TEST(VisibleObjectContextTest, ThreadsListsMergeInRegistrationOrderAndEmptyAtFinalisation)
    {
        VisibleObjectContext context;
        // Started and joined in turn, so the first thread registers first.
        VQStd::thread([&] { for (int i = 0; i < 3; ++i) context.AddVisibleObject(&Objects[i], float(i)); }).join();
        VQStd::thread([&] { for (int i = 3; i < 5; ++i) context.AddVisibleObject(&Objects[i], float(i)); }).join();
        // What threads found before they ended is still visible: their records come first, in the order they ended.
        context.AddVisibleObject(&Objects[5], 5.0f);
        context.FinalizeLists();
        EXPECT_EQ(Records(context),
            (std::vector<std::pair<const void*, float>>{
                { &Objects[0], 0.0f }, { &Objects[1], 1.0f }, { &Objects[2], 2.0f }, { &Objects[3], 3.0f }, { &Objects[4], 4.0f },
                { &Objects[5], 5.0f } }));

        // Two living threads adding 3 and 2 records.
        std::vector<std::pair<const void*, float>> expected;
        // Handshake between the threads: 1 after the first has added its three records, 2 after
        // the second has added its two, 3 once the merged list is copied. Both threads spin until
        // 3, so neither has ended when FinalizeLists runs.
        std::atomic<int> stage{ 0 };
        VQStd::thread first(
            [&]
            {
                for (int i = 0; i < 3; ++i) context.AddVisibleObject(&Objects[i], float(i));
                stage = 1;
                while (stage != 3) std::this_thread::yield();
            });
        while (stage != 1) std::this_thread::yield();
        VQStd::thread second(
            [&]
            {
                for (int i = 3; i < 5; ++i) context.AddVisibleObject(&Objects[i], float(i));
                stage = 2;
                while (stage != 3) std::this_thread::yield();
            });
        while (stage != 2) std::this_thread::yield();
        context.FinalizeLists();
        const auto merged = Records(context);
        stage = 3;
        first.join();
        second.join();
        // ASSERT_EQ leaves the test at once when it fails, so it comes after the joins: the
        // threads hold references to stage and context.
        ASSERT_EQ(merged.size(), 5u);
        EXPECT_EQ(merged[0].first, &Objects[0]);
        EXPECT_EQ(merged[2].first, &Objects[2]);
        EXPECT_EQ(merged[3].first, &Objects[3]);
        EXPECT_EQ(merged[4].second, 4.0f);

        context.FinalizeLists();
        EXPECT_TRUE(context.GetList().empty()) << "the first finalisation emptied the threads' lists";
    }

    TEST(VisibleObjectContextTest, RecordsOfAnEndedThreadAppearInOneFinalisationAndShutdownDropsThem)
    {
        VisibleObjectContext context;
        VQStd::thread([&] { context.AddVisibleObject(&Objects[0], 1.0f); }).join();
        context.FinalizeLists();
        EXPECT_EQ(Records(context), (std::vector<std::pair<const void*, float>>{ { &Objects[0], 1.0f } }));
        context.FinalizeLists();
        EXPECT_TRUE(context.GetList().empty()) << "an ended thread's records are handed over once";

        VQStd::thread([&] { context.AddVisibleObject(&Objects[1], 2.0f); }).join();
        context.Shutdown();
        context.FinalizeLists();
        EXPECT_TRUE(context.GetList().empty()) << "Shutdown forgets what ended threads found";

        // A thread that ends while the context is destroyed: the destruction waits for the thread-end call.
        auto doomed = std::make_unique<VisibleObjectContext>();
        std::atomic<bool> added{ false };
        // The flag is set after the record is in, so the reset can overlap the thread's exit but
        // not its AddVisibleObject call.
        VQStd::thread ending([&] { doomed->AddVisibleObject(&Objects[2], 3.0f); added = true; });
        while (!added) std::this_thread::yield();
        doomed.reset();
        ending.join();
    }

    TEST(VisibleObjectContextTest, NullUserDataIsReportedAndAThreadRegistersAgainAfterShutdown)
    {
        VqTest::RecordingTrace trace;
        VisibleObjectContext context;
        context.AddVisibleObject(&Objects[0], 1.0f);
        // Only the null record is dropped: two adds leave one entry in the list.
        context.AddVisibleObject(nullptr, 2.0f);
        EXPECT_EQ(trace.Errors(),
            std::vector<std::string>{ "VisibleObjectContext: Null userData was added to a VisibleObjectContext. Visible object will be ignored." });
        context.FinalizeLists();
        EXPECT_EQ(context.GetList().size(), 1u);

        context.Shutdown();
        EXPECT_TRUE(context.GetList().empty());
        // The same thread adds again after Shutdown and must get a list anew; its earlier record
        // of depth 1 must not come back.
        context.AddVisibleObject(&Objects[1], 3.0f);
        context.FinalizeLists();
        EXPECT_EQ(Records(context), (std::vector<std::pair<const void*, float>>{ { &Objects[1], 3.0f } }));
    }
} // namespace RpiTest
