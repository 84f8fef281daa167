/*
 * Checks that commands reach the console with the right arguments from settings registry keys, a
 * command line, configuration files and direct calls. A test registers named commands through the
 * fixture, feeds a source, and compares the calls gathered in one shared Recorder with the
 * expected lines, so arguments and the order across commands are both covered. The console is
 * built on the fixture's own registry, which is why a plain Set on a key can run a command. The
 * last test needs no console and exercises the split into key and value alone.
 */
#include <VqCore/Console/Console.h>
#include <VqCore/Settings/CommandLine.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include "Common/RecordingTrace.h"

#include "Settings/SettingsTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using Registry = VQ::SettingsRegistryInterface;

    //! Records every invocation of the commands it registers as "name:arg,arg".
    struct Recorder
    {
        void Record(const VQ::ConsoleCommandContainer& arguments) { Record(m_current, arguments); }
        // Arguments are joined with commas although the sources separate them with blanks, so the
        // line shows where the console split. Two arguments read "two,words", while one argument
        // that holds a blank keeps it, as in "r_b:x y". Without arguments just the name and the
        // colon remain.
        void Record(const std::string& name, const VQ::ConsoleCommandContainer& arguments)
        {
            std::string line = name + ":";
            for (std::size_t index = 0; index < arguments.size(); ++index)
            {
                line += (index ? "," : "") + std::string(arguments[index]);
            }
            m_calls.push_back(line);
        }
        std::string m_current;
        std::vector<std::string> m_calls;
    };

    struct NamedCommand
    {
        Recorder* m_recorder;
        std::string m_name;
        void Run(const VQ::ConsoleCommandContainer& arguments) { m_recorder->Record(m_name, arguments); }
    };

    class ConsoleCommandSources : public ::testing::Test
    {
    protected:
        void SetUp() override { m_console = std::make_unique<VQ::Console>(m_registry); }
        void TearDown() override
        {
            // Functors go first, while the console they are registered with still exists; the
            // console goes next, while the registry it was built on is still alive.
            m_functors.clear();
            m_console.reset();
        }
        void AddCommand(const std::string& name)
        {
            // Commands live behind unique_ptr because the functor is bound to the command's
            // address and is given a pointer into its name; growing the vector must not move
            // either.
            m_commands.push_back(std::make_unique<NamedCommand>(NamedCommand{&m_recorder, name}));
            m_functors.push_back(std::make_unique<VQ::ConsoleFunctor<NamedCommand, false>>(*m_console, m_commands.back()->m_name.c_str(), "",
                VQ::ConsoleFunctorFlags::Null, VQ::Uuid(), *m_commands.back(), &NamedCommand::Run));
        }

        VqTest::RecordingTrace m_trace;
        VQ::SettingsRegistryImpl m_registry;
        std::unique_ptr<VQ::Console> m_console;
        Recorder m_recorder;
        std::vector<std::unique_ptr<NamedCommand>> m_commands;
        std::vector<std::unique_ptr<VQ::ConsoleFunctor<NamedCommand, false>>> m_functors;
    };

    // Each write runs the command at once, even when the same key is written again with another
    // type: five sets and one merge on r_vsync give six calls.
    TEST_F(ConsoleCommandSources, KeysBelowTheRootsBecomeCommands)
    {
        for (const char* name : {"r_vsync", "group/r_x", "r_run"})
        {
            AddCommand(name);
        }
        const std::string root = "/ZENO/Autoexec/ConsoleCommands";
        m_registry.Set(root + "/r_vsync", true);
        m_registry.Set(root + "/r_vsync", 1.5);
        m_registry.Set(root + "/r_vsync", VQ::s64(-3));
        // The largest unsigned 64-bit value: carried through a signed type it would arrive as -1.
        m_registry.Set(root + "/r_vsync", VQ::u64(18446744073709551615ull));
        m_registry.Set(root + "/r_vsync", "two  words");
        // A key merged under its stored root is notified in its legacy form as well.
        const auto merged = m_registry.MergeSettings(R"([{"op": "add", "path": "/r_vsync", "value": null}])", Registry::Format::JsonPatch,
            "/XELT/Autoexec/ConsoleCommands");
        EXPECT_TRUE(merged) << merged.GetMessages();
        // Below the root the rest of the path is the command name, slash included, so this runs
        // "group/r_x" and not "r_x".
        m_registry.Set(root + "/group/r_x", "a");
        m_registry.Set("/Vantor/VqCore/Runtime/ConsoleCommands/r_run", VQ::s64(7));
        // The root itself, a removal and a sibling of a root perform nothing.
        m_registry.Set(root, "x");
        m_registry.Remove("/Vantor/VqCore/Runtime/ConsoleCommands/r_run");
        // This path shares its first characters with a root but is not below it; a plain prefix
        // comparison would run r_run with 1.
        m_registry.Set("/ZENO/Autoexec/ConsoleCommandsX/r_run", VQ::s64(1));
        EXPECT_EQ(m_recorder.m_calls, (std::vector<std::string>{"r_vsync:true", "r_vsync:1.5", "r_vsync:-3", "r_vsync:18446744073709551615",
                                          "r_vsync:two,words", "r_vsync:", "group/r_x:a", "r_run:7"}));
    }

    // Six fixed decimals would turn 1e-7 into 0.000000, and seventeen significant digits would
    // turn 0.1 into 0.10000000000000001. The expected text is the short form that still reads back
    // as the same double.
    TEST_F(ConsoleCommandSources, RegistryNumbersReachTheCommandInFull)
    {
        AddCommand("r_scale");
        const std::string root = "/ZENO/Autoexec/ConsoleCommands";
        m_registry.Set(root + "/r_scale", 1e-7);
        m_registry.Set(root + "/r_scale", 1e300);
        m_registry.Set(root + "/r_scale", 0.1);
        EXPECT_EQ(m_recorder.m_calls, (std::vector<std::string>{"r_scale:1e-07", "r_scale:1e+300", "r_scale:0.1"}));
    }

    TEST_F(ConsoleCommandSources, UnknownCommandsWaitForTheirFunctors)
    {
        VQ::CommandLine commandLine;
        // The first switch carries its value after an equals sign, the second takes the next word.
        // "x y" is one command-line word and has to stay one argument, hence "r_b:x y" and not
        // "r_b:x,y".
        commandLine.Parse(VQStd::vector<VQStd::string>{"--r_a=1", "--r_b", "x y"});
        m_console->ExecuteCommandLine(commandLine);
        EXPECT_TRUE(m_recorder.m_calls.empty());
        AddCommand("r_b");
        // Both commands wait for a functor, and a replay returns true when something ran. r_b runs
        // here while r_a stays queued, the second replay finds nothing it can run, and r_a follows
        // once it is registered. The calls therefore come in registration order, not in
        // command-line order.
        EXPECT_TRUE(m_console->ExecuteDeferredConsoleCommands());
        EXPECT_FALSE(m_console->ExecuteDeferredConsoleCommands());
        AddCommand("r_a");
        EXPECT_TRUE(m_console->ExecuteDeferredConsoleCommands());
        EXPECT_EQ(m_recorder.m_calls, (std::vector<std::string>{"r_b:x y", "r_a:1"}));
    }

    TEST_F(ConsoleCommandSources, ConfigFileLinesBecomeCommands)
    {
        const VqTest::SettingsTempFolder temp;
        const std::string& folder = temp.Path();
        // The unnamed stream closes at the end of the statement, so the text is written before the
        // console reads it. The lines cover a blank and an equals sign as separator, a command
        // without a value, an empty key, which runs nothing, and a section whose name goes in
        // front of the key below it: "Graphics/width".
        std::ofstream(folder + "/user.cfg") << "r_x 1.5\nr_y = 1\nr_z a b\nr_w\n=skipped\n[Graphics]\nwidth 800\n";
        std::ofstream(folder + "/auto.setreg") << R"({"ZENO": {"Autoexec": {"ConsoleCommands": {"r_x": "fromfile"}}}})";
        for (const char* name : {"r_x", "r_y", "r_z", "r_w", "Graphics/width"})
        {
            AddCommand(name);
        }
        EXPECT_TRUE(m_console->ExecuteConfigFile(folder + "/user.cfg"));
        EXPECT_TRUE(m_console->ExecuteConfigFile(folder + "/auto.setreg"));
        EXPECT_FALSE(m_console->ExecuteConfigFile(folder + "/absent.cfg"));
        EXPECT_EQ(m_recorder.m_calls, (std::vector<std::string>{"r_x:1.5", "r_y:1", "r_z:a,b", "r_w:", "Graphics/width:800", "r_x:fromfile"}));
    }

    // The console splits a line at its first blank as well: a section name with a blank must not lend its first
    // word to the lines below it as their command.
    TEST_F(ConsoleCommandSources, SectionNamesWithBlanksStayWhole)
    {
        const VqTest::SettingsTempFolder temp;
        const std::string& folder = temp.Path();
        std::ofstream(folder + "/user.cfg") << "[quit game]\nr_v 2\nr_u\n[\tquit\tnow ]\nr_t = 3\nr_s\n";
        // "quit" is registered as bait: it would be called if a section name were cut at its first
        // blank. The outer blanks of the second section name are dropped while the tab inside it
        // stays.
        for (const char* name : {"quit", "quit game/r_v", "quit game/r_u", "quit\tnow/r_t", "quit\tnow/r_s"})
        {
            AddCommand(name);
        }
        EXPECT_TRUE(m_console->ExecuteConfigFile(folder + "/user.cfg"));
        EXPECT_EQ(m_recorder.m_calls, (std::vector<std::string>{"quit game/r_v:2", "quit game/r_u:", "quit\tnow/r_t:3", "quit\tnow/r_s:"}));
    }

    // Past 1,024 characters a registry value still runs in full; a configuration line runs in full
    // when the merge can hold its value, and is refused with a report when it cannot, never cut.
    TEST_F(ConsoleCommandSources, LongValuesRunInFullOrAreRefusedWithAReport)
    {
        for (const char* name : {"r_long", "r_fits", "r_over"})
        {
            AddCommand(name);
        }
        const std::string word(1100, 'w');
        m_registry.Set("/ZENO/Autoexec/ConsoleCommands/r_long", word + " tail");

        const VqTest::SettingsTempFolder temp;
        // "r_fits=" and its value are longer than 1,024 together; the value alone is not.
        const std::string fits(1020, 'f');
        const std::string over(1030, 'o');
        std::ofstream(temp.Path() + "/long.cfg") << "r_fits = " << fits << "\nr_over = " << over << "\n";
        // One refused line makes the whole file report failure, yet r_fits from the line before it
        // still runs.
        EXPECT_FALSE(m_console->ExecuteConfigFile(temp.Path() + "/long.cfg"));

        EXPECT_EQ(m_recorder.m_calls, (std::vector<std::string>{"r_long:" + word + ",tail", "r_fits:" + fits}));
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{"SettingsRegistry: The value of \"/Vantor/VqCore/Runtime/ConsoleCommands/r_over\" is "
                                                              "1030 characters long, more than the 1024 a command-line value may hold; nothing is set"}));
    }

    // A command holds at most 64 arguments. One given more is refused whole, from every source: run on the
    // first 64 it would act on a line its author never wrote and answer success.
    TEST_F(ConsoleCommandSources, ArgumentListsPastSixtyFourAreRefusedWhole)
    {
        enum class Source { Text, Container, RegistryValue, ConfigLine };
        struct Case
        {
            Source m_source;
            int m_count;
        };
        // The configuration line stops at 65 arguments: "a0" to "a64" take 185 characters and 64
        // blanks, 249 in all, well within the 1,024 a value may hold. A list of 100000 would
        // exceed that length and meet the other limit.
        const Case cases[] = {
            {Source::Text, 64}, {Source::Text, 65}, {Source::Text, 100000},
            {Source::Container, 64}, {Source::Container, 65}, {Source::Container, 100000},
            {Source::RegistryValue, 64}, {Source::RegistryValue, 65}, {Source::RegistryValue, 100000},
            {Source::ConfigLine, 64}, {Source::ConfigLine, 65},
        };
        AddCommand("r_many");
        const VqTest::SettingsTempFolder temp;
        for (const Case& test : cases)
        {
            SCOPED_TRACE(::testing::Message() << "source " << static_cast<int>(test.m_source) << ", " << test.m_count << " arguments");
            m_trace.Clear();
            m_recorder.m_calls.clear();
            std::string arguments;
            for (int index = 0; index < test.m_count; ++index)
            {
                arguments += (index ? " a" : "a") + std::to_string(index);
            }
            const std::string line = "r_many " + arguments;
            // Stays empty for the registry and the configuration file, which hand no
            // PerformCommandResult back; there the trace and the recorder are the evidence.
            std::optional<VQ::PerformCommandResult> result;
            switch (test.m_source)
            {
            case Source::Text:
                result = m_console->PerformCommand(line.c_str());
                break;
            case Source::Container:
            {
                // The name takes the first place, so a container for 64 arguments holds 65 words:
                // the limit counts arguments without the name.
                std::vector<std::string> words{"r_many"};
                for (int index = 0; index < test.m_count; ++index)
                {
                    words.push_back("a" + std::to_string(index));
                }
                const VQ::ConsoleCommandContainer container(words.begin(), words.end());
                result = m_console->PerformCommand(container);
                break;
            }
            case Source::RegistryValue:
                m_registry.Set("/ZENO/Autoexec/ConsoleCommands/r_many", arguments);
                break;
            case Source::ConfigLine:
                std::ofstream(temp.Path() + "/many.cfg") << line << "\n";
                // True even for 65 arguments: the refusal of the command shows as a warning, not
                // as a failed file.
                EXPECT_TRUE(m_console->ExecuteConfigFile(temp.Path() + "/many.cfg"));
                break;
            }
            EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
            if (test.m_count <= 64)
            {
                ASSERT_EQ(m_recorder.m_calls.size(), 1u);
                // Arguments are numbered from 0, so the last of 64 is a63; finding it at the end
                // shows that the list was not cut.
                EXPECT_EQ(m_recorder.m_calls[0].substr(m_recorder.m_calls[0].size() - 4), ",a63");
                EXPECT_TRUE(!result || result->IsSuccess());
                EXPECT_TRUE(m_trace.Warnings().empty()) << ::testing::PrintToString(m_trace.Warnings());
                continue;
            }
            const std::string refusal =
                "Command \"r_many\" has " + std::to_string(test.m_count) + " arguments, more than the 64 a command takes; it is not run.";
            EXPECT_TRUE(m_recorder.m_calls.empty());
            EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{"Console: " + refusal});
            if (result)
            {
                EXPECT_FALSE(result->IsSuccess());
                EXPECT_EQ(result->IsSuccess() ? std::string() : std::string(result->GetError()), refusal);
            }
        }
        // A refused command is not kept for later either: a retry would be refused the same way.
        m_recorder.m_calls.clear();
        m_console->ExecuteDeferredConsoleCommands();
        EXPECT_TRUE(m_recorder.m_calls.empty());
    }

    // A delimiter with text behind it splits there, and the key may hold blanks: "two words=third"
    // gives "two words" and "third". With nothing behind the delimiter the split falls on the
    // first blank or tab instead, so "r_x 1 2=" gives "r_x" and "1 2".
    TEST(ConsoleCommandKeyValue, DelimiterSplitsCommandAndArguments)
    {
        struct Case
        {
            const char* m_text;
            const char* m_key;
            const char* m_value;
        };
        const Case cases[] = {
            {"r_x = 1", "r_x", "1"},
            {"r_x : 1", "r_x", "1"},
            {"r_x 1 2=", "r_x", "1 2"},
            {"r_x\t1=", "r_x", "1"},
            {"r_x=", "r_x", ""},
            {"two words=third", "two words", "third"},
            {"=x", "", "x"},
            {"", "", ""},
        };
        for (const Case& c : cases)
        {
            const auto result = VQ::Console::ConsoleCommandKeyValueDelimiter(c.m_text);
            EXPECT_EQ(result.m_path, c.m_key) << c.m_text;
            EXPECT_EQ(result.m_value, c.m_value) << c.m_text;
        }
    }
} // namespace
