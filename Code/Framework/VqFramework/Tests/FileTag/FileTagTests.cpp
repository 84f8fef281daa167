/*
 * Checks file tags end to end: FileTagManager builds include and exclude sets and saves them, and
 * FileTagQueryManager loads them, together with engine-dependency XML, and answers GetTags and
 * Match. The same work is driven through direct calls, through the event buses and through the two
 * components that own such managers. The tests share one fixture, whose temp folder is reachable
 * both by absolute path and by the alias @root@, so one file can be named in several ways. Where a
 * test saves and then queries, the manager usually lives in an inner scope, so the query knows
 * only what reached the disk. Reflection and the file IO instance have to be in place before a
 * manager or query is used, which SetUp sees to.
 */
#include <VqFramework/FileTag/FileTag.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/MessageContext.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqFramework::FileTag;

    // Members are destroyed in reverse order of declaration: the temp folder first, then the file
    // IO, then the context. Nothing a test body creates outlives them, since its locals end before
    // TearDown runs.
    class FileTagTest : public ::testing::Test
    {
    protected:
        // Reflects the asset type into this test's own context, then installs the file IO and
        // points @root@ at the temp folder. From then on "@root@/a.txt" and m_temp.Path("a.txt")
        // name the same file, which the alias tests depend on.
        void SetUp() override
        {
            FileTagAsset::Reflect(&m_context.Get());
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_fileIO.SetAlias("@root@", m_temp.Path().c_str());
        }
        // The global instance points at a member of the fixture, so it is cleared here, before
        // that member is destroyed, and the next test does not start with a dangling pointer.
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        // Copies the tags into a standard vector in the set's own iteration order, so a comparison
        // checks content and order at once. Expected lists therefore have to be written in
        // ascending order.
        static std::vector<std::string> Tags(const TagSet& tags) { return std::vector<std::string>(tags.begin(), tags.end()); }

        VqFrameworkTest::MessageContext m_context;
        VQ::IO::LocalFileIO m_fileIO;
        VqTest::SettingsTempFolder m_temp;
    };

    TEST_F(FileTagTest, AddingTagsStoresThemLowerCasedAndNotesThoseAlreadyThere)
    {
        FileTagManager manager;
        const std::string file = m_temp.Path("textures/stone.dds");
        // Mixed case goes in on purpose: the messages and the stored tags checked below are in
        // lower case.
        ASSERT_TRUE(manager.AddFileTags(file.c_str(), FileTagType::Exclude, { "Foo", "BAR" }).IsSuccess());
        const TagOutcome again = manager.AddFileTags(file.c_str(), FileTagType::Exclude, { "Foo" });
        ASSERT_TRUE(again.IsSuccess());
        // A tag that is already there is no failure. The outcome succeeds and carries a note,
        // which names the tag as folded (foo, not Foo) but the file exactly as the caller wrote
        // it.
        EXPECT_EQ(again.GetValue(), ("File tag (foo) already present for file/pattern (" + file + ").\n").c_str());

        const TagOutcome byAlias = manager.AddFileTags("@root@/textures/stone.dds", FileTagType::Exclude, { "shader" });
        ASSERT_TRUE(byAlias.IsSuccess());
        // This is a reference into the manager's set, not a copy, so later changes to the set show
        // through it.
        const FileTagMap& map = manager.GetFileTagAsset(FileTagType::Exclude)->m_fileTagMap;
        ASSERT_EQ(map.size(), 1u) << "the alias reaches the same entry";
        EXPECT_EQ(map.begin()->first, file.c_str()) << "under the text it was first added";
        // Two tags came from the first add and one from the add by alias; all three sit in a
        // single entry.
        EXPECT_EQ(Tags(map.begin()->second.m_fileTags), (std::vector<std::string>{ "bar", "foo", "shader" }));
        // The two tag types are kept apart: adding to the exclude set leaves the include set
        // empty.
        EXPECT_TRUE(manager.GetFileTagAsset(FileTagType::Include)->m_fileTagMap.empty());
    }

    TEST_F(FileTagTest, RemovingTagsFailsForUnknownEntriesAndMismatchedPatternTypes)
    {
        FileTagManager manager;
        const std::string file = m_temp.Path("a.txt");
        // The include set is still empty here, so there is no entry to remove from. That is an
        // error, unlike a tag that is absent from an entry that exists, which is only noted
        // further down.
        const TagOutcome missing = manager.RemoveFileTags(file.c_str(), FileTagType::Include, { "x" });
        ASSERT_FALSE(missing.IsSuccess());
        EXPECT_EQ(missing.GetError(), ("Unable to find file/pattern (" + file + ") for removal.\n").c_str());

        ASSERT_TRUE(manager.AddFilePatternTags(".*\\.dds", FilePatternType::Regex, FileTagType::Include, { "texture" }).IsSuccess());
        // A key holds one pattern type at a time. The text is already stored as Regex, so adding
        // it as Wildcard is refused instead of changing the entry or making a second one.
        const TagOutcome mismatch = manager.AddFilePatternTags(".*\\.dds", FilePatternType::Wildcard, FileTagType::Include, { "other" });
        ASSERT_FALSE(mismatch.IsSuccess());
        EXPECT_NE(std::string(mismatch.GetError().c_str()).find("does not match"), std::string::npos);

        ASSERT_TRUE(manager.AddFileTags(file.c_str(), FileTagType::Include, { "a", "b" }).IsSuccess());
        // One of the two tags is known and one is not: "a" is removed, "c" only gives a note, and
        // the call as a whole succeeds. The entry is left with "b".
        const TagOutcome partly = manager.RemoveFileTags(file.c_str(), FileTagType::Include, { "a", "c" });
        ASSERT_TRUE(partly.IsSuccess());
        EXPECT_EQ(partly.GetValue(), ("File tag (c) does not exist for file/pattern (" + file + ").\n").c_str());
        // Taking the last tag removes the entry itself, so the set goes from two entries, the
        // pattern and the file, to one.
        ASSERT_TRUE(manager.RemoveFileTags(file.c_str(), FileTagType::Include, { "b" }).IsSuccess());
        EXPECT_EQ(manager.GetFileTagAsset(FileTagType::Include)->m_fileTagMap.size(), 1u) << "the emptied entry is gone, the pattern stays";
    }

    TEST_F(FileTagTest, EmptyingAnEntryFoundThroughResolutionLeavesTheEntryNamedByTheTextAlone)
    {
        // Two entries added while an alias pointed elsewhere resolve to one file once it moves back.
        FileTagManager manager;
        const std::string file = m_temp.Path("f.txt");
        // While the alias leads to another folder, "@moving@/f.txt" and the absolute path resolve
        // to different files. Without this step the second add would find the first entry and the
        // set would hold one entry instead of two.
        m_fileIO.SetAlias("@moving@", m_temp.Path("elsewhere").c_str());
        ASSERT_TRUE(manager.AddFilePatternTags("@moving@/f.txt", FilePatternType::Wildcard, FileTagType::Exclude, { "keep" }).IsSuccess());
        // This key starts with '/' (0x2F) and the other with '@' (0x40), so in key order the
        // absolute path comes first. The removal below relies on that.
        ASSERT_TRUE(manager.AddFilePatternTags(file.c_str(), FilePatternType::Wildcard, FileTagType::Exclude, { "drop" }).IsSuccess());
        const FileTagMap& map = manager.GetFileTagAsset(FileTagType::Exclude)->m_fileTagMap;
        ASSERT_EQ(map.size(), 2u);
        // Only the alias changes. The stored keys keep the text they were added under, so two
        // entries now name one file.
        m_fileIO.SetAlias("@moving@", m_temp.Path().c_str());
        // Checks the precondition of the removal: if the two texts did not resolve alike, it would
        // look up a single entry and prove nothing.
        ASSERT_EQ(ResolveTagFilePath("@moving@/f.txt"), ResolveTagFilePath(file.c_str()));

        // The first entry in key order is the one found: the absolute path, whose only tag goes.
        ASSERT_TRUE(manager.RemoveFilePatternTags("@moving@/f.txt", FilePatternType::Wildcard, FileTagType::Exclude, { "drop" }).IsSuccess());
        ASSERT_EQ(map.size(), 2u) << "the entry named by the text is not the one emptied and keeps its tags";
        // Normally an entry goes with its last tag. Here the text passed in is the key of the
        // other entry, so the emptied one stays with no tags and the one called "@moving@/f.txt"
        // is not erased in its place.
        EXPECT_TRUE(map.at(file.c_str()).m_fileTags.empty());
        EXPECT_EQ(Tags(map.at("@moving@/f.txt").m_fileTags), (std::vector<std::string>{ "keep" }));
    }

    // Tag files are written by one process and read by others: under a process locale whose tolower keeps 'I' (a host
    // that adopted a Turkish user's locale), tags must still fold as they did when the file was saved.
    TEST_F(FileTagTest, TagsFoldOnlyAToZWhateverTheProcessLocale)
    {
        const std::string stone = m_temp.Path("textures/stone.dds");
        {
            // The file is saved before the locale changes, so it holds the tag as folded under the
            // ordinary locale: "ignore".
            FileTagManager manager;
            ASSERT_TRUE(manager.AddFileTags(stone.c_str(), FileTagType::Exclude, { "Ignore" }).IsSuccess());
            ASSERT_TRUE(manager.Save(FileTagType::Exclude, m_temp.Path("exclude.filetag").c_str()));
        }
        // Declared after the save and held to the end of the test, so the load, the queries and
        // the second manager all run under the changed locale.
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        FileTagQueryManager query(FileTagType::Exclude);
        ASSERT_TRUE(query.Load(m_temp.Path("exclude.filetag").c_str()));
        // A fold that kept 'I' would turn "IGNORE" into "Ignore", which differs from the stored
        // "ignore", and the match would fail.
        EXPECT_TRUE(query.Match(stone.c_str(), { "IGNORE" }));
        EXPECT_TRUE(query.Match(stone.c_str(), { "Ignore" }));

        FileTagManager manager;
        // The same rule on the writing side: a fold that followed the locale would store
        // "edItoronly".
        ASSERT_TRUE(manager.AddFileTags(stone.c_str(), FileTagType::Include, { "EDITORONLY" }).IsSuccess());
        EXPECT_EQ(Tags(manager.GetFileTagAsset(FileTagType::Include)->m_fileTagMap.begin()->second.m_fileTags),
            (std::vector<std::string>{ "editoronly" }));
    }

    TEST_F(FileTagTest, SavedTagFilesLoadIntoQueriesOfExactWildcardAndRegexEntries)
    {
        const std::string stone = m_temp.Path("textures/stone.dds");
        {
            // One set holds an exact entry, a wildcard and three regular expressions, two of which
            // are expected to give no tag to any path queried below.
            FileTagManager manager;
            ASSERT_TRUE(manager.AddFileTags(stone.c_str(), FileTagType::Exclude, { "Ignore" }).IsSuccess());
            // The pattern carries both an alias and capitals, so a match on the absolute
            // lower-case path shows that the alias is resolved and case is ignored.
            ASSERT_TRUE(manager.AddFilePatternTags("@root@/*.DDS", FilePatternType::Wildcard, FileTagType::Exclude, { "texture" }).IsSuccess());
            ASSERT_TRUE(manager.AddFilePatternTags(".*/textures/[a-z]+\\.dds", FilePatternType::Regex, FileTagType::Exclude, { "regex" }).IsSuccess());
            // This text occurs inside the queried path, yet "partial" is absent from the tags
            // expected below: an expression has to match the whole path, not a part of it.
            ASSERT_TRUE(manager.AddFilePatternTags("textures", FilePatternType::Regex, FileTagType::Exclude, { "partial" }).IsSuccess());
            // An expression that does not compile is still accepted and saved. It gives no tags
            // when queried, and it must not disturb the other entries.
            ASSERT_TRUE(manager.AddFilePatternTags("([", FilePatternType::Regex, FileTagType::Exclude, { "broken" }).IsSuccess());

            VqTest::RecordingTrace trace;
            EXPECT_FALSE(manager.Save(FileTagType::Exclude, m_temp.Path("exclude.xml").c_str()));
            // The extension is compared with case, so ".FILETAG" is refused just as ".xml" is.
            // Each refusal reports one error, which makes the two counted next.
            EXPECT_FALSE(manager.Save(FileTagType::Exclude, m_temp.Path("exclude.FILETAG").c_str()));
            EXPECT_EQ(trace.Errors().size(), 2u);
            ASSERT_TRUE(manager.Save(FileTagType::Exclude, m_temp.Path("exclude.filetag").c_str()));
        }

        FileTagQueryManager query(FileTagType::Exclude);
        ASSERT_TRUE(query.Load(m_temp.Path("exclude.filetag").c_str()));
        ASSERT_TRUE(query.Load(m_temp.Path("exclude.filetag").c_str())) << "a second load of the same file changes nothing";
        EXPECT_EQ(Tags(query.GetTags(stone.c_str())), (std::vector<std::string>{ "ignore", "regex", "texture" }));
        // The exact entry does not apply either, as "ignore" is absent too: exact names are
        // compared with case. Only the wildcard reaches STONE.DDS, since [a-z]+ does not cover
        // capitals.
        EXPECT_EQ(Tags(query.GetTags(m_temp.Path("textures/STONE.DDS").c_str())), (std::vector<std::string>{ "texture" }))
            << "wildcards ignore case, regular expressions do not";

        // Starts as false, so a call that reaches no handler fails the check below. The query
        // manager answers on the bus at the address of its own tag type.
        bool matched = false;
        QueryFileTagsEventBus::EventResult(matched, static_cast<int>(FileTagType::Exclude), &QueryFileTagsEvent::Match, VQStd::string(stone.c_str()),
            VQStd::vector<VQStd::string>{ "IGNORE", "texture" });
        EXPECT_TRUE(matched);
        // Match asks for every tag in the list. The file has "ignore" but not "shader", so the
        // answer is false.
        EXPECT_FALSE(query.Match(stone.c_str(), { "ignore", "shader" }));
        // With no tags asked for there is nothing to fail on, so even a file without any tags
        // matches.
        EXPECT_TRUE(query.Match(m_temp.Path("untagged.txt").c_str(), {}));

        // Recording starts only here, so the one error counted belongs to the load of the absent
        // file and not to the work above.
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(query.Load(m_temp.Path("missing.filetag").c_str()));
        EXPECT_EQ(trace.Errors().size(), 1u);
    }

    TEST_F(FileTagTest, PathsTooLongToResolveAreToldApartByTheirText)
    {
        // Past the resolver's buffer a path does not resolve; such paths were all taken as the empty
        // text, so every one of them reached the first such entry and matched every such key.
        const std::string first = m_temp.Path(std::string(1100, 'a') + "/*.dds");
        // The two paths differ only in their 1100-character folder name, so they can be told apart
        // by that text alone.
        const std::string second = m_temp.Path(std::string(1100, 'b') + "/*.dds");
        {
            FileTagManager manager;
            ASSERT_TRUE(manager.AddFilePatternTags(first.c_str(), FilePatternType::Wildcard, FileTagType::Exclude, { "first" }).IsSuccess());
            const TagOutcome added = manager.AddFilePatternTags(second.c_str(), FilePatternType::Wildcard, FileTagType::Exclude, { "second" });
            ASSERT_TRUE(added.IsSuccess());
            EXPECT_TRUE(added.GetValue().empty()) << added.GetValue().c_str();
            const FileTagMap& map = manager.GetFileTagAsset(FileTagType::Exclude)->m_fileTagMap;
            // Two entries prove that the second add did not land on the first one. The tags alone
            // would not tell, because "second" is new to either entry and would give no note.
            ASSERT_EQ(map.size(), 2u);
            EXPECT_EQ(Tags(map.at(first.c_str()).m_fileTags), (std::vector<std::string>{ "first" }));
            EXPECT_EQ(Tags(map.at(second.c_str()).m_fileTags), (std::vector<std::string>{ "second" }));
            // A third long path that was never added must be reported as unknown. Were long paths
            // treated as equal, this would find the first entry and take its tag.
            EXPECT_FALSE(manager.RemoveFilePatternTags(m_temp.Path(std::string(1100, 'c')).c_str(), FilePatternType::Wildcard,
                FileTagType::Exclude, { "first" }).IsSuccess());
            ASSERT_TRUE(manager.AddFilePatternTags(first.c_str(), FilePatternType::Wildcard, FileTagType::Exclude, { "again" }).IsSuccess());
            EXPECT_EQ(Tags(map.at(first.c_str()).m_fileTags), (std::vector<std::string>{ "again", "first" })) << "the same text still meets its entry";
            ASSERT_TRUE(manager.Save(FileTagType::Exclude, m_temp.Path("exclude.filetag").c_str()));
        }
        FileTagQueryManager query(FileTagType::Exclude);
        ASSERT_TRUE(query.Load(m_temp.Path("exclude.filetag").c_str()));
        // The same check on the query side: the file lies under the folder of 'c', so neither the
        // pattern under 'a' nor the one under 'b' may give it tags.
        EXPECT_TRUE(query.GetTags(m_temp.Path(std::string(1100, 'c') + "/stone.dds").c_str()).empty());
    }

    TEST_F(FileTagTest, ARegularExpressionOfNestedRepeatsIsMatchedInBoundedTime)
    {
        // Tried by backtracking, a repeat of alternatives that match the same text takes time exponential in the
        // length of a name it fails on: 26 letters took seconds, 40 would take hours, for every query.
        {
            FileTagManager manager;
            // Each 'a' can be taken by either of two equal alternatives, so 26 letters allow 2^26,
            // about 67 million, ways of matching the same text.
            ASSERT_TRUE(manager.AddFilePatternTags(".*/(a|a)*\\.png", FilePatternType::Regex, FileTagType::Exclude, { "image" }).IsSuccess());
            ASSERT_TRUE(manager.Save(FileTagType::Exclude, m_temp.Path("exclude.filetag").c_str()));
        }
        FileTagQueryManager query(FileTagType::Exclude);
        ASSERT_TRUE(query.Load(m_temp.Path("exclude.filetag").c_str()));
        const auto start = std::chrono::steady_clock::now();
        // The ending .txt is what makes this costly: the match has to fail, and a matcher that
        // backtracks would try each combination before giving up.
        EXPECT_TRUE(query.GetTags(m_temp.Path(std::string(26, 'a') + ".txt").c_str()).empty());
        // The limit is far above what a linear match needs, and far below exponential time. The
        // steady clock keeps changes of the system time out of the measurement.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        // The expression still has to work on a name that fits, so the time must not be kept down
        // by refusing the pattern altogether.
        EXPECT_EQ(Tags(query.GetTags(m_temp.Path("aaaa.png").c_str())), (std::vector<std::string>{ "image" }));
    }

    TEST_F(FileTagTest, ARegularExpressionTooLongToCompileMatchesNothing)
    {
        // The expression is compiled by recursion once per element: a tag file's expression of a hundred thousand
        // characters overflowed the stack on the first query.
        {
            FileTagManager manager;
            // Adding and saving take the long expression as it is; the limit applies where the
            // query compiles it.
            ASSERT_TRUE(manager.AddFilePatternTags(std::string(200000, 'a').c_str(), FilePatternType::Regex, FileTagType::Exclude, { "long" }).IsSuccess());
            // The second, ordinary pattern shows that an expression which cannot be compiled is
            // skipped alone, without costing the others their matches.
            ASSERT_TRUE(manager.AddFilePatternTags(".*\\.png", FilePatternType::Regex, FileTagType::Exclude, { "image" }).IsSuccess());
            ASSERT_TRUE(manager.Save(FileTagType::Exclude, m_temp.Path("exclude.filetag").c_str()));
        }
        FileTagQueryManager query(FileTagType::Exclude);
        ASSERT_TRUE(query.Load(m_temp.Path("exclude.filetag").c_str()));
        EXPECT_EQ(Tags(query.GetTags(m_temp.Path("stone.png").c_str())), (std::vector<std::string>{ "image" }));
    }

    // Attribute names are read without the case of A to Z, also under a process locale whose tolower keeps 'I' (a host
    // that adopted a Turkish user's locale).
    TEST_F(FileTagTest, EngineDependencyAttributesMatchWithoutCaseWhateverTheProcessLocale)
    {
        // OPTIONAL contains an 'I', the letter the locale treats differently: a fold by locale
        // would read the name as "optIonal" and the dependency would count as not optional.
        m_temp.Write("engine_dependencies.xml", R"(<EngineDependencies versionnumber="1.0.0">
            <Dependency PATH="libs/shouting.dll" OPTIONAL="true"/>
        </EngineDependencies>)");
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        FileTagQueryManager query(FileTagType::Exclude);
        EXPECT_TRUE(query.LoadEngineDependencies(m_temp.Path("engine_dependencies.xml").c_str()));
        EXPECT_TRUE(query.Match("libs/shouting.dll", { "ignore" }));
    }

    TEST_F(FileTagTest, EngineDependencyFilesAddIgnoreTagsForOptionalDependencies)
    {
        // Each element stands for one rule: attribute names in any case, optional set to false or
        // left out, an element that is not a Dependency, and the two wildcard characters.
        m_temp.Write("engine_dependencies.xml", R"(<EngineDependencies versionnumber="1.0.0">
            <Dependency path="libs/optional.dll" optional="true"/>
            <Dependency PATH="libs/shouting.dll" Optional="true"/>
            <Dependency path="libs/required.dll" optional="false"/>
            <Dependency path="libs/unsaid.dll"/>
            <Other path="libs/other.dll" optional="true"/>
            <Dependency path="shaders/*.azsl" optional="true"/>
            <Dependency path="fonts/?.ttf" optional="true"/>
        </EngineDependencies>)");
        FileTagQueryManager query(FileTagType::Exclude);
        EXPECT_TRUE(query.LoadEngineDependencies(m_temp.Path("engine_dependencies.xml").c_str()));
        // A dependency file that is not there counts as a successful load with nothing to add,
        // unlike Load, which fails and reports an error for an absent tag file.
        EXPECT_TRUE(query.LoadEngineDependencies(m_temp.Path("missing_dependencies.xml").c_str()));
        const struct
        {
            const char* m_path;
            bool m_tagged;
        } cases[] = {
            { "libs/optional.dll", true },
            { "libs/shouting.dll", true },
            { "libs/required.dll", false },
            { "libs/unsaid.dll", false },
            { "libs/other.dll", false },
            { "shaders/deep/lit.azsl", true },
            { "fonts/?.ttf", true },
            { "fonts/a.ttf", false },
        };
        for (const auto& c : cases)
        {
            // An optional dependency gets both tags. Match is true only when both are present, so
            // a file given just one of them would count as untagged here.
            EXPECT_EQ(query.Match(c.m_path, { "ignore", "productdependency" }), c.m_tagged) << c.m_path;
        }
    }

    // Tag files and dependency files name the same file in their own words (an alias, an absolute path, a
    // backslash): a file carries the tags of every exact entry that names it, not just those of the key that
    // sorts first.
    TEST_F(FileTagTest, EveryExactEntryNamingAFileGivesItsTags)
    {
        const std::string stone = m_temp.Path("textures/stone.dds");
        {
            FileTagManager manager;
            ASSERT_TRUE(manager.AddFileTags(stone.c_str(), FileTagType::Exclude, { "shader" }).IsSuccess());
            ASSERT_TRUE(manager.Save(FileTagType::Exclude, m_temp.Path("exclude.filetag").c_str()));
        }
        // Two more spellings of the file already tagged by its absolute path: the alias with
        // slashes and the alias with backslashes. They are different keys that resolve to one
        // path.
        m_temp.Write("engine_dependencies.xml", R"(<EngineDependencies versionnumber="1.0.0">
            <Dependency path="@root@/textures/stone.dds" optional="true"/>
            <Dependency path="@root@\textures\stone.dds" optional="true"/>
        </EngineDependencies>)");
        FileTagQueryManager query(FileTagType::Exclude);
        ASSERT_TRUE(query.Load(m_temp.Path("exclude.filetag").c_str()));
        ASSERT_TRUE(query.LoadEngineDependencies(m_temp.Path("engine_dependencies.xml").c_str()));
        // The union of the entries: "shader" comes from the tag file, the other two from the
        // dependency file. Stopping at the first entry found would lose one side.
        EXPECT_EQ(Tags(query.GetTags(stone.c_str())), (std::vector<std::string>{ "ignore", "productdependency", "shader" }));
        EXPECT_TRUE(query.Match(stone.c_str(), { "ignore", "productdependency" }));
        EXPECT_TRUE(query.Match("@root@/textures/stone.dds", { "shader", "ignore" }));
        // Looking at several entries must not widen the match: a neighbour in the same folder gets
        // nothing.
        EXPECT_EQ(Tags(query.GetTags(m_temp.Path("textures/other.dds").c_str())), std::vector<std::string>{});
    }

    // A key loaded again replaces what an earlier load stored under it, also when the new file gives it another
    // pattern type: the old entry must not stay behind in the other table and keep its tags.
    TEST_F(FileTagTest, AKeyLoadedAgainWithAnotherPatternTypeReplacesItsEntry)
    {
        // The key has no star or question mark, so as a wildcard it matches just the file it
        // names. Both pattern types thus reach the same file, and only the kind of entry differs.
        const char* key = "@root@/textures/stone.dds";
        const struct
        {
            FilePatternType m_first;
            FilePatternType m_second;
        } cases[] = {
            { FilePatternType::Exact, FilePatternType::Wildcard },
            { FilePatternType::Wildcard, FilePatternType::Exact },
        };
        // Both directions are tried, because the entry left over could be in either table,
        // depending on which type was loaded first.
        for (const auto& c : cases)
        {
            // Writes a tag file with a single entry. Each call uses a new manager, as one that
            // already held the key would refuse it under another pattern type. The lambda returns
            // nothing because ASSERT_TRUE leaves by a plain return.
            const auto save = [&](FilePatternType type, const char* tag, const char* name)
            {
                FileTagManager manager;
                const TagOutcome added = type == FilePatternType::Exact ? manager.AddFileTags(key, FileTagType::Exclude, { tag })
                                                                        : manager.AddFilePatternTags(key, type, FileTagType::Exclude, { tag });
                ASSERT_TRUE(added.IsSuccess());
                ASSERT_TRUE(manager.Save(FileTagType::Exclude, m_temp.Path(name).c_str()));
            };
            save(c.m_first, "old", "first.filetag");
            save(c.m_second, "new", "second.filetag");
            FileTagQueryManager query(FileTagType::Exclude);
            ASSERT_TRUE(query.Load(m_temp.Path("first.filetag").c_str()));
            ASSERT_TRUE(query.Load(m_temp.Path("second.filetag").c_str()));
            // The result has to be "new" alone; "new" together with "old" would mean that the
            // first entry was still consulted.
            EXPECT_EQ(Tags(query.GetTags(m_temp.Path("textures/stone.dds").c_str())), std::vector<std::string>{ "new" })
                << static_cast<int>(c.m_first) << " then " << static_cast<int>(c.m_second);
        }
    }

    // Tag and dependency files are named by settings and the catalog: one that is a pipe is not read, where
    // opening it waited for a writer that never came.
    TEST_F(FileTagTest, APipeNamedAsATagOrDependencyFileIsNotWaitedFor)
    {
        // The loader is a plain function pointer, which the lambdas in the table convert to
        // because they capture nothing. The expected results differ: a tag file that is not read
        // is a failed load, while the dependency load reports success.
        struct Case
        {
            const char* m_name;
            const char* m_file;
            bool (*m_load)(FileTagQueryManager& query, const std::string& path);
            bool m_expected;
        };
        const Case cases[] = {
            { "tag file", "pipe.filetag", [](FileTagQueryManager& query, const std::string& path) { return query.Load(path.c_str()); }, false },
            { "engine-dependency file", "pipe_dependencies.xml",
                [](FileTagQueryManager& query, const std::string& path) { return query.LoadEngineDependencies(path.c_str()); }, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::string path = m_temp.Path(c.m_file);
            // Opening a pipe for reading normally blocks until some process opens it for writing,
            // and this test opens no writer beforehand.
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            FileTagQueryManager query(FileTagType::Exclude);
            // The load runs on its own thread so that a blocked open can be noticed after five
            // seconds. The future of std::async waits in its destructor, so a load still stuck
            // would hang the test unless it is released first.
            std::future<bool> loaded = std::async(std::launch::async, [&] { return c.m_load(query, path); });
            if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            {
                // A writer end lets the waiting open go on, so the load's thread ends with the test.
                const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                // With O_NONBLOCK, opening the write end fails at once if nobody has the pipe open
                // for reading, so this cannot block in its turn. Closing the descriptor then gives
                // the reader an end of file.
                if (writer >= 0)
                {
                    close(writer);
                }
                // A failure that does not return, so the result is still collected below and the
                // thread is joined.
                ADD_FAILURE() << "the load waits for a writer";
            }
            EXPECT_EQ(loaded.get(), c.m_expected);
        }
    }

    TEST_F(FileTagTest, AnEngineDependencyFileNestedTooDeepToParseChangesNothing)
    {
        // The parser recurses once per element; a file that nests a million deep once overflowed the stack.
        std::string text = R"(<EngineDependencies><Dependency path="libs/a.dll" optional="true"/>)";
        // The dependency stands before the nesting, so a reader that applied elements as it met
        // them would already have tagged it. The loop adds a million open elements, three
        // characters each.
        for (int i = 0; i < 1000000; ++i)
        {
            text += "<x>";
        }
        text += "</EngineDependencies>";
        m_temp.Write("deep_dependencies.xml", text);
        FileTagQueryManager query(FileTagType::Exclude);
        EXPECT_FALSE(query.LoadEngineDependencies(m_temp.Path("deep_dependencies.xml").c_str())) << "a file that is not read is no load";
        // A refused file must leave nothing behind, not even the valid dependency at its start.
        EXPECT_FALSE(query.Match("libs/a.dll", { "ignore" }));
    }

    TEST_F(FileTagTest, AnEngineDependencyFileThatDoesNotParseIsAFailedLoad)
    {
        struct Case
        {
            const char* m_name;
            const char* m_text;
        };
        // Both texts hold a complete optional dependency, so only the surrounding document is at
        // fault: the first never closes its root, the second is well formed but has a root of
        // another name.
        const Case cases[] = {
            { "unterminated", R"(<EngineDependencies><Dependency path="libs/a.dll" optional="true"/>)" },
            { "another root", R"(<Dependencies><Dependency path="libs/a.dll" optional="true"/></Dependencies>)" },
        };
        for (const Case& c : cases)
        {
            // The same file is overwritten for each case, and each case loads it into a new query,
            // so no tags carry over.
            m_temp.Write("broken_dependencies.xml", c.m_text);
            FileTagQueryManager query(FileTagType::Exclude);
            EXPECT_FALSE(query.LoadEngineDependencies(m_temp.Path("broken_dependencies.xml").c_str())) << c.m_name;
            EXPECT_FALSE(query.Match("libs/a.dll", { "ignore" })) << c.m_name;
        }
    }
} // namespace

