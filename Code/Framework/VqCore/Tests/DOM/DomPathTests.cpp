/*
 * Pins down how a path turns from text into entries and back, how it is built, joined and
 * compared, and what its entries answer when asked for the wrong kind. Parsing and writing run
 * from tables of cases, each checked in a loop that puts its text into the failure message. An
 * entry is a key, an index or the end-of-array marker, and much of the checking is about keeping
 * these three apart. Misuse is recorded by the fixture's trace instead of ending the test, so the
 * asserts can be checked afterwards like any other result.
 */
#include "DomTestFixture.h"

#include <VqCore/DOM/DomPath.h>

#include <cstring>

namespace
{
    using VQ::u64;
    using VQ::Dom::Path;
    using VQ::Dom::PathEntry;
    using DomPath = VqTest::DomFixture;

    TEST_F(DomPath, TextIsReadSegmentBySegment)
    {
        // Pairs a text with the entries it must give, in order; an empty list means the path has
        // no entries at all.
        struct Case
        {
            const char* m_text;
            std::vector<PathEntry> m_entries;
        };
        // A leading slash is optional, but a slash with nothing after it adds an empty key, so "/"
        // has one entry and "" has none. A segment of digits alone is an index whose leading zeros
        // do not count: "007" gives 7. A sign, a letter or a space makes it a key. "~1" reads as a
        // slash and "~0" as a tilde; an unknown escape such as "~2" also reads as a tilde and
        // swallows its second character, while a tilde at the end stays.
        const Case cases[] = {
            { "", {} },
            { "/", { PathEntry("") } },
            { "//", { PathEntry(""), PathEntry("") } },
            { "/a/", { PathEntry("a"), PathEntry("") } },
            { "a/b", { PathEntry("a"), PathEntry("b") } },
            { "/0/00/007", { PathEntry(u64(0)), PathEntry(u64(0)), PathEntry(u64(7)) } },
            { "/-", { PathEntry(PathEntry::EndOfArrayIndex) } },
            { "/-1/1a/ 1", { PathEntry("-1"), PathEntry("1a"), PathEntry(" 1") } },
            { "/a~1b/a~0b/a~2b/a~", { PathEntry("a/b"), PathEntry("a~b"), PathEntry("a~b"), PathEntry("a~") } },
            // Digits past what an index holds read as the largest index, which addresses nothing: they must
            // neither wrap onto a real element nor turn into the end-of-array marker.
            { "/18446744073709551614", { PathEntry(u64(18446744073709551614ull)) } },
            { "/18446744073709551615", { PathEntry(u64(18446744073709551614ull)) } },
            { "/18446744073709551616/18446744073709551617", { PathEntry(u64(18446744073709551614ull)), PathEntry(u64(18446744073709551614ull)) } },
            { "/99999999999999999999999999/0", { PathEntry(u64(18446744073709551614ull)), PathEntry(u64(0)) } },
        };
        for (const Case& c : cases)
        {
            Path path(c.m_text);
            // Ends the test on a wrong size, because the loop below indexes the path by the
            // expected count.
            ASSERT_EQ(path.Size(), c.m_entries.size()) << c.m_text;
            for (std::size_t i = 0; i < c.m_entries.size(); ++i)
            {
                EXPECT_EQ(path[i], c.m_entries[i]) << c.m_text << " entry " << i;
            }
        }
        // The marker is a kind of its own: although it can be built from an index value, it must
        // not pass for an index.
        EXPECT_TRUE(Path("/-")[0].IsEndOfArray());
        EXPECT_FALSE(Path("/-")[0].IsIndex());
    }

    TEST_F(DomPath, TextIsWrittenWithEscapesAndExactLength)
    {
        struct Case
        {
            Path m_path;
            const char* m_text;
        };
        // Writing puts a slash before each entry, so "a/b" comes back as "/a/b", and the empty
        // path stays empty text. Slashes and tildes inside a key are escaped, otherwise the text
        // would be read back as different segments.
        const Case cases[] = {
            { Path(), "" },
            { Path{ PathEntry("") }, "/" },
            { Path("a/b"), "/a/b" },
            { Path{ PathEntry("a/b~c") }, "/a~1b~0c" },
            { Path{ PathEntry("a/b"), PathEntry(u64(0)), PathEntry(PathEntry::EndOfArrayIndex) }, "/a~1b/0/-" },
            { Path{ PathEntry(u64(10000000000000000ull)) }, "/10000000000000000" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Str(c.m_path.ToString()), c.m_text);
            // The length must count escapes at their written size: the key "a/b~c" has 5
            // characters, its slash adds 1 and its two escapes add 1 each, giving 8 for
            // "/a~1b~0c".
            EXPECT_EQ(c.m_path.GetStringLength(), std::strlen(c.m_text)) << c.m_text;
            // Appending must keep what the string already holds, which the leading "x" shows.
            VQStd::string prefixed("x");
            c.m_path.AppendToString(prefixed);
            EXPECT_EQ(Str(prefixed), std::string("x") + c.m_text);
        }
    }

