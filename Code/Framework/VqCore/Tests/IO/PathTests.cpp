/*
 * Checks the path types purely on text, without touching the file system, mostly through tables
 * that pair an input and its preferred separator with the expected result. The separator passed
 * with each path selects the rules, so drive and server forms are tested on any host. Many tables
 * run the same row through several types, Path, PathView and FixedMaxPath, which must agree. Tests
 * of refused operations first create a RecordingTrace, then read the asserts it has gathered;
 * those counts build up over a test, so the order of the statements matters there.
 */
#include <VqCore/IO/Path/Path.h>

#include "Common/DecimalCommaLocale.h"
#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

namespace VQ::IO
{
    // Paths are ranges of paths; print them as text rather than part by part.
    void PrintTo(const PathView& path, std::ostream* os) { *os << '\'' << path.Native() << '\''; }
    // GoogleTest finds PrintTo through the namespace of its argument, so these overloads have to
    // stay in the namespace of the path types. A part of a path is itself a path, so a printer
    // that walked the parts would have no natural end.
    template<class S, std::size_t M>
    void PrintTo(const BasicPath<S, M>& path, std::ostream* os) { *os << '\'' << path.Native() << '\''; }
} // namespace VQ::IO

namespace PathTests
{
    using VQ::IO::FixedMaxPath;
    using VQ::IO::Path;
    using VQ::IO::PathView;
    // The separator is more than a character to write. With the slash, "C:" is an ordinary name
    // and letter case counts; with the backslash, drives and "//server" names are roots and case
    // is folded.
    constexpr char Slash = '/';
    constexpr char Backslash = '\\';

    // Copies the text, so that a collected part does not depend on the iterator or the temporary
    // it came from.
    std::string Text(const PathView& view) { return std::string(view.Native()); }

    TEST(Path, PartsReadForwardAndBackward)
    {
        // The root directory is a part of its own and is given as the preferred separator, not as
        // written: "\a\b" with the slash starts with "/", and "/x" with the backslash starts with
        // "\". Repeated and trailing separators yield no empty parts.
        struct Case { const char* text; char separator; std::vector<std::string> parts; };
        const Case cases[] = {
            {"a/b/", Slash, {"a", "b"}},
            {"/a//b", Slash, {"/", "a", "b"}},
            {"\\a\\b", Slash, {"/", "a", "b"}},
            {"///", Slash, {"/"}},
            {"C:/x", Slash, {"C:", "x"}},
            {"C:\\x", Backslash, {"C:", "\\", "x"}},
            {"C:x", Backslash, {"C:", "x"}},
            {"//server/share", Backslash, {"//server", "\\", "share"}},
            {"//server", Backslash, {"//server"}},
            {"\\\\?\\C:\\x", Backslash, {"\\\\?", "\\", "C:", "x"}},
            {"/x", Backslash, {"\\", "x"}},
            {"", Slash, {}},
        };
        for (const Case& c : cases)
        {
            const PathView view(c.text, c.separator);
            std::vector<std::string> forward;
            for (const PathView& part : view)
            {
                forward.push_back(Text(part));
            }
            EXPECT_EQ(forward, c.parts) << c.text;

            std::vector<std::string> backward;
            // The end iterator refers to no part, so the loop steps back before it reads. This
            // also makes the empty path end at once, since its begin equals its end.
            for (auto it = view.end(); it != view.begin();)
            {
                --it;
                // Inserting at the front undoes the reversal, so one expected list serves both
                // directions: "/a//b" is visited as b, a, / and stored as /, a, b.
                backward.insert(backward.begin(), Text(*it));
            }
            EXPECT_EQ(backward, c.parts) << c.text;

            const Path path(c.text, c.separator);
            std::vector<std::string> owned;
            for (const Path& part : path)
            {
                // Parts taken from an owning path prefer the slash even when the path was built
                // with the backslash. Their text is not affected: the root directory of "C:\x"
                // still reads "\".
                EXPECT_EQ(part.PreferredSeparator(), Slash);
                owned.push_back(Text(part));
            }
            EXPECT_EQ(owned, c.parts) << c.text;
        }
    }

