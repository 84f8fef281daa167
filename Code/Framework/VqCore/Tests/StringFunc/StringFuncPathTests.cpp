/*
 * Checks the path functions of VQ::StringFunc against tables of inputs, comparing both the text
 * produced and the returned flag, on a platform where C:/ does not count as a drive. Many of these
 * functions edit a string in place or fill an output argument, so outputs often start from a
 * marker such as old, stale or untouched, which tells a cleared output from one left alone. Fixed
 * capacity strings are tried at and beyond 1024 characters while a RecordingTrace collects the
 * assertions and warnings raised. The tests of unique names create real files and folders under
 * /tmp and remove them at the end. Each test builds its own data, so none depends on another
 * having run first.
 */
#include <VqCore/Math/Crc.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include "Common/DecimalCommaLocale.h"
#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
    namespace SFP = VQ::StringFunc::Path;
    namespace SF = VQ::StringFunc;
    using VQStd::string;

    // Under a process locale whose tolower keeps 'I' (a host that adopted a Turkish user's locale) an extension still
    // matches without the case of A to Z.
    TEST(StringFuncPath, IsExtensionIgnoresTheCaseOfAToZWhateverTheProcessLocale)
    {
        // The comparisons below mean something only while the Turkish locale is in force, so the
        // test stops here with the reason if it could not be set.
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        EXPECT_TRUE(SFP::IsExtension("settings.INI", "ini", true));
        EXPECT_TRUE(SFP::IsExtension("settings.ini", ".INI", true));
        // Without the third argument the comparison respects case, so the same kind of pair that
        // matched above is refused.
        EXPECT_FALSE(SFP::IsExtension("settings.ini", ".INI"));
    }

    TEST(StringFuncPath, Tests)
    {
        // A drive letter is not recognised here. With the second argument set, a leading separator
        // of either kind counts as the drive instead, which is why "/x" passes and "C:/x" still
        // fails.
        EXPECT_FALSE(SFP::HasDrive("C:/x"));
        EXPECT_FALSE(SFP::HasDrive("C:/x", true));
        EXPECT_FALSE(SFP::HasDrive("/x"));
        EXPECT_TRUE(SFP::HasDrive("/x", true));
        EXPECT_TRUE(SFP::HasDrive("\\x", true));
        EXPECT_FALSE(SFP::HasDrive(nullptr, true));

        // The extension is looked for in the last component only: the dot in "a.d/b" belongs to a
        // folder, and the leading dot of ".profile" starts the name itself.
        EXPECT_TRUE(SFP::HasExtension("a/b.txt"));
        EXPECT_FALSE(SFP::HasExtension("a.d/b"));
        EXPECT_FALSE(SFP::HasExtension("a/.profile"));
        EXPECT_FALSE(SFP::HasExtension(""));

        EXPECT_FALSE(SFP::IsExtension("x.TXT", "txt"));
        EXPECT_TRUE(SFP::IsExtension("x.TXT", "txt", true));
        EXPECT_TRUE(SFP::IsExtension("x.txt", ".txt"));
        // The whole extension has to match, so "tx" is not accepted as the beginning of "txt".
        EXPECT_FALSE(SFP::IsExtension("x.txt", "tx"));
        // A lone dot matches a name that has no extension, while an empty text does not match a
        // name that has one.
        EXPECT_TRUE(SFP::IsExtension("x", "."));
        EXPECT_FALSE(SFP::IsExtension("x.txt", ""));

        EXPECT_TRUE(SFP::IsRelative("a/b"));
        EXPECT_FALSE(SFP::IsRelative("/a"));
        EXPECT_FALSE(SFP::IsRelative("\\a"));
        // The empty path is not relative, although it has no leading separator either.
        EXPECT_FALSE(SFP::IsRelative(""));
    }

    TEST(StringFuncPath, ValidityNamesTheFirstBrokenRule)
    {
        struct Case { const char* path; bool drive; bool extension; bool valid; const char* error; };
        // The flags drive and extension ask for those parts to be present. "C:/a.txt" fails the
        // first because its letter is no drive here, and "/a/b" passes without the second flag but
        // fails with it. The last two messages quote the path, so a change of wording or of the
        // quoted text shows up here.
        const Case cases[] = {
            {"", false, false, false, "The path is Empty."},
            {nullptr, false, false, false, "The path is Empty."},
            {"/a/b?.txt", false, false, false, "The path has invalid characters."},
            {"/a\n", false, false, false, "The path has invalid characters."},
            {"/a\\b.txt", false, false, false, "The path has wrong separator."},
            {"C:/a.txt", true, false, false, "The path should have a drive. The path [C:/a.txt] is invalid."},
            {"/a/b", false, true, false, "The path should have the a file extension. The path [/a/b] is invalid."},
            {"/a/b.txt", false, true, true, ""},
        };
        for (const Case& c : cases)
        {
            // The stale text shows that a valid path clears the message: for "/a/b.txt" the
            // expected error is empty, not what the string held before.
            string error = "stale";
            EXPECT_EQ(SFP::IsValid(c.path, c.drive, c.extension, &error), c.valid) << (c.path ? c.path : "null");
            EXPECT_EQ(error, c.error);
        }
        // The flags and the error output can be left out, and a plain relative name is then
        // enough.
        EXPECT_TRUE(SFP::IsValid("a"));
    }

    TEST(StringFuncPath, ValidityOfTheOtherKinds)
    {
        // The three kinds differ in their separators. A database path may not end with one, a root
        // has to both start and end with one, and a relative folder has to end with one but not
        // start with one. The relative folder is also the kind that accepts an empty text.
        EXPECT_TRUE(SF::AssetDatabasePath::IsValid("a/b.txt"));
        EXPECT_FALSE(SF::AssetDatabasePath::IsValid("a/b/"));
        EXPECT_FALSE(SF::AssetDatabasePath::IsValid("a\\b"));
        EXPECT_FALSE(SF::AssetDatabasePath::IsValid(""));
        EXPECT_FALSE(SF::AssetDatabasePath::IsValid("a|b"));
        EXPECT_TRUE(SF::Root::IsValid("/data/"));
        EXPECT_FALSE(SF::Root::IsValid("data/"));
        EXPECT_FALSE(SF::Root::IsValid("/data"));
        EXPECT_FALSE(SF::Root::IsValid(nullptr));
        EXPECT_TRUE(SF::RelativePath::IsValid(""));
        EXPECT_TRUE(SF::RelativePath::IsValid("a/b/"));
        EXPECT_FALSE(SF::RelativePath::IsValid("a/b"));
        EXPECT_FALSE(SF::RelativePath::IsValid("/a/"));
        EXPECT_FALSE(SF::RelativePath::IsValid("a*/"));
    }

    TEST(StringFuncPath, NormalizeEachKind)
    {
        enum Kind { FileSystem, Database, RootFolder, Relative };
        struct Case { Kind kind; const char* in; const char* out; bool valid; };
        // Normalizing drops "." parts, lets ".." take away the part before it and turns
        // backslashes into slashes, so "/a/./b/../c/" becomes "/a/c/". At the root ".." has
        // nothing to remove and "/..\" ends as "/". Root and Relative add a missing trailing
        // separator, Database does not. For "a/../" the parts cancel out but the trailing
        // separator stays, which leaves "/", not a valid database path.
        const Case cases[] = {
            {FileSystem, "/a/./b/../c/", "/a/c/", true},
            {FileSystem, "a\\b", "a/b", true},
            {FileSystem, "/a/b", "/a/b", true},
            {FileSystem, "a/..", "", false},
            {FileSystem, "/..\\", "/", true},
            {Database, "a/./b", "a/b", true},
            {Database, "a\\b\\", "a/b/", false},
            {Database, "a/../", "/", false},
            {RootFolder, "/data", "/data/", true},
            {RootFolder, "/", "/", true},
            {RootFolder, "data", "data/", false},
            {Relative, "a/./b", "a/b/", true},
            {Relative, "/a", "/a/", false},
        };
        for (const Case& c : cases)
        {
            string text = c.in;
            bool valid = false;
            // The four kinds share one table because their functions have the same shape: they
            // rewrite the text in place and return whether the result is valid for that kind.
            switch (c.kind)
            {
            case FileSystem: valid = SFP::Normalize(text); break;
            case Database: valid = SF::AssetDatabasePath::Normalize(text); break;
            case RootFolder: valid = SF::Root::Normalize(text); break;
            case Relative: valid = SF::RelativePath::Normalize(text); break;
            }
            // The text is compared for refused inputs too, since it has been rewritten by then:
            // "data" as a root becomes "data/" and is still reported invalid for lack of a leading
            // separator.
            EXPECT_EQ(text, c.out) << c.in;
            EXPECT_EQ(valid, c.valid) << c.in;
        }
    }

    TEST(StringFuncPath, FixedFormsStayWithinTheirCapacity)
    {
        VqTest::RecordingTrace capture;
        // The trailing separator is kept when the normal form leaves room for it.
        VQ::IO::FixedMaxPathString full((VQStd::string(1021, 'n') + "/./").c_str());
        // The input is 1021 + 3 = 1024 characters and fills the string completely. Its normal form
        // takes 1022, so the separator fits and no assertion may be raised.
        EXPECT_TRUE(VQ::StringFunc::Path::Normalize(full));
        EXPECT_EQ(full, (VQStd::string(1021, 'n') + "/").c_str());
        EXPECT_TRUE(capture.Asserts().empty());

        const VQStd::string longFirst(1030, 'f');
        VQ::IO::FixedMaxPathString joined("old");
        // The first part alone has 1030 characters against a capacity of 1024. The join fails with
        // a single assertion and the output keeps its old text instead of a shortened path.
        EXPECT_FALSE(VQ::StringFunc::Path::Join(longFirst.c_str(), "x", joined, false, false));
        EXPECT_EQ(joined, "old");
        ASSERT_EQ(capture.Asserts().size(), 1u);
        EXPECT_EQ(capture.Asserts()[0], "New string size of 1030 cannot fit in a fixed_string of size 1024");
        // The same output can be used again after the refusal. By default the join also
        // normalizes, so "a/b" with "../c" gives "a/c".
        EXPECT_TRUE(VQ::StringFunc::Path::Join("a/b", "../c", joined));
        EXPECT_EQ(joined, "a/c");

        VQ::IO::FixedMaxPathString token;
        // The fixed string overload has to give the same token as the one for growing strings,
        // which is checked with the same root further down.
        VQ::StringFunc::AssetPath::CalculateBranchToken("C:/Dev/", token);
        EXPECT_EQ(token, "0xA96F4B93");
    }

    TEST(StringFuncPath, ConstructFullNeedsAnAbsoluteRootAndRelativeParts)
    {
        string out = "untouched";
        EXPECT_TRUE(SFP::ConstructFull("/r", "a.txt", out));
        EXPECT_EQ(out, "/r/a.txt");
        // The extension may be given with or without its dot, and the separator after the root is
        // added only when the root lacks it.
        EXPECT_TRUE(SFP::ConstructFull("/r/", "a", "png", out));
        EXPECT_EQ(out, "/r/a.png");
        // An extension given separately replaces the one in the file name, so "a.txt" with ".png"
        // becomes "a.png" and not "a.txt.png".
        EXPECT_TRUE(SFP::ConstructFull("/r", "a.txt", ".png", out));
        EXPECT_EQ(out, "/r/a.png");
        // The final flag asks for a normalized result, which turns "s/../t" into "t".
        EXPECT_TRUE(SFP::ConstructFull("/r", "s/../t", "a", ".b", out, true));
        EXPECT_EQ(out, "/r/t/a.b");
        // The marker is set again because the successful calls above have overwritten it. The next
        // four calls are refused for a relative root, a file or folder part with a leading
        // separator, or a null file name, and none may touch the output.
        out = "untouched";
        EXPECT_FALSE(SFP::ConstructFull("r", "a.txt", out));
        EXPECT_FALSE(SFP::ConstructFull("/r", "/a.txt", out));
        EXPECT_FALSE(SFP::ConstructFull("/r", nullptr, out));
        EXPECT_FALSE(SFP::ConstructFull("/r", "\\s", "a", nullptr, out));
        EXPECT_EQ(out, "untouched");
        // An invalid character refuses the path as well. The call stands after the check of the
        // marker, so this test fixes the returned value here and not the content of the output.
        EXPECT_FALSE(SFP::ConstructFull("/r", "a?", out));
    }

    TEST(StringFuncPath, JoinWarnsWhenTheSecondPartIsAbsolute)
    {
        VqTest::RecordingTrace capture;
        string out = "untouched";
        // A null part on either side refuses the join before anything is written.
        EXPECT_FALSE(SFP::Join(nullptr, "b", out));
        EXPECT_FALSE(SF::AssetDatabasePath::Join("a", nullptr, out));
        EXPECT_EQ(out, "untouched");
        EXPECT_TRUE(SFP::Join("/a", "b", out));
        EXPECT_EQ(out, "/a/b");
        EXPECT_TRUE(capture.Warnings().empty());
        // An absolute second part still counts as success, but the first part is lost, so the
        // caller is told by exactly one warning. The join before it, with a relative second part,
        // had raised none.
        EXPECT_TRUE(SFP::Join("/a", "/b", out));
        EXPECT_EQ(out, "/b");
        ASSERT_EQ(capture.Warnings().size(), 1u);
        EXPECT_EQ(capture.Warnings()[0], "StringFunc: The second join parameter /b is an absolute path, this will replace the first part of the "
                                         "path resulting in an output of just the second part");
        // The last argument chooses normalization: with it "../b" removes "x" and gives "a/b",
        // without it the parts are just put together and ".." stays in the text.
        EXPECT_TRUE(SFP::Join("a/x", "../b", out, false, true));
        EXPECT_EQ(out, "a/b");
        EXPECT_TRUE(SF::AssetDatabasePath::Join("a/x", "../b", out, false, false));
        EXPECT_EQ(out, "a/x/../b");
    }

    TEST(StringFuncPath, SplitIntoItsParts)
    {
        // The drive starts with a text so that the empty result below proves that Split clears it
        // when the path has none.
        string drive = "d", folder, file, extension;
        EXPECT_TRUE(SFP::Split("/a/b/c.txt", &drive, &folder, &file, &extension));
        EXPECT_EQ(drive, "");
        EXPECT_EQ(folder, "/a/b");
        EXPECT_EQ(file, "c");
        EXPECT_EQ(extension, ".txt");
        // A part that is not wanted can be passed as null. The folder keeps its backslashes, since
        // splitting does not normalize, and the extension left over from the call before is
        // emptied.
        EXPECT_TRUE(SFP::Split("a\\b\\c", nullptr, &folder, &file, &extension));
        EXPECT_EQ(folder, "a\\b");
        EXPECT_EQ(file, "c");
        EXPECT_EQ(extension, "");
        EXPECT_FALSE(SFP::Split("", &drive));

        string first = "kept", root = "r", path, stem, ext;
        // The first output is left as it was while the second one is cleared. The path part keeps
        // both leading slashes, and only the text from the last dot on is the extension, so the
        // stem of "c.tar.gz" is "c.tar".
        EXPECT_TRUE(SF::AssetDatabasePath::Split("//a/b/c.tar.gz", &first, &root, &path, &stem, &ext));
        EXPECT_EQ(first, "kept");
        EXPECT_EQ(root, "");
        EXPECT_EQ(path, "//a/b");
        EXPECT_EQ(stem, "c.tar");
        EXPECT_EQ(ext, ".gz");
    }

    TEST(StringFuncPath, PartsOfAPath)
    {
        struct Case { const char* in; const char* fullPath; const char* firstFolder; const char* folder; const char* fullName;
            const char* name; const char* extension; };
        // A trailing separator does not make an empty name: in "/x/y/" the file name is "y" and
        // its folder "/x". A path without a separator is its own first folder, but has no
        // containing folder, so "c.txt" gives "c.txt" for the one and an empty text for the other.
        const Case cases[] = {
            {"a/b/c.txt", "a/b", "a", "b", "c.txt", "c", "txt"},
            {"/a/c.txt", "/a", "a", "a", "c.txt", "c", "txt"},
            {"c.txt", "", "c.txt", "", "c.txt", "c", "txt"},
            {"/x/y/", "/x", "x", "x", "y", "y", ""},
            // A backslash separates parts as a slash does, for the first folder as for the others.
            {"a\\b\\c.txt", "a\\b", "a", "b", "c.txt", "c", "txt"},
            {"/x\\y/z", "/x\\y", "x", "y", "z", "z", ""},
        };
        for (const Case& c : cases)
        {
            // One string serves the whole chain of calls, so each result has to replace the one
            // before, an empty result included. For "c.txt" it holds "c.txt" after the first
            // folder was asked for and has to be empty after the next call.
            string out;
            // The returned flag tells whether the part exists, which the table expresses as a text
            // that is not empty.
            EXPECT_EQ(SFP::GetFullPath(c.in, out), c.fullPath[0] != '\0') << c.in;
            EXPECT_EQ(out, c.fullPath) << c.in;
            SFP::GetFolderPath(c.in, out);
            EXPECT_EQ(out, c.fullPath) << c.in;
            SFP::GetFolder(c.in, out, true);
            EXPECT_EQ(out, c.firstFolder) << c.in;
            EXPECT_EQ(SFP::GetFolder(c.in, out), c.folder[0] != '\0') << c.in;
            EXPECT_EQ(out, c.folder) << c.in;
            SFP::GetFullFileName(c.in, out);
            EXPECT_EQ(out, c.fullName) << c.in;
            SFP::GetFileName(c.in, out);
            EXPECT_EQ(out, c.name) << c.in;
            EXPECT_EQ(SFP::GetExtension(c.in, out, false), c.extension[0] != '\0') << c.in;
            EXPECT_EQ(out, c.extension) << c.in;
        }
        string out = "untouched";
        // Empty or null input leaves the output alone here, unlike a path that merely lacks the
        // part. GetDrive below shows the other case: it finds no drive and clears the output.
        EXPECT_FALSE(SFP::GetFullFileName("", out));
        EXPECT_FALSE(SFP::GetExtension(nullptr, out));
        EXPECT_EQ(out, "untouched");
        EXPECT_FALSE(SFP::GetDrive("C:/x", out));
        EXPECT_EQ(out, "");
        // The dot is part of the result by default; the false passed in the loop above leaves it
        // out.
        EXPECT_TRUE(SFP::GetExtension("a.txt", out));
        EXPECT_EQ(out, ".txt");

        // The parent is returned as an optional view. A single component has no parent at all,
        // which is told apart from a parent with an empty name.
        EXPECT_EQ(SFP::GetParentDir("a/b/c"), VQStd::optional<VQStd::string_view>("a/b"));
        EXPECT_FALSE(SFP::GetParentDir("a").has_value());
        EXPECT_FALSE(SFP::GetParentDir("").has_value());
    }

    TEST(StringFuncPath, EditingInPlace)
    {
        struct Case { const char* in; const char* stripPath; const char* stripFullName; const char* stripExtension; };
        const Case cases[] = {
            {"/a/b/c.txt", "c.txt", "/a/b", "/a/b/c"},
            {"c.tar.gz", "c.tar.gz", "", "c.tar"},
            {"/", "", "/", "/"},
        };
        for (const Case& c : cases)
        {
            // The functions edit their argument, so the text is set back to the input before each
            // one.
            string text = c.in;
            SFP::StripPath(text);
            EXPECT_EQ(text, c.stripPath) << c.in;
            // The functions edit their argument, so the input is restored before each one.
            text = c.in;
            SFP::StripFullName(text);
            EXPECT_EQ(text, c.stripFullName) << c.in;
            text = c.in;
            SFP::StripExtension(text);
            EXPECT_EQ(text, c.stripExtension) << c.in;
            text = c.in;
            // No drive can be stripped on this platform, so the call reports false and has to
            // leave the text unchanged.
            EXPECT_FALSE(SFP::StripDrive(text));
            EXPECT_EQ(text, c.in);
        }

        struct ComponentCase { const char* in; bool last; bool result; const char* out; };
        // The root separator counts as a first component of its own: stripping the first one from
        // "/a/b/c" takes away just the slash. A path with a single component is refused and kept,
        // so stripping in a loop ends with the last name and not with an empty text.
        const ComponentCase components[] = {
            {"/a/b/c", false, true, "a/b/c"},
            {"/a/b/c", true, true, "/a/b"},
            {"a\\b", false, true, "b"},
            {"a", false, false, "a"},
            {"a", true, false, "a"},
            {"", false, false, ""},
        };
        for (const ComponentCase& c : components)
        {
            string text = c.in;
            EXPECT_EQ(SFP::StripComponent(text, c.last), c.result) << c.in;
            EXPECT_EQ(text, c.out) << c.in;
        }

        string name = "/a/b.txt";
        SFP::ReplaceFullName(name, "c", "png");
        EXPECT_EQ(name, "/a/c.png");
        // Without an extension argument the name is taken whole, so the old extension does not
        // survive.
        SFP::ReplaceFullName(name, "d.x");
        EXPECT_EQ(name, "/a/d.x");
        SFP::ReplaceExtension(name, ".y");
        EXPECT_EQ(name, "/a/d.y");
        // A null extension removes the present one together with its dot.
        SFP::ReplaceExtension(name, nullptr);
        EXPECT_EQ(name, "/a/d");

        struct SeparatorCase { const char* in; const char* out; };
        // A trailing backslash is turned into a slash instead of getting a second separator after
        // it, and an empty text becomes the root "/".
        const SeparatorCase separators[] = {{"a\\", "a/"}, {"a/", "a/"}, {"a", "a/"}, {"", "/"}};
        for (const SeparatorCase& c : separators)
        {
            string text = c.in;
            EXPECT_EQ(SFP::AppendSeparator(text), c.out);
        }
    }

    TEST(StringFuncPath, BranchTokenOfTheApplicationRoot)
    {
        // Computes the token from the text that is really hashed, so the cases below show how the
        // root is mapped before the checksum is taken.
        auto expected = [](const char* mapped)
        {
            char text[16];
            // The checksum has to become a plain 32 bit number before it goes through the variable
            // arguments. The text takes 2 + 8 characters and a terminator, 11 of the 16 bytes.
            snprintf(text, sizeof(text), "0x%08X", static_cast<VQ::u32>(VQ::Crc32(mapped, strlen(mapped))));
            return string(text);
        };
        string token;
        SF::AssetPath::CalculateBranchToken("C:/Dev/", token);
        EXPECT_EQ(token, "0xA96F4B93");
        SF::AssetPath::CalculateBranchToken("C:/Dev", token);
        EXPECT_EQ(token, "0xA96F4B93");
        // Trailing separators are cut, the remaining ones become underscores and letters become
        // lower case: "/Home\Me//\" is hashed as "_home_me". That is also why "C:/Dev/" and
        // "C:/Dev" share a token.
        SF::AssetPath::CalculateBranchToken("/Home\\Me//\\", token);
        EXPECT_EQ(token, expected("_home_me"));
        // Nothing is left after cutting the separators, and the checksum of an empty text is 0.
        SF::AssetPath::CalculateBranchToken("///", token);
        EXPECT_EQ(token, "0x00000000");
        SF::AssetPath::CalculateBranchToken("", token);
        EXPECT_EQ(token, "0x00000000");

        VqTest::RecordingTrace capture;
        const std::string longRoot = "/" + std::string(1100, 'R');
        SF::AssetPath::CalculateBranchToken(longRoot, token);
        // The root has 1101 characters and 1024 of them are hashed: one underscore and 1023
        // letters. The cut is reported by one assertion, and a token is still produced.
        EXPECT_EQ(token, expected(("_" + std::string(1023, 'r')).c_str()));
        EXPECT_EQ(capture.Asserts().size(), 1u);
    }
} // namespace

