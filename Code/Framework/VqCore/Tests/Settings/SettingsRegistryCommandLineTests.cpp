/*
 * These tests drive the way command line switches reach a settings registry and come back out of
 * it. Most of them parse a token list, hand the result to a MergeUtils call, and then compare
 * registry values, remaining entries or recorded warnings with exact expectations. Bootstrap
 * switches take two steps: ParseCommandLine turns them into regset entries, and only the later
 * merge writes those to the registry. Storing and reading back is a separate path, checked by
 * comparing the entries before and after. Each test builds its own registry, so no test depends on
 * another having run.
 */
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>

#include "Common/RecordingTrace.h"

#include "Settings/SettingsTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace SettingsRegistryCommandLineTests
{
    using Registry = VQ::SettingsRegistryInterface;
    namespace MergeUtils = VQ::SettingsRegistryMergeUtils;

    // The tokens are the arguments alone, with no program name in front, so the first token
    // already becomes an entry.
    VQ::CommandLine Parse(const VQStd::vector<VQStd::string>& tokens)
    {
        VQ::CommandLine commandLine;
        commandLine.Parse(tokens);
        return commandLine;
    }

    // Flattens each entry to "option=value" so that whole command lines compare as plain string
    // lists, order included. A positional value has an empty option and shows as "=pos"; a switch
    // without a value shows as "local=".
    std::vector<std::string> Entries(const VQ::CommandLine& commandLine)
    {
        std::vector<std::string> entries;
        for (const auto& entry : commandLine)
        {
            entries.push_back(std::string(entry.m_option) + "=" + std::string(entry.m_value));
        }
        return entries;
    }

    // Turns on all four command groups. The flags are set by position, so reordering the members
    // of CommandsToParse would silently change what these tests enable.
    const MergeUtils::CommandsToParse AllCommands{true, true, true, true};

    TEST(SettingsRegistryCommandLine, BootstrapSwitchesBecomeTrailingRegsets)
    {
        // The comma splits "/u,2" into two entries, "/u" and "2". Each bootstrap switch yields a
        // single regset holding its last value, so project_user_path ends as "2" although "/u1"
        // and "/u" came before it. The regsets follow all the original entries, and their order is
        // not that of the command line: engine_path comes first here although its switch was given
        // last.
        VQ::CommandLine commandLine = Parse({"--project-user-path=/u1", "pos", "--project-user-path=/u,2", "--engine-path", "/e"});
        MergeUtils::ParseCommandLine(commandLine);
        EXPECT_EQ(Entries(commandLine), (std::vector<std::string>{"project-user-path=/u1", "=pos", "project-user-path=/u", "project-user-path=2",
                                            "engine-path=/e", "regset=/Vantor/VqCore/Bootstrap/engine_path=/e",
                                            "regset=/Vantor/VqCore/Bootstrap/project_user_path=2"}));

        // Without a bootstrap switch nothing may be appended, and the entries must keep their
        // content and order.
        VQ::CommandLine untouched = Parse({"--a=1,2", "x"});
        const auto before = Entries(untouched);
        MergeUtils::ParseCommandLine(untouched);
        EXPECT_EQ(Entries(untouched), before);
    }

    // A bootstrap path reaches its key as it was given, whatever characters it holds: the quotes, equals signs,
    // colons and blanks of the value do not split or cut it on its way through the regset it becomes.
    TEST(SettingsRegistryCommandLine, BootstrapValuesReachTheirKeysWhole)
    {
        // "-" and "--y" look like options, and "\"quoted\"" and "/e\"" end in a quote, which then
        // sits right beside the closing quote of whatever wraps the value.
        const std::vector<std::string> values = { "/p\"q", "C:/a=b", "\"quoted\"", "/with space/x", "-", "--y", "/e\"" };
        for (const std::string& value : values)
        {
            // The added outer quotes keep the parser from splitting the value or taking it for a
            // switch. Just that one pair is stripped, so "\"quoted\"" keeps its own quotes. The
            // assertion below confirms this first, so that a later mismatch points at the regset
            // step and not at the parsing.
            VQ::CommandLine commandLine = Parse({"--project-cache-path", "\"" + VQStd::string(value) + "\"", "pos"});
            ASSERT_EQ(Entries(commandLine).front(), "project-cache-path=" + value);
            MergeUtils::ParseCommandLine(commandLine);
            VQ::SettingsRegistryImpl registry;
            MergeUtils::MergeSettingsToRegistry_CommandLine(registry, commandLine, AllCommands);
            VQStd::string stored;
            EXPECT_TRUE(registry.Get(stored, "/Vantor/VqCore/Bootstrap/project_cache_path")) << value;
            EXPECT_EQ(std::string(stored), value) << Entries(commandLine).back();
            // Index 1 is still the positional value, because the regset is added behind the
            // existing entries and not next to its switch.
            EXPECT_EQ(Entries(commandLine)[1], "=pos") << value;
        }
    }

    // Bootstrap paths as they are given unquoted: with backslashes (a trailing one too, before the closing
    // quote of the built assignment), a separator the command line splits at, several of one switch.
    TEST(SettingsRegistryCommandLine, UnquotedBootstrapPathsReachTheirKeys)
    {
        struct Case
        {
            VQStd::vector<VQStd::string> m_tokens;
            const char* m_key;
            const char* m_stored;
        };
        // The project build path lands under /Vantor/Project/Settings/Build, unlike the other
        // switches here, which go to the Bootstrap key. In the last two cases a switch has two
        // values, once by repetition and once because the comma splits "/m/a,b", and the later one
        // is what the key holds.
        const Case cases[] = {
            { { "--project-user-path=C:\\Users\\me\\" }, "/Vantor/VqCore/Bootstrap/project_user_path", "C:\\Users\\me\\" },
            { { "--engine-path", "/opt/e\\", "--project-log-path=/l" }, "/Vantor/VqCore/Bootstrap/engine_path", "/opt/e\\" },
            { { "--project-build-path=/a", "--project-build-path=/b" }, "/Vantor/Project/Settings/Build/project_build_path", "/b" },
            { { "--zeno-manifest-path=/m/a,b" }, "/Vantor/VqCore/Bootstrap/zeno_manifest_path", "b" },
        };
        for (const Case& c : cases)
        {
            VQ::CommandLine commandLine = Parse(c.m_tokens);
            MergeUtils::ParseCommandLine(commandLine);
            VQ::SettingsRegistryImpl registry;
            MergeUtils::MergeSettingsToRegistry_CommandLine(registry, commandLine, AllCommands);
            VQStd::string stored;
            EXPECT_TRUE(registry.Get(stored, c.m_key)) << c.m_tokens.front();
            EXPECT_EQ(std::string(stored), c.m_stored) << Entries(commandLine).back();
        }
    }

    TEST(SettingsRegistryCommandLine, StoredCommandLineReadsBack)
    {
        VQ::SettingsRegistryImpl registry;
        // "--local" takes "config.xml" as its value, and the quotes keep "a,b" in one piece, so
        // the entries are local, name and pos. They are stored under indices from zero, which puts
        // name at /CommandLine/1.
        MergeUtils::StoreCommandLineToRegistry(registry, Parse({"--local", "config.xml", "--name=\"a,b\"", "pos"}));
        bool changed = false;
        // Both halves matter: the key has to exist as a boolean, and it has to be true.
        EXPECT_TRUE(registry.Get(changed, "/ZENO/Runtime/CommandLineChanged") && changed);
        VQStd::string option;
        EXPECT_TRUE(registry.Get(option, "/ZENO/Runtime/CommandLine/1/Option"));
        EXPECT_EQ(option, "name");

        // A second store replaces the first entirely.
        VQ::CommandLine shorter = Parse({"--local", "--x", "y"});
        // Two entries now replace three. Were the old keys merely overwritten, the former third
        // entry, "pos", would still be there and turn up in the read-back.
        MergeUtils::StoreCommandLineToRegistry(registry, shorter);
        // Starts with an entry of its own to show that a successful read replaces the target's
        // content and does not append to it.
        VQ::CommandLine readBack = Parse({"--stale"});
        ASSERT_TRUE(MergeUtils::GetCommandLineFromRegistry(registry, readBack));
        EXPECT_EQ(Entries(readBack), (std::vector<std::string>{"local=", "x=y"}));

        // With no stored command line the read returns false and leaves the target alone, so the
        // entries of the previous read are still there.
        VQ::SettingsRegistryImpl empty;
        EXPECT_FALSE(MergeUtils::GetCommandLineFromRegistry(empty, readBack));
        EXPECT_EQ(Entries(readBack), (std::vector<std::string>{"local=", "x=y"}));
    }

    TEST(SettingsRegistryCommandLine, EveryStoredEntryReadsBackAsItWas)
    {
        // A switch without a value must not take the positional value after it on the way back.
        const std::vector<VQStd::vector<VQStd::string>> commandLines = {
            {"--x=", "y"},
            {"--local", "--", "cfg.xml"},
            {"pos", "--a=1", "--b=", "--c"},
            {"--regset=/a/b=1", "--name=\"a,b\"", "-"},
            {"--", "--x", "--y=", "z"},
        };
        for (const VQStd::vector<VQStd::string>& tokens : commandLines)
        {
            // The expectation is whatever the parser made of the tokens, so this checks only the
            // round trip and does not fix how odd tokens such as "--" or "-" are parsed.
            const VQ::CommandLine original = Parse(tokens);
            VQ::SettingsRegistryImpl registry;
            MergeUtils::StoreCommandLineToRegistry(registry, original);
            VQ::CommandLine readBack;
            ASSERT_TRUE(MergeUtils::GetCommandLineFromRegistry(registry, readBack));
            EXPECT_EQ(Entries(readBack), Entries(original)) << "first token: " << tokens.front();
        }
    }

    // Values that carry the characters the read-back quotes with or splits at: quotes inside and at either
    // end, separators inside quoted values, blanks, an option prefix in a positional value, non-ASCII text.
    TEST(SettingsRegistryCommandLine, StoredValuesWithQuotesAndSeparatorsReadBackWhole)
    {
        // The inner quotes in "\"-x\"" and "\"--y\"" make these positional values that begin like
        // options, so reading them back bare would turn them into switches. The hex escapes are
        // UTF-8 bytes; "\xBC" ends before the "n" because that is not a hex digit.
        const std::vector<VQStd::vector<VQStd::string>> commandLines = {
            {"--q=a\"b"},
            {"--e=x\""},
            {"--b=\"x"},
            {"pos\"", "--after=1"},
            {"\"-x\"", "\"--y\""},
            {"--semi=\"a;b,c\"", "--eq=\"k=v:w\""},
            {"--u=\xC3\xBCn\xC3\xAF", "--sp=\" a b \""},
        };
        for (const VQStd::vector<VQStd::string>& tokens : commandLines)
        {
            const VQ::CommandLine original = Parse(tokens);
            VQ::SettingsRegistryImpl registry;
            MergeUtils::StoreCommandLineToRegistry(registry, original);
            VQ::CommandLine readBack;
            ASSERT_TRUE(MergeUtils::GetCommandLineFromRegistry(registry, readBack));
            EXPECT_EQ(Entries(readBack), Entries(original)) << "first token: " << tokens.front();
        }
    }

    TEST(SettingsRegistryCommandLine, SetAndRemoveApplyInOrder)
    {
        VqTest::RecordingTrace trace;
        VQ::SettingsRegistryImpl registry;
        // Traced in order: /a/b is set to 1 and removed without a warning. The next switch splits
        // at its comma into two removals, and both fail, since /c/d never existed and /a/b is
        // already gone. The regset without an equals sign adds nothing to the exact warning list
        // below.
        MergeUtils::MergeSettingsToRegistry_CommandLine(registry, Parse({"--regset=/a/b=1", "--regremove=/a/b", "--regremove=/c/d,/a/b",
            "--regset=/x/y=2", "--regset=noequals"}), AllCommands);
        EXPECT_EQ(registry.GetType("/a/b").m_type, Registry::Type::NoType);
        VQ::s64 value = 0;
        // Reading as an integer also shows that the text "2" was stored as a number and not as a
        // string.
        EXPECT_TRUE(registry.Get(value, "/x/y"));
        EXPECT_EQ(value, 2);
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{
                                        "SettingsRegistryMergeUtils: Unable to remove value at JSON Pointer /c/d for --regremove.",
                                        "SettingsRegistryMergeUtils: Unable to remove value at JSON Pointer /a/b for --regremove.",
                                    }));

        // The remove stands before the set, so the value must end as 3; a remove applied after the
        // set would leave no value at all.
        MergeUtils::MergeSettingsToRegistry_CommandLine(registry, Parse({"--regremove=/x/y", "--regset=/x/y=3"}), {false, true, false, false});
        EXPECT_TRUE(registry.Get(value, "/x/y"));
        EXPECT_EQ(value, 3);
    }

    TEST(SettingsRegistryCommandLine, AnEmptySetIsReportedAndLeavesTheRegistryAsItWas)
    {
        struct Case
        {
            const char* m_argument;
            const char* m_warning;
        };
        // In "=1" nothing stands before the equals sign, so the set has a value but no key. The
        // warning quotes the whole argument, not just the part that is absent.
        const Case cases[] = {
            { "--regset=", "SettingsRegistryMergeUtils: Unable to parse argument for --regset with value of ." },
            { "--regset==1", "SettingsRegistryMergeUtils: Unable to parse argument for --regset with value of =1." },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_argument);
            VqTest::RecordingTrace trace;
            VQ::SettingsRegistryImpl registry;
            // An empty JSON Pointer names the whole document, so a set applied with an empty key
            // could wipe out this value.
            ASSERT_TRUE(registry.Set("/keep", VQ::s64(5)));
            MergeUtils::MergeSettingsToRegistry_CommandLine(registry, Parse({ c.m_argument }), AllCommands);
            VQ::s64 kept = 0;
            EXPECT_TRUE(registry.Get(kept, "/keep"));
            EXPECT_EQ(kept, 5);
            // The value of "=1" must not be mistaken for a key either.
            EXPECT_EQ(registry.GetType("/1").m_type, Registry::Type::NoType);
            EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ c.m_warning }));
        }
    }

    TEST(SettingsRegistryCommandLine, SetFileMergesUnderTheAnchor)
    {
        const VqTest::SettingsTempFolder temp;
        const std::string& folder = temp.Path();
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete on disk before the merge opens them. The patch adds at path "", which is the
        // anchor itself, so v ends up directly below /Some/Anchor.
        std::ofstream(folder + "/p.setregpatch") << R"([{"op": "add", "path": "", "value": {"v": 7}}])";
        std::ofstream(folder + "/m.setreg") << R"({"w": 8})";
        VqTest::RecordingTrace trace;
        VQ::SettingsRegistryImpl registry;
        // "::" parts the file path from the anchor. The four arguments cover a patch with an
        // anchor, a plain file without one, which merges at the root as /w, an anchor without a
        // file, which is passed over without a warning, and a file that does not exist, which
        // gives the single warning.
        MergeUtils::MergeSettingsToRegistry_CommandLine(registry,
            Parse({VQStd::string("--regset-file=" + folder + "/p.setregpatch::/Some/Anchor"), VQStd::string("--regset-file=" + folder + "/m.setreg"),
                "--regset-file=::/x", VQStd::string("--regset-file=" + folder + "/missing.setreg")}),
            AllCommands);
        VQ::s64 value = 0;
        EXPECT_TRUE(registry.Get(value, "/Some/Anchor/v"));
        EXPECT_EQ(value, 7);
        EXPECT_TRUE(registry.Get(value, "/w"));
        EXPECT_EQ(registry.GetType("/x").m_type, Registry::Type::NoType);
        ASSERT_EQ(trace.Warnings().size(), 1u) << trace.Warnings()[0];
        // The search begins at the file name and stops after "Unable to open", so the temporary
        // folder's path and the remaining error text do not matter.
        EXPECT_NE(trace.Warnings()[0].find("missing.setreg\" to the Settings Registry has failed at anchor \"\".\nError message is Unable to open"),
            std::string::npos);
        // Without the file group, nothing is merged.
        VQ::SettingsRegistryImpl other;
        MergeUtils::MergeSettingsToRegistry_CommandLine(other, Parse({VQStd::string("--regset-file=" + folder + "/m.setreg")}), {false, true, true, false});
        EXPECT_EQ(other.GetType("/w").m_type, Registry::Type::NoType);
    }

    TEST(SettingsRegistryCommandLine, DumpsGoToStandardOutput)
    {
        VqTest::RecordingTrace trace;
        VQ::SettingsRegistryImpl registry;
        registry.Set("/a", VQ::s64(1));
        testing::internal::CaptureStdout();
        // The dumps run together because no line break follows the first: "1" is the value at /a,
        // and the braces that come after it are the whole registry from regdumpall. The regdump
        // without a path writes nothing to the output and shows up only as a warning.
        MergeUtils::MergeSettingsToRegistry_CommandLine(registry, Parse({"--regdump=/a", "--regdump=", "--regdumpall"}), AllCommands);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(output, "1{\n    \"a\": 1\n}");
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{"SettingsRegistryMergeUtils: Unable to parse argument for --regdump with value of ."}));
    }
} // namespace SettingsRegistryCommandLineTests