    // Splits each path into its named pieces. Trailing separators do not count as an empty
    // filename: "a/b/" has the filename "b" and the parent "a".
    TEST(Path, Decomposition)
    {
        struct Case
        {
            const char* text; char separator;
            // RootDirectory gives the preferred separator, while RootPath keeps the text as
            // written. So "/a/b" with the backslash has the root directory "\" but the root path
            // "/", and "//a.tar.gz" with the slash has "/" and "//".
            const char* rootName; const char* rootDirectory; const char* rootPath; const char* relativePath;
            // The parent of a bare root is the root itself ("/", "C:", "//srv"), so a loop that
            // climbs by ParentPath must stop when the path no longer changes. A root directory
            // alone does not make a path absolute under the backslash: "/a/b" names no drive and
            // is relative, as is "C:x", while "//srv" is absolute without a root directory.
            const char* parentPath; const char* filename; const char* stem; const char* extension; bool relative;
        };
        // The extension starts at the last dot, so "a.tar.gz" splits into "a.tar" and ".gz". A dot
        // that opens the name starts no extension, and ".." is a name without one.
        const Case cases[] = {
            {"a/b/", Slash, "", "", "", "a/b", "a", "b", "b", "", true},
            {"a/b/c", Slash, "", "", "", "a/b/c", "a/b", "c", "c", "", true},
            {"/a", Slash, "", "/", "/", "a", "/", "a", "a", "", false},
            {"//a.tar.gz", Slash, "", "/", "//", "a.tar.gz", "//", "a.tar.gz", "a.tar", ".gz", false},
            {"a", Slash, "", "", "", "a", "", "a", "a", "", true},
            {"/", Slash, "", "/", "/", "", "/", "", "", "", false},
            {"", Slash, "", "", "", "", "", "", "", "", true},
            {"x/.profile", Slash, "", "", "", "x/.profile", "x", ".profile", ".profile", "", true},
            {"x/a.", Slash, "", "", "", "x/a.", "x", "a.", "a", ".", true},
            {"x/..", Slash, "", "", "", "x/..", "x", "..", "..", "", true},
            {"C:/x", Slash, "", "", "", "C:/x", "C:", "x", "x", "", true},
            {"C:\\x", Backslash, "C:", "\\", "C:\\", "x", "C:\\", "x", "x", "", false},
            {"C:x", Backslash, "C:", "", "C:", "x", "C:", "x", "x", "", true},
            {"C:", Backslash, "C:", "", "C:", "", "C:", "", "", "", true},
            {"/a/b", Backslash, "", "\\", "/", "a/b", "/a", "b", "b", "", true},
            {"//srv/s/f.txt", Backslash, "//srv", "\\", "//srv/", "s/f.txt", "//srv/s", "f.txt", "f", ".txt", false},
            {"//srv", Backslash, "//srv", "", "//srv", "", "//srv", "", "", "", false},
        };
        for (const Case& c : cases)
        {
            const Path path(c.text, c.separator);
            EXPECT_EQ(Text(path.RootName()), c.rootName) << c.text;
            EXPECT_EQ(Text(path.RootDirectory()), c.rootDirectory) << c.text;
            EXPECT_EQ(Text(path.RootPath()), c.rootPath) << c.text;
            EXPECT_EQ(Text(path.RelativePath()), c.relativePath) << c.text;
            EXPECT_EQ(Text(path.ParentPath()), c.parentPath) << c.text;
            EXPECT_EQ(Text(path.Filename()), c.filename) << c.text;
            EXPECT_EQ(Text(path.Stem()), c.stem) << c.text;
            EXPECT_EQ(Text(path.Extension()), c.extension) << c.text;
            EXPECT_EQ(path.IsRelative(), c.relative) << c.text;
            // A lone dot counts: "x/a." has the extension ".", so HasExtension is true although
            // nothing follows the dot.
            EXPECT_EQ(path.HasExtension(), c.extension[0] != '\0') << c.text;
            EXPECT_EQ(path.ParentPath().PreferredSeparator(), c.separator);
        }
    }