#include <VqFramework/Asset/AssetCatalogBus.h>
#include <VqFramework/FileTag/FileTagComponent.h>

#include <VqCore/Asset/AssetCatalogBus.h>

#include <Tests/Support/ScopedSettingsRegistry.h>

namespace
{
    // The using declarations make both calls public here, so a test can drive the component's life
    // directly, without an entity around it.
    struct ExposedExcludeComponent : VqFramework::FileTag::ExcludeFileComponent
    {
        using ExcludeFileComponent::Activate;
        using ExcludeFileComponent::Deactivate;
    };

    struct ExposedTagComponent : VqFramework::FileTag::FileTagComponent
    {
        using FileTagComponent::Activate;
        using FileTagComponent::Deactivate;
    };

    TEST_F(FileTagTest, ActivatingTheTagComponentAgainKeepsTheTagsItHolds)
    {
        ExposedTagComponent component;
        component.Activate();
        // Goes over the bus instead of through the component, so it works only while something is
        // connected. The outcome starts as a failure, which stays in place if no handler answers.
        const auto add = []
        {
            TagOutcome outcome = TagOutcome::Failure(VQStd::string("no handler"));
            FileTagsEventBus::BroadcastResult(
                outcome, &FileTagsEvent::AddFileTags, VQStd::string("textures/stone.dds"), FileTagType::Exclude, VQStd::vector<VQStd::string>{ "foo" });
            return outcome;
        };
        ASSERT_TRUE(add().IsSuccess());
        component.Activate(); // a second time
        // The same tag is added a second time as a probe: the note "already present" can only come
        // from a set that survived the second activation.
        const TagOutcome again = add();
        ASSERT_TRUE(again.IsSuccess());
        EXPECT_NE(again.GetValue().find("already present"), VQStd::string::npos) << "the tags added before stay";
        component.Deactivate();
        // The repeat has nothing left to take down and must still leave the bus without a handler.
        component.Deactivate();
        EXPECT_FALSE(FileTagsEventBus::HasHandlers());
    }