    TEST_F(DomPath, FormatStringNeverWritesPastTheBuffer)
    {
        const Path path("/abc/12");
        char buffer[8];
        // The filler makes a write beyond the given size visible.
        std::memset(buffer, '#', sizeof(buffer));
        // The text needs 7 characters. With room for 5 it is cut to "/abc/" and gets no
        // terminator, so the next check has to build its string from an explicit length.
        EXPECT_EQ(path.FormatString(buffer, 5), 5u);
        EXPECT_EQ(std::string(buffer, 5), "/abc/");
        EXPECT_EQ(buffer[5], '#');
        // Here the terminator fits as the eighth character, and the returned 7 does not count it.
        EXPECT_EQ(path.FormatString(buffer, 8), 7u);
        EXPECT_STREQ(buffer, "/abc/12");
    }

    TEST_F(DomPath, BuildingAndComparing)
    {
        Path path;
        path /= "a";
        path.Push(u64(0));
        EXPECT_EQ(path, Path("/a/0"));
        EXPECT_NE(path, Path("/a/1"));
        EXPECT_NE(Path("/a"), path);
        EXPECT_TRUE((Path() / VQStd::string_view("0"))[0].IsKey()) << "appended text is never parsed";
        EXPECT_TRUE(Path("/0")[0].IsIndex());
        EXPECT_EQ(Path("/a") / Path("/b/-"), Path("/a/b/-"));
        Path doubled("/a/0/b");
        doubled /= doubled; // appending a path to itself takes its entries as they were
        EXPECT_EQ(doubled, Path("/a/0/b/a/0/b"));
        // The path has two entries, so 9 is out of range; the answer is index 0, and the check at
        // the end shows that no assert was raised for it.
        EXPECT_EQ(path.At(9), PathEntry(u64(0)));
        // The end-of-array marker is what counts here; plain keys and indices do not.
        EXPECT_TRUE(Path("/a/-/b").ContainsNormalizedEntries());
        EXPECT_FALSE(Path("/a/0/b").ContainsNormalizedEntries());
        path.Pop();
        EXPECT_EQ(path.Back(), PathEntry("a"));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Each wrong call answers with a harmless default and raises one assert: index 0 for a key, an
    // empty name for an index, and no change for a pop on an empty path.
    TEST_F(DomPath, EntryMisuseAsserts)
    {
        const PathEntry key("k");
        EXPECT_EQ(key.GetIndex(), 0u);
        EXPECT_TRUE(m_trace.HasAssert("GetIndex called on PathEntry that is not an index"));
        EXPECT_TRUE(PathEntry(u64(3)).GetKey().IsEmpty());
        EXPECT_TRUE(m_trace.HasAssert("Key called on PathEntry that is not a key"));
        Path empty;
        empty.Pop();
        EXPECT_EQ(m_trace.Asserts().size(), 3u);
    }

    TEST_F(DomPath, EntryKindsEqualityAndHash)
    {
        PathEntry marker(u64(3));
        marker.SetEndOfArray();
        EXPECT_TRUE(marker.IsEndOfArray());
        EXPECT_FALSE(marker.IsIndex());
        EXPECT_EQ(marker, PathEntry(PathEntry::EndOfArrayIndex));
        EXPECT_EQ(marker, PathEntry::EndOfArrayIndex);
        EXPECT_EQ(marker.GetIndex(), PathEntry::EndOfArrayIndex) << "the marker keeps its all-ones index";
        EXPECT_TRUE(m_trace.HasAssert("GetIndex called on PathEntry that is not an index"));

        const PathEntry key("wheel");
        EXPECT_EQ(key, PathEntry(VQ::Name("wheel")));
        EXPECT_EQ(key, VQStd::string_view("wheel"));
        EXPECT_NE(key, PathEntry(u64(0)));
        EXPECT_NE(key, u64(0));

        // CalcHash gives the hash without interning the text, so the lookup below can tell whether
        // the comparison interned it.
        const VQ::Name::Hash unusedHash = VQ::NameDictionary::Instance().CalcHash("never-interned");
        EXPECT_NE(PathEntry(u64(7)), VQStd::string_view("never-interned"));
        EXPECT_TRUE(VQ::NameDictionary::Instance().FindName(unusedHash).IsEmpty()) << "an index entry interns no text";

        PathEntry changing("first");
        // Keeps the hash only; a name held here would keep the text in the dictionary and the
        // release checked below would not happen.
        const VQ::Name::Hash firstHash = changing.GetKey().GetHash();
        changing = u64(2);
        EXPECT_TRUE(changing.IsIndex());
        changing = VQStd::string_view("second");
        EXPECT_TRUE(changing.IsKey());
        EXPECT_EQ(changing, VQStd::string_view("second"));
        EXPECT_TRUE(VQ::NameDictionary::Instance().FindName(firstHash).IsEmpty()) << "the first key is released";

        // An index hashes to its own value, a key to the hash of its name, and std::hash gives the
        // same result for the key.
        EXPECT_EQ(PathEntry(u64(7)).GetHash(), 7u);
        EXPECT_EQ(std::hash<PathEntry>()(key), static_cast<std::size_t>(key.GetKey().GetHash()));
    }
} // namespace
