#include "Common/RecordingTrace.h"

#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryOriginTracker.h>

#include <gtest/gtest.h>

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
        ASSERT_TRUE(m_registry.Set("/a/b", VQ::s64(5)));
        Tracker tracker(m_registry);
        tracker.AddOrigin("/a/b", "F1");
        EXPECT_EQ(Visited(tracker, ""), (std::vector<std::string>{ "@F1=<object>", "/a@F1=<object>", "/a/b@F1=5" }));

        tracker.AddOrigin("/a/b", "F2");
        EXPECT_EQ(Visited(tracker, "/a"), (std::vector<std::string>{ "/a@F1=<object>", "/a/b@F2=5", "/a/b@F1=5" }));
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
                return origin.m_settingsKey != "/a";
            });
        EXPECT_EQ(seen, (std::vector<std::string>{ "/a", "/a/b", "/a/b" }));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(OriginTrackerTest, NotificationsOutsideMergesAreInMemory)
    {
        Tracker tracker(m_registry);
        ASSERT_TRUE(m_registry.Set("/a/b", "text"));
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
        EXPECT_EQ(Visited(tracker, ""), (std::vector<std::string>{ "/a/b@F1=true" }));

        tracker.RemoveOrigin("", "F1", true);
        EXPECT_TRUE(Visited(tracker, "").empty());
        VQ::IO::Path found;
        EXPECT_FALSE(tracker.FindLastOrigin(found, "/a/b"));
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
