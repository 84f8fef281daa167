/*
 * Checks how a quality group reads level texts, performs the console settings of a level and
 * reports settings it cannot use. The fixture merges one block of JSON groups and clears three
 * console variables; a test then makes a group over its registry path, sets a level through the
 * console or by a direct call, and reads the outcome from those variables and from the recorded
 * warnings and errors. The settings have to be merged before a group is made, because the group
 * already has its default level when construction ends. The last test runs without the fixture to
 * show what a group does when there is no registry.
 */
#include <VqFramework/Quality/QualityCVarGroup.h>

#include <Tests/Console/ConsoleFixture.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <VqCore/Console/ConsoleDataWrapper.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The group settings reach these variables by name through the console, so a changed value proves
// that the command ran with the right text. They are globals and keep their values from one test
// to the next.
VQ_CVAR(int, qtest_size, 0, nullptr, VQ::ConsoleFunctorFlags::Null, "size set by the quality group tests");
VQ_CVAR(bool, qtest_flag, false, nullptr, VQ::ConsoleFunctorFlags::Null, "flag set by the quality group tests");
VQ_CVAR(float, qtest_scale, 0.0f, nullptr, VQ::ConsoleFunctorFlags::Null, "scale set by the quality group tests");

namespace
{
    using VqFramework::QualityCVarGroup;
    using VqFramework::QualityLevel;

