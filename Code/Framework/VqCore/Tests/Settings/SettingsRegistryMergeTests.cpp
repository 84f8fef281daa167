/*
 * Exercises how a settings registry takes in JSON text, settings files and command-line arguments,
 * and what it reports while doing so. Both fixtures hold a registry and two lists of recorded
 * notifications; the file fixture adds a temporary folder for tests that need real files. A
 * typical test seeds the registry, merges something, then compares the result code, the exact
 * message, the stored paths in order and the notifications received. Refusal tests also check that
 * the settings stored beforehand are still there and that nothing else was added.
 */
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    using VQ::SettingsRegistryImpl;
    using Registry = VQ::SettingsRegistryInterface;
    using Format = Registry::Format;
    using Code = Registry::MergeSettingsReturnCode;
    using Result = Registry::MergeSettingsResult;
    using Type = Registry::Type;

    // GoogleTest builds a new fixture object for each test, so the registry starts out untouched
    // and no settings leak from one test to the next.
    class SettingsRegistryMerge : public ::testing::Test
    {
    protected:
        // Call this just before the operation under test, since earlier writes are not recorded.
        // Both lists grow together, so entry n of m_keys and entry n of m_files describe the same
        // notification.
        void RecordNotifications()
        {
            // The returned handler has to be kept: dropping it disconnects the callback, as the
            // tests further down show by assigning an empty one. The callback captures the
            // fixture, so it may only run while the fixture is alive.
            m_handler = m_registry.RegisterNotifier([this](const Registry::NotifyEventArgs& args)
            {
                m_keys.emplace_back(args.m_jsonKeyPath);
                m_files.emplace_back(args.m_mergeFilePath.Native());
            });
        }
        // The result holds paths only, each ended by a semicolon, and no values; tests that care
        // about a value read it separately. An empty string means that no scalar was visited.
        std::string Dump(VQStd::string_view path = "")
        {
            // Key=value lines of every scalar below path, in document order.
            std::string lines;
            m_registry.Visit([&lines](const Registry::VisitArgs& args, Registry::VisitAction action)
            {
                // Objects and arrays contribute nothing of their own, so an empty container would
                // not show up in the result. Array elements appear by index, as in "/o/list/0;".
                if (action == Registry::VisitAction::Value)
                {
                    // The visitor reports the stored names. A setting kept literally under a
                    // legacy root therefore shows here even when a read by the same path is
                    // redirected elsewhere.
                    lines += std::string(args.m_jsonKeyPath) + ";";
                }
                return Registry::VisitResponse::Continue;
            }, path);
            return lines;
        }
        // The return value of the read is dropped. No test expects -999, so a read that leaves the
        // variable untouched shows up as a failed comparison.
        VQ::s64 GetInt(VQStd::string_view path)
        {
            VQ::s64 value = -999;
            m_registry.Get(value, path);
            return value;
        }

        SettingsRegistryImpl m_registry;
        // Declared after the registry, hence destroyed before it: the callback is disconnected
        // while the registry still exists.
        Registry::NotifyEventHandler m_handler;
        std::vector<std::string> m_keys;
        std::vector<std::string> m_files;
    };

    // Gives each test a folder of its own, so fixed file names such as "main.setreg" cannot
    // collide between tests or between parallel runs.
    class SettingsRegistryFileMerge : public SettingsRegistryMerge
    {
    protected:
        void SetUp() override
        {
            // mkdtemp overwrites the X characters in place, so this must be a writable array and
            // not a pointer to a literal. The name is usable only after the call has succeeded.
            char pattern[] = "/tmp/VqSettingsMergeTest.XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_root = pattern;
        }
        void TearDown() override { std::filesystem::remove_all(m_root); }
        // Returns the full path for use in merges and expected messages. Writing the same name
        // again replaces the old content, which the import failure test relies on.
        std::string Write(const std::string& name, const std::string& text)
        {
            const std::string path = m_root + "/" + name;
            // The stream is a temporary and is closed at the end of this statement, so the bytes
            // are on file before the path is returned. Binary mode and the string's own length
            // keep zero bytes and line ends as given.
            std::ofstream(path, std::ios::binary) << text;
            return path;
        }
        std::string m_root;
    };

    TEST(SettingsMergeResult, CombineFollowsTheCodeTable)
    {
        struct Case { Code own; Code other; Code expected; };
        // Equal codes stay as they are, and an Unset operand on either side gives way to the
        // other. Success and Failure together make PartialSuccess in either order, while
        // PartialSuccess followed by Success ends as Success.
        const Case cases[] = {
            {Code::PartialSuccess, Code::Success, Code::Success},
            {Code::Unset, Code::Failure, Code::Failure},
            {Code::Failure, Code::Failure, Code::Failure},
            {Code::Success, Code::Failure, Code::PartialSuccess},
            {Code::Failure, Code::Success, Code::PartialSuccess},
            {Code::Success, Code::Unset, Code::Success},
            {Code::Failure, Code::Unset, Code::Failure},
        };
        for (const Case& c : cases)
        {
            Result result(c.own);
            result.Combine(Result(c.other));
            EXPECT_EQ(result.GetResultCode(), c.expected) << static_cast<int>(c.own) << " + " << static_cast<int>(c.other);
        }
        Result failures(Code::Failure, "first");
        // Messages are joined by a line break, in the order in which the results are combined.
        failures.Combine(Result(Code::Failure, "second"));
        EXPECT_EQ(failures.GetMessages(), "first\nsecond");
        // An Unset operand is skipped whole: its text is dropped along with its code.
        failures.Combine(Result(Code::Unset, "ignored"));
        EXPECT_EQ(failures.GetMessages(), "first\nsecond");
        // A bare code converts to a result with no text, yet the separator is still added, hence
        // the line break at the end.
        failures.Combine(Code::Success);
        EXPECT_EQ(failures.GetMessages(), "first\nsecond\n");
        // Unset counts as true. A plain EXPECT_TRUE on a result therefore rules out failure but
        // does not prove Success; tests that need the exact code compare it.
        EXPECT_TRUE(Result(Code::Unset));
        EXPECT_FALSE(Result(Code::Failure));
    }

    TEST_F(SettingsRegistryMerge, LegacyRootsAreRenamedAndNotifiedInBothSpellings)
    {
        // With this switched on, every value written by the merge is notified by itself, ahead of
        // the closing notification for the anchor.
        m_registry.SetNotifyForMergeOperations(true);
        RecordNotifications();
        const Result result = m_registry.MergeSettings(R"({"ZENO": {"Lumora": {"a": 1}}, "Vantor": {"DazazIredizire": {"q": 2}, "v": 3}})",
                                                       Format::JsonMergePatch);
        EXPECT_TRUE(result) << result.GetMessages();
        // The same value answers to both spellings, because a read below a legacy root is
        // redirected to the stored name.
        EXPECT_EQ(GetInt("/XELT/Render/a"), 1);
        EXPECT_EQ(GetInt("/ZENO/Lumora/a"), 1);
        EXPECT_EQ(GetInt("/Morva/Quillon/q"), 2);
        EXPECT_EQ(GetInt("/Morva/v"), 3);
        // Without a trailing separator "/ZENO" is not treated as a legacy prefix, so this looks
        // for a member literally named ZENO. Finding none proves that the root was renamed and not
        // copied.
        EXPECT_EQ(m_registry.GetType("/ZENO").m_type, Type::NoType);
        // Each value comes as a pair, stored spelling first. v precedes q although the text lists
        // q first, because the renamed inner object ends up behind its sibling. The last entry is
        // the anchor, here the root, which has no second spelling.
        EXPECT_EQ(m_keys, (std::vector<std::string>{"/XELT/Render/a", "/ZENO/Lumora/a", "/Morva/v", "/Vantor/v",
                                                    "/Morva/Quillon/q", "/Vantor/DazazIredizire/q", ""}));
        // A merge from text has no file, so its path is empty. A plain write differs: it reports
        // "<in-memory>".
        EXPECT_EQ(m_files.back(), "");
    }

    TEST_F(SettingsRegistryMerge, WithoutMergeNotificationsOnlyTheAnchorIsNotified)
    {
        RecordNotifications();
        // The trailing separator makes this anchor a legacy prefix. The text is then taken as the
        // inside of the ZENO root, so its top-level Lumora is renamed as well and b lands at
        // /XELT/Render/b.
        EXPECT_TRUE(m_registry.MergeSettings(R"({"Lumora": {"b": 2}, "c": {"d": 4}})", Format::JsonMergePatch, "/ZENO/"));
        EXPECT_EQ(GetInt("/XELT/Render/b"), 2);
        EXPECT_EQ(GetInt("/ZENO/c/d"), 4);
        // Per-value notifications are off by default. Only the anchor is reported, once for each
        // spelling and with its trailing separator kept.
        EXPECT_EQ(m_keys, (std::vector<std::string>{"/XELT/", "/ZENO/"}));
    }

    TEST_F(SettingsRegistryMerge, MergePatchMergesMembersAndNullRemoves)
    {
        ASSERT_TRUE(m_registry.MergeSettings(R"({"o": {"keep": 1, "drop": 2, "list": [1, 2]}})", Format::JsonMergePatch));
        // A merge patch goes member by member through objects but replaces arrays whole: [1, 2]
        // patched with [3] leaves one element, not three. The null removes drop, and keep is
        // untouched because the patch does not mention it.
        const Result result = m_registry.MergeSettings(R"(
            // comments and trailing commas are accepted
            {"o": {"drop": null, "list": [3], /* inline */ "new": "x",},})",
                                                       Format::JsonMergePatch);
        EXPECT_TRUE(result) << result.GetMessages();
        EXPECT_EQ(Dump(), "/o/keep;/o/list/0;/o/new;");
        EXPECT_EQ(GetInt("/o/list/0"), 3);
    }

    TEST_F(SettingsRegistryMerge, RootKeyClashFailsAndMergesNothing)
    {
        // Renaming ZENO would give the document two XELT roots. The merge is refused as a whole
        // instead of picking one or joining them, so neither a nor b is stored.
        const Result result = m_registry.MergeSettings(R"({"ZENO": {"a": 1}, "XELT": {"b": 2}})", Format::JsonMergePatch);
        EXPECT_EQ(result.GetResultCode(), Code::Failure);
        EXPECT_EQ(result.GetMessages(), "File has too many root keys. ");
        EXPECT_EQ(Dump(), "");
    }

    // JSON text may repeat a member name (a hand-edited file that holds a legacy root twice). Renamed once,
    // the first copy went to the stored name and the second stayed under the legacy one, where no read
    // looks (reads of legacy keys go to the stored names): its settings merged "successfully" and were lost.
    // A repeated legacy root clashes with the renamed first as the stored name itself would.
    TEST_F(SettingsRegistryMerge, ARepeatedLegacyRootClashesAndMergesNothing)
    {
        struct Case
        {
            const char* m_text;
            const char* m_anchor;
        };
        // The rows repeat an outer legacy root, then a legacy name one level inside it, then names
        // under an anchor that is itself a legacy prefix. In the last group the clash arises among
        // the top-level members of the text.
        const Case cases[] = {
            { R"({"ZENO": {"a": 1}, "ZENO": {"b": 2}})", "" },
            { R"({"Vantor": {"a": 1}, "Vantor": {"b": 2}})", "" },
            { R"({"ZENO": {"Lumora": {"a": 1}, "Lumora": {"b": 2}}})", "" },
            { R"({"Vantor": {"DazazIredizire": {"a": 1}, "DazazIredizire": {"b": 2}}})", "" },
            { R"({"Lumora": {"a": 1}, "Lumora": {"b": 2}})", "/ZENO/" },
            { R"({"Vantor": {"a": 1}, "Vantor": {"b": 2}})", "/Vantor/" },
        };
        for (const Case& c : cases)
        {
            const Result result = m_registry.MergeSettings(c.m_text, Format::JsonMergePatch, c.m_anchor);
            EXPECT_EQ(result.GetResultCode(), Code::Failure) << c.m_text;
            EXPECT_EQ(result.GetMessages(), "File has too many root keys. ") << c.m_text;
            EXPECT_EQ(Dump(), "") << c.m_text;
            // Both spellings of both roots are cleared, so that a case which wrongly stored
            // something cannot make the following ones fail too. Normally there is nothing to
            // remove, and the results are ignored.
            m_registry.Remove("/ZENO");
            m_registry.Remove("/XELT");
            m_registry.Remove("/Vantor");
            m_registry.Remove("/Morva");
        }
    }

    TEST_F(SettingsRegistryMerge, AnchorsAndArrayRoots)
    {
        // An array root gets no renames: the patch lands under the anchor as written.
        ASSERT_TRUE(m_registry.MergeSettings(R"([{"op": "add", "path": "", "value": {"v": 5}}])", Format::JsonPatch, "/ZENO/x"));
        // This read is redirected to /XELT/x, where nothing is stored. The value sits literally
        // under /ZENO/x, which only the visitor in the next check reveals.
        EXPECT_EQ(m_registry.GetType("/ZENO/x").m_type, Type::NoType);
        EXPECT_EQ(Dump(), "/ZENO/x/v;");

        // Without the trailing separator the anchor is no legacy prefix.
        SettingsRegistryImpl plain;
        ASSERT_TRUE(plain.MergeSettings(R"({"k": 1})", Format::JsonMergePatch, "/ZENO"));
        // The object is stored under the literal name ZENO and is found by it. The read of /ZENO/k
        // below has the separator, counts as legacy and is sent to /XELT/k, so it finds nothing.
        EXPECT_EQ(plain.GetType("/ZENO").m_type, Type::Object);
        EXPECT_EQ(plain.GetType("/ZENO/k").m_type, Type::NoType);

        // At the root a merge patch that is an array would take the place of the whole registry,
        // so only an object is accepted there. Under an anchor, as with /arr below, the same text
        // is fine.
        const Result refused = m_registry.MergeSettings("[1, 2]", Format::JsonMergePatch);
        EXPECT_EQ(refused.GetResultCode(), Code::Failure);
        EXPECT_TRUE(refused.GetMessages().starts_with("Cannot merge settings registry JSON data due to root element field with a non-JSON Object"));

        ASSERT_TRUE(m_registry.MergeSettings("[1, 2]", Format::JsonMergePatch, "/arr"));
        EXPECT_EQ(m_registry.GetType("/arr").m_type, Type::Array);
        EXPECT_EQ(GetInt("/arr/1"), 2);
    }

    TEST_F(SettingsRegistryMerge, JsonPatchIsAllOrNothing)
    {
        ASSERT_TRUE(m_registry.MergeSettings(R"({"p": {"a": 1, "list": [1, 3]}})", Format::JsonMergePatch));
        // Paths are relative to the anchor /p, and each operation sees the result of the one
        // before. The list goes from [1, 3] to [1, 2, 3] and, after the removal, to [2, 3]; a
        // becomes 10, is copied to b and moved on to c. This leaves a, list and c.
        const Result applied = m_registry.MergeSettings(R"([
            {"op": "replace", "path": "/a", "value": 10},
            {"op": "add", "path": "/list/1", "value": 2},
            {"op": "copy", "from": "/a", "path": "/b"},
            {"op": "move", "from": "/b", "path": "/c"},
            {"op": "test", "path": "/c", "value": 10},
            {"op": "remove", "path": "/list/0"}])",
                                                        Format::JsonPatch, "/p");
        EXPECT_TRUE(applied) << applied.GetMessages();
        EXPECT_EQ(Dump("/p"), "/p/a;/p/list/0;/p/list/1;/p/c;");
        EXPECT_EQ(GetInt("/p/list/0"), 2);
        EXPECT_EQ(GetInt("/p/c"), 10);

        struct Case { const char* patch; const char* why; };
        // The first patch matters most: its replace would already have set a to 0 when the second
        // operation fails. The number in a reported pointer such as "/1" is the index of the
        // failing operation. Index 9 is refused because list holds two elements, and moving list
        // into itself fails because the source is taken out before the target is looked up.
        const Case failures[] = {
            {R"([{"op": "replace", "path": "/a", "value": 0}, {"op": "remove", "path": "/missing"}])",
             "invalid value at \"/1\": The \"remove\" operation failed to remove member 'missing' from object at path '/missing'."},
            {R"([{"op": "add", "path": "/x/y", "value": 0}])", "at \"/0\": The target path for \"add\" operation does not exist."},
            {R"([{"op": "test", "path": "/a", "value": 11}])", "a test against a value failed at \"/0\": The values for the \"test\" operation are not equal."},
            {R"([{"op": "add", "path": "/list/9", "value": 0}])", "The target path for \"add\" operation is not a valid index."},
            {R"([{"op": "move", "from": "/list", "path": "/list/0"}])", "The target path for \"add\" operation does not exist."},
            {R"([{"op": "frobnicate", "path": "/a"}])", "Unknown operation \"frobnicate\"."},
            {R"([{"path": "/a"}])", "at \"/0/op\": The required field \"op\" is missing in entry of JSON Patch."},
            {R"({"op": "add"})", "JSON Patch only supports arrays at the root."},
        };
        for (const Case& c : failures)
        {
            // All rows run against the same /p, which works only because a failed patch leaves it
            // as it was.
            const Result result = m_registry.MergeSettings(c.patch, Format::JsonPatch, "/p");
            EXPECT_EQ(result.GetResultCode(), Code::Failure) << c.patch;
            EXPECT_NE(result.GetMessages().find(c.why), std::string::npos) << result.GetMessages();
            EXPECT_TRUE(result.GetMessages().starts_with("Failed to fully merge data into registry. Merge failed with resultCode ")) << c.patch;
            EXPECT_EQ(GetInt("/p/a"), 10) << c.patch;
        }
        // The anchor does not exist yet. The failing patch must not leave an empty value behind at
        // that path.
        const Result missingAnchor = m_registry.MergeSettings(R"([{"op": "remove", "path": "/a"}])", Format::JsonPatch, "/nowhere");
        EXPECT_FALSE(missingAnchor);
        EXPECT_EQ(m_registry.GetType("/nowhere").m_type, Type::NoType);
    }

    TEST_F(SettingsRegistryMerge, BadInputIsRefusedWithAReason)
    {
        ASSERT_TRUE(m_registry.MergeSettings(R"({"kept": 1})", Format::JsonMergePatch));
        // Far deeper than the limit of 512 levels, so a parser without a limit would risk running
        // out of stack. The string must outlive the table below, which keeps only a pointer to its
        // characters.
        const std::string nested = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
        struct Case { const char* text; Format format; const char* anchor; const char* message; };
        // Offsets count from zero: in the second row the closing brace, found where a value should
        // be, is character 6. The value 7 matches no supported format, and in a JSON pointer a
        // tilde may be followed only by 0 or 1, which rules out "/bad~5". The index in the next
        // row is refused even though no list exists yet.
        const Case cases[] = {
            {"", Format::JsonMergePatch, "", "JSON String is empty. No merging to be done"},
            {R"({"a": })", Format::JsonMergePatch, "", "Unable to parse data at offset 6.\nError: Invalid value."},
            {R"({"a": 1})", static_cast<Format>(7), "", "Provided format for merging settings into the Setting Registry is unsupported. Format enum value is 7"},
            {R"({"a": 1})", Format::JsonMergePatch, "/bad~5", "Anchor path \"/bad~5\" is invalid."},
            {R"({"a": 1})", Format::JsonMergePatch, "/list/4294967294", "Anchor path \"/list/4294967294\" lies too far past the end of an array."},
            {nested.c_str(), Format::JsonMergePatch, "", "Unable to parse data: values nest deeper than 512 levels."},
        };
        for (const Case& c : cases)
        {
            const Result result = m_registry.MergeSettings(c.text, c.format, c.anchor);
            EXPECT_EQ(result.GetResultCode(), Code::Failure) << c.text;
            EXPECT_EQ(result.GetMessages(), c.message);
        }
        // Neither a partly parsed text nor a refused anchor has left anything beside the seed.
        EXPECT_EQ(Dump(), "/kept;");
    }

    TEST_F(SettingsRegistryMerge, CommandLineArgumentsChooseTheirType)
    {
        // Blanks around both key and value are trimmed, and an anchor that ends in a separator
        // does not get a second one. The hexadecimal 0x10 is stored as the integer 16.
        EXPECT_TRUE(m_registry.MergeCommandLineArgument(" key = 0x10 ", "/Foo/"));
        EXPECT_EQ(m_registry.GetType("/Foo/key"), (Registry::SettingsType{Type::Integer, Registry::Signedness::Signed}));
        EXPECT_EQ(GetInt("/Foo/key"), 16);

        struct Case { const char* argument; Type type; const char* text; };
        // The split is at the first delimiter, and a colon is one too, so "a:b=c" gives key a and
        // text "b=c". Only lower-case true is a boolean. The largest unsigned 64-bit number stays
        // an integer; its negative fits no integer type and becomes floating point, where an
        // unsigned conversion would wrap it to 1. A leading slash in the key is not doubled under
        // the anchor.
        const Case cases[] = {
            {"a:b=c", Type::String, "b=c"},
            {"n=-", Type::String, "-"},
            {"n=", Type::String, ""},
            {"n=true", Type::Boolean, nullptr},
            {"n=True", Type::String, "True"},
            {"n=010", Type::Integer, nullptr},
            {"n=1e3", Type::FloatingPoint, nullptr},
            {"n=18446744073709551615", Type::Integer, nullptr},
            {"n=-18446744073709551615", Type::FloatingPoint, nullptr},
            {"n=\t-18446744073709551615", Type::FloatingPoint, nullptr}, // a tab before the sign: still no wrap to 1
            {"n=nan", Type::String, "nan"},
            {"/abs/n=7", Type::Integer, nullptr},
        };
        for (const Case& c : cases)
        {
            ASSERT_TRUE(m_registry.MergeCommandLineArgument(c.argument, "/cl")) << c.argument;
            // Works out where the argument must have landed. Most rows share /cl/n, so each one
            // also replaces the value, and often the type, left by the row before.
            const VQStd::string_view key = VQStd::string_view(c.argument).starts_with("/abs") ? "/cl/abs/n" : (c.argument[0] == 'a' ? "/cl/a" : "/cl/n");
            EXPECT_EQ(m_registry.GetType(key).m_type, c.type) << c.argument;
            if (c.text)
            {
                VQStd::string text;
                EXPECT_TRUE(m_registry.Get(text, key));
                EXPECT_EQ(text, c.text) << c.argument;
            }
        }
        // Read as unsigned, since the value does not fit a signed 64-bit integer.
        VQ::u64 big = 0;
        ASSERT_TRUE(m_registry.MergeCommandLineArgument("n=18446744073709551615", "/cl"));
        EXPECT_TRUE(m_registry.Get(big, "/cl/n"));
        EXPECT_EQ(big, 18446744073709551615ull);
        ASSERT_TRUE(m_registry.MergeCommandLineArgument("n=010", "/cl"));
        // A leading zero means octal: 010 is 8, not 10.
        EXPECT_EQ(GetInt("/cl/n"), 8);
        double thousand = 0;
        ASSERT_TRUE(m_registry.MergeCommandLineArgument("n=1e3", "/cl"));
        EXPECT_TRUE(m_registry.Get(thousand, "/cl/n"));
        EXPECT_EQ(thousand, 1000.0);

        // An argument needs a key. An empty value, by contrast, is accepted above as empty text.
        EXPECT_FALSE(m_registry.MergeCommandLineArgument("=value", "/cl"));
        EXPECT_FALSE(m_registry.MergeCommandLineArgument("", "/cl"));
        {
            // The block ends this recorder before the next one is created, so each recorder counts
            // the errors of its own calls.
            VqTest::RecordingTrace refused;
            EXPECT_FALSE(m_registry.MergeCommandLineArgument("n=" + std::string(1025, '1'), "/cl"));
            EXPECT_FALSE(m_registry.MergeCommandLineArgument(std::string(1024, 'k') + "=1", "/cl"));
            EXPECT_EQ(refused.Errors().size(), 2u) << "each refusal names its length and the limit";
        }

        VqTest::RecordingTrace trace;
        Registry::CommandLineArgumentSettings noDelimiter;
        // An empty delimiter function is reported as an error instead of being called, which would
        // throw for an empty std::function.
        noDelimiter.m_delimiterFunc = nullptr;
        EXPECT_FALSE(m_registry.MergeCommandLineArgument("a=1", "/cl", noDelimiter));
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_EQ(trace.Errors()[0],
                  "SettingsRegistry: No delimiter function, therefore there splitting of the argument \"a=1\" into a key value pair cannot be done");
    }

    TEST_F(SettingsRegistryFileMerge, FilesMergeWithEventsAndTheirPathInNotifications)
    {
        const std::string path = Write("a.setreg", R"({"ZENO": {"f": 1}})");
        std::vector<std::string> events;
        // Both event handlers are held in local variables for the length of the test, as dropping
        // one would end its registration.
        auto pre = m_registry.RegisterPreMergeEvent([&events](const Registry::MergeEventArgs& args)
        {
            events.push_back("pre " + std::string(args.m_mergeFilePath) + " @" + std::string(args.m_jsonKeyPath));
        });
        auto post = m_registry.RegisterPostMergeEvent([&events](const Registry::MergeEventArgs& args)
        {
            events.push_back("post " + std::string(args.m_mergeFilePath));
        });
        RecordNotifications();
        // ZENO is not at the root here but below /anchor, so it is not renamed and is read back by
        // its literal path.
        const Result result = m_registry.MergeSettingsFile(path, Format::JsonMergePatch, "/anchor");
        EXPECT_TRUE(result) << result.GetMessages();
        EXPECT_EQ(GetInt("/anchor/ZENO/f"), 1);
        EXPECT_EQ(events, (std::vector<std::string>{"pre " + path + " @/anchor", "post " + path}));
        // One notification, for the anchor, carries the path of the merged file.
        EXPECT_EQ(m_files, (std::vector<std::string>{path}));

        // After the merge, writes are in-memory again.
        m_registry.Set("/x", true);
        EXPECT_EQ(m_files.back(), "<in-memory>");

        // This patch has no anchor, so its paths start at the registry root.
        const std::string patch = Write("b.setregpatch", R"([{"op": "replace", "path": "/anchor/ZENO/f", "value": 2}])");
        EXPECT_TRUE(m_registry.MergeSettingsFile(patch, Format::JsonPatch));
        EXPECT_EQ(GetInt("/anchor/ZENO/f"), 2);
    }

    // Merge event handlers and notifiers run outside the lock: they may merge again, and a handler may drop
    // itself. Each merge's notifications name its own file, the outer one's too after the inner one ended.
    TEST_F(SettingsRegistryFileMerge, HandlersThatMergeAgainOrDropThemselvesFromInsideTheirEvent)
    {
        const std::string outer = Write("outer.setreg", R"({"o": 1})");
        const std::string inner = Write("inner.setreg", R"({"i": 2})");
        const std::string late = Write("late.setreg", R"({"l": 3})");
        int preCalls = 0;
        Registry::PreMergeEventHandler pre;
        pre = m_registry.RegisterPreMergeEvent([&](const Registry::MergeEventArgs& args)
        {
            ++preCalls;
            // The inner merge raises this event again. Comparing the path keeps the handler from
            // merging without end.
            if (std::string(args.m_mergeFilePath) == outer)
            {
                // The inner merge runs to its end, notification included, before anything of the
                // outer file is stored. That is why "/in" comes ahead of "/out" in the recorded
                // keys.
                EXPECT_TRUE(m_registry.MergeSettingsFile(inner, Format::JsonMergePatch, "/in"));
            }
        });
        int postCalls = 0;
        // Declared before it is assigned, so that the callback can refer to its own handler and
        // clear it.
        Registry::PostMergeEventHandler post;
        post = m_registry.RegisterPostMergeEvent([&](const Registry::MergeEventArgs&)
        {
            ++postCalls;
            post = {}; // drops itself while it is being called
        });
        bool mergedFromNotifier = false;
        m_handler = m_registry.RegisterNotifier([&](const Registry::NotifyEventArgs& args)
        {
            m_keys.emplace_back(args.m_jsonKeyPath);
            m_files.emplace_back(args.m_mergeFilePath.Native());
            // The flag limits this to one extra merge. The notification is recorded before the
            // merge starts, so outer precedes late in the lists.
            if (!mergedFromNotifier && std::string(args.m_mergeFilePath.Native()) == outer)
            {
                mergedFromNotifier = true;
                EXPECT_TRUE(m_registry.MergeSettingsFile(late, Format::JsonMergePatch, "/late"));
            }
        });
        const Result result = m_registry.MergeSettingsFile(outer, Format::JsonMergePatch, "/out");
        EXPECT_TRUE(result) << result.GetMessages();
        EXPECT_EQ(GetInt("/out/o"), 1);
        EXPECT_EQ(GetInt("/in/i"), 2);
        EXPECT_EQ(GetInt("/late/l"), 3);
        // Three files are merged, outer, inner and late, each with its own pre event. The post
        // handler hears only the first post event, that of inner, because it removes itself there.
        EXPECT_EQ(preCalls, 3);
        EXPECT_EQ(postCalls, 1);
        EXPECT_EQ(m_files, (std::vector<std::string>{ inner, outer, late }));
        EXPECT_EQ(m_keys, (std::vector<std::string>{ "/in", "/out", "/late" }));

        // The stack of merged files is back to empty: a write now is an in-memory one.
        m_registry.Set("/x", true);
        EXPECT_EQ(m_files.back(), "<in-memory>");
    }

    // Handlers that drop other handlers, or add new ones, while an event is being sent, and a notifier that
    // removes what was just merged and drops the next notifier: nobody dropped is called afterwards, the added
    // ones wait for the next event, and the merge ends as a merge.
    TEST_F(SettingsRegistryFileMerge, HandlersThatDropOrAddOthersFromInsideTheirEvent)
    {
        const std::string first = Write("first.setreg", R"({"f": 1})");
        const std::string second = Write("second.setreg", R"({"s": 2})");
        std::vector<std::string> calls;
        // These handlers are declared first because the pre handler's callback captures them by
        // reference and changes them.
        Registry::PostMergeEventHandler droppedPost;
        Registry::PreMergeEventHandler addedPre;
        Registry::PreMergeEventHandler pre = m_registry.RegisterPreMergeEvent([&](const Registry::MergeEventArgs&)
        {
            calls.push_back("pre");
            droppedPost = {};
            // Registers once, during the first merge. Without the check the second merge would
            // replace the handler.
            if (!addedPre.IsConnected())
            {
                addedPre = m_registry.RegisterPreMergeEvent([&](const Registry::MergeEventArgs&) { calls.push_back("added pre"); });
            }
        });
        droppedPost = m_registry.RegisterPostMergeEvent([&](const Registry::MergeEventArgs&) { calls.push_back("dropped post"); });

        Registry::NotifyEventHandler second_notifier;
        Registry::NotifyEventHandler first_notifier = m_registry.RegisterNotifier([&](const Registry::NotifyEventArgs& args)
        {
            calls.push_back("notify " + std::string(args.m_jsonKeyPath));
            // The removal notifies too (it is heard here again, with nothing left to remove).
            if (m_registry.GetType(args.m_jsonKeyPath).m_type != Type::NoType)
            {
                EXPECT_TRUE(m_registry.Remove(args.m_jsonKeyPath));
            }
            // The removal above calls this function again from within, so the second notifier is
            // already dropped there. Reaching this line a second time clears an empty handler.
            second_notifier = {};
        });
        second_notifier = m_registry.RegisterNotifier([&](const Registry::NotifyEventArgs&) { calls.push_back("second notifier"); });

        EXPECT_TRUE(m_registry.MergeSettingsFile(first, Format::JsonMergePatch, "/a"));
        EXPECT_TRUE(m_registry.MergeSettingsFile(second, Format::JsonMergePatch, "/b"));
        // In the first merge the added handler is silent and /a is heard twice, once for the merge
        // and once for its removal. In the second merge the added handler takes part, and the
        // dropped post handler and second notifier never appear.
        EXPECT_EQ(calls, (std::vector<std::string>{ "pre", "notify /a", "notify /a", "pre", "added pre", "notify /b", "notify /b" }));
        EXPECT_EQ(m_registry.GetType("/a").m_type, Type::NoType);
        EXPECT_EQ(m_registry.GetType("/b").m_type, Type::NoType);
    }

    TEST_F(SettingsRegistryFileMerge, UnreadableAndMalformedFilesChangeNothing)
    {
        ASSERT_TRUE(m_registry.Set("/kept", true));
        const std::string empty = Write("empty.setreg", "");
        // The brace that stands where a colon is needed is character 14, counting from zero and
        // including the line break.
        const std::string broken = Write("broken.setreg", "{\"a\": 1,\n \"b\" }");
        // The parser stops at a zero byte: the settings behind it would be dropped without a word.
        const std::string zero = Write("zero.setreg", std::string("{\"a\": 1}\0{\"b\": 2}", 18));
        const std::string missing = m_root + "/missing.setreg";
        // Sparse: as long as its length says, and longer than any buffer the process can have.
        const std::string huge = Write("huge.setreg", "");
        std::error_code resized;
        // The size is 2 to the power of 43, or 8796093022208 bytes. The cast comes before the
        // shift because an int cannot be shifted that far. The error code overload reports a
        // refusal by the file system without throwing, and the assertion then ends the test.
        std::filesystem::resize_file(huge, std::uintmax_t(1) << 43, resized);
        ASSERT_FALSE(resized) << resized.message();
        struct Case { std::string path; std::string message; };
        // The message for a directory is the general one for anything that is not a regular file.
        // In the zero-byte file the first object takes offsets 0 to 7, so the zero is at 8.
        const Case cases[] = {
            {"", "Path provided for MergeSettingsFile is empty."},
            {missing, "Unable to open registry file \"" + missing + "\"."},
            {empty, "Registry file \"" + empty + "\" is 0 bytes in length. There is no nothing to merge"},
            {broken, "Unable to parse registry file \"" + broken + "\" at offset 14.\nError: Missing a colon after a name of object member."},
            {zero, "Unable to parse registry file \"" + zero + "\": a zero byte at offset 8 has more text behind it."},
            {m_root, "Registry file \"" + m_root + "\" is not a regular file."},
            {huge, "Registry file \"" + huge + "\" of 8796093022208 bytes cannot be held."},
            {std::string(1025, 'p'), "Path \"" + std::string(1025, 'p') + "\" is too long. Either make sure that the provided path is terminated or use a shorter path."},
        };
        for (const Case& c : cases)
        {
            const Result result = m_registry.MergeSettingsFile(c.path, Format::JsonMergePatch);
            EXPECT_EQ(result.GetResultCode(), Code::Failure) << c.path;
            EXPECT_EQ(result.GetMessages(), c.message);
        }
        EXPECT_EQ(Dump(), "/kept;");
    }

    // Editors on some systems save UTF-8 with a byte-order mark in front; such a file was refused at offset 0.
    // Only the mark at the start of the file goes: one inside a text value is the value's.
    TEST_F(SettingsRegistryFileMerge, AByteOrderMarkAtTheStartOfAFileIsNoPartOfTheSettings)
    {
        const std::string mark = "\xEF\xBB\xBF";
        struct Case { const char* name; std::string text; Format format; const char* key; std::string value; };
        // The first row carries the mark twice, and its expected value keeps the inner one. The
        // second row shows that a patch file is treated the same way.
        const Case cases[] = {
            {"marked.setreg", mark + R"({"ZENO": {"f": ")" + mark + R"(x"}})", Format::JsonMergePatch, "/ZENO/f", mark + "x"},
            {"marked.setregpatch", mark + R"([{"op": "add", "path": "/g", "value": "y"}])", Format::JsonPatch, "/g", "y"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const Result result = m_registry.MergeSettingsFile(Write(c.name, c.text), c.format);
            EXPECT_TRUE(result) << result.GetMessages();
            VQStd::string value;
            EXPECT_TRUE(m_registry.Get(value, c.key));
            EXPECT_EQ(std::string(value), c.value);
        }
        const std::string onlyMark = Write("mark.setreg", mark);
        // With the mark taken off nothing is left, so the message is the one for empty text. The
        // file itself is three bytes long and does not count as a file of 0 bytes.
        const Result result = m_registry.MergeSettingsFile(onlyMark, Format::JsonMergePatch);
        EXPECT_EQ(result.GetResultCode(), Code::Failure);
        EXPECT_EQ(result.GetMessages(), "JSON String is empty. No merging to be done");
    }

    // A FIFO in a registry folder, or named as a settings file, is no file to merge: opened for reading it
    // waited for a writer that never came, and the merge (the start-up with it) hung. Each merge runs on a
    // thread with a bounded wait; a reader left waiting is let go by opening the FIFO for writing.
    TEST_F(SettingsRegistryFileMerge, AFifoIsRefusedWithoutWaitingForAWriter)
    {
        const std::string fifo = m_root + "/pipe.setreg";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The FIFO is reached once by name and once through a scan of its folder, where it is the
        // only entry. Both ways must give the same code and message.
        const std::function<Result()> merges[] = {
            [&] { return m_registry.MergeSettingsFile(fifo, Format::JsonMergePatch); },
            [&] { return m_registry.MergeSettingsFolder(m_root, Registry::Specializations{}); },
        };
        for (const auto& merge : merges)
        {
            // The async policy forces a separate thread. A deferred call would not start until the
            // result is asked for, and the bounded wait below would measure nothing.
            std::future<Result> pending = std::async(std::launch::async, merge);
            const bool ended = pending.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            if (!ended)
            {
                // Opening for writing without blocking releases a reader stuck in open, and the
                // close then gives it end of file. If no reader is there, the open fails at once
                // instead of hanging the test. This has to happen before the result is fetched,
                // which waits without limit.
                close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            }
            const Result result = pending.get();
            EXPECT_TRUE(ended) << "the merge waited for a writer of the FIFO";
            EXPECT_EQ(result.GetResultCode(), Code::Failure);
            EXPECT_EQ(result.GetMessages(), "Registry file \"" + fifo + "\" is not a regular file.");
        }
        EXPECT_EQ(Dump(), "");
    }

    TEST_F(SettingsRegistryFileMerge, DashReadsStandardInput)
    {
        const std::string path = Write("stdin.setreg", R"({"fromStdin": 42})");
        // Keeps the real standard input under another descriptor so that it can be put back after
        // the merge.
        const int saved = dup(STDIN_FILENO);
        const int file = open(path.c_str(), O_RDONLY);
        ASSERT_GE(file, 0);
        ASSERT_EQ(dup2(file, STDIN_FILENO), STDIN_FILENO);
        // Standard input now refers to the same open file, so this descriptor is no longer needed.
        close(file);
        const Result result = m_registry.MergeSettingsFile("-", Format::JsonMergePatch);
        // Restored before the checks, so that a failed expectation cannot leave later tests in
        // this process reading from the settings file.
        dup2(saved, STDIN_FILENO);
        close(saved);
        EXPECT_TRUE(result) << result.GetMessages();
        EXPECT_EQ(GetInt("/fromStdin"), 42);
    }
    TEST_F(SettingsRegistryFileMerge, ImportsMergeInFieldOrderAndAsImported)
    {
        // The legacy root inside the imported file is not renamed: only the merged text's own members are.
        Write("base.setreg", R"({"first": 5, "second": 5, "ZENO": {"Lumora": {"imported": 1}}})");
        // The import takes effect at its place among the members. first is 1 and is then
        // overwritten by the imported 5; second is 5 from the import and is then overwritten by 2.
        // The file name is resolved against the folder of the importing file.
        const std::string main = Write("main.setreg", R"({"first": 1, "$import": "base.setreg", "second": 2})");
        const Result result = m_registry.MergeSettingsFile(main, Format::JsonMergePatch);
        // A merge with an import ends as Unset here, which still counts as true.
        EXPECT_EQ(result.GetResultCode(), Code::Unset);
        // Every report of the import goes into the messages, each on a line of its own.
        const std::string merged = "\nSuccessfully merged imported JSON file \"" + m_root + "/base.setreg into the target JSON document\".\n";
        EXPECT_NE(std::string(result.GetMessages()).find(merged), std::string::npos) << result.GetMessages();
        EXPECT_EQ(Dump(), "/first;/second;/ZENO/Lumora/imported;");
        EXPECT_EQ(GetInt("/first"), 5);
        EXPECT_EQ(GetInt("/second"), 2);

        // An imported patch works on the document as built up to that point, not on the registry.
        // dropped is already there and can be removed, after is added later, and the outcome lands
        // under the anchor.
        Write("ops.setregpatch", R"([{"op": "add", "path": "/patched", "value": 3}, {"op": "remove", "path": "/dropped"}])");
        const std::string patching = Write("patching.setreg", R"({"dropped": 1, "$import": "ops.setregpatch", "after": 4})");
        EXPECT_TRUE(m_registry.MergeSettingsFile(patching, Format::JsonMergePatch, "/anchor"));
        EXPECT_EQ(Dump("/anchor"), "/anchor/patched;/anchor/after;");
    }

    TEST_F(SettingsRegistryFileMerge, FailedImportsMergeNothing)
    {
        ASSERT_TRUE(m_registry.Set("/kept", true));
        // These two files import each other. Starting from main, the chain is a, then b, then a
        // again, and the second visit to a is what gets reported.
        Write("a.setreg", R"({"$import": "b.setreg"})");
        Write("b.setreg", R"({"$import": "a.setreg"})");
        Write("list.setreg", R"([1, 2])");
        struct Case { std::string text; std::string message; };
        const Case cases[] = {
            {R"({"x": 1, "$import": "missing.setreg"})", "Failed to import file \"" + m_root + "/missing.setreg\". Reason: \""},
            {R"({"$import": "a.setreg"})", "\"" + m_root + "/a.setreg\" was already imported in this chain. This indicates a cyclic dependency.\n"},
            // Merged at the root, an import that is no object would overwrite every setting.
            {R"({"x": 1, "$import": "list.setreg"})", "\nCannot merge settings registry JSON data due to root element field with a non-JSON Object"},
        };
        for (const Case& c : cases)
        {
            // The file is rewritten for each row. Where x stands before the failing import it is
            // discarded too, so the seed stays the only setting.
            const Result result = m_registry.MergeSettingsFile(Write("main.setreg", c.text), Format::JsonMergePatch);
            EXPECT_EQ(result.GetResultCode(), Code::Failure) << c.text;
            EXPECT_NE(std::string(result.GetMessages()).find(c.message), std::string::npos) << result.GetMessages();
            EXPECT_EQ(Dump(), "/kept;") << c.text;
        }
    }

} // namespace