    TEST(Path, JoiningParts)
    {
        struct Case { const char* base; char separator; const char* operand; const char* expected; };
        // An absolute operand replaces the base, and an operand with only a root directory keeps
        // the drive: "C:\a" joined with "\b" gives "C:\b". A different drive replaces the base
        // even without a root, but the same drive, compared without case, is dropped from the
        // operand, so "c:b" lands in "C:\a\b". No separator is put after an empty base, after one
        // that already ends in a separator, or after a bare drive, where "C:\x" would mean
        // something other than "C:x".
        const Case cases[] = {
            {"a", Slash, "/b", "/b"},
            {"a", Slash, "\\b", "\\b"},
            {"a/", Slash, "b", "a/b"},
            {"a", Slash, "b", "a/b"},
            {"", Slash, "b", "b"},
            {"a", Slash, "", "a"},
            {"a", Slash, "C:b", "a/C:b"},
            {"C:", Backslash, "x", "C:x"},
            {"//server", Backslash, "x", "//server\\x"},
            {"C:\\a", Backslash, "D:\\b", "D:\\b"},
            {"C:\\a", Backslash, "D:b", "D:b"},
            {"C:\\a", Backslash, "c:b", "C:\\a\\b"},
            {"C:\\a", Backslash, "\\b", "C:\\b"},
            {"C:\\a", Backslash, "//srv/x", "//srv/x"},
            {"a", Backslash, "b", "a\\b"},
        };
        for (const Case& c : cases)
        {
            Path path(c.base, c.separator);
            path /= c.operand;
            EXPECT_EQ(path.Native(), c.expected) << c.base << " / " << c.operand;
            // The same rows go through the copying operator on the bounded type, so joining in
            // place and joining into a new path are held to one table.
            const FixedMaxPath fixed = FixedMaxPath(c.base, c.separator) / c.operand;
            EXPECT_EQ(fixed.Native(), c.expected) << c.base << " / " << c.operand;
        }
        Path path("a/b");
        // The operand comes from the path being changed, so the join must not lose it while it
        // rewrites text the operand may refer to.
        path /= path.Filename();
        EXPECT_EQ(path.Native(), "a/b/b");
        path.Append('c');
        EXPECT_EQ(path.Native(), "a/b/b/c");
        // The cast selects the character pointer form. A null operand joins like an empty one and
        // adds no separator.
        path /= static_cast<const char*>(nullptr);
        EXPECT_EQ(path.Native(), "a/b/b/c");
    }

    TEST(Path, NormalForm)
    {
        struct Case { const char* text; char separator; const char* expected; };
        // A ".." cancels the name before it. With no name left it stays in a relative path
        // ("a/../../b" gives "../b") but disappears at a root ("/../a" gives "/a"). "C:.." keeps
        // it, because a drive without a root directory is still relative. A path that cancels out
        // entirely becomes empty rather than ".". Under the backslash a drive in the middle starts
        // the result again.
        const Case cases[] = {
            {"a/./b/../c", Slash, "a/c"},
            {"../a", Slash, "../a"},
            {"a/../../b", Slash, "../b"},
            {"/..", Slash, "/"},
            {"/../a", Slash, "/a"},
            {"a/..", Slash, ""},
            {".", Slash, ""},
            {"a\\b", Slash, "a/b"},
            {"a//b///", Slash, "a/b"},
            {"C:/a/../b", Backslash, "C:\\b"},
            {"C:..", Backslash, "C:.."},
            {"a/C:/b", Backslash, "C:\\b"},
            {"C:\\a\\C:\\b", Backslash, "C:\\b"},
            {"//srv/a/../b", Backslash, "//srv\\b"},
        };
        for (const Case& c : cases)
        {
            const Path path(c.text, c.separator);
            const Path normal = path.NormalizedCopy();
            EXPECT_EQ(normal.Native(), c.expected) << c.text;
            EXPECT_EQ(normal.PreferredSeparator(), c.separator);
            EXPECT_EQ(PathView(c.text, c.separator).NormalizedCopy().Native(), c.expected) << c.text;
        }
    }

