/*
 * Tests how command line tokens become ordered option and value entries, first through CommandLine
 * and then through the ParseCommandLine function with its settings. CommandLine keeps its entries
 * for lookup and can dump them back into tokens, while ParseCommandLine hands each entry to a
 * callback that may refuse it. A positional value is an entry with an empty option name. Most
 * tests list tokens beside the expected entries, so the tables double as a description of the
 * grammar.
 */
#include <VqCore/Settings/CommandLine.h>
#include <VqCore/Settings/CommandLineParser.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using Entries = std::vector<std::pair<std::string, std::string>>;
    using Tokens = std::vector<VQStd::string_view>;

    // Copies the entries in iteration order, so comparisons cover order and duplicates too. The
    // pairs own their text and do not depend on the command line afterwards.
    Entries EntriesOf(const VQ::CommandLine& commandLine)
    {
        Entries entries;
        for (const auto& entry : commandLine)
        {
            entries.emplace_back(entry.m_option, entry.m_value);
        }
        return entries;
    }

    TEST(CommandLine, TokensBecomeSwitchesAndPositionalValues)
    {
        struct Case { Tokens tokens; Entries expected; };
        // Some rows are easy to misread. A waiting switch skips an empty token, so --x, "", y
        // gives x the value y. A lone - adds nothing before b but leaves an empty positional entry
        // at the end. Splitting drops blank pieces, so --list=,; yields no entry, yet --x= yields
        // one with an empty value. Quotes around a value turn splitting off and keep its spaces.
        const Case cases[] = {
            {{"a", "--x", "1", "b"}, {{"", "a"}, {"x", "1"}, {"", "b"}}},
            {{"--x", "--y"}, {{"x", ""}, {"y", ""}}},
            {{"--local", "cfg.xml"}, {{"local", "cfg.xml"}}},
            {{"cfg.xml", "--Local"}, {{"", "cfg.xml"}, {"local", ""}}},
            {{"--x=1", "--x=2"}, {{"x", "1"}, {"x", "2"}}},
            {{"--x", "=", "1"}, {{"x", "="}, {"", "1"}}},
            {{"--", "--x"}, {{"", "--x"}}},
            // A switch still waiting for its value when the terminator or the end comes keeps an empty value.
            {{"--x", "--", "y"}, {{"x", ""}, {"", "y"}}},
            {{"--", "--"}, {{"", "--"}}},
            {{"--x", ""}, {{"x", ""}}},
            {{"a", "--local", "", " "}, {{"", "a"}, {"local", ""}}},
            {{"--x", "", "y"}, {{"x", "y"}}},
            {{"---x", "v"}, {{"-x", "v"}}},
            {{"a", "-", "b"}, {{"", "a"}, {"", "b"}}},
            {{"a", "-"}, {{"", "a"}, {"", ""}}},
            {{"--=v"}, {{"", "v"}}},
            {{"--x=", "y"}, {{"x", ""}, {"", "y"}}},
            {{"  --x  ", "v"}, {{"x", "v"}}},
            {{"--files=a,b;c"}, {{"files", "a"}, {"files", "b"}, {"files", "c"}}},
            {{"--files= a , ;b"}, {{"files", "a"}, {"files", "b"}}},
            {{"--list=,;"}, {}},
            {{"--list=\" a,b; \""}, {{"list", " a,b; "}}},
            {{"\"quoted\""}, {{"", "quoted"}}},
        };
        for (const Case& c : cases)
        {
            VQ::CommandLine commandLine;
            commandLine.Parse(c.tokens);
            EXPECT_EQ(EntriesOf(commandLine), c.expected) << "first token: " << c.tokens.front();
        }
    }

    TEST(CommandLine, ArgvParseSkipsProgramPathAndClearsEarlierEntries)
    {
        char prog[] = "prog", a[] = "a", x[] = "--x", one[] = "1";
        char* argv[] = {prog, a, x, one, nullptr};
        VQ::CommandLine commandLine;
        // This entry must be gone after the next call, since each Parse starts from an empty list.
        commandLine.Parse(VQStd::vector<VQStd::string>{"--old"});
        // The count of 5 includes the null at the end of argv, so the parser has to pass over a
        // null pointer within the range it was given.
        commandLine.Parse(5, argv);
        EXPECT_EQ(EntriesOf(commandLine), (Entries{{"", "a"}, {"x", "1"}}));
    }

    TEST(CommandLine, ParsesTokensThatPointIntoItsOwnEntries)
    {
        // Narrowing a command line to some of its own values: the tokens are the entries a new parse replaces.
        const std::string project = "--project-path=/home/user/projects/a-rather-long-project-name";
        const std::string level = "/levels/a-level-name-long-enough-to-live-on-the-heap";
        // Parsing views and parsing argv are separate overloads, and each has to cope with input
        // that lives in the object being changed.
        struct Case { const char* how; std::function<void(VQ::CommandLine&, const Tokens&)> parse; };
        const Case cases[] = {
            {"views", [](VQ::CommandLine& line, const Tokens& tokens) { line.Parse(tokens); }},
            {"argv", [](VQ::CommandLine& line, const Tokens& tokens)
                {
                    char program[] = "prog";
                    std::vector<char*> argv{program};
                    for (const VQStd::string_view token : tokens)
                    {
                        // Passing data() drops the view's length, so this relies on the stored
                        // text being null-terminated exactly where the view ends.
                        argv.push_back(const_cast<char*>(token.data()));
                    }
                    line.Parse(static_cast<int>(argv.size()), argv.data());
                }},
        };
        for (const Case& c : cases)
        {
            VQ::CommandLine commandLine;
            // Without the quotes this token would be read as a switch of its own. Quoted, it
            // becomes the value of args with its dashes and equals sign intact.
            const std::string quoted = "\"" + project + "\"";
            commandLine.Parse(Tokens{"--args", quoted, "--other", "x", level});
            const Tokens own{commandLine.GetSwitchValue("args"), commandLine.GetMiscValue(0)};
            c.parse(commandLine, own);
            // The prefix "--project-path=" is 15 characters long, so substr(15) starts at "/home".
            // The old args and other entries must have disappeared.
            EXPECT_EQ(EntriesOf(commandLine), (Entries{{"project-path", project.substr(15)}, {"", level}})) << c.how;
        }
    }

    TEST(CommandLine, QueriesLowerCaseNamesAndCountValues)
    {
        VQ::CommandLine commandLine;
        // Both spellings end up under x, giving the values 1 and 2 in that order. A lookup without
        // an index returns the last one, so a later switch overrides an earlier one.
        commandLine.Parse(Tokens{"--X=1", "pos", "--x=2"});
        EXPECT_TRUE(commandLine.HasSwitch("X"));
        // Lookups take the bare name; the prefix is not stripped from the query.
        EXPECT_FALSE(commandLine.HasSwitch("--x"));
        EXPECT_EQ(commandLine.GetNumSwitchValues("x"), 2u);
        EXPECT_EQ(commandLine.GetSwitchValue("x"), "2");
        EXPECT_EQ(commandLine.GetSwitchValue("x", 0), "1");
        EXPECT_EQ(commandLine.GetSwitchValue("absent"), "");
        // The empty name stands for positional values, so this is true because of "pos" and false
        // below, where there are none.
        EXPECT_TRUE(commandLine.HasSwitch(""));
        EXPECT_EQ(commandLine.GetNumMiscValues(), 1u);
        EXPECT_EQ(commandLine.GetMiscValue(0), "pos");

        VQ::CommandLine noPositional;
        noPositional.Parse(Tokens{"--x"});
        EXPECT_FALSE(noPositional.HasSwitch(""));
    }

    TEST(CommandLine, OutOfRangeLookupsReportAndGiveEmpty)
    {
        VqTest::RecordingTrace trace;
        VQ::CommandLine commandLine;
        commandLine.Parse(Tokens{"--x=1", "pos"});
        // The single value of x sits at index 0, so index 1 is the first one out of range. The
        // positional lookup below misses in the same way.
        EXPECT_EQ(commandLine.GetSwitchValue("x", 1), "");
        EXPECT_EQ(commandLine.GetMiscValue(1), "");
        ASSERT_EQ(trace.Asserts().size(), 2u);
        EXPECT_EQ(trace.Asserts()[0], "Invalid Command line optional argument lookup of \"x\" at index 1");
        EXPECT_EQ(trace.Asserts()[1], "Invalid Command line positional argument lookup at index 1");
    }

    TEST(CommandLine, DumpQuotesValuesAfterFirstPrefix)
    {
        VQ::CommandLine commandLine;
        commandLine.Parse(Tokens{"cfg.xml", "--local"});
        // Replaces the entries of the first parse, so the dump holds nothing from it. The
        // terminator keeps cfg.xml positional and is itself not dumped.
        commandLine.Parse(Tokens{"--local", "--x", "1", "--", "cfg.xml"});
        VQ::CommandLine::ParamContainer dump;
        commandLine.Dump(dump);
        // A value is written as a separate quoted token after its switch, while a switch with no
        // value is written as its name alone.
        EXPECT_EQ(dump, (VQ::CommandLine::ParamContainer{"--local", "--x", "\"1\"", "\"cfg.xml\""}));

        // With / as the sole prefix, --z is plain text and is dumped as a quoted positional value.
        const VQ::CommandLine::OptionPrefix slash[] = {"/"};
        VQ::CommandLine custom(slash);
        custom.Parse(Tokens{"/y", "v", "--z"});
        dump.clear();
        custom.Dump(dump);
        EXPECT_EQ(dump, (VQ::CommandLine::ParamContainer{"/y", "\"v\"", "\"--z\""}));
    }

    TEST(CommandLine, DumpWithoutPrefixesReportsError)
    {
        VqTest::RecordingTrace trace;
        // An empty prefix list makes Dump give up entirely: even the positional value is left out
        // and one error is reported.
        VQ::CommandLine commandLine(std::span<const VQ::CommandLine::OptionPrefix>{});
        commandLine.Parse(Tokens{"a"});
        VQ::CommandLine::ParamContainer dump;
        commandLine.Dump(dump);
        EXPECT_TRUE(dump.empty());
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_EQ(trace.Errors()[0], "CommandLine: Cannot dump command line switches from a command line with an empty option prefix");
    }

    TEST(CommandLine, DumpedEntriesParseBackAsTheyWere)
    {
        // A switch without a value must not take the positional value dumped after it.
        const Tokens cases[] = {
            {"--x=", "y"},
            {"--local", "--", "cfg.xml"},
            {"a", "--b=", "c", "--d", "e", "--f"},
            {"--x=", "--y", "--", "-"},
            {"a", "--b", "c", "-"},
            {"\"\"", "--x", "\"\""},
        };
        for (const Tokens& tokens : cases)
        {
            VQ::CommandLine original;
            original.Parse(tokens);
            VQ::CommandLine::ParamContainer dump;
            original.Dump(dump);
            VQ::CommandLine readBack;
            readBack.Parse(dump);
            // Compares entries rather than tokens, because a dump may spell the same entries
            // differently, for example with added quotes.
            EXPECT_EQ(EntriesOf(readBack), EntriesOf(original)) << "first token: " << tokens.front();
        }
    }

    TEST(CommandLineParser, OptionActionsDecideWhatTheNextTokenIs)
    {
        using Action = VQ::Settings::CommandLineParserSettings::OptionAction;
        struct Case { Action action; Tokens tokens; Entries expected; };
        // ValueFromNextToken accepts even --b as a value, but the terminator still ends the wait
        // and leaves a empty. The value 7 is not one of the named actions, and its row expects the
        // same result as NoValue.
        const Case cases[] = {
            {Action::ValueFromNextNonOption, {"--a", "--b", "v"}, {{"a", ""}, {"b", "v"}}},
            {Action::NoValue, {"--a", "v"}, {{"a", ""}, {"", "v"}}},
            {static_cast<Action>(7), {"--a", "v"}, {{"a", ""}, {"", "v"}}},
            {Action::ValueFromNextToken, {"--a", "--b"}, {{"a", "b"}}},
            {Action::ValueFromNextToken, {"v", "--a", ""}, {{"", "v"}, {"a", ""}}},
            {Action::ValueFromNextToken, {"--a", "--", "v"}, {{"a", ""}, {"", "v"}}},
        };
        for (const Case& c : cases)
        {
            Entries reported;
            VQ::Settings::CommandLineParserSettings settings;
            settings.m_optionAction = [&c](VQStd::string_view) { return c.action; };
            settings.m_parseEntryFunc = [&reported](const VQ::Settings::CommandLineArgument& argument)
            {
                reported.emplace_back(argument.m_option, argument.m_value);
                return true;
            };
            EXPECT_TRUE(VQ::Settings::ParseCommandLine(c.tokens, settings));
            EXPECT_EQ(reported, c.expected) << static_cast<int>(c.action);
        }
    }

    TEST(CommandLineParser, RejectedEntriesAccumulateOneLineEachAndParsingGoesOn)
    {
        Entries reported;
        VQ::Settings::CommandLineParserSettings settings;
        // Records each entry before judging it, so the list also shows refused entries and proves
        // that parsing continued past them.
        settings.m_parseEntryFunc = [&reported](const VQ::Settings::CommandLineArgument& argument)
        {
            reported.emplace_back(argument.m_option, argument.m_value);
            return argument.m_value != "ok";
        };
        char prog[] = "prog", x[] = "--x=ok", y[] = "--y", ok[] = "ok", z[] = "--z";
        // The null at index 2 counts towards the 6 and is skipped. Unlike CommandLine's argv
        // parse, this function does not drop the program path, so "prog" is reported as a
        // positional value.
        char* argv[] = {prog, x, nullptr, y, ok, z};
        const auto result = VQ::Settings::ParseCommandLine(6, argv, settings);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.GetError(),
                  "The Parse Command Line Entry callback returned false for option argument name=\"x\", value=\"ok\"\n"
                  "The Parse Command Line Entry callback returned false for option argument name=\"y\", value=\"ok\"\n");
        EXPECT_EQ(reported, (Entries{{"", "prog"}, {"x", "ok"}, {"y", "ok"}, {"z", ""}}));

        settings.m_parseEntryFunc = [](const VQ::Settings::CommandLineArgument&) { return false; };
        const auto positional = VQ::Settings::ParseCommandLine(Tokens{"p"}, settings);
        ASSERT_FALSE(positional);
        EXPECT_EQ(positional.GetError(), "The Parse Command Line Entry callback returned false for positional argument value=\"p\"\n");
    }

    TEST(CommandLineParser, ARefusedWaitingSwitchFailsTheParseWhateverTheNextSwitchDoes)
    {
        // The waiting switch is reported when the next token turns out to be a switch too; a
        // refusal there must reach the result, also when that next switch is then reported itself.
        using Action = VQ::Settings::CommandLineParserSettings::OptionAction;
        struct Case { Tokens tokens; Action actionOfB; };
        const Case cases[] = {
            {{"--a", "--b=1"}, Action::ValueFromNextNonOption}, // the next switch carries its value inline
            {{"--a", "--b"}, Action::ValueFromNextNonOption}, // the next switch is the last token
            {{"--a", "--b", "v"}, Action::NoValue}, // the next switch takes no value
            {{"--a", "--b", "v"}, Action::ValueFromNextNonOption}, // the next switch waits in turn
        };
        // The switch was refused with an empty value, so the message has no value part. Exactly
        // one line is expected, since b is accepted in every row.
        const std::string refusedA = "The Parse Command Line Entry callback returned false for option argument name=\"a\"\n";
        for (const Case& c : cases)
        {
            VQ::Settings::CommandLineParserSettings settings;
            settings.m_parseEntryFunc = [](const VQ::Settings::CommandLineArgument& argument) { return argument.m_option != "a"; };
            // The action is chosen by name, so a waits for a value in each row while b follows the
            // row's own setting.
            settings.m_optionAction = [&c](VQStd::string_view name) { return name == "b" ? c.actionOfB : Action::ValueFromNextNonOption; };
            const auto result = VQ::Settings::ParseCommandLine(c.tokens, settings);
            EXPECT_FALSE(result) << c.tokens[1] << " of " << c.tokens.size() << " tokens";
            // The error is read only when the parse failed, as a successful result holds none.
            if (!result)
            {
                EXPECT_EQ(std::string(result.GetError().c_str()), refusedA);
            }
        }
    }

    TEST(CommandLineParser, ErrorTextStaysWithinItsCapacity)
    {
        VqTest::RecordingTrace trace;
        VQ::Settings::CommandLineParserSettings settings;
        settings.m_parseEntryFunc = [](const VQ::Settings::CommandLineArgument&) { return false; };
        // Each refusal adds a line of 96 characters, so twenty would need 1,920. The test counts
        // on that exceeding the limit, which must cut the text short and raise an assert.
        const Tokens tokens(20, "positional");
        const auto result = VQ::Settings::ParseCommandLine(tokens, settings);
        ASSERT_FALSE(result);
        EXPECT_LE(result.GetError().size(), VQ::Settings::MaxCommandLineErrorLength);
        EXPECT_FALSE(trace.Asserts().empty());
    }

    TEST(CommandLineParser, MissingCallbackRefusesAndCountZeroSucceeds)
    {
        // No callback is set yet, and that alone must fail the parse with its own message rather
        // than a refusal line.
        VQ::Settings::CommandLineParserSettings settings;
        const auto result = VQ::Settings::ParseCommandLine(Tokens{"a"}, settings);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.GetError(), "A Parse Command Line Entry function needs to be supplied to parse a command line argument");

        bool called = false;
        // The assignment both records the call and returns true, so an unexpected call would show
        // up in called and not as a failed parse.
        settings.m_parseEntryFunc = [&called](const VQ::Settings::CommandLineArgument&) { return called = true; };
        // With a count of zero the null argv must not be read.
        EXPECT_TRUE(VQ::Settings::ParseCommandLine(0, nullptr, settings));
        EXPECT_FALSE(called);
    }

    TEST(CommandLineParser, UnquoteNeedsBothQuotes)
    {
        EXPECT_EQ(VQ::Settings::UnquoteArgument("\"a b\""), "a b");
        EXPECT_EQ(VQ::Settings::UnquoteArgument("\"\""), "");
        // One quote character cannot serve as both the opening and the closing quote, so it stays
        // as it is.
        EXPECT_EQ(VQ::Settings::UnquoteArgument("\""), "\"");
        EXPECT_EQ(VQ::Settings::UnquoteArgument("\"a"), "\"a");
    }
} // namespace