namespace
{
    TEST(StringFuncPath, UniqueFileNamesPutTheSuffixBeforeTheNumber)
    {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/vq_unique_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string root(folder);
        // A failed assertion in here leaves just the lambda, not the test around it.
        auto touch = [&root](const char* name) {
            FILE* file = std::fopen((root + "/" + name).c_str(), "w");
            ASSERT_NE(file, nullptr);
            std::fclose(file);
        };
        auto unique = [&root](const char* name, const char* suffix) {
            const std::string path = root + "/" + name;
            // The result is copied into an own string while the local path, which the view refers
            // to, is still alive.
            return std::string(
                VQ::StringFunc::Path::MakeUniqueFilenameWithSuffix(VQ::IO::PathView(std::string_view(path)), suffix).c_str());
        };

        // A free name comes back unchanged, without suffix or number. Once it is taken, counting
        // starts at 1 and goes on past numbers that exist, with the extension kept at the end.
        EXPECT_EQ(unique("f.txt", "_"), root + "/f.txt");
        touch("f.txt");
        EXPECT_EQ(unique("f.txt", "_"), root + "/f_1.txt");
        touch("f_1.txt");
        EXPECT_EQ(unique("f.txt", "_"), root + "/f_2.txt");
        touch("g");
        EXPECT_EQ(unique("g", "-copy"), root + "/g-copy1");

        // rmdir removes empty folders only, so the files have to go first.
        for (const char* name : { "f.txt", "f_1.txt", "g" })
        {
            std::remove((root + "/" + name).c_str());
        }
        rmdir(folder);
    }
} // namespace