    TEST(Path, CompareIgnoresDotsAndFoldsCaseOnlyWithoutTheSlash)
    {
        EXPECT_EQ(Path("a/./b").Compare("a/b"), 0);
        EXPECT_EQ(Path("a//b/"), Path("a/b"));
        EXPECT_EQ(Path("A\\B", Backslash), Path("a\\b", Backslash));
        EXPECT_NE(Path("A/B"), Path("a/b"));
        // Case is folded when both sides use the backslash. Here the view has the default
        // separator, so the difference in case counts.
        EXPECT_NE(Path("A\\B", Backslash), PathView("a\\b"));
        EXPECT_LT(Path("a/b"), Path("a/c"));
        EXPECT_LT(Path("a"), Path("a/b"));
        // A rooted path sorts after a relative one, although the slash character itself comes
        // before 'b'.
        EXPECT_GT(Path("/a"), Path("b"));
        EXPECT_LT(Path("ab"), Path("b"));
        // The type of the argument matters: a string is compared with case folded as this path
        // does, while the same text given as a string_view is compared with case.
        EXPECT_EQ(Path("x\\Y", Backslash).Compare(VQStd::string("X/y")), 0);
        EXPECT_NE(Path("x\\Y", Backslash).Compare(VQStd::string_view("X/y")), 0);
    }

    TEST(Path, HashFollowsEquality)
    {
        // Recomputes the hash of a single part independently, so that the exact value can be
        // checked and not just the agreement of two paths.
        auto fnv = [](const char* text)
        {
            VQ::u64 hash = 0xcbf29ce484222325ull;
            for (; *text; ++text)
            {
                // Going through signed char fixes the result for bytes above 127 whether plain
                // char is signed or not: the byte E9 becomes -23 and sets the high bits too. The
                // xor comes before the multiplication; swapping them gives other values.
                hash ^= static_cast<VQ::u64>(static_cast<VQ::s64>(static_cast<signed char>(*text)));
                hash *= 0x100000001b3ull;
            }
            return hash;
        };
        EXPECT_EQ(hash_value(Path()), 0u);
        // Pins the exact value for one part. The remaining checks compare two hashes and would
        // miss a change that moved both alike.
        EXPECT_EQ(hash_value(Path("a")), static_cast<std::size_t>(fnv("a") + 0x9e3779b9));
        EXPECT_EQ(std::hash<Path>{}(Path("a//b/")), std::hash<Path>{}(Path("a/b")));
        EXPECT_EQ(hash_value(Path("A\\B", Backslash)), hash_value(Path("a/b", Backslash)));
        // The root directory hashes the same whichever separator stands for it.
        EXPECT_EQ(hash_value(Path("/x")), hash_value(Path("\\x", Backslash)));
        EXPECT_NE(hash_value(Path("A/B")), hash_value(Path("a/b")));
        EXPECT_NE(hash_value(Path("a/b")), hash_value(Path("b/a")));
    }

    // Case-insensitive paths compare by ASCII case alone; their hash must too, or under a process locale whose tolower
    // keeps 'I' (a host that adopted a Turkish user's) equal paths land in different buckets of a hashed container.
    TEST(Path, CaseInsensitiveHashFoldsOnlyAToZWhateverTheProcessLocale)
    {
        // Taken before the locale changes, as the reference for both hashes computed under it.
        const std::size_t lower = hash_value(Path("images\\icon.png", Backslash));
        const VqTest::ScopedTurkishLocale turkish;
        // Stops here when the locale could not be set, since the checks below would then pass
        // without testing anything.
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        ASSERT_EQ(Path("IMAGES\\Icon.PNG", Backslash), Path("images\\icon.png", Backslash));
        EXPECT_EQ(hash_value(Path("IMAGES\\Icon.PNG", Backslash)), lower);
        EXPECT_EQ(hash_value(Path("images\\icon.png", Backslash)), lower);
    }

