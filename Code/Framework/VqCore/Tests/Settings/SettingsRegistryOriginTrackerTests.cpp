/*
 * Checks the origin tracker, which remembers for a settings key the files that wrote it and the
 * value found there. The fixture turns visited origins into text lines, so one comparison covers
 * their order, file and value. Tests write to a registry, then feed the tracker either by hand
 * through AddOrigin or by the registry's own notifications, which arrive once the tracker exists.
 * Later tests let filters and visitors change the tracker from inside their own call and check
 * that the running call is not disturbed.
 */
#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"

#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryOriginTracker.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using Tracker = VQ::SettingsRegistryOriginTracker;

    class OriginTrackerTest : public ::testing::Test
    {
    protected:
        //! "key@file=value" for each origin the tracker visits below key.
        std::vector<std::string> Visited(Tracker& tracker, VQStd::string_view key)
        {
            std::vector<std::string> lines;
            tracker.VisitOrigins(key,
                [&lines](const Tracker::SettingsRegistryOrigin& origin)
                {
                    // A missing merged value means the key was removed, so it gets a marker of its
                    // own; an integer 5 from file F1 at /a/b becomes "/a/b@F1=5".
                    lines.push_back(std::string(origin.m_settingsKey) + "@" + std::string(origin.m_originPath.Native()) + "=" +
                        (origin.m_mergedValue ? std::string(*origin.m_mergedValue) : std::string("<removed>")));
                    return true;
                });
            return lines;
        }

        VqTest::RecordingTrace m_trace;
        VQ::SettingsRegistryImpl m_registry;
    };

    TEST_F(OriginTrackerTest, RecordsKeysAndNewAncestorsNewestFirst)
    {
        // Set before the tracker exists: a tracker already listening would add an "<in-memory>"
        // origin to the expected lines.
        ASSERT_TRUE(m_registry.Set("/a/b", VQ::s64(5)));
        Tracker tracker(m_registry);
        tracker.AddOrigin("/a/b", "F1");
        EXPECT_EQ(Visited(tracker, ""), (std::vector<std::string>{ "@F1=<object>", "/a@F1=<object>", "/a/b@F1=5" }));

        // The ancestors have an origin by now, so F2 is added to /a/b alone and /a still answers
        // with F1.
        tracker.AddOrigin("/a/b", "F2");
        EXPECT_EQ(Visited(tracker, "/a"), (std::vector<std::string>{ "/a@F1=<object>", "/a/b@F2=5", "/a/b@F1=5" }));
        // Adding a file again moves it to the front of the history instead of listing it twice:
        // F2, F1 becomes F1, F2.
        tracker.AddOrigin("/a/b", "F1");
        EXPECT_EQ(Visited(tracker, "/a/b"), (std::vector<std::string>{ "/a/b@F1=5", "/a/b@F2=5" })) << "a file occurs once per key";

        VQ::IO::Path found;
        EXPECT_TRUE(tracker.FindLastOrigin(found, "/a/c"));
        EXPECT_EQ(found.Native(), "F1") << "an unrecorded key answers with its nearest recorded ancestor";

        // A visitor that stops early skips only the rest of that key's history.
        std::vector<std::string> seen;
        tracker.VisitOrigins("/a",
            [&seen](const Tracker::SettingsRegistryOrigin& origin)
            {
                seen.push_back(std::string(origin.m_settingsKey));
                // False for /a ends that key's history, yet its child /a/b is still walked with
                // both of its origins, which makes three entries.
                return origin.m_settingsKey != "/a";
            });
        EXPECT_EQ(seen, (std::vector<std::string>{ "/a", "/a/b", "/a/b" }));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(OriginTrackerTest, NotificationsOutsideMergesAreInMemory)
    {
        Tracker tracker(m_registry);
        ASSERT_TRUE(m_registry.Set("/a/b", "text"));
        // The removal is reported with the same "<in-memory>" path as the write before it, so it
        // takes that entry's place and one entry with no value is left.
        ASSERT_TRUE(m_registry.Remove("/a/b"));
        const std::vector<std::string> origins = Visited(tracker, "/a/b");
        ASSERT_FALSE(origins.empty());
        EXPECT_EQ(origins.front(), "/a/b@<in-memory>=<removed>");
        EXPECT_EQ(origins.size(), 1u) << "the same origin path replaces its older entry";
    }

    TEST_F(OriginTrackerTest, FilteredAncestorsAreNotRecorded)
    {
        ASSERT_TRUE(m_registry.Set("/a/b", true));
        Tracker tracker(m_registry);
        tracker.SetTrackingFilter([](VQStd::string_view key) { return key != "/a"; });
        tracker.AddOrigin("/a/b", "F1");
        // The root is missing too, though the filter accepts it: refusing /a also keeps out what
        // lies above it.
        EXPECT_EQ(Visited(tracker, ""), (std::vector<std::string>{ "/a/b@F1=true" }));

        // The root has no record of its own here; with the last argument true the removal still
        // reaches /a/b below it.
        tracker.RemoveOrigin("", "F1", true);
        EXPECT_TRUE(Visited(tracker, "").empty());
        VQ::IO::Path found;
        EXPECT_FALSE(tracker.FindLastOrigin(found, "/a/b"));
    }

    // A filter may set the tracker's filter again while it is asked, itself included: the running one
    // finishes with its own captures, and the new one answers from the next key on.
    TEST_F(OriginTrackerTest, AFilterThatReplacesItselfFinishesWithItsOwnCaptures)
    {
        ASSERT_TRUE(m_registry.Set("/a/b", true));
        Tracker tracker(m_registry);
        std::vector<std::string> asked;
        auto name = std::make_shared<std::string>("first filter, whose captures outlive the change");
        tracker.SetTrackingFilter(
            [&tracker, &asked, name](VQStd::string_view key)
            {
                tracker.SetTrackingFilter(
                    [&asked](VQStd::string_view next)
                    {
                        asked.push_back("second: " + std::string(next));
                        return true;
                    });
                // Runs after the filter has been replaced, and reads name and asked from captures
                // that must still be there.
                asked.push_back(*name + ": " + std::string(key));
                return true;
            });
        // Drops the test's own reference, so the filter's capture is the last owner of the text
        // and the text goes when that capture does.
        name.reset();
        const VqTest::ScopedFreedMemoryPoison poison;
        tracker.AddOrigin("/a/b", "F1");
        // The written key is asked about first, then its ancestors up to the root.
        EXPECT_EQ(asked, (std::vector<std::string>{ "first filter, whose captures outlive the change: /a/b", "second: /a", "second: " }));
        EXPECT_EQ(Visited(tracker, ""), (std::vector<std::string>{ "@F1=<object>", "/a@F1=<object>", "/a/b@F1=true" }));
    }

    // A visitor may change what it walks: write the key it is told of (which the tracker records),
    // add origins, or remove the visited key's history and its children. The walk goes over the
    // origins as they were when it began.
    TEST_F(OriginTrackerTest, AVisitorThatChangesTheOriginsWalksThemAsTheyWere)
    {
        enum class Action { WriteTheKey, AddOrigins, RemoveTheKeys };
        for (const Action action : { Action::WriteTheKey, Action::AddOrigins, Action::RemoveTheKeys })
        {
            SCOPED_TRACE(static_cast<int>(action));
            VQ::SettingsRegistryImpl registry;
            ASSERT_TRUE(registry.Set("/a/b", VQ::s64(5)));
            ASSERT_TRUE(registry.Set("/a/c", VQ::s64(6)));
            Tracker tracker(registry);
            tracker.AddOrigin("/a/b", "F1");
            tracker.AddOrigin("/a/c", "F1");
            tracker.AddOrigin("/a/b", "F2");
            std::vector<std::string> seen;
            bool acted = false;
            tracker.VisitOrigins("/a",
                [&](const Tracker::SettingsRegistryOrigin& origin)
                {
                    seen.push_back(std::string(origin.m_settingsKey) + "@" + std::string(origin.m_originPath.Native()));
                    // Acts once, at the newest origin of /a/b, while an older origin and the
                    // sibling /a/c are still to be walked.
                    if (!acted && origin.m_settingsKey == "/a/b")
                    {
                        acted = true;
                        switch (action)
                        {
                        case Action::WriteTheKey:
                            for (int index = 0; index < 64; ++index)
                            {
                                registry.Set("/a/b", VQ::s64(index));
                                registry.Set("/a/d" + std::to_string(index), VQ::s64(index));
                            }
                            break;
                        case Action::AddOrigins:
                            for (int index = 0; index < 64; ++index)
                            {
                                tracker.AddOrigin("/a/b", ("G" + std::to_string(index)).c_str());
                                tracker.AddOrigin("/a/e" + std::to_string(index), "G");
                            }
                            break;
                        // These two calls take out /a, both origins of /a/b and /a/c, including
                        // entries the walk has yet to reach.
                        case Action::RemoveTheKeys: tracker.RemoveOrigin("/a", "F1", true); tracker.RemoveOrigin("/a/b", "F2", true); break;
                        }
                    }
                    return true;
                });
            // The same list for the three actions: nothing added appears and nothing removed is
            // missed.
            EXPECT_EQ(seen, (std::vector<std::string>{ "/a@F1", "/a/b@F2", "/a/b@F1", "/a/c@F1" }));
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST(SettingsRegistryOrigin, ValuesCompareIgnoringWhitespace)
    {
        Tracker::SettingsRegistryOrigin left{ VQ::IO::Path("dir/file.setreg"), "/k", VQStd::string("{\"x\": 1}") };
        Tracker::SettingsRegistryOrigin right{ VQ::IO::Path("dir/./file.setreg"), "/k", VQStd::string("{\"x\":1}") };
        EXPECT_EQ(left, right);
        right.m_mergedValue.reset();
        EXPECT_NE(left, right);
    }
} // namespace
