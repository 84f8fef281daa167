/*
 * Exercises AssetFileInfoListComparison from its single set operations up to chained steps, step
 * editing and rules files. List builds asset lists from short strings and Entries turns results
 * back into such strings, so expectations read as plain names; SaveList puts a list on disk where
 * a step has to load it. A step's input or output is either a "$" token, which names a result held
 * in the comparison object, or a file path, which is written when results are saved. Operations
 * return their error text in the result, while the editing calls and Save return a bool and report
 * through the trace.
 */
#include "SeedManagerFixture.h"

#include <VqToolsFramework/Asset/AssetFileInfoListComparison.h>

#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <Tests/Support/ReadBesideFifo.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework;
    using VqTest::ProductId;
    using Comparison = AssetFileInfoListComparison;
    using Type = Comparison::ComparisonType;
    using Pattern = Comparison::FilePatternType;

    //! "name" or "name#n": the asset of that name, its path the name, its first hash word n (default 0).
    AssetFileInfoList List(std::initializer_list<const char*> entries)
    {
        AssetFileInfoList list;
        for (const std::string entry : entries)
        {
            // Without a '#', find gives npos, and substr(0, npos) then takes the whole entry as
            // the name.
            const std::size_t hash = entry.find('#');
            const std::string name = entry.substr(0, hash);
            // "b#1" becomes name "b" with first hash word 1. Digits must follow the '#', as
            // std::stoul throws when it finds none.
            const VQ::u32 word = hash == std::string::npos ? 0 : static_cast<VQ::u32>(std::stoul(entry.substr(hash + 1)));
            // The id is made from the name, so the same name in two lists means the same asset,
            // whatever its hash. Repeated names are added again, which the duplicate checks rely
            // on.
            list.m_fileInfoList.emplace_back(ProductId(name.c_str()), name.c_str(), 7, AssetFileInfo::Hash{ word, 0, 0, 0, 0 });
        }
        return list;
    }

    // Reverses List: a first hash word of 0 is left out, so "x#0" would read back as "x". The
    // list's order is kept, so a test that compares without Sorted also checks the order.
    std::vector<std::string> Entries(const AssetFileInfoList& list)
    {
        std::vector<std::string> names;
        for (const AssetFileInfo& info : list.m_fileInfoList)
        {
            names.push_back(std::string(info.m_assetRelativePath.c_str()) + (info.m_hash[0] ? "#" + std::to_string(info.m_hash[0]) : ""));
        }
        return names;
    }

    // Works on its own copy, and is used where the order of a result is not part of what the test
    // demands. Expected values must then be written in sorted order too.
    std::vector<std::string> Sorted(std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    class ComparisonTest : public VqTest::SeedManagerTest
    {
    protected:
        void SetUp() override
        {
            // The base fixture comes first because Reflect uses its m_application; the rules file
            // tests depend on this registration.
            SeedManagerTest::SetUp();
            Comparison::Reflect(&m_application.Serialize());
        }

        std::string SaveList(const std::string& name, const AssetFileInfoList& list)
        {
            const std::string path = File(name);
            // An ASSERT macro returns without a value and so cannot be used in a function that
            // returns a string. A failed save is therefore recorded and the test runs on.
            EXPECT_TRUE(AssetFileInfoList::Save(list, path));
            return path;
        }

        // Fills in both inputs, which the constructor used here does not take. File pattern steps
        // have one input and are built by hand in the tests.
        static Comparison::ComparisonData Step(Type type, const std::string& first, const std::string& second, const std::string& output)
        {
            Comparison::ComparisonData step(type, output.c_str());
            step.m_firstInput = first.c_str();
            step.m_secondInput = second.c_str();
            return step;
        }

        // GoogleTest makes a new fixture object for each test, so every test starts with no steps
        // and no stored results.
        Comparison m_comparison;
    };

    TEST_F(ComparisonTest, SetOperationsKeyAssetsById)
    {
        // "a" is in the first list twice, "b" is in both with different hashes, "c" is the same in
        // both and "d" is new in the second.
        const AssetFileInfoList first = List({ "a", "b#1", "c", "a" });
        const AssetFileInfoList second = List({ "c", "b#2", "d" });
        EXPECT_TRUE(m_comparison.Delta(first, first).m_fileInfoList.empty());
        // Delta reports what is new or changed in the second list: "b" with its new hash, and "d".
        // "a", which the second list lacks, is not reported.
        EXPECT_EQ(Sorted(Entries(m_comparison.Delta(first, second))), (std::vector<std::string>{ "b#2", "d" }));
        // When both lists hold an asset the second one's entry wins, hence "b#2". The doubled "a"
        // comes out once.
        EXPECT_EQ(Sorted(Entries(m_comparison.Union(first, second))), (std::vector<std::string>{ "a", "b#2", "c", "d" }));
        // Not sorted on purpose: the entries follow the first list's order, "b" before "c", but
        // carry the second list's data, "b#2". The next check shows that duplicates in the first
        // list survive.
        EXPECT_EQ(Entries(m_comparison.Intersection(first, second)), (std::vector<std::string>{ "b#2", "c" }));
        EXPECT_EQ(Entries(m_comparison.Intersection(List({ "c", "c" }), second)), (std::vector<std::string>{ "c", "c" }));
        // The complement holds what the second argument has and the first lacks, so swapping the
        // arguments gives "d" or the two "a" entries.
        EXPECT_EQ(Entries(m_comparison.Complement(first, second)), (std::vector<std::string>{ "d" }));
        EXPECT_EQ(Entries(m_comparison.Complement(second, first)), (std::vector<std::string>{ "a", "a" }));

        // Only the content hash counts as a change, not the time or the path.
        AssetFileInfoList moved = List({ "c" });
        moved.m_fileInfoList[0].m_modificationTime = 99;
        moved.m_fileInfoList[0].m_assetRelativePath = "elsewhere/c";
        EXPECT_TRUE(m_comparison.Delta(List({ "c" }), moved).m_fileInfoList.empty());
    }

    TEST_F(ComparisonTest, FilePatternsMatchWholeRelativePaths)
    {
        const AssetFileInfoList list = List({ "textures/A.DDS", "textures/b.dds", "models/x.usdc" });
        struct Case
        {
            Pattern m_type;
            std::string m_pattern;
            std::vector<std::string> m_matched; //!< one "!" entry: the failure text expected
        };
        // Wildcards ignore case, so "*.dds" finds "A.DDS", while the regex ".*dds" does not. The
        // default type behaves as a regex: "models/.*" matches, and "*.dds" fails because '*' has
        // nothing to repeat. An empty pattern is an error for both types tried and does not mean
        // "match nothing".
        const Case cases[] = {
            { Pattern::Wildcard, "*.dds", { "textures/A.DDS", "textures/b.dds" } },
            { Pattern::Wildcard, "models/?.usdc", { "models/x.usdc" } },
            { Pattern::Regex, ".*dds", { "textures/b.dds" } },
            { Pattern::Regex, "textures/(A|b)\\.(DDS|dds)", { "textures/A.DDS", "textures/b.dds" } },
            { Pattern::Regex, "(unclosed", { "!Invalid Comparison Step: regex File Pattern \"(unclosed\" does not compile: unmatched '('.\n" } },
            { Pattern::Default, "*.dds", { "!Invalid Comparison Step: default File Pattern \"*.dds\" does not compile: repetition without anything to repeat.\n" } },
            { Pattern::Default, "models/.*", { "models/x.usdc" } },
            { Pattern::Wildcard, "", { "!Invalid Comparison Step: wildcard File Pattern value cannot be empty.\n" } },
            { Pattern::Default, "", { "!Invalid Comparison Step: default File Pattern value cannot be empty.\n" } },
        };
        for (const Case& c : cases)
        {
            // The list is passed in directly, so the step needs no input; its pattern and pattern
            // type are what is under test.
            const Comparison::ComparisonData step(Type::FilePattern, "$out", c.m_pattern.c_str(), c.m_type);
            const auto result = m_comparison.FilePattern(list, step);
            // The emptiness test guards the [0] accesses. A leading '!' marks an expected failure,
            // and substr(1) removes it before the text is compared.
            if (!c.m_matched.empty() && c.m_matched[0][0] == '!')
            {
                ASSERT_FALSE(result.IsSuccess()) << c.m_pattern;
                EXPECT_EQ(result.GetError().c_str(), c.m_matched[0].substr(1));
                continue;
            }
            ASSERT_TRUE(result.IsSuccess()) << c.m_pattern;
            EXPECT_EQ(Entries(result.GetValue()), c.m_matched) << c.m_pattern;
        }
    }

    TEST_F(ComparisonTest, StepsChainThroughTokensAndWriteFileOutputs)
    {
        const std::string a = SaveList("a.assetlist", List({ "x", "y#1" }));
        const std::string b = SaveList("b.assetlist", List({ "y#2", "z" }));
        const std::string out = File("out/changed.assetlist");
        m_comparison.AddComparisonStep(Step(Type::Delta, a, b, "$changed"));
        // The first step leaves "y#2" and "z" in "$changed". The union then takes list a as its
        // second input, whose entry wins, so "y" goes back to "y#1" and the result is x, y#1, z.
        m_comparison.AddComparisonStep(Step(Type::Union, "$changed", a, out));
        const auto result = m_comparison.Compare();
        ASSERT_TRUE(result.IsSuccess()) << result.GetError().c_str();
        EXPECT_EQ(Sorted(Entries(result.GetValue())), (std::vector<std::string>{ "x", "y#1", "z" }));
        // The token still holds the first step's result, unaffected by the union that read it.
        EXPECT_EQ(Sorted(Entries(m_comparison.GetComparisonResults("$changed"))), (std::vector<std::string>{ "y#2", "z" }));
        // Compare has not created the output file, so there is nothing on disk yet that a save
        // would overwrite.
        EXPECT_TRUE(m_comparison.GetDestructiveOverwriteFilePaths().empty());

        ASSERT_TRUE(m_comparison.SaveResults().IsSuccess());
        // Now that the file exists, the same query names it. The token is no path: it is not
        // listed, and no file of its name appears in the test folder.
        EXPECT_EQ(m_comparison.GetDestructiveOverwriteFilePaths(), VQStd::vector<VQStd::string>{ out.c_str() });
        EXPECT_FALSE(std::filesystem::exists(File("$changed")));
        const auto written = AssetSeedManager::LoadAssetFileInfo(out.c_str());
        ASSERT_TRUE(written.IsSuccess());
        EXPECT_EQ(written.GetValue().m_fileInfoList.size(), 3u);

        // A later run of the same object reads the earlier run's tokens.
        Comparison::ComparisonData pattern(Type::FilePattern, "$only", "z", Pattern::Wildcard);
        pattern.m_firstInput = "$changed";
        // Index 0 puts this step ahead of the Delta that produces "$changed", so the input can
        // come from nowhere but the earlier Compare.
        m_comparison.AddComparisonStep(pattern, 0);
        ASSERT_TRUE(m_comparison.Compare().IsSuccess());
        EXPECT_EQ(Entries(m_comparison.GetComparisonResults("$only")), std::vector<std::string>{ "z" });
    }

    TEST_F(ComparisonTest, FailingStepsSayWhy)
    {
        const std::string a = SaveList("a.assetlist", List({ "x" }));
        const std::string empty = File("empty.assetlist");
        {
            std::filesystem::create_directories(File(""));
            AssetFileInfoList none;
            // Written straight through the serializer, this is a readable list without entries. It
            // has to be told apart from garbage, which cannot be deserialized, and each has its
            // own message.
            ASSERT_TRUE(VQ::Utils::SaveObjectToFile(empty.c_str(), VQ::DataStream::StreamXml, &none, VQ::VqTypeInfo<AssetFileInfoList>::Uuid(),
                &m_application.Serialize()));
        }
        const std::string garbage = WriteFile("garbage.assetlist", "not a list");
        struct Case
        {
            Comparison::ComparisonData m_step;
            std::string m_error;
        };
        // A "$" input is looked up among stored results, so "$never" fails as an unknown tag and
        // not as a missing file. Other inputs are paths, with separate errors for a file that is
        // absent, empty of assets or unreadable. In the last row both inputs are good, so the type
        // itself is refused.
        const Case cases[] = {
            { Step(Type::Delta, "", a, "$o"), "File path for the first asset file info list is empty.\n" },
            { Step(Type::Delta, a, "", "$o"), "File path for the first asset file info list is empty.\n" },
            { Step(Type::Union, "$never", a, "$o"), "Failed to find AssetFileInfoList that matches the TAG ( $never ).\n" },
            { Step(Type::Union, a, File("missing.assetlist"), "$o"), "File ( " + File("missing.assetlist") + " ) does not exists on disk.\n" },
            { Step(Type::Union, a, empty, "$o"), "File ( " + empty + " ) does not contain any assets.\n" },
            { Step(Type::Union, garbage, a, "$o"), "Failed to deserialize file ( " + garbage + " ).\n" },
            { Step(Type::Default, a, a, "$o"), "Invalid comparison type ( default ) specified.\n" },
        };
        for (const Case& c : cases)
        {
            // A new object for each row, or the failing step of an earlier row would still be
            // first in line.
            Comparison comparison;
            comparison.AddComparisonStep(c.m_step);
            const auto result = comparison.Compare();
            ASSERT_FALSE(result.IsSuccess()) << c.m_error;
            EXPECT_EQ(result.GetError().c_str(), c.m_error);
        }
        EXPECT_EQ(Comparison().Compare().GetError(), "Comparison failed: no Comparison Steps were provided.");

        Comparison late;
        late.AddComparisonStep(Step(Type::Union, a, a, "$first"));
        // Counting is refused here as a step after a Union. Where it works in these tests, it is
        // the first step and gets its lists from the paths given to Compare.
        late.AddComparisonStep(Step(Type::IntersectionCount, a, a, "$o"));
        EXPECT_EQ(late.Compare().GetError(), "Invalid comparison type ( intersectioncount ) specified.\n");
        EXPECT_EQ(Entries(late.GetComparisonResults("$first")), std::vector<std::string>{ "x" }); // kept from the step that worked

        Comparison unwritable;
        // The inputs are good, so the failure belongs to saving "out.txt", and the message names
        // that path.
        unwritable.AddComparisonStep(Step(Type::Union, a, a, File("out.txt")));
        EXPECT_EQ(unwritable.CompareAndSaveResults().GetError(), "Failed to save result of comparison operation for file " + File("out.txt") + ".\n");
    }

    TEST_F(ComparisonTest, IntersectionCountKeepsAssetsInEnoughLists)
    {
        const std::string a = SaveList("a.assetlist", List({ "shared#1", "onlyA" }));
        const std::string b = SaveList("b.assetlist", List({ "shared#2", "onlyB" }));
        struct Case
        {
            unsigned int m_least;
            std::vector<std::string> m_paths;
            std::vector<std::string> m_kept;
        };
        // With a least count of 2, "shared" is kept and carries the first list's hash, "#1",
        // whereas Intersection keeps the second's. Lists are counted by position, not by distinct
        // file: giving a twice satisfies a count of 2 for each of its assets. A count of 0 keeps
        // everything, and no lists at all give an empty success.
        const Case cases[] = {
            { 2, { a, b }, { "shared#1" } },
            { 1, { a, b }, { "onlyA", "onlyB", "shared#1" } },
            { 0, { a }, { "onlyA", "shared#1" } },
            { 2, { a, a }, { "onlyA", "shared#1" } },
            { 3, {}, {} },
        };
        for (const Case& c : cases)
        {
            Comparison comparison;
            // This step names no inputs, as the lists arrive through Compare(paths). The empty
            // pattern and default pattern type merely fill the arguments ahead of the count.
            comparison.AddComparisonStep(Comparison::ComparisonData(Type::IntersectionCount, "$common", "", Pattern::Default, c.m_least));
            VQStd::vector<VQStd::string> paths;
            for (const std::string& path : c.m_paths)
            {
                paths.push_back(path.c_str());
            }
            const auto result = comparison.Compare(paths);
            ASSERT_TRUE(result.IsSuccess());
            EXPECT_EQ(Sorted(Entries(result.GetValue())), c.m_kept) << c.m_least;
            // The result is returned and also stored under the step's token, as with other steps.
            EXPECT_EQ(Sorted(Entries(comparison.GetComparisonResults("$common"))), c.m_kept);
        }
    }

    TEST_F(ComparisonTest, CountingOnAnObjectWithoutStepsIsRefused)
    {
        // The least count is the first step's: with none there is no count to keep assets by.
        const std::string a = SaveList("a.assetlist", List({ "shared", "onlyA" }));
        // Called directly because Compare already refuses an object without steps, with this same
        // text; the method has to make the check for itself.
        const auto result = m_comparison.IntersectionCount({ a.c_str() });
        ASSERT_FALSE(result.IsSuccess());
        EXPECT_EQ(result.GetError(), "Comparison failed: no Comparison Steps were provided.");
        // With no lists there is nothing to count, so a missing step does not matter and the call
        // succeeds.
        EXPECT_TRUE(m_comparison.IntersectionCount({}).IsSuccess());
    }

    TEST_F(ComparisonTest, StepsAreEditedInPlace)
    {
        for (const char* output : { "$0", "$1", "$2" })
        {
            m_comparison.AddComparisonStep(Comparison::ComparisonData(Type::Union, output));
        }
        // Spells the current order from the output tokens, skipping the '$'. It starts as "012"
        // and reads the member afresh at each call.
        const auto order = [this]
        {
            std::string text;
            for (const auto& step : m_comparison.GetComparisonList())
            {
                text += step.m_output.c_str() + 1;
            }
            return text;
        };
        // The target index is counted before the step is taken out: moving 0 to 2 puts it in front
        // of the step then at 2, giving "102" and not "120".
        ASSERT_TRUE(m_comparison.MoveComparisonStep(0, 2));
        EXPECT_EQ(order(), "102");
        // A target equal to the number of steps, here 3, is allowed and means the end. As a
        // source, 3 is out of range, which the refused call below shows.
        ASSERT_TRUE(m_comparison.MoveComparisonStep(1, 3));
        EXPECT_EQ(order(), "120");
        EXPECT_FALSE(m_comparison.MoveComparisonStep(3, 0));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AssetBundler: Input indices ( 3, 0 ) are invalid." });
        ASSERT_TRUE(m_comparison.RemoveComparisonStep(1));
        EXPECT_EQ(order(), "10");

        m_trace.Clear();
        // The pattern setters work on a FilePattern step and are refused on other types, so the
        // type has to be set first.
        ASSERT_TRUE(m_comparison.SetComparisonType(0, Type::FilePattern));
        EXPECT_TRUE(m_comparison.SetFilePattern(0, "*.dds"));
        EXPECT_TRUE(m_comparison.SetFilePatternType(0, Pattern::Wildcard));
        EXPECT_FALSE(m_comparison.SetSecondInput(0, "$x"));
        // Leaving FilePattern resets the pattern and its type, so no stale pattern remains on a
        // Delta step.
        ASSERT_TRUE(m_comparison.SetComparisonType(0, Type::Delta));
        EXPECT_EQ(m_comparison.GetComparisonList()[0].m_filePattern, "");
        EXPECT_EQ(m_comparison.GetComparisonList()[0].m_filePatternType, Pattern::Default);
        EXPECT_FALSE(m_comparison.SetFilePattern(0, "*.dds"));
        EXPECT_FALSE(m_comparison.SetOutput(5, "$x"));
        // Exactly three reports, one for each refused call in order; the setters that succeeded
        // add nothing.
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "AssetBundler: Unable to set Second Input value: Comparison Step is of type ( filepattern ), which only allows for one input.",
                "AssetBundler: Unable to set File Pattern: Comparison Step must be of type ( filepattern ). Current Comparison Type is: delta",
                "AssetBundler: Input index ( 5 ) is invalid." }));

        struct Token
        {
            std::string m_in;
            std::string m_out;
        };
        // Formatting adds '$' where it is lacking and changes nothing when it is already there, so
        // it can be repeated. An empty output stays empty and does not become a bare "$".
        for (const Token& t : { Token{ "out", "$out" }, Token{ "$out", "$out" }, Token{ "", "" } })
        {
            VQStd::string text = t.m_in.c_str();
            Comparison::FormatOutputToken(text);
            EXPECT_EQ(text.c_str(), t.m_out);
        }
    }

    TEST_F(ComparisonTest, RulesFilesKeepTheSteps)
    {
        Comparison::ComparisonData pattern(Type::FilePattern, "out.assetlist", "*.dds", Pattern::Wildcard);
        pattern.m_firstInput = "$in";
        // The cached path is working data and must not reach the file. The raw text is searched
        // for it below, and after loading the member is empty.
        pattern.m_cachedFirstInputPath = "not written";
        m_comparison.AddComparisonStep(pattern);
        m_comparison.AddComparisonStep(Comparison::ComparisonData(Type::IntersectionCount, "$n", "", Pattern::Default, 4));
        // Case does not matter in the extension, and "a.RULES" is the file loaded back below.
        for (const char* name : { "a.RULES", "arules" })
        {
            ASSERT_TRUE(m_comparison.Save(File(name))) << name;
        }
        EXPECT_EQ(ReadFile(File("arules")).find("not written"), std::string::npos);
        const auto loaded = Comparison::Load(File("a.RULES"));
        ASSERT_TRUE(loaded.IsSuccess());
        const auto steps = loaded.GetValue().GetComparisonList();
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps[0].m_comparisonType, Type::FilePattern);
        EXPECT_EQ(steps[0].m_filePatternType, Pattern::Wildcard);
        EXPECT_EQ(steps[0].m_filePattern, "*.dds");
        EXPECT_EQ(steps[0].m_firstInput, "$in");
        EXPECT_EQ(steps[0].m_output, "out.assetlist");
        EXPECT_EQ(steps[0].m_cachedFirstInputPath, "");
        EXPECT_EQ(steps[1].m_intersectionCount, 4u);

        EXPECT_FALSE(m_comparison.Save(File("a.rule")));
        // Compared before the read-only save, whose own report would otherwise be in this list as
        // well.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AssetBundler: Unable to save comparison file (" + File("a.rule") +
                                                               "). Invalid file extension, comparison files can only have (.rules) extension.\n" });
        const std::string locked = WriteFile("locked.rules", "old");
        VqTest::ReadOnlyFileIO readOnly(locked);
        EXPECT_FALSE(m_comparison.Save(locked));
        // The refused save must leave the old content whole.
        EXPECT_EQ(ReadFile(locked), "old");
    }

    TEST_F(ComparisonTest, BadRulesFilesAreRefusedWithTheirReason)
    {
        const std::string failed = "Failed to load AssetFileInfoComparison file (%s) from disk.\n";
        struct Case
        {
            std::string m_name;
            std::string m_bytes; //!< empty: no file
            std::string m_error;
        };
        // "list.rules" holds the bytes of a properly saved asset list, so it parses but has the
        // wrong root class. "truncated.rules" is the reverse case: the right class in a stream
        // that breaks off.
        const Case cases[] = {
            { "a.rule", "", "Unable to load comparison file (%s). Invalid file extension, comparison files can only have (.rules) extension.\n" },
            { "missing.rules", "", failed },
            { "garbage.rules", "garbage", failed },
            { "list.rules", ReadFile(SaveList("list.assetlist", List({ "x" }))), failed },
            { "truncated.rules", "<ObjectStream version=\"3\">\n<Class name=\"AssetFileInfoListComparison\" type=\"{AC003572-3A33-476C-9B2B-ADDA4F7BB870}\">",
                failed },
        };
        for (const Case& c : cases)
        {
            // Rows without bytes just get a path. "a.rule" is therefore absent too, yet must be
            // refused for its extension.
            const std::string path = c.m_bytes.empty() ? File(c.m_name) : WriteFile(c.m_name, c.m_bytes);
            const auto loaded = Comparison::Load(path.c_str());
            ASSERT_FALSE(loaded.IsSuccess()) << c.m_name;
            std::string expected = c.m_error;
            expected.replace(expected.find("%s"), 2, path);
            EXPECT_EQ(loaded.GetError().c_str(), expected) << c.m_name;
        }
    }

    TEST_F(ComparisonTest, AFifoNamedAsARulesFileOrAStepsListIsRefusedWithoutWaiting)
    {
        // The step is needed, since Compare would otherwise fail for having no steps and prove
        // nothing about the FIFO. The second list is real, while for the first only the path is
        // formed, which leaves that name free for the FIFO.
        m_comparison.AddComparisonStep(Step(Type::Delta, File("first.assetlist"), SaveList("second.assetlist", List({ "x" })), "$out"));
        EXPECT_FALSE(VqTest::ReadBesideFifo(File("load.rules"), [&] { return Comparison::Load(File("load.rules")).IsSuccess(); }));
        EXPECT_FALSE(VqTest::ReadBesideFifo(File("save.rules"), [&] { return m_comparison.Save(File("save.rules")); }));
        // Here the FIFO stands where a step's input list is expected, so the refusal has to come
        // from loading that list and Compare has to return instead of waiting for a writer.
        EXPECT_FALSE(VqTest::ReadBesideFifo(File("first.assetlist"), [&] { return m_comparison.Compare().IsSuccess(); }));
    }
} // namespace