    // Comparison skips "." parts, so paths that differ only by them are one key of a hashed container.
    TEST(Path, HashSkipsDotPartsAsComparisonDoes)
    {
        const std::pair<const char*, const char*> equalPairs[] = {
            {"a/./b", "a/b"}, {"./a", "a"}, {"a/.", "a"}, {".", ""}, {"/./x/./", "/x"}, {"a/./././b/.", "a/b"},
        };
        for (const auto& [dotted, plain] : equalPairs)
        {
            SCOPED_TRACE(dotted);
            ASSERT_EQ(Path(dotted), Path(plain));
            EXPECT_EQ(hash_value(Path(dotted)), hash_value(Path(plain)));
            // A lookup needs both a matching hash and equality, so this checks the two together as
            // a container uses them.
            std::unordered_set<Path> keys{ Path(plain) };
            EXPECT_EQ(keys.count(Path(dotted)), 1u);
        }
        EXPECT_NE(hash_value(Path("a/../b")), hash_value(Path("b"))) << "\"..\" is a part of its own";
    }

    TEST(Path, ModifiersKeepTheRestOfThePath)
    {
        struct Case { const char* text; const char* extension; const char* expected; };
        // The dot is added when the new extension lacks one, and an empty extension removes the
        // old one with its dot. A trailing separator survives: "a/b.txt/" becomes "a/b.png/".
        // ".profile" has no extension to replace, so the new one is added after the whole name.
        const Case cases[] = {
            {"a/b.txt", "png", "a/b.png"},
            {"a/b.txt", ".png", "a/b.png"},
            {"a/b.txt", "", "a/b"},
            {"a/b", "png", "a/b.png"},
            {"a/b.txt/", "png", "a/b.png/"},
            {"a/.profile", "x", "a/.profile.x"},
            {"", "png", ".png"},
        };
        for (const Case& c : cases)
        {
            Path path(c.text);
            EXPECT_EQ(path.ReplaceExtension(c.extension).Native(), c.expected) << c.text;
        }
        Path path("a/b/c");
        EXPECT_EQ(path.ReplaceFilename("d").Native(), "a/b/d");
        // Works on the "a/b/d" left by the line before, and leaves no trailing separator.
        EXPECT_EQ(path.RemoveFilename().Native(), "a/b");
        Path trailing("a/b/");
        EXPECT_EQ(trailing.RemoveFilename().Native(), "a");
        Path self("a/b");
        // The new name is taken from the path itself, so it must still be intact when the old
        // filename is cut off.
        EXPECT_EQ(self.ReplaceFilename(self.Filename()).Native(), "a/b");

        Path windows("a/b\\c", Backslash);
        EXPECT_EQ(windows.AsPosix(), "a/b/c");
        EXPECT_EQ(windows.MakePreferred().Native(), "a\\b\\c");
        Path posix("a\\b");
        EXPECT_EQ(posix.MakePreferred().Native(), "a/b");

        Path appended("a");
        // Assigning a single character extends the text without a separator, while assigning a
        // view or a string, as below, replaces it.
        appended = 'x';
        EXPECT_EQ(appended.Native(), "ax");
        appended = PathView("q", Backslash);
        EXPECT_EQ(appended.PreferredSeparator(), Backslash);
        // A view brings its separator along; plain text has none to give, so the backslash from
        // the previous assignment remains.
        appended = "r";
        EXPECT_EQ(appended.PreferredSeparator(), Backslash);
        EXPECT_EQ(appended.Native(), "r");
    }