    TEST_F(FileTagTest, TheExcludeComponentReportsAMissingDefaultFileAndStillTakesEngineDependencies)
    {
        // The names test the file-name rule: the first is nothing but the ending
        // _dependencies.xml, the second has a capital D. Both files exist and are valid, so b.dll
        // can stay untagged only because of the name.
        m_temp.Write("_dependencies.xml", R"(<EngineDependencies><Dependency path="a.dll" optional="true"/></EngineDependencies>)");
        m_temp.Write("x_Dependencies.xml", R"(<EngineDependencies><Dependency path="b.dll" optional="true"/></EngineDependencies>)");
        // The engine root is the temp folder, which has no default exclude file, wherever the tests run from.
        ASSERT_EQ(VQ::Interface<VQ::SettingsRegistryInterface>::Get(), nullptr);
        // Declared before the component, so the registry with the engine root outlives it.
        VqFrameworkTest::ScopedSettingsRegistry registry;
        ASSERT_TRUE(registry->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", VQStd::string_view(m_temp.Path())));
        ExposedExcludeComponent component;
        {
            VqTest::RecordingTrace trace;
            component.Activate();
            ASSERT_EQ(trace.Errors().size(), 2u) << "the query manager's and the component's";
            // Searching backwards from position 0 can only match at the very start, so this tests
            // for a prefix. Index 1 is the component's own error, which follows the query
            // manager's.
            EXPECT_EQ(trace.Errors()[1].rfind("FileTagQueryComponent: Not able to load default exclude file (", 0), 0u);
            EXPECT_NE(trace.Errors()[1].find("Assets/Engine/exclude.filetag)"), std::string::npos);
        }
        const std::string exact = m_temp.Path("_dependencies.xml");
        // The failed default load must not stop the component from taking these. The last name in
        // the list lacks the underscore, and the temp folder has no file under it.
        component.LoadEngineDependencyFiles({ exact.c_str(), m_temp.Path("x_Dependencies.xml").c_str(), "dependencies.xml" });
        const auto tagged = [](const char* path)
        {
            bool matched = false;
            QueryFileTagsEventBus::EventResult(matched, static_cast<int>(FileTagType::Exclude), &QueryFileTagsEvent::Match, VQStd::string(path),
                VQStd::vector<VQStd::string>{ "ignore", "productdependency" });
            return matched;
        };
        EXPECT_TRUE(tagged("a.dll"));
        EXPECT_FALSE(tagged("b.dll")) << "a capital D is another name";
        {
            // Keeps whatever the second activation reports out of the test's result; the errors
            // are not counted this time.
            VqTest::RecordingTrace trace;
            component.Activate(); // a second time: what was loaded stays
        }
        EXPECT_TRUE(tagged("a.dll"));
        component.Deactivate();
        EXPECT_FALSE(QueryFileTagsEventBus::HasHandlers(static_cast<int>(FileTagType::Exclude)));
    }

    // The active component hears the catalog: once it has loaded, every engine-dependency file it lists is
    // taken, and so is one added or changed later; an inactive one hears nothing.
    TEST_F(FileTagTest, TheExcludeComponentTakesTheEngineDependencyFilesTheCatalogNames)
    {
        // Both files are on disk from the start, so what gets tagged depends on what the catalog
        // announces and not on what the folder holds.
        const std::string listed = m_temp.Path("first_dependencies.xml");
        const std::string added = m_temp.Path("later_dependencies.xml");
        m_temp.Write("first_dependencies.xml", R"(<EngineDependencies><Dependency path="first.dll" optional="true"/></EngineDependencies>)");
        m_temp.Write("later_dependencies.xml", R"(<EngineDependencies><Dependency path="later.dll" optional="true"/></EngineDependencies>)");
        const VQ::Data::AssetId addedId(VQ::Uuid::CreateName("later"), 0);
        // Stands in for the asset catalog. It answers the two questions the test needs: the list
        // of registered paths, and the path of one known id, with an empty string for any other
        // id.
        struct Catalog : VQ::Data::AssetCatalogRequestBus::Handler
        {
            VQStd::vector<VQStd::string> m_paths;
            VQ::Data::AssetId m_addedId;
            VQStd::string m_addedPath;
            VQStd::vector<VQStd::string> GetRegisteredAssetPaths() override { return m_paths; }
            VQStd::string GetAssetPathById(const VQ::Data::AssetId& id) override { return id == m_addedId ? m_addedPath : VQStd::string(); }
        } catalog;
        // The list mixes an ordinary asset with one dependency file and leaves out the later file,
        // which is known only by its id.
        catalog.m_paths = { "textures/stone.dds", listed.c_str() };
        catalog.m_addedId = addedId;
        catalog.m_addedPath = added.c_str();
        // The catalog has to be on the bus before the component hears that it has loaded, because
        // the list of paths is fetched from here.
        catalog.BusConnect();

        VqFrameworkTest::ScopedSettingsRegistry registry;
        ASSERT_TRUE(registry->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", VQStd::string_view(m_temp.Path())));
        const auto tagged = [](const char* path)
        {
            bool matched = false;
            QueryFileTagsEventBus::EventResult(matched, static_cast<int>(FileTagType::Exclude), &QueryFileTagsEvent::Match, VQStd::string(path),
                VQStd::vector<VQStd::string>{ "ignore", "productdependency" });
            return matched;
        };
        ExposedExcludeComponent component;
        {
            VqTest::RecordingTrace trace; // no default exclude file here
            component.Activate();
        }
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogLoaded, "catalog");
        EXPECT_TRUE(tagged("first.dll"));
        // The later file exists but the catalog has not listed it, so its dependency must not be
        // tagged yet.
        EXPECT_FALSE(tagged("later.dll"));
        // The event carries only an id. The path behind it comes from GetAssetPathById, and that
        // path decides whether the file is taken.
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetAdded, addedId);
        EXPECT_TRUE(tagged("later.dll"));

        component.Deactivate();
        EXPECT_FALSE(VqFramework::AssetCatalogEventBus::HasHandlers()) << "a component that is not active hears no catalog";
        // The catalog is a local object, so it leaves the bus explicitly before it goes out of
        // scope.
        catalog.BusDisconnect();
    }

