/*
 * Runs the registry's console commands as text and checks both the registry afterwards and the
 * messages that were traced. Each test gets its own registry, with the commands registered against
 * it before the body starts. A command goes in through Run, which returns what reached the output
 * window; errors and asserts are read from the trace after it. Setting, removing, dumping, merging
 * a file and dumping origins are covered, the merge with real files in a temporary folder.
 */
#include "Console/ConsoleFixture.h"

#include <VqCore/Settings/SettingsRegistryConsoleUtils.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryOriginTracker.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    class SettingsConsoleTest : public VqTests::ConsoleFixture
    {
    protected:
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            m_registry = std::make_unique<VQ::SettingsRegistryImpl>();
            // The result is kept in the fixture so that it lives through the test body; dropped
            // here, it would be destroyed before a test could run a command.
            m_functors = VQ::SettingsRegistryConsoleUtils::RegisterVqConsoleCommands(*m_registry, *m_console);
        }
        void TearDown() override
        {
            // The reverse of SetUp: the functors were made from the registry and the console, so
            // they go before the registry, and the base fixture is torn down last.
            m_functors.clear();
            m_registry.reset();
            ConsoleFixture::TearDown();
        }

        // Clears the trace first, so the returned messages, and the errors or asserts read from
        // m_trace afterwards, belong to this command alone. The next Run discards them.
        std::vector<std::string> Run(const char* command)
        {
            m_trace.Clear();
            m_console->PerformCommand(command);
            return m_trace.Messages("output");
        }

        std::unique_ptr<VQ::SettingsRegistryImpl> m_registry;
        VQ::SettingsRegistryConsoleUtils::RegistryFunctors m_functors;
    };

    TEST_F(SettingsConsoleTest, SetJoinsTheValueWordsAndSplitsAtTheFirstDelimiter)
    {
        EXPECT_EQ(Run("sr_regset /a/b 5"),
            (std::vector<std::string>{ "Successfully set value at path \"/a/b=5\" into the global settings registry\n" }));
        VQ::s64 number = 0;
        EXPECT_TRUE(m_registry->Get(number, "/a/b"));
        EXPECT_EQ(number, 5);

        Run("sr_regset /s hello world");
        VQStd::string text;
        EXPECT_TRUE(m_registry->Get(text, "/s"));
        EXPECT_EQ(text, "hello world");

        // The arguments are joined to "/c:b=1". The colon comes first, so it is the delimiter: the
        // key is "/c" and the equals sign stays in the value "b=1".
        Run("sr_regset /c:b 1");
        VQStd::string split;
        EXPECT_TRUE(m_registry->Get(split, "/c"));
        EXPECT_EQ(split, "b=1");

        EXPECT_TRUE(Run("sr_regset /a/b").empty());
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "SettingsRegistryConsoleUtils: At least two arguments must be supplied to the sr_regset command to set a value" }));
    }

    // The assembled assignment is not cut at 1,024 characters: the value is set whole, or refused with a report.
    TEST_F(SettingsConsoleTest, SetTakesLongValuesWholeOrRefusesThem)
    {
        // With "/k=" in front, the assignment is 1003 characters long and still fits.
        const std::string fits(1000, 'v');
        EXPECT_EQ(Run(("sr_regset /k " + fits).c_str()).size(), 1u);
        VQStd::string text;
        EXPECT_TRUE(m_registry->Get(text, "/k"));
        EXPECT_EQ(std::string(text), fits);

        // Two words of 600 characters joined by one blank make a value of 1201, the length the
        // error reports. The refusal must leave "/w" absent, not set to a shortened text.
        const std::string half(600, 'a');
        EXPECT_TRUE(Run(("sr_regset /w " + half + " " + half).c_str()).empty());
        EXPECT_FALSE(m_registry->Get(text, "/w"));
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "SettingsRegistry: The value of \"/w\" is 1201 characters long, more than the "
                                                               "1024 a command-line value may hold; nothing is set" }));
    }

    TEST_F(SettingsConsoleTest, RemoveAndDump)
    {
        ASSERT_TRUE(m_registry->Set("/x", VQ::s64(1)));
        // "/y" was not set, so of the two paths given only "/x" produces a success message.
        EXPECT_EQ(Run("sr_regremove /x /y"),
            (std::vector<std::string>{ "Successfully removed value at path \"/x\" from the global settings registry\n" }));

        ASSERT_TRUE(m_registry->Set("/k", VQ::s64(7)));
        const std::vector<std::string> all = Run("sr_regdumpall ignored words");
        ASSERT_EQ(all.size(), 1u);
        EXPECT_NE(all[0].find("\"k\": 7"), std::string::npos) << all[0];
        // Several paths give one message with the values joined by a line break, and naming a path
        // twice prints it twice.
        const std::vector<std::string> two = Run("sr_regdump /k /k");
        ASSERT_EQ(two.size(), 1u);
        EXPECT_EQ(two[0], "7\n7");

        Run("sr_regdump");
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "SettingsRegistryConsoleUtils: No json pointer paths supplied to the sr_regdump command. No values will be dumped" }));
    }

    TEST_F(SettingsConsoleTest, MergeFileChoosesThePatchFormatByExtension)
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("VqSettingsConsole" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string patch = (folder / "patch.setregpatch").string();
        const std::string merge = (folder / "data.setreg").string();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a command reads it.
        std::ofstream(patch) << R"([{ "op": "add", "path": "/p", "value": 3 }])";
        std::ofstream(merge) << R"({ "m": 4 })";

        // A patch adds below an object that must already be there.
        m_registry->MergeSettings(R"({ "anchor": {} })", VQ::SettingsRegistryInterface::Format::JsonMergePatch);
        // The anchor is put in front of the patch's own paths, so its "/p" ends up at "/anchor/p".
        // The second command below gives no anchor and merges at the root.
        const std::string patchCommand = "sr_regset_file " + patch + " /anchor";
        EXPECT_EQ(Run(patchCommand.c_str()), (std::vector<std::string>{ "Merged json file \"" + patch +
                                                   "\" anchored to json path \"/anchor\" into the global settings registry\n" }));
        VQ::s64 value = 0;
        EXPECT_TRUE(m_registry->Get(value, "/anchor/p"));
        EXPECT_EQ(value, 3);
        Run(("sr_regset_file " + merge).c_str());
        EXPECT_TRUE(m_registry->Get(value, "/m"));
        EXPECT_EQ(value, 4);
        std::filesystem::remove_all(folder);
    }

    TEST_F(SettingsConsoleTest, DumpOriginPrintsTheNewestFileOfEachKey)
    {
        ASSERT_TRUE(m_registry->Set("/a/b", VQ::s64(5)));
        VQ::SettingsRegistryOriginTracker tracker(*m_registry);
        // Declared after the tracker, so it is destroyed first and the commands do not outlive the
        // tracker they were registered with.
        auto originFunctors = VQ::SettingsRegistryConsoleUtils::RegisterVqConsoleCommands(tracker, *m_console);
        tracker.AddOrigin("/a/b", "F1");
        tracker.AddOrigin("/a/b", "F2");
        EXPECT_EQ(Run("sr_dump_origin /a/b"),
            (std::vector<std::string>{ "Key: \"/a/b\" Origin: \"F2\" Value when Merged: 5\n" }));
        // Without a key each recorded key is listed, parents before children. The root and "/a"
        // still name F1, although "/a/b" has moved on to F2.
        const std::vector<std::string> all = Run("sr_dump_origin");
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0], "Key: \"\" Origin: \"F1\" Value when Merged: <object>\n"
                          "Key: \"/a\" Origin: \"F1\" Value when Merged: <object>\n"
                          "Key: \"/a/b\" Origin: \"F2\" Value when Merged: 5\n");
    }
} // namespace