    TEST(Path, RelativeFormAndProximate)
    {
        struct Case { const char* path; const char* base; char separator; const char* expected; };
        // Leading parts in common are dropped, each base part left over becomes "..", and the rest
        // of the path follows: "/a/b" against "/a/c/d" shares "/" and "a", leaves "c" and "d", and
        // gives "../../b". Equal paths give ".", so an empty result is free to mean that no
        // relative form exists: one side is rooted, the drives differ, or the base climbs above
        // its start, as "b/../.." does with one name against two steps up.
        const Case cases[] = {
            {"a/b/c", "a", Slash, "b/c"},
            {"a", "a/b", Slash, ".."},
            {"a/b", "c", Slash, "../a/b"},
            {"a/b", "a/b", Slash, "."},
            {"/a", "b", Slash, ""},
            {"a", "/b", Slash, ""},
            {"/a/b", "/a/c/d", Slash, "../../b"},
            {"a", "b/../..", Slash, ""},
            {"a/b", "a/./c", Slash, "../b"},
            {"C:\\A\\b", "c:\\a", Backslash, "b"},
            {"C:\\a", "D:\\a", Backslash, ""},
            {"A/b", "a", Slash, "../A/b"},
        };
        for (const Case& c : cases)
        {
            const Path path(c.path, c.separator);
            const PathView base(c.base, c.separator);
            EXPECT_EQ(path.RelativeToBase(base).Native(), c.expected) << c.path << " against " << c.base;
            EXPECT_EQ(PathView(c.path, c.separator).RelativeToBase(base).Native(), c.expected) << c.path;
            // An empty expectation marks the rows without a relative form, and there
            // LexicallyProximate falls back to the path unchanged.
            const char* proximate = c.expected[0] ? c.expected : c.path;
            EXPECT_EQ(path.LexicallyProximate(base).Native(), proximate) << c.path;
        }
    }