    // What the manager's exclude set shows: every entry's key, pattern type and tags.
    std::string ExcludeSet(FileTagManager& manager)
    {
        // Builds one line of text in key order, so two sets are equal exactly when their texts are
        // compared equal in a plain string check. A wildcard *.dds with one tag gives
        // "*.dds(1):texture,;", and an empty set gives an empty string.
        std::string text;
        for (const auto& [key, data] : manager.GetFileTagAsset(FileTagType::Exclude)->m_fileTagMap)
        {
            text += std::string(key.c_str()) + "(" + std::to_string(static_cast<int>(data.m_filePatternType)) + "):";
            for (const VQStd::string& tag : data.m_fileTags)
            {
                text += std::string(tag.c_str()) + ",";
            }
            text += ";";
        }
        return text;
    }

    // Adding a pattern's tags is the start and removing them its inverse. Every manager already holds
    // "*.png", so that the add that fails (the key under another pattern type) has an entry to be
    // refused on, and a removal that wiped the set would show.
    TEST_F(FileTagTest, AddingAndRemovingPatternTagsHoldThroughEveryOrderOfTheLifecycleMatrix)
    {
        VqTest::LifecycleCalls<FileTagManager> calls;
        // Each manager comes with the *.png entry in place. EXPECT_TRUE is used because the lambda
        // returns a value, which the plain return inside ASSERT_TRUE would not allow.
        calls.make = []
        {
            auto manager = std::make_unique<FileTagManager>();
            EXPECT_TRUE(manager->AddFilePatternTags("*.png", FilePatternType::Wildcard, FileTagType::Exclude, { "image" }).IsSuccess());
            return manager;
        };
        // Adds "Texture" with a capital while the inverse removes "texture", so the pair cancels
        // out only because tags are folded on the way in.
        calls.start = [](FileTagManager& manager)
        { return manager.AddFilePatternTags("*.dds", FilePatternType::Wildcard, FileTagType::Exclude, { "Texture" }).IsSuccess(); };
        // The outcome is dropped on purpose: a removal with nothing to remove is refused, and here
        // only the state it leaves behind matters.
        calls.stop = [](FileTagManager& manager)
        { manager.RemoveFilePatternTags("*.dds", FilePatternType::Wildcard, FileTagType::Exclude, { "texture" }); };
        calls.state = [](FileTagManager& manager) { return ExcludeSet(manager); };
        // The key is already held as Wildcard, so adding it as Regex has to fail and leave the
        // entry with its type and its single tag.
        calls.failingStart = [](FileTagManager& manager)
        { return manager.AddFilePatternTags("*.png", FilePatternType::Regex, FileTagType::Exclude, { "texture" }).IsSuccess(); };
        VqTest::RunLifecycleMatrix(calls);
    }