namespace
{
    // Near the path capacity the numbered name no longer fits: the answer is
    // "no free name", never a name in another folder or the taken name itself.
    TEST(StringFuncPath, UniqueFileNamesThatNoLongerFitGiveNoName)
    {
        char folder[] = "/tmp/vq_unique_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        std::vector<std::string> made{ folder };
        std::string deep(folder);
        const std::size_t fileLength = std::string("/f.txt").size();
        // Builds folders until the path with "/f.txt" is exactly as long as allowed. The room
        // leaves out one character for the new separator, and names stop at 200 because common
        // file systems limit one name to 255. With a limit of 1024, the 21 characters of the first
        // folder would be followed by four names of 200 and one of 192.
        while (deep.size() + fileLength < VQ::IO::MaxPathLength)
        {
            const std::size_t room = VQ::IO::MaxPathLength - fileLength - deep.size() - 1;
            deep += "/" + std::string(std::min<std::size_t>(room, 200), 'd');
            ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
            made.push_back(deep);
        }
        const std::string taken = deep + "/f.txt";
        // The cases depend on this exact length, since a shorter path would leave room for a
        // numbered name.
        ASSERT_EQ(taken.size(), VQ::IO::MaxPathLength);
        FILE* file = std::fopen(taken.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);

        VqTest::RecordingTrace capture;
        // Even the short suffix makes the path two characters too long, as "f_1.txt" takes the
        // place of "f.txt". The long one needs 22 more.
        const struct
        {
            std::string path;
            const char* suffix;
        } cases[] = {
            { taken, "_" },
            { taken, "-a-rather-long-suffix" },
        };
        for (const auto& c : cases)
        {
            const VQ::IO::FixedMaxPath unique =
                SFP::MakeUniqueFilenameWithSuffix(VQ::IO::PathView(std::string_view(c.path)), c.suffix);
            EXPECT_STREQ(unique.c_str(), "") << c.suffix;
        }

        std::remove(taken.c_str());
        // The folders are nested, so they are removed from the deepest outwards.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
        {
            rmdir(it->c_str());
        }
    }
} // namespace