    TEST(Path, StartsWithPathParts)
    {
        struct Case { const char* path; const char* base; char separator; bool expected; };
        // Whole parts are matched, so "/a/bc" does not start with "/a/b" although its text does.
        // An empty base is the start of relative paths but not of absolute ones: it matches "C:a"
        // and not "C:\a".
        const Case cases[] = {
            {"/a/b/c", "/a/b", Slash, true},
            {"/a/b/c", "/a/./b/", Slash, true},
            {"/a/bc", "/a/b", Slash, false},
            {"/a/b", "/a/b/c", Slash, false},
            {"a/b", "/a", Slash, false},
            {"a/b", "", Slash, true},
            {"/a/b", "", Slash, false},
            {"C:\\a", "", Backslash, false},
            {"C:a", "", Backslash, true},
            {"", "", Slash, true},
            {"", "a", Slash, false},
            {"C:\\A\\b", "c:\\a", Backslash, true},
            {"/A/b", "/a", Slash, false},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Path(c.path, c.separator).StartsWithPathParts(PathView(c.base, c.separator)), c.expected)
                << c.path << " starts with " << c.base;
        }
    }

    TEST(Path, FileUris)
    {
        struct Case { const char* text; char separator; const char* uri; };
        // Relative paths have no URI. The path is normalized before it is encoded, so the "a:b"
        // that ".." cancels leaves no trace. A colon inside a name is encoded, the one after a
        // drive is not. A server name takes the host position after two slashes, and the "\\?\"
        // prefix is dropped.
        const Case cases[] = {
            {"a/b", Slash, ""},
            {"/tmp/x y", Slash, "file:///tmp/x%20y"},
            {"/tmp/./a:b/../c~_-.d", Slash, "file:///tmp/c~_-.d"},
            {"/a:b", Slash, "file:///a%3Ab"},
            {"/\xE9", Slash, "file:///%E9"},
            {"C:\\a b", Backslash, "file:///C:/a%20b"},
            {"//server/share/x", Backslash, "file://server/share/x"},
            {"\\\\?\\C:\\x", Backslash, "file:///C:/x"},
            {"\\\\.\\pipe\\x", Backslash, "file://./pipe/x"},
            {"C:x", Backslash, ""},
        };
        for (const Case& c : cases)
        {
            const Path path(c.text, c.separator);
            EXPECT_EQ(path.AsUri(), c.uri) << c.text;
            EXPECT_EQ(path.StringAsUri(), c.uri) << c.text;
            EXPECT_EQ(PathView(c.text, c.separator).FixedMaxPathStringAsUri(), c.uri) << c.text;
        }
        // Percent-encoding that would not fit in 1024 characters gives no URI at all.
        VqTest::RecordingTrace capture;
        // The path itself is short enough at 401 characters, but each space turns into three,
        // which makes 1200 characters before the scheme and the slashes are added.
        const Path wide("/" + VQStd::string(400, ' '));
        EXPECT_EQ(wide.StringAsUri(), "");
        EXPECT_EQ(capture.Asserts().size(), 1u);
    }

    TEST(Path, FixedMaxPathReportsAndKeepsItsTextWhenFull)
    {
        // Reports accumulate in this object to the end of the test, so the counts below are
        // running totals: each rejected operation adds one.
        VqTest::RecordingTrace capture;
        const VQStd::string tooLong(1025, 'x');
        const FixedMaxPath rejected(tooLong.c_str());
        EXPECT_TRUE(rejected.empty());
        // Ends the test if there is no report, so that the element read next exists.
        ASSERT_EQ(capture.Asserts().size(), 1u);
        EXPECT_EQ(capture.Asserts()[0], "New string size of 1025 cannot fit in a fixed_string of size 1024");

        FixedMaxPath nearlyFull(VQStd::string(1020, 'a'));
        // The separator fits as character 1021, but the ten letters would need 1031. The name is
        // refused whole, not cut, and the separator already written stays.
        nearlyFull /= "bcdefghijk";
        EXPECT_EQ(nearlyFull.Native(), VQStd::string(1020, 'a') + "/");
        EXPECT_EQ(capture.Asserts().size(), 2u);

        FixedMaxPath kept("keep");
        kept = tooLong;
        EXPECT_EQ(kept.Native(), "keep");
        // Replacing the extension is also refused without harm: "keep" is neither cut short nor
        // given a dot.
        kept.ReplaceExtension(PathView(tooLong));
        EXPECT_EQ(kept.Native(), "keep");
        EXPECT_EQ(capture.Asserts().size(), 4u);

        // Exactly 1024 characters fit without a report. The two additions that follow are each
        // refused and reported once, which takes the total from 4 to 6.
        FixedMaxPath full(VQStd::string(1024, 'f'));
        full = 'x';
        full /= "y";
        EXPECT_EQ(full.Native(), VQStd::string(1024, 'f'));
        EXPECT_EQ(capture.Asserts().size(), 6u);

        // The unbounded path holds the 1025 characters; it is the conversion to a fixed string
        // that fails, giving an empty result.
        EXPECT_TRUE(Path(tooLong).FixedMaxPathString().empty());
        EXPECT_EQ(capture.Asserts().size(), 7u);
        // An unbounded path takes it all.
        EXPECT_EQ(Path(tooLong).Native().size(), 1025u);
        EXPECT_EQ(capture.Asserts().size(), 7u);
    }

    TEST(Path, IteratorMisuseIsReported)
    {
        VqTest::RecordingTrace capture;
        const Path path("/a");
        auto end = path.end();
        // The iterator stays at the end after the report, so it still compares equal to a fresh
        // end.
        ++end;
        EXPECT_TRUE(end == path.end());
        auto begin = path.begin();
        --begin;
        // Stepping back from the beginning does move the iterator: it no longer equals begin and
        // refers to an empty path.
        EXPECT_TRUE(begin != path.begin());
        EXPECT_TRUE(begin->empty());
        // A default constructed iterator belongs to no path, so a step in either direction can do
        // nothing but report.
        VQ::IO::PathIterator<const PathView> singular;
        ++singular;
        --singular;
        // Compares the whole list, which fixes the wording, the order of the four misuses and that
        // each reports once.
        EXPECT_EQ(capture.Asserts(), (std::vector<std::string>{
            "attempting to increment the path end iterator is not allowed",
            "attempting to decrement the path begin iterator is not allowed",
            "attempting to increment a singular iterator (i.e a default constructed iterator)",
            "attempting to decrement a singular iterator (i.e a default constructed iterator",
        }));
    }

    TEST(Path, FormsOfMoreThan64PartsAreRefused)
    {
        VqTest::RecordingTrace capture;
        VQStd::string deep;
        // One part over the limit of 64. The result is empty rather than the first 64 parts, which
        // would name another directory.
        for (int i = 0; i < 65; ++i)
        {
            deep += "d/";
        }
        EXPECT_TRUE(Path(deep).NormalizedCopy().empty());
        ASSERT_FALSE(capture.Asserts().empty());
        EXPECT_EQ(capture.Asserts()[0], "PathIterable cannot be made out of a path with more than 64 parts");
        // Parts that cancel never count against the limit.
        VQStd::string cancelling;
        // These 200 parts never leave more than one name standing, so the limit applies to what
        // remains and not to what was read.
        for (int i = 0; i < 100; ++i)
        {
            cancelling += "d/../";
        }
        // Forgets the reports of the refused form above, so that the emptiness check covers the
        // cancelling path alone.
        capture.Clear();
        EXPECT_EQ(Path(cancelling + "x").NormalizedCopy().Native(), "x");
        EXPECT_TRUE(capture.Asserts().empty());
        // A drive inside the path starts the form again, so the parts before it no longer count.
        VQStd::string restarted;
        // The 70 names pass the limit before the drive is reached, so the refusal cannot be final
        // at that point. After the drive the form has three parts: "C:", "\" and "x".
        for (int i = 0; i < 70; ++i)
        {
            restarted += "d\\";
        }
        restarted += "C:\\x";
        EXPECT_EQ(Path(restarted, '\\').NormalizedCopy().Native(), "C:\\x");
        EXPECT_EQ(PathView(restarted, '\\').NormalizedCopy().Native(), "C:\\x");
    }
} // namespace PathTests