    // What the matrix's state cannot show: the second add and the second removal say what they found,
    // the removal without the add is a refusal, and the manager still answers its bus afterwards.
    TEST_F(FileTagTest, TheRepeatedAddAndRemovalOfTagsSayWhatTheyFound)
    {
        FileTagManager manager;
        // Comes before any add, so that the refusal is that of a new manager and not of one whose
        // entry was removed.
        const TagOutcome removedFirst = manager.RemoveFilePatternTags("*.dds", FilePatternType::Wildcard, FileTagType::Exclude, { "texture" });
        EXPECT_FALSE(removedFirst.IsSuccess()) << "a removal without the add";

        ASSERT_TRUE(manager.AddFilePatternTags("*.dds", FilePatternType::Wildcard, FileTagType::Exclude, { "texture" }).IsSuccess());
        const TagOutcome addedAgain = manager.AddFilePatternTags("*.dds", FilePatternType::Wildcard, FileTagType::Exclude, { "texture" });
        ASSERT_TRUE(addedAgain.IsSuccess());
        EXPECT_NE(std::string(addedAgain.GetValue().c_str()).find("already present"), std::string::npos) << addedAgain.GetValue().c_str();
        // The repeated add leaves one entry with one tag; the 1 in brackets is the number of the
        // wildcard pattern type.
        EXPECT_EQ(ExcludeSet(manager), "*.dds(1):texture,;");

        ASSERT_TRUE(manager.RemoveFilePatternTags("*.dds", FilePatternType::Wildcard, FileTagType::Exclude, { "texture" }).IsSuccess());
        EXPECT_FALSE(manager.RemoveFilePatternTags("*.dds", FilePatternType::Wildcard, FileTagType::Exclude, { "texture" }).IsSuccess())
            << "the second removal finds the entry gone";
        // An empty text means the entry itself is gone. An entry that had only lost its tags would
        // still show as "*.dds(1):;".
        EXPECT_EQ(ExcludeSet(manager), "");

        // Preset to a failure, so success can only come from the manager answering the call.
        TagOutcome viaBus = TagOutcome::Failure("no handler");
        FileTagsEventBus::BroadcastResult(viaBus, &FileTagsEvent::AddFileTags, VQStd::string(m_temp.Path("a.txt").c_str()), FileTagType::Exclude,
            VQStd::vector<VQStd::string>{ "ignore" });
        EXPECT_TRUE(viaBus.IsSuccess()) << "the manager no longer answers its bus";
    }

