#include <VqCore/IO/Path/Path.h>
#include <VqCore/IO/Path/PathIterable.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VQ::IO::Path;
    using VQ::IO::PathView;
    using VQ::IO::parser::PathParser;
    using VQ::IO::parser::PathPartKind;
    using Parts = std::vector<std::pair<std::string, PathPartKind>>;
    constexpr char Slash = '/';
    constexpr char Backslash = '\\';

    Parts PartsOf(const PathView::PathIterable& list)
    {
        Parts parts;
        for (const auto& entry : list)
        {
            parts.emplace_back(std::string(entry.m_part), entry.m_kind);
        }
        return parts;
    }

    TEST(PathLexical, RootNameEnd)
    {
        struct Case { const char* text; char separator; std::size_t rootLength; };
        const Case cases[] = {
            {"C:\\x", Slash, 0},
            {"C:\\x", Backslash, 2},
            {"z:", Backslash, 2},
            {"1:", Backslash, 0},
            {"\\\\?\\C:", Backslash, 3},
            {"\\\\.\\dev", Backslash, 3},
            {"\\??\\x", Backslash, 3},
            {"\\\\?\\", Backslash, 3},
            {"\\\\?\\\\x", Backslash, 3},
            {"\\\\server\\share", Backslash, 8},
            {"\\\\a", Backslash, 3},
            {"\\\\", Backslash, 0},
            {"\\\\\\a", Backslash, 0},
            {"a\\b", Backslash, 0},
            {"C", Backslash, 0},
        };
        for (const Case& c : cases)
        {
            const char* first = c.text;
            const char* last = c.text + std::strlen(c.text);
            EXPECT_EQ(static_cast<std::size_t>(VQ::IO::Internal::FindRootNameEnd(first, last, c.separator) - first), c.rootLength)
                << c.text << " with " << c.separator;
        }
    }

    TEST(PathLexical, ParserKindsAndRootDirectoryText)
    {
        const char text[] = "\\\\?\\C:\\.\\..\\x";
        std::vector<std::pair<std::string, PathPartKind>> seen;
        for (PathParser parser = PathParser::CreateBegin(text, Backslash); parser; parser.Increment())
        {
            seen.emplace_back(std::string(*parser), parser.Kind());
        }
        const Parts expected = {{"\\\\?", PathPartKind::RootName}, {"\\", PathPartKind::RootDirectory}, {"C:", PathPartKind::Filename},
                                {".", PathPartKind::Dot},          {"..", PathPartKind::DotDot},      {"x", PathPartKind::Filename}};
        EXPECT_EQ(seen, expected);

        // A root directory of several separators reads as one preferred separator.
        PathParser posix = PathParser::CreateBegin("//a", Slash);
        EXPECT_EQ(*posix, "/");
        EXPECT_EQ(posix.RawEntry(), "//");

        // Stepping past either end stays put.
        PathParser end = PathParser::CreateEnd("a", Slash);
        end.Increment();
        EXPECT_FALSE(end);
        end.Decrement();
        EXPECT_EQ(*end, "a");
        end.Decrement();
        end.Decrement();
        EXPECT_FALSE(end);
        EXPECT_EQ(*end, "");
    }

    TEST(PathLexical, AppendNormalizedKeepsOrReplacesTheListsRootName)
    {
        PathView::PathIterable list;
        list.AppendNormalized(PathView("C:\\a\\..\\..\\b", Backslash));
        EXPECT_EQ(PartsOf(list), (Parts{{"C:", PathPartKind::RootName}, {"\\", PathPartKind::RootDirectory}, {"b", PathPartKind::Filename}}));

        // The same root name continues the list; a root directory cuts it back to the root.
        list.AppendNormalized(PathView("C:c", Backslash));
        EXPECT_EQ(list.size(), 4u);
        list.AppendNormalized(PathView("C:\\d", Backslash));
        EXPECT_EQ(PartsOf(list), (Parts{{"C:", PathPartKind::RootName}, {"\\", PathPartKind::RootDirectory}, {"d", PathPartKind::Filename}}));

        PathView::PathIterable climbing;
        climbing.AppendNormalized(PathView("C:..\\..", Backslash));
        EXPECT_EQ(PartsOf(climbing), (Parts{{"C:", PathPartKind::RootName}, {"..", PathPartKind::DotDot}, {"..", PathPartKind::DotDot}}));
    }

    TEST(PathLexical, NormalFormEdgeCases)
    {
        struct Case { const char* text; char separator; const char* expected; };
        const Case cases[] = {
            {"\\\\?\\C:\\x", Backslash, "C:\\x"},
            {"../a/..", Slash, ".."},
            {"a/..", Slash, ""},
            {"C:/x/../y", Backslash, "C:\\y"},
            {"C:\\x", Slash, "C:/x"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Path(c.text, c.separator).NormalizedCopy().Native(), c.expected) << c.text;
        }
    }

    TEST(PathLexical, NormalFormKeepsADevicePrefixAndIsStable)
    {
        // A three-character prefix such as '\??' is a root name only when a root directory
        // follows it, so joining the parts one by one lost it.
        struct Case { const char* text; const char* expected; };
        const Case cases[] = {
            {"\\??\\a", "\\??\\a"},
            {"\\??\\", "\\??\\"},
            {"\\??\\x\\..\\y", "\\??\\y"},
            {"/?" "?//a", "\\??\\a"},
        };
        for (const Case& c : cases)
        {
            const Path once = Path(c.text, Backslash).NormalizedCopy();
            EXPECT_EQ(once.Native(), c.expected) << c.text;
            EXPECT_EQ(once.NormalizedCopy().Native(), once.Native()) << c.text;
        }
    }

    TEST(PathLexical, RelativeFormEdgeCases)
    {
        struct Case { const char* path; const char* base; char separator; const char* expected; };
        const Case cases[] = {
            {".", ".", Slash, "."},
            {"", "a", Slash, ".."},
            {"a", "a/b/c", Slash, "../.."},
            {"a/b/c", "a/d", Slash, "../b/c"},
            {"a/b", "a/b/..", Slash, ""},
            {"C:\\a", "C:a", Backslash, ""},
            {"\\\\srv\\a", "\\\\SRV\\b", Backslash, "..\\a"},
            // A base that climbs above what the two share names a folder the text does not
            // know: there is no relative form, whatever follows the climb.
            {"a/a/a", "../a", Slash, ""},
            {"./a", "../b", Slash, ""},
            {"x/a", "x/../y", Slash, ""},
            {"/s/a", "/s/../a", Slash, ""},
            {"a/b", "a/x/..", Slash, "b"},
        };
        for (const Case& c : cases)
        {
            const Path path(c.path, c.separator);
            EXPECT_EQ(path.LexicallyRelative(PathView(c.base, c.separator)).Native(), c.expected) << c.path << " against " << c.base;

            PathView::PathIterable list;
            list.AppendRelative(PathView(c.path, c.separator), PathView(c.base, c.separator));
            EXPECT_EQ(list.empty(), c.expected[0] == '\0') << c.path;
        }
    }

    TEST(PathLexical, AppendRangeFollowsTheAppendRule)
    {
        struct Case { const char* base; char separator; const char* operand; const char* expected; };
        const Case cases[] = {
            {"a", Slash, "\\x", "\\x"},
            {"C:\\a", Backslash, "D:x", "D:x"},
            {"C:\\a", Backslash, "c:x", "C:\\a\\x"},
            {"\\\\srv", Backslash, "x", "\\\\srv\\x"},
            {"C:", Backslash, "x", "C:x"},
            {"a", Slash, "", "a"},
        };
        for (const Case& c : cases)
        {
            Path path(c.base, c.separator);
            const std::string operand = c.operand;
            path.AppendRange(operand.data(), operand.data() + operand.size());
            EXPECT_EQ(path.Native(), c.expected) << c.base << " + " << c.operand;
        }
        // Only the range is read, not the text after it.
        Path cut("a");
        const char text[] = "bc/d";
        cut.AppendRange(text, text + 2);
        EXPECT_EQ(cut.Native(), "a/bc");
    }

    TEST(PathLexical, EmptyPartListReportsMisuse)
    {
        VqTest::RecordingTrace trace;
        PathView::PathIterable list;
        EXPECT_TRUE(list.front().m_part.empty());
        EXPECT_TRUE(list.back().m_part.empty());
        list.pop_back();
        EXPECT_EQ(list.size(), 0u);
        EXPECT_EQ(trace.Asserts(),
                  (std::vector<std::string>{"front() was invoked on PathIterable with 0 parts", "back() was invoked on PathIterable with 0 parts",
                                            "Cannot pop_back() from a PathIterable with 0 parts"}));
    }

    TEST(PathLexical, CaseFoldingDependsOnBothSeparators)
    {
        EXPECT_EQ(Path("A/b", Backslash), Path("a/B", Backslash));
        EXPECT_NE(Path("A/b", Backslash), Path("a/B", Slash));
        EXPECT_TRUE(PathView("A\\b\\c", Backslash).StartsWithPathParts(PathView("a/B", Backslash)));
        EXPECT_FALSE(PathView("A/b/c").StartsWithPathParts(PathView("a/B")));
    }
} // namespace