namespace PathTests
{
    // A form joined part by part into a fixed path can outgrow it in the middle: the part that does not
    // fit is left out, and a later part that does fit would then be joined onto the wrong parent.
    TEST(Path, FormsThatOutgrowAFixedPathAreRefusedWhole)
    {
        // In the first case the root and this name take 1001 characters. The 30 letter name would
        // bring that to 1032, past 1024, yet "/z" would fit at 1003 and end up directly under the
        // long name.
        const VQStd::string longName(1000, 'x');
        const VQStd::string deepBase = [] {
            VQStd::string base;
            // Sixty base parts turn into sixty "..", 179 characters with their separators.
            // Together with the two parts of the relative path that makes 62, under the limit of
            // 64 parts, so the refusal tested here comes from length alone.
            for (int i = 0; i < 60; ++i)
            {
                base += "p/";
            }
            return base;
        }();
        // After the 179 characters of "..", a separator and this 900 letter name need 1080, while
        // "/r" would still fit after it was left out.
        const VQStd::string longRelative = VQStd::string(900, 'q') + "/r";
        struct Case
        {
            const char* m_name;
            // Kept as a function so that the form is built inside the loop, when the trace that
            // records its reports already exists.
            std::function<FixedMaxPath()> m_form;
        };
        const std::vector<Case> cases = {
            { "normal form of a view", [&] { return PathView("/" + longName + "/" + VQStd::string(30, 'y') + "/z").NormalizedCopy(); } },
            { "relative form of a view", [&] { return PathView(longRelative).RelativeToBase(PathView(deepBase)); } },
            { "relative form of a fixed path", [&] { return FixedMaxPath(longRelative).RelativeToBase(PathView(deepBase)); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VqTest::RecordingTrace capture;
            const FixedMaxPath form = c.m_form();
            EXPECT_TRUE(form.empty()) << form.Native().size() << " characters, ending in '" << Text(form.Filename()) << "'";
            EXPECT_FALSE(capture.Asserts().empty());
        }
        // Forms that fit are joined whole as before.
        EXPECT_EQ(PathView("/" + longName + "/./z").NormalizedCopy().Native(), "/" + longName + "/z");
    }
} // namespace PathTests
