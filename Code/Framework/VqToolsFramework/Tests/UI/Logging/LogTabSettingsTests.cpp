/*
 * Checks the settings of a log tab without any widget: how the constructor's flags become filter
 * bits, how the model filter and the capture filter judge a line, and how a list of tabs is saved
 * under a number and read back. The filter tests call plain functions on values. The saved-state
 * tests share a fixture that registers the settings types with a serialize context and then
 * activates a local provider, since saving and loading work through the active provider. A trace
 * recorder in that fixture shows which messages and asserts came up on the way.
 */
#include <VqToolsFramework/UI/Logging/LogTabSettings.h>

#include "Common/RecordingTrace.h"
#include "Settings/SettingsTempFolder.h"

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using VqToolsFramework::Logging::LogLine;
    using VqToolsFramework::LogPanel::TabSettings;
    namespace LP = VqToolsFramework::LogPanel;

    TEST(LogTabSettingsTest, ConstructorsSetTheFilterBits)
    {
        // The flags after the strings stand for the bits 1, 2, 4 and 8 in that order, and leaving
        // them out sets them all: 1 + 2 + 4 + 8 = 15. With true, false, true, false the result is
        // 1 + 4 = 5.
        EXPECT_EQ(TabSettings("n", "w", "t").m_filterFlags, 15u);
        EXPECT_EQ(TabSettings("n", "w", "t", true, false, true, false).m_filterFlags, 5u);
        EXPECT_EQ(TabSettings("n", "w", "t", false, true, false, true).m_filterFlags, 10u);
        const TabSettings named("name", "window", "text");
        EXPECT_EQ(std::string(named.m_tabName.c_str()), "name");
        EXPECT_EQ(std::string(named.m_window.c_str()), "window");
    }

    TEST(LogTabSettingsTest, RunTimeTypeAnswersOnlyForItsOwnId)
    {
        TabSettings settings("n", "w", "t", false, true, true, false);
        EXPECT_EQ(settings.m_filterFlags, 6u);
        const VQ::Uuid own = VQ::Uuid::CreateString("{2A3D8781-0EF3-4C72-B362-412000CE1A6B}");
        // Differs from the type's own id in the last digit alone, so a comparison of only part of
        // the id would be noticed.
        const VQ::Uuid other = VQ::Uuid::CreateString("{2A3D8781-0EF3-4C72-B362-412000CE1A6C}");
        EXPECT_EQ(settings.RTTI_GetType(), own);
        EXPECT_STREQ(settings.RTTI_GetTypeName(), "TabSettings");
        EXPECT_TRUE(settings.RTTI_IsTypeOf(own));
        EXPECT_FALSE(settings.RTTI_IsTypeOf(other));
        EXPECT_EQ(settings.RTTI_AddressOf(own), &settings);
        EXPECT_EQ(static_cast<const TabSettings&>(settings).RTTI_AddressOf(other), nullptr);
        std::vector<VQ::Uuid> seen;
        // The vector travels as the untyped user pointer and the lambda casts it back, so both
        // sides must name the same vector type. A single entry means that no base type is
        // reported.
        settings.RTTI_EnumTypes([](const VQ::Uuid& id, void* user) { static_cast<std::vector<VQ::Uuid>*>(user)->push_back(id); }, &seen);
        EXPECT_EQ(seen, std::vector<VQ::Uuid>{ own });
    }

    TEST(LogTabSettingsTest, ModelFilter)
    {
        struct Case
        {
            TabSettings settings;
            LogLine line;
            bool accepted;
        };
        // The prefix of a message outranks the type given to LogLine: "E: x" is built as Info but
        // counts as an error, so a tab with 1 + 2 + 8 = 11 refuses it. A context line passes on
        // the normal bit. Window names and the text filter ignore case, but "a,b" is one name here
        // and not a list, so window "a" does not match it.
        const Case cases[] = {
            { TabSettings("t", "", "", false, false, false, false), LogLine("m", "w", LogLine::LogType::Info, 0), false },
            { TabSettings("t", "", "", false, false, false, false), LogLine("m", "w", LogLine::LogType::Debug, 0), false },
            { TabSettings("t", "", "", true, false, false, false), LogLine("C: context", "w", LogLine::LogType::Info, 0), true },
            { TabSettings("t", "", "", true, true, false, true), LogLine("E: x", "w", LogLine::LogType::Info, 0), false },
            { TabSettings("t", "", "", false, true, false, false), LogLine("W: x", "w", LogLine::LogType::Info, 0), true },
            { TabSettings("t", "All", ""), LogLine("m", "anything", LogLine::LogType::Info, 0), true },
            // "all" in lower case is a window name in the model filter.
            { TabSettings("t", "all", ""), LogLine("m", "anything", LogLine::LogType::Info, 0), false },
            { TabSettings("t", "all", ""), LogLine("m", "ALL", LogLine::LogType::Info, 0), true },
            { TabSettings("t", "a,b", ""), LogLine("m", "a", LogLine::LogType::Info, 0), false },
            { TabSettings("t", "", "ERROR"), LogLine("an error here", "w", LogLine::LogType::Info, 0), true },
            { TabSettings("t", "", "missing"), LogLine("an error here", "w", LogLine::LogType::Info, 0), false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(LP::ModelFilterAccepts(c.settings, c.line), c.accepted)
                << c.settings.m_window.c_str() << "/" << c.settings.m_textFilter.c_str() << "/" << c.line.GetLogMessage().c_str();
        }
    }

    TEST(LogTabSettingsTest, CaptureFilter)
    {
        // Unlike the model filter, the capture filter takes lower-case "all" as every window. A
        // null window passes only if the tab names no window.
        EXPECT_TRUE(LP::CaptureFilterAccepts(TabSettings("t", "all", ""), "anything", "m"));
        EXPECT_TRUE(LP::CaptureFilterAccepts(TabSettings("t", "", ""), nullptr, "m"));
        EXPECT_FALSE(LP::CaptureFilterAccepts(TabSettings("t", "Asset", ""), nullptr, "m"));
        EXPECT_TRUE(LP::CaptureFilterAccepts(TabSettings("t", "Asset", ""), "ASSET", "m"));
        // The capture filter compares text by case unless the last argument is true: "ERROR" is
        // not found in "an error" without it, while "err" is.
        EXPECT_FALSE(LP::CaptureFilterAccepts(TabSettings("t", "", "ERROR"), "w", "an error"));
        EXPECT_TRUE(LP::CaptureFilterAccepts(TabSettings("t", "", "ERROR"), "w", "an error", true));
        EXPECT_TRUE(LP::CaptureFilterAccepts(TabSettings("t", "", "err"), "w", "an error"));

        // An empty optional means that the tab does not capture the line. A printf from the window
        // "Debug", also when written "DEBUG", needs the debug bit; another window, or a null one,
        // counts as Info and needs the normal bit.
        EXPECT_EQ(LP::CaptureTypeForPrintf(TabSettings::FilterNormal, "DEBUG"), std::nullopt);
        EXPECT_EQ(LP::CaptureTypeForPrintf(TabSettings::FilterDebug, "Debug"), LogLine::LogType::Debug);
        EXPECT_EQ(LP::CaptureTypeForPrintf(TabSettings::FilterNormal, nullptr), LogLine::LogType::Info);
        EXPECT_EQ(LP::CaptureTypeForPrintf(TabSettings::FilterDebug, "other"), std::nullopt);
        EXPECT_EQ(LP::CaptureTypeForWarning(TabSettings::FilterAll & ~TabSettings::FilterWarning), std::nullopt);
        EXPECT_EQ(LP::CaptureTypeForAssertOrError(TabSettings::FilterError), LogLine::LogType::Error);
    }

    class SavedStateTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The types are registered up front because the same context is later handed to Save()
            // and Load(), which have to know how to write and read them.
            VQ::UserSettings::Reflect(&m_context);
            VQ::UserSettingsContainer::Reflect(&m_context);
            LP::SavedState::Reflect(&m_context);
            m_provider.Activate(VQ::UserSettings::CT_LOCAL);
        }
        void TearDown() override { m_provider.Deactivate(); }

        // Declared first and so destroyed last: the recorder still listens while the other members
        // go away.
        VqTest::RecordingTrace m_trace;
        VqTest::SettingsTempFolder m_folder;
        VQ::SerializeContext m_context{ true, false };
        VQ::UserSettingsProvider m_provider;
    };

    TEST_F(SavedStateTest, SavedTabsSurviveTheSettingsFile)
    {
        // The two tabs differ in name, window, text and flags (4 against 15), so a lost field or a
        // swapped order shows in the comparison at the end.
        const VQStd::vector<TabSettings> tabs = { TabSettings("Errors", "Asset", "fail", false, false, true, false), TabSettings("All", "", "") };
        LP::SaveTabs(42, tabs);
        LP::SaveTabs(42, tabs); // saving again replaces the list instead of adding to it
        const std::string path = m_folder.Path("user.xml");
        ASSERT_TRUE(VQ::UserSettings::Save(VQ::UserSettings::CT_LOCAL, path.c_str(), &m_context));
        // Without an active provider the saved tabs cannot be reached. The file is loaded before
        // the provider is activated again.
        m_provider.Deactivate();
        EXPECT_FALSE(LP::LoadSavedTabs(42).has_value());

        ASSERT_TRUE(m_provider.Load(path.c_str(), &m_context));
        m_provider.Activate(VQ::UserSettings::CT_LOCAL);
        const auto loaded = LP::LoadSavedTabs(42);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(*loaded, tabs) << "in the order saved";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SavedStateTest, NoIdOrEmptyListLoadsNothing)
    {
        // The id 0, an id never saved and an id saved with an empty list all give an empty
        // optional, not an empty vector.
        EXPECT_FALSE(LP::LoadSavedTabs(0).has_value());
        EXPECT_FALSE(LP::LoadSavedTabs(7).has_value());
        LP::SaveTabs(7, {});
        EXPECT_FALSE(LP::LoadSavedTabs(7).has_value());
        // Checked before the next save, so that the message below can only come from saving under
        // the id 0; loading with that id stays silent.
        EXPECT_TRUE(m_trace.Printfs().empty());

        LP::SaveTabs(0, {});
        EXPECT_EQ(m_trace.Printfs(),
            (std::vector<std::string>{ "Debug: A log window not storing its state because it has not been assigned a storage ID." }));
    }

    TEST_F(SavedStateTest, SettingsOfAnotherTypeUnderTheIdAreReportedAndIgnored)
    {
        // A plain UserSettings object sits where the loader expects its own saved type. The load
        // must give nothing and raise exactly one assert.
        m_provider.AddUserSettings(9, new VQ::UserSettings());
        EXPECT_FALSE(LP::LoadSavedTabs(9).has_value());
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
    }
} // namespace