namespace
{
    // A join whose result does not fit the fixed string is refused: an answer of
    // the first part alone, or of the second part alone, is another path.
    TEST(StringFuncPath, FixedJoinsThatDoNotFitAreRefused)
    {
        VqTest::RecordingTrace capture;
        const VQStd::string nearlyFull = "/" + VQStd::string(1020, 'f');
        // The first part has 1021 characters. With "/file.txt" it would need 1030, with "/ab"
        // exactly 1024, which still fits. "../x" needs 1026 as written but is accepted, because
        // the limit applies to the normalized result "/x".
        const struct
        {
            VQStd::string first;
            const char* second;
            bool normalize;
            bool joined;
            const char* result;
        } cases[] = {
            { nearlyFull, "file.txt", false, false, "old" },
            { nearlyFull, "file.txt", true, false, "old" },
            { "/" + VQStd::string(1030, 'f'), "x", false, false, "old" },
            { nearlyFull, "../x", true, true, "/x" },
            { nearlyFull, "ab", false, true, nullptr },
        };
        for (const auto& c : cases)
        {
            VQ::IO::FixedMaxPathString out("old");
            EXPECT_EQ(SFP::Join(c.first.c_str(), c.second, out, false, c.normalize), c.joined) << c.second;
            // A null result in the table stands for the plain joined text, which is too long to
            // write out.
            const VQStd::string expected = c.result ? VQStd::string(c.result) : c.first + "/" + c.second;
            EXPECT_EQ(VQStd::string(out.c_str()), expected) << c.second;
        }
    }
} // namespace