    // Load, its repeat and its failures, in every order: a failed load changes nothing, a second load of
    // the same file leaves one load's tags, a load after a failure works, and the destroyed query no
    // longer answers its bus.
    TEST_F(FileTagTest, LoadsRepeatedAndAfterTheirOwnFailureLeaveOneLoadsTags)
    {
        const std::string stone = m_temp.Path("textures/stone.dds");
        {
            FileTagManager manager;
            ASSERT_TRUE(manager.AddFileTags(stone.c_str(), FileTagType::Exclude, { "Ignore" }).IsSuccess());
            // The pattern has no folder and still applies to the absolute path of the stone
            // texture, as the star covers the folders as well.
            ASSERT_TRUE(manager.AddFilePatternTags("*.dds", FilePatternType::Wildcard, FileTagType::Exclude, { "texture" }).IsSuccess());
            ASSERT_TRUE(manager.Save(FileTagType::Exclude, m_temp.Path("good.filetag").c_str()));
        }
        // The text breaks off inside an element. The stream is a temporary that is destroyed at
        // the end of the statement, which flushes and closes the file before the first load.
        std::ofstream(m_temp.Path("bad.filetag")) << "<ObjectStream version=\"3\"><Class name=";

        const std::vector<std::string> loaded{ "ignore", "texture" };
        // The files and the results of a row are read in step, so both lists need the same length.
        // A row's tags are what must remain after its last load.
        const struct
        {
            const char* m_name;
            std::vector<std::string> m_files;
            std::vector<bool> m_results;
            std::vector<std::string> m_tags;
        } rows[] = {
            { "the load twice", { "good", "good" }, { true, true }, loaded },
            { "the load after a missing file", { "missing", "good" }, { false, true }, loaded },
            { "the load after a file that does not parse", { "bad", "good" }, { false, true }, loaded },
            { "a missing file after the load", { "good", "missing" }, { true, false }, loaded },
            { "a file that does not parse after the load", { "good", "bad" }, { true, false }, loaded },
            { "a failed load alone", { "bad" }, { false }, {} },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            // The recorder takes the errors that the failing loads report. They are expected here
            // and not counted.
            VqTest::RecordingTrace trace;
            // Held by pointer so that the row can destroy the query halfway through and then ask
            // the bus again.
            auto query = std::make_unique<FileTagQueryManager>(FileTagType::Exclude);
            for (size_t i = 0; i < row.m_files.size(); ++i)
            {
                EXPECT_EQ(query->Load(m_temp.Path(row.m_files[i] + ".filetag").c_str()), row.m_results[i]) << row.m_files[i];
            }
            EXPECT_EQ(Tags(query->GetTags(stone.c_str())), row.m_tags);
            // Asked a second time over the bus, which has to give the same tags as the direct
            // call.
            TagSet viaBus;
            QueryFileTagsEventBus::EventResult(viaBus, static_cast<int>(FileTagType::Exclude), &QueryFileTagsEvent::GetTags, VQStd::string(stone.c_str()));
            EXPECT_EQ(Tags(viaBus), row.m_tags);

            query.reset(); // the destructor while loaded
            // A bus call without a handler leaves the result as it was, so the marker survives
            // only if nobody answers. An empty set would not do, because a live query without tags
            // returns that too.
            TagSet afterwards{ "untouched" };
            QueryFileTagsEventBus::EventResult(
                afterwards, static_cast<int>(FileTagType::Exclude), &QueryFileTagsEvent::GetTags, VQStd::string(stone.c_str()));
            EXPECT_EQ(Tags(afterwards), std::vector<std::string>{ "untouched" }) << "a destroyed query still answered";
        }
    }
} // namespace
