/*
 * Checks the plain data that metrics events are described with, and the building of the settings
 * keys that switch event loggers on. The event tests read an untouched description first, then
 * replace and clear its optional parts. The key test feeds names around the capacity limit and
 * compares key length, prefix and assertion.
 */
#include <VqCore/Metrics/EventModel.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VQ::Metrics;

    TEST(MetricsEventDesc, DefaultsAreACompleteEventWithEmptyArgs)
    {
        const EventDesc desc;
        EXPECT_EQ(EventPhase::Complete, desc.GetEventPhase());
        EXPECT_EQ('X', static_cast<char>(desc.GetEventPhase()));
        EXPECT_FALSE(desc.GetId().has_value());
        EXPECT_FALSE(desc.GetThreadTimestamp().has_value());
        EXPECT_EQ(0u, desc.GetThreadId().m_id);
        EXPECT_TRUE(desc.GetArgs().m_objectFields.empty());
        EXPECT_TRUE(desc.GetExtraParams().empty());
    }

    TEST(MetricsEventDesc, ArgsAndIdAreViewsThatCanBeReplacedAndCleared)
    {
        EventDesc desc;
        const EventField fields[] = { EventField("count", VQ::s64(3)), EventField("label", "frame") };
        desc.SetArgs(fields);
        ASSERT_EQ(2u, desc.GetArgs().m_objectFields.size());
        // Equal pointers, not equal contents: the description refers to the caller's array, so
        // that array must outlive every use of the args.
        EXPECT_EQ(fields, desc.GetArgs().m_objectFields.data());

        desc.SetArgs({});
        EXPECT_TRUE(desc.GetArgs().m_objectFields.empty());

        desc.SetId(std::string_view("job-1"));
        EXPECT_EQ("job-1", desc.GetId().value());
        desc.SetId(std::nullopt);
        EXPECT_FALSE(desc.GetId().has_value());
    }

    TEST(MetricsSettingsKey, KeysAreBuiltBelowTheMetricsRootWithinTheirCapacity)
    {
        struct Case
        {
            size_t m_nameLength;
            bool m_asserts;
            size_t m_keyLength;
        };
        // The root "/ZENO/Metrics/" takes 14 characters, so a 4-letter name gives 18 and a
        // 114-letter name fills the key to 128. One letter more asserts and leaves the bare root,
        // 14 characters again.
        const Case cases[] = {
            { 0, false, 14 },
            { 4, false, 18 },
            { 114, false, 128 },
            { 115, true, 14 },
        };
        for (const Case& entry : cases)
        {
            VqTest::RecordingTrace trace;
            const std::string name(entry.m_nameLength, 'n');
            const auto key = Internal::SettingsKey(name);
            EXPECT_EQ(entry.m_keyLength, key.size()) << entry.m_nameLength;
            EXPECT_EQ(0u, std::string_view(key).find("/ZENO/Metrics/"));
            EXPECT_EQ(entry.m_asserts, trace.HasAssert("is too long. It must be <= 114 characters")) << entry.m_nameLength;
        }
        EXPECT_EQ("/ZENO/Metrics/Core/Active", std::string_view(Internal::SettingsKey("Core/Active")));
    }
} // namespace