    // The entries differ on purpose. The 7 in "Levels" is no text but still takes index 2, which
    // keeps "High" at level 3. The arrays hold three values for four levels, so level 3 has no
    // value of its own. "qtest_bad" and "qtest_empty" have unusable values, and "q_nodefault" and
    // "q_named" vary how the default is given.
    constexpr const char* Groups = R"({ "ZENO": { "Quality": { "Groups": {
        "q_test": {
            "Description": "Test group",
            "Default": 1,
            "Levels": ["Low", "Medium", 7, "High"],
            "Settings": {
                "qtest_size": [512, 1024, 2048],
                "qtest_flag": true,
                "qtest_scale": [0.5, 0.5, 1e-7],
                "qtest_bad": {},
                "qtest_empty": []
            }
        },
        "q_nodefault": {
            "Levels": ["Low", "High"],
            "Settings": { "qtest_size": [16, 32, 64] }
        },
        "q_named": { "Default": "DefaultQualityLevel", "Levels": [] }
    } } } })";

    struct QualityGroup : VqTests::ConsoleFixture
    {
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            m_registry->MergeSettings(Groups, VQ::SettingsRegistryInterface::Format::JsonMergePatch);
            qtest_size = 0;
            qtest_flag = false;
            qtest_scale = 0.0f;
        }

        // The name doubles as the registry key, so it must match an entry under "Groups" for any
        // settings to be found. The caller has to keep the result: the console variable of that
        // name disappears with the group.
        std::unique_ptr<QualityCVarGroup> Make(const char* name)
        {
            return std::make_unique<QualityCVarGroup>(name, std::string("/ZENO/Quality/Groups/") + name);
        }

        VqFrameworkTest::ScopedSettingsRegistry m_registry;
    };

    TEST_F(QualityGroup, TextsTurnIntoLevels)
    {
        auto group = Make("q_test");
        EXPECT_EQ(group->GetNumQualityLevels(), 4);
        EXPECT_EQ(group->GetDescription(), "Test group");
        EXPECT_EQ(group->GetCurrentLevel(), QualityLevel(1));
        struct Case
        {
            const char* m_text;
            int m_level;
        };
        // Expected values are indices, with -1 for LevelFromDeviceRules and -2 for Invalid. With
        // four levels "3" would be the last index, so "4" gives -2. Digits are read up to the
        // first other character ("2abc" gives 2), names match in any letter case, a leading plus
        // is refused, and a number too large for an int is Invalid instead of wrapping.
        const Case cases[] = {
            { "2", 2 }, { "4", -2 }, { "-1", -1 }, { "-2", -2 }, { "2abc", 2 }, { "defaultqualitylevel", 0 },
            { "LEVELFROMDEVICERULES", -1 }, { "high", 3 }, { "Invalid", -2 }, { "", -2 }, { "-", -2 }, { "99999999999", -2 }, { "+1", -2 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(int(group->GetQualityLevel(c.m_text)), c.m_level) << c.m_text;
        }
        // Each reader accepts its own form alone: "high" is no number and "3" is no enumerator
        // name, although GetQualityLevel takes both names and numbers.
        EXPECT_EQ(int(group->FromNumber("high")), -2);
        EXPECT_EQ(int(group->FromEnum("3")), -2);
        EXPECT_EQ(int(group->FromName("medium")), 1);
        // This group has an empty "Levels" array, so the enumerator name must resolve without any
        // level to look up.
        EXPECT_EQ(int(Make("q_named")->GetQualityLevel("DefaultQualityLevel")), 0);
    }

    TEST_F(QualityGroup, SettingTheVariablePerformsEverySettingOfTheLevel)
    {
        auto group = Make("q_test");
        // The level is already 1 from "Default", yet setting it to Medium, also 1, still performs
        // the settings: index 1 gives 1024 and 0.5.
        m_console->PerformCommand("q_test Medium");
        EXPECT_EQ(int(qtest_size), 1024);
        EXPECT_TRUE(qtest_flag);
        EXPECT_FLOAT_EQ(qtest_scale, 0.5f);
        EXPECT_EQ(group->GetCurrentLevel(), QualityLevel(1));
        VqFramework::QualityLevelText text;
        group->ValueToString(text);
        EXPECT_EQ(std::string(text.c_str()), "1");
        // One warning in the whole list also shows that making the group performed nothing;
        // otherwise "qtest_bad" would have been reported twice. The bad entries do not keep the
        // others from being applied.
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "QualityCVarGroup: Invalid type for qtest_bad, valid types are array, bool, string, and number." }));
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "QualityCVarGroup: No valid value found for /ZENO/Quality/Groups/q_test/Settings/qtest_empty, the array is empty." }));

        // Past the end of an array the last element applies.
        m_console->PerformCommand("q_test High");
        EXPECT_EQ(int(qtest_size), 2048);
        EXPECT_EQ(float(qtest_scale), 1e-7f) << "the setting reaches the variable in full, not as 0.000000";
        // Cleared so that the 2048 below can only come from the next load, not from the command
        // before it.
        qtest_size = 0;
        // Level 5 lies outside the four levels. As text it would be refused, but a direct load
        // accepts it and falls back to the last value.
        group->LoadQualityLevel(QualityLevel(5));
        EXPECT_EQ(int(qtest_size), 2048);

        // An unknown level changes nothing; no argument is refused.
        m_console->PerformCommand("q_test Ultra");
        // Still 3 and not 5, because LoadQualityLevel performs settings without storing the level
        // it was given.
        EXPECT_EQ(group->GetCurrentLevel(), QualityLevel(3));
        EXPECT_FALSE(group->StringToValue({}));
        EXPECT_EQ(group->GetCurrentLevel(), QualityLevel(3));

        m_console->PerformCommand("q_test 0");
        EXPECT_EQ(int(qtest_size), 512);
        group->ValueToString(text);
        // Level 0 is written as its enumerator name, while level 1 above was written as a digit.
        EXPECT_EQ(std::string(text.c_str()), "DefaultQualityLevel");
    }

    TEST_F(QualityGroup, DeviceRulesLevelUsesTheDefaultOrElseTheLastValues)
    {
        auto group = Make("q_test");
        // Moves away from the default first, so that the return to level 1 is visible.
        m_console->PerformCommand("q_test 3");
        m_console->PerformCommand("q_test LevelFromDeviceRules");
        EXPECT_EQ(group->GetCurrentLevel(), QualityLevel(1));
        EXPECT_EQ(int(qtest_size), 1024);

        auto noDefault = Make("q_nodefault");
        EXPECT_EQ(noDefault->GetCurrentLevel(), QualityLevel::LevelFromDeviceRules);
        m_console->PerformCommand("q_nodefault -1");
        // Without a default, -1 stays unresolved and selects no index, so the last of 16, 32 and
        // 64 applies.
        EXPECT_EQ(int(qtest_size), 64);
        EXPECT_EQ(noDefault->GetCurrentLevel(), QualityLevel::LevelFromDeviceRules);
        VqFramework::QualityLevelText text;
        noDefault->ValueToString(text);
        EXPECT_EQ(std::string(text.c_str()), "LevelFromDeviceRules");

        EXPECT_EQ(Make("q_named")->GetCurrentLevel(), QualityLevel::DefaultQualityLevel);
    }

    TEST_F(QualityGroup, SingleValuesAreFormattedByType)
    {
        m_registry->Set("/Single/Integer", VQ::s64(-7));
        m_registry->Set("/Single/Float", 0.25);
        m_registry->Set("/Single/Empty", "");
        // This call is static and needs no group: it formats the value at the path and performs
        // the named command with it.
        EXPECT_TRUE(QualityCVarGroup::PerformConsoleCommand("qtest_size", "/Single/Integer").IsSuccess());
        EXPECT_EQ(int(qtest_size), -7);
        EXPECT_TRUE(QualityCVarGroup::PerformConsoleCommand("qtest_scale", "/Single/Float").IsSuccess());
        EXPECT_FLOAT_EQ(qtest_scale, 0.25f);
        const auto empty = QualityCVarGroup::PerformConsoleCommand("qtest_size", "/Single/Empty");
        ASSERT_FALSE(empty.IsSuccess());
        EXPECT_EQ(empty.GetError(), "Failed to stringify qtest_size value, or it's empty.");
        EXPECT_FALSE(QualityCVarGroup::PerformConsoleCommand("qtest_size", "/Single/Missing").IsSuccess());
    }

    TEST_F(QualityGroup, AGroupThatItsOwnSettingsSetAgainLoadsOnce)
    {
        // A group naming itself, and two groups naming each other: a load that sets a group
        // already loading is refused instead of loading it again without end.
        m_registry->MergeSettings(R"({ "ZENO": { "Quality": { "Groups": {
            "q_self": { "Levels": ["Low", "High"], "Settings": { "q_self": [0, 0], "qtest_size": [8, 9] } },
            "q_ping": { "Levels": ["Low", "High"], "Settings": { "q_pong": [0, 1], "qtest_size": [1, 2] } },
            "q_pong": { "Levels": ["Low", "High"], "Settings": { "q_ping": [1, 0], "qtest_flag": [false, true] } }
        } } } })",
            VQ::SettingsRegistryInterface::Format::JsonMergePatch);
        // All three groups must exist before any command runs, since their settings refer to each
        // other as console variables.
        auto self = Make("q_self");
        auto ping = Make("q_ping");
        auto pong = Make("q_pong");

        // Level 1 picks 0 for "q_self", which is refused because the group is loading, and then 9
        // for "qtest_size".
        m_console->PerformCommand("q_self High");
        EXPECT_EQ(self->GetCurrentLevel(), QualityLevel(1));
        EXPECT_EQ(int(qtest_size), 9) << "the settings after the self reference still apply";

        // Ping at level 1 sets pong to 1. Pong then tries to set ping to 0, which is refused, so
        // ping keeps level 1; pong goes on to set the flag, and ping finishes with size 2.
        m_console->PerformCommand("q_ping High");
        EXPECT_EQ(ping->GetCurrentLevel(), QualityLevel(1));
        EXPECT_EQ(pong->GetCurrentLevel(), QualityLevel(1));
        EXPECT_EQ(int(qtest_size), 2);
        EXPECT_TRUE(qtest_flag);
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "QualityCVarGroup: Quality group q_self is already being loaded; its settings cannot set it again.",
                "QualityCVarGroup: Quality group q_ping is already being loaded; its settings cannot set it again." }));
    }

    TEST_F(QualityGroup, AGroupWhoseKeysDoNotFitReadsNothingElse)
    {
        // Group paths come from the keys of settings files. A key that cannot be written out in full must not
        // be cut short: the cut key names the group object itself, or an object near the root, whose members
        // would then be read and performed as the group's settings.
        m_registry->MergeSettings(R"({ "Description": "Root", "Default": 0, "Levels": ["Root"], "Settings": { "qtest_flag": true } })",
            VQ::SettingsRegistryInterface::Format::JsonMergePatch);
        struct Case
        {
            std::size_t m_pathLength;
            bool m_fits;
        };
        // The lengths count the group path alone. Member keys are appended to it, so a path is
        // refused once it leaves too little room for them.
        for (const Case c : { Case{ 990, true }, Case{ 1015, false }, Case{ 1020, false }, Case{ 1030, false } })
        {
            m_trace.Clear();
            const std::string prefix = "/ZENO/Quality/Groups/";
            // Pads the name so that prefix and name together have exactly the wanted length: for
            // 990, the 21 characters of the prefix, "q_" and 967 letters.
            const std::string name = "q_" + std::string(c.m_pathLength - prefix.size() - 2, 'l');
            // The second "qtest_size" lies beside "Settings", not inside it. If the key were cut
            // down to the group object, level 0 would set 7 where 3 is expected.
            m_registry->MergeSettings("{ \"ZENO\": { \"Quality\": { \"Groups\": { \"" + name +
                    R"(": { "Description": "Long group", "Default": 1, "Levels": ["Low", "High"], "Settings": { "qtest_size": [3, 4] },
                            "qtest_size": [7, 8] } } } } })",
                VQ::SettingsRegistryInterface::Format::JsonMergePatch);
            qtest_size = 0;
            qtest_flag = false;
            auto group = Make(name.c_str());
            group->StringToValue({ "DefaultQualityLevel" });
            EXPECT_FALSE(qtest_flag) << c.m_pathLength << ": the root's settings were performed";
            if (c.m_fits)
            {
                EXPECT_EQ(group->GetDescription(), "Long group") << c.m_pathLength;
                EXPECT_EQ(group->GetNumQualityLevels(), 2) << c.m_pathLength;
                EXPECT_EQ(group->GetQualityLevel("high"), QualityLevel(1)) << c.m_pathLength;
                EXPECT_EQ(int(qtest_size), 3) << c.m_pathLength;
                // The streamed front() is evaluated only if the check fails, which means the list
                // has an entry.
                EXPECT_TRUE(m_trace.Errors().empty()) << c.m_pathLength << ": " << m_trace.Errors().front();
            }
            else
            {
                EXPECT_EQ(group->GetDescription(), "") << c.m_pathLength;
                EXPECT_EQ(group->GetNumQualityLevels(), 0) << c.m_pathLength;
                // "Root" is a level name of the root object, so finding it would show that the
                // root's levels had been read.
                EXPECT_EQ(group->GetQualityLevel("Root"), QualityLevel::Invalid) << c.m_pathLength;
                EXPECT_EQ(int(qtest_size), 0) << c.m_pathLength << ": a stray member of the group was performed as a setting";
                EXPECT_TRUE(m_trace.Warnings().empty()) << c.m_pathLength << ": " << m_trace.Warnings().front();
                // Exactly one error is expected, although description, levels and settings are all
                // asked for: the length is reported once per group, not at every read.
                EXPECT_EQ(m_trace.Errors(),
                    (std::vector<std::string>{ "QualityCVarGroup: The settings path of quality group " + name + " is " +
                        std::to_string(c.m_pathLength) + " characters long, too long for its keys; the group reads no settings." }))
                    << c.m_pathLength;
            }
        }
    }

    TEST_F(QualityGroup, TheGroupsVariableLivesAsLongAsTheGroup)
    {
        auto group = Make("q_test");
        EXPECT_TRUE(m_console->HasCommand("q_test"));
        group.reset();
        EXPECT_FALSE(m_console->HasCommand("q_test"));
    }

    // A plain TEST, so the fixture's registry is not set up and the group has nothing to read its
    // levels from.
    TEST(QualityGroupWithoutRegistry, TheVariableExistsWithNeutralValues)
    {
        QualityCVarGroup group("q_alone", "/ZENO/Quality/Groups/q_alone");
        EXPECT_TRUE(group.GetDescription().empty());
        EXPECT_EQ(group.GetNumQualityLevels(), 0);
        EXPECT_EQ(group.GetCurrentLevel(), QualityLevel::LevelFromDeviceRules);
        // The same text "0" is a valid level when settings are present; here the call reports
        // failure.
        EXPECT_FALSE(group.StringToValue({ "0" }));
        const auto result = QualityCVarGroup::PerformConsoleCommand("qtest_size", "/Any");
        ASSERT_FALSE(result.IsSuccess());
        EXPECT_EQ(result.GetError(), "Missing required console or settings registry");
    }
} // namespace
