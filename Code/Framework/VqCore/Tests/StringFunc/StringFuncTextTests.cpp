/*
 * Checks the text functions of VQ::StringFunc: comparing, searching, editing, splitting into
 * tokens and reading numbers and vectors. Most tests run a table through one function and compare
 * the result, the returned flag and, where there is one, the output argument, whose starting value
 * shows whether a refusal writes to it. Views are also placed in GuardedBytes, so that a read past
 * their end does not go unnoticed. The last tests pass arguments that point into the very string
 * or list being changed and compare with a run on separate copies.
 */
#include <VqCore/StringFunc/StringFunc.h>

#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>

#include <Tests/Support/GuardedBytes.h>

#include <gtest/gtest.h>

namespace
{
    namespace SF = VQ::StringFunc;
    using VQStd::string;
    using VQStd::string_view;

    TEST(StringFuncText, StripViewsFromEitherEnd)
    {
        EXPECT_EQ(SF::StripEnds("---x--", "-"), "x");
        EXPECT_EQ(SF::LStrip("--x-", "-"), "x-");
        EXPECT_EQ(SF::RStrip("--x-", "-"), "--x");
        // When everything is stripped the result is a view without data, not an empty view into
        // the text. An empty set of characters, as below, returns the original view.
        const string_view all = SF::StripEnds("----", "-");
        EXPECT_TRUE(all.empty());
        EXPECT_EQ(all.data(), nullptr);
        const string_view text = "ab";
        EXPECT_EQ(SF::LStrip(text, "").data(), text.data());
    }

    TEST(StringFuncText, EqualOfCStringsAndViews)
    {
        const char* text = "abc";
        // Null is not equal to anything, not even to another null. The cast picks the overload for
        // C strings.
        EXPECT_FALSE(SF::Equal(static_cast<const char*>(nullptr), nullptr));
        EXPECT_FALSE(SF::Equal(text, nullptr));
        EXPECT_TRUE(SF::Equal(text, text, true));
        EXPECT_TRUE(SF::Equal("ABC", "abc", false));
        EXPECT_FALSE(SF::Equal("ABC", "abc", true));
        // The count limits the comparison to the first three characters. A count of 0 in the next
        // line does not make differing texts equal.
        EXPECT_TRUE(SF::Equal("abcX", "abcY", true, 3));
        EXPECT_FALSE(SF::Equal("abcX", "abcY", true, 0));
        EXPECT_TRUE(SF::Equal(string_view("AbC"), string_view("aBc"), false));
        EXPECT_FALSE(SF::Equal(string_view("abc"), string_view("ab"), false));
        // A view's comparison reads only the view, not the rest of the text.
        EXPECT_TRUE(SF::Equal(string_view("abX", 2), string_view("abY", 2), true));
    }

    TEST(StringFuncText, StartsAndEndsWith)
    {
        // An empty prefix matches an empty text but not "abc", and two views without data do not
        // match. EndsWith differs: an empty suffix matches any of the texts tried here.
        EXPECT_FALSE(SF::StartsWith("abc", ""));
        EXPECT_TRUE(SF::StartsWith("", ""));
        EXPECT_TRUE(SF::StartsWith("abcdef", "ABC", false));
        EXPECT_FALSE(SF::StartsWith("abcdef", "ABC", true));
        EXPECT_FALSE(SF::StartsWith("ab", "abc"));
        EXPECT_FALSE(SF::StartsWith(string_view{}, string_view{}));
        EXPECT_TRUE(SF::EndsWith("abcdef", "DEF", false));
        EXPECT_FALSE(SF::EndsWith("abcdef", "DEF", true));
        EXPECT_FALSE(SF::EndsWith("ef", "def"));
        const string_view whole = "abc";
        EXPECT_TRUE(SF::EndsWith(whole, ""));
        // The character behind this view is 'c' and not a terminator, so the answer must come from
        // the view's length.
        EXPECT_TRUE(SF::EndsWith(whole.substr(0, 2), ""));
    }

    // A view need not be followed by a NUL, or by readable memory at all.
    TEST(StringFuncText, AnEmptySuffixReadsNothingPastTheView)
    {
        const VqTest::GuardedBytes bytes("name");
        // The memory for the guarded text may not be available, and without it the checks below
        // would prove nothing.
        ASSERT_TRUE(bytes.Valid());
        EXPECT_TRUE(SF::EndsWith(bytes.View(), ""));
        EXPECT_TRUE(SF::EndsWith(bytes.View().substr(1), "ME", false));
        EXPECT_FALSE(SF::StartsWith(bytes.View(), ""));
    }

    TEST(StringFuncText, ContainsCharactersAndTexts)
    {
        EXPECT_FALSE(SF::Contains("", 'a'));
        EXPECT_TRUE(SF::Contains("xAy", 'a', false));
        EXPECT_FALSE(SF::Contains("xAy", 'a', true));
        EXPECT_TRUE(SF::Contains("abc", ""));
        EXPECT_FALSE(SF::Contains("ab", "abc"));
        EXPECT_TRUE(SF::Contains("xxBCx", "bc", false));
        EXPECT_FALSE(SF::Contains("xxBCx", "bc", true));
    }

    TEST(StringFuncText, FindCharacterForwardAndReverse)
    {
        struct Case { string_view in; char ch; std::size_t pos; bool reverse; std::size_t expected; };
        // In reverse, the position counts from the end: for "a.b.c" and 2 the search starts at
        // index 5 - 1 - 2 = 2 and goes back to the dot at 1. NPOS as a start means 0 in both
        // directions. A start at or beyond the length, such as 4 in ".abc", finds nothing.
        const Case cases[] = {
            {".abc", '.', 0, true, 0},
            {".abc", '.', 4, false, SF::NPOS},
            {"a.b.c", '.', 2, true, 1},
            {"a.b.c", '.', 0, true, 3},
            {"a.b.c", '.', 2, false, 3},
            {"a.b.c", '.', SF::NPOS, false, 1},
            {"a.b.c", '.', SF::NPOS, true, 3},
            {"", '.', 0, false, SF::NPOS},
            {"abc", 'B', 0, false, 1},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(SF::Find(c.in, c.ch, c.pos, c.reverse, false), c.expected) << c.in << " " << c.pos << " " << c.reverse;
        }
        EXPECT_EQ(SF::Find("abc", 'B', 0, false, true), SF::NPOS);
    }

    TEST(StringFuncText, FindTextForwardAndReverse)
    {
        struct Case { string_view in; string_view needle; std::size_t pos; bool reverse; std::size_t expected; };
        // In reverse, the position counts back from the last place where the needle fits: in
        // "abcbc" that is 5 - 2 = 3, so 0 finds 3, while 1 starts at 2 and finds 1. An empty
        // needle is found at the start position itself, or at the length 5 in reverse, but not in
        // an empty text.
        const Case cases[] = {
            {"abcbc", "bc", 0, false, 1},
            {"abcbc", "bc", 0, true, 3},
            {"abcbc", "bc", 2, false, 3},
            {"abcbc", "bc", 1, true, 1},
            {"abcbc", "bc", 4, false, SF::NPOS},
            {"abcbc", "", 2, false, 2},
            {"abcbc", "", SF::NPOS, false, 0},
            {"abcbc", "", SF::NPOS, true, 5},
            {"", "", SF::NPOS, false, SF::NPOS},
            {"", "a", 0, false, SF::NPOS},
            {"ab", "abc", 0, false, SF::NPOS},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(SF::Find(c.in, c.needle, c.pos, c.reverse, true), c.expected)
                << c.in << " " << c.needle << " " << c.pos << " " << c.reverse;
        }
        EXPECT_EQ(SF::Find("aBCbc", "bc", 0, false, false), 1u);
    }

    TEST(StringFuncText, FirstAndLastCharacter)
    {
        EXPECT_EQ(SF::FirstCharacter(nullptr), 0);
        // A text that starts with a line break gives 0, the same answer as null.
        EXPECT_EQ(SF::FirstCharacter("\nabc"), 0);
        EXPECT_EQ(SF::FirstCharacter("xyz"), 'x');
        EXPECT_EQ(SF::LastCharacter(nullptr), 0);
        EXPECT_EQ(SF::LastCharacter(""), 0);
        EXPECT_EQ(SF::LastCharacter("xyz"), 'z');
    }

    TEST(StringFuncText, AppendAndPrepend)
    {
        string s = "b";
        // Both functions return the string they edit, so calls can be nested, the inner one
        // running first. Appending null, as below, changes nothing.
        SF::Prepend(SF::Append(s, 'c'), 'a');
        EXPECT_EQ(s, "abc");
        SF::Append(SF::Prepend(s, ">>"), static_cast<const char*>(nullptr));
        EXPECT_EQ(s, ">>abc");
    }

    TEST(StringFuncText, ChopStringsAndViews)
    {
        string s = "abcdef";
        // On a string, a chop removes that many characters and leaves the rest. More than there
        // are, such as 7 of 6, leave it empty.
        EXPECT_EQ(SF::LChop(s, 2), "cdef");
        s = "abcdef";
        EXPECT_EQ(SF::RChop(s, 2), "abcd");
        s = "abcdef";
        EXPECT_EQ(SF::LChop(s, 7), "");
        // On a view, the same names return the piece that would be chopped off: LChop gives "ab"
        // here, where the string version above leaves "cdef". Changing an argument from string to
        // view therefore changes the result.
        EXPECT_EQ(SF::LChop(string_view("abcdef"), 2), "ab");
        EXPECT_EQ(SF::RChop(string_view("abcdef"), 2), "ef");
        EXPECT_EQ(SF::RChop(string_view("abcdef"), 7).data(), nullptr);
    }

    TEST(StringFuncText, KeepLeftAndRight)
    {
        struct Case { bool left; std::size_t pos; bool keepPos; const char* expected; };
        // The position splits the text and keepPos decides whether its character stays: at 2, the
        // left side is "ab" or "abc" and the right side "def" or "cdef". A position past the end
        // keeps the whole text on the left and nothing on the right.
        const Case cases[] = {
            {true, 2, false, "ab"}, {true, 2, true, "abc"}, {true, 6, true, "abcdef"}, {true, 10, false, "abcdef"},
            {false, 2, false, "def"}, {false, 2, true, "cdef"}, {false, 10, false, ""}, {false, 5, false, ""},
        };
        for (const Case& c : cases)
        {
            string s = "abcdef";
            if (c.left)
            {
                SF::LKeep(s, c.pos, c.keepPos);
            }
            else
            {
                SF::RKeep(s, c.pos, c.keepPos);
            }
            EXPECT_EQ(s, c.expected) << c.left << " " << c.pos << " " << c.keepPos;
        }
    }

    TEST(StringFuncText, ReplaceCharactersAndTexts)
    {
        struct Case { const char* in; const char* a; const char* b; bool cs; bool first; bool last; const char* out; bool result; };
        // Replaced text is not searched again, or "a" by "aa" would not end. The flags first and
        // last limit the work to those places, and together they change both ends but not the
        // middle "a" of "aXaXa". A null or empty replacement deletes, and an empty search text
        // changes nothing and gives false.
        const Case cases[] = {
            {"aXa", "a", "aa", true, false, false, "aaXaa", true},
            {"aXaXa", "a", "b", true, true, false, "bXaXa", true},
            {"aXaXa", "a", "b", true, false, true, "aXaXb", true},
            {"aXaXa", "a", "b", true, true, true, "bXaXb", true},
            {"AxA", "a", "", false, false, false, "x", true},
            {"AxA", "a", "", true, false, false, "AxA", false},
            {"abAB", "ab", nullptr, false, false, false, "", true},
            {"abc", "", "z", true, false, false, "abc", false},
        };
        for (const Case& c : cases)
        {
            string s = c.in;
            EXPECT_EQ(SF::Replace(s, c.a, c.b, c.cs, c.first, c.last), c.result) << c.in << " " << c.a;
            EXPECT_EQ(s, c.out) << c.in << " " << c.a;
        }
        string s = "aAbA";
        // Without regard to case the last match is the capital at index 3. The next call respects
        // case and so leaves the capital at index 1 alone.
        EXPECT_TRUE(SF::Replace(s, 'a', '_', false, false, true));
        EXPECT_EQ(s, "aAb_");
        EXPECT_TRUE(SF::Replace(s, 'a', '_', true));
        EXPECT_EQ(s, "_Ab_");
        EXPECT_FALSE(SF::Replace(s, 'z', '_', true));
    }

    TEST(StringFuncText, StripCharacterSets)
    {
        struct Case { const char* in; const char* set; bool cs; bool begin; bool end; const char* out; bool result; };
        // With neither begin nor end set, the characters are removed everywhere. With one of them,
        // the whole run at that end goes, so "xxaxx" becomes "axx" or "xxa". An empty or null set
        // gives false, as does a set with no match.
        const Case cases[] = {
            {"AbaB", "a", false, false, false, "bB", true},
            {"AbaB", "a", true, false, false, "AbB", true},
            {"xxaxx", "x", true, true, false, "axx", true},
            {"xxaxx", "x", true, false, true, "xxa", true},
            {"xxaxx", "x", true, true, true, "a", true},
            {"abc", "", true, false, false, "abc", false},
            {"abc", nullptr, true, false, false, "abc", false},
            {"abc", "z", true, false, false, "abc", false},
        };
        for (const Case& c : cases)
        {
            string s = c.in;
            EXPECT_EQ(SF::Strip(s, c.set, c.cs, c.begin, c.end), c.result) << c.in;
            EXPECT_EQ(s, c.out) << c.in;
        }
        string s = "-a-";
        EXPECT_TRUE(SF::Strip(s, '-'));
        EXPECT_EQ(s, "a");
    }

    TEST(StringFuncText, TrimWhiteSpace)
    {
        string s = " \t\r\nx y\n ";
        EXPECT_EQ(SF::TrimWhiteSpace(s, true, false), "x y\n ");
        // This call goes on from the text left by the one before, which still has its line break
        // and space at the end. The space inside stays.
        EXPECT_EQ(SF::TrimWhiteSpace(s, false, true), "x y");
        string blank = " \t ";
        EXPECT_EQ(SF::TrimWhiteSpace(blank, true, true), "");
    }

    TEST(StringFuncText, TokenizeNextAndLast)
    {
        string_view in = "a,b;c";
        EXPECT_EQ(SF::TokenizeNext(in, ",;"), string_view("a"));
        EXPECT_EQ(in, "b;c");
        // No comma is left in "b;c", so the whole rest is the last token and the view becomes
        // empty. From then on there is no value, which tells the end apart from an empty token.
        EXPECT_EQ(SF::TokenizeLast(in, ','), string_view("b;c"));
        EXPECT_TRUE(in.empty());
        EXPECT_FALSE(SF::TokenizeNext(in, ",").has_value());
        string_view other = "x/y/z";
        // Without delimiters nothing is taken, and the view stays as it was for the call below.
        EXPECT_FALSE(SF::TokenizeNext(other, "").has_value());
        EXPECT_EQ(SF::TokenizeLast(other, '/'), string_view("z"));
        EXPECT_EQ(other, "x/y");
    }

    TEST(StringFuncText, TokenizeVisitorKeepsEmptyAndSpaceTokensOnRequest)
    {
        struct Case { string_view in; bool keepEmpty; bool keepSpace; bool reverse; VQStd::vector<string> expected; };
        // An empty token at the place where the walk ends is not reported even when empty tokens
        // are kept: forward, "a,,b," gives no token after its last comma, and in reverse ",a,b"
        // gives none before its first. A token of spaces needs keepSpace, but a tab counts as
        // text, and spaces around text are not trimmed.
        const Case cases[] = {
            {"a,,b,", false, false, false, {"a", "b"}},
            {"a,,b,", true, false, false, {"a", "", "b"}},
            {",a", true, false, false, {"", "a"}},
            {"a, ,\t", false, false, false, {"a", "\t"}},
            {"a, ,b", false, true, false, {"a", " ", "b"}},
            {" a ,b", false, false, false, {" a ", "b"}},
            {"a,,b,", true, false, true, {"", "b", "", "a"}},
            {",a,b", true, false, true, {"b", "a"}},
            {"", true, true, false, {}},
        };
        for (const Case& c : cases)
        {
            VQStd::vector<string> seen;
            auto visitor = [&seen](string_view token) { seen.emplace_back(token); };
            if (c.reverse)
            {
                SF::TokenizeVisitorReverse(c.in, visitor, ',', c.keepEmpty, c.keepSpace);
            }
            else
            {
                SF::TokenizeVisitor(c.in, visitor, ',', c.keepEmpty, c.keepSpace);
            }
            EXPECT_EQ(seen, c.expected) << c.in << " " << c.keepEmpty << " " << c.keepSpace << " " << c.reverse;
        }
    }

    TEST(StringFuncText, TokenizeAppendsToTheVector)
    {
        VQStd::vector<string> tokens = {"old"};
        // Each character of "; " is a delimiter by itself, and what the vector already held stays
        // in front.
        SF::Tokenize("a;b c", tokens, "; ");
        EXPECT_EQ(tokens, (VQStd::vector<string>{"old", "a", "b", "c"}));
    }

    TEST(StringFuncText, TokenizeByDelimiterTexts)
    {
        struct Case { string_view in; VQStd::vector<string_view> delimiters; bool keepEmpty; VQStd::vector<string> expected; };
        // Where two delimiters match at the same place, the one listed first wins: with "-" first,
        // "a-->b" is cut at each dash and leaves ">b", with "-->" first it gives "a" and "b". The
        // text after the last delimiter is reported even when empty, unlike in the single
        // character version. An empty delimiter is ignored, and an empty input gives no tokens.
        const Case cases[] = {
            {"a::b::", {"::"}, false, {"a", "b", ""}},
            {"::a", {"::"}, false, {"a"}},
            {"::a", {"::"}, true, {"", "a"}},
            {"a-->b", {"-", "-->"}, false, {"a", ">b"}},
            {"a-->b", {"-->", "-"}, false, {"a", "b"}},
            {"abc", {""}, false, {"abc"}},
            {"", {"::"}, true, {}},
        };
        for (const Case& c : cases)
        {
            VQStd::vector<string> tokens;
            SF::Tokenize(c.in, tokens, c.delimiters, c.keepEmpty, false);
            EXPECT_EQ(tokens, c.expected) << c.in;
        }
    }

    TEST(StringFuncText, ConversionsToNumbersAndBooleans)
    {
        EXPECT_EQ(SF::ToInt(nullptr), 0);
        EXPECT_EQ(SF::ToInt("-42x"), -42);
        // Beyond an int: the nearest bound, not the low 32 bits.
        EXPECT_EQ(SF::ToInt("4294967297"), 2147483647);
        // The lowest int is written as a difference because 2147483648 itself does not fit an int.
        EXPECT_EQ(SF::ToInt("-99999999999999999999"), -2147483647 - 1);
        EXPECT_DOUBLE_EQ(SF::ToDouble("2.5"), 2.5);
        EXPECT_FLOAT_EQ(SF::ToFloat("0.25"), 0.25f);
        EXPECT_EQ(SF::ToDouble(nullptr), 0.0);
        EXPECT_TRUE(SF::ToBool("TRUE"));
        EXPECT_TRUE(SF::ToBool("1"));
        EXPECT_FALSE(SF::ToBool("yes"));
        EXPECT_FALSE(SF::ToBool(nullptr));
    }

    TEST(StringFuncText, LooksLikeIntAndBool)
    {
        int value = 7;
        EXPECT_TRUE(SF::LooksLikeInt("-12", &value));
        EXPECT_EQ(value, -12);
        EXPECT_FALSE(SF::LooksLikeInt("1-2-", &value));
        EXPECT_FALSE(SF::LooksLikeInt("1.0", &value));
        EXPECT_FALSE(SF::LooksLikeInt("", &value));
        // The three refused texts above have not changed the value from the last accepted one.
        EXPECT_EQ(value, -12);
        // The digits of a number beyond an int still look like one; the value is the nearest bound, not the low bits.
        EXPECT_TRUE(SF::LooksLikeInt("4294967297", &value));
        EXPECT_EQ(value, 2147483647);

        bool flag = false;
        EXPECT_TRUE(SF::LooksLikeBool("True", &flag));
        EXPECT_TRUE(flag);
        EXPECT_TRUE(SF::LooksLikeBool("0", &flag));
        EXPECT_FALSE(flag);
        EXPECT_FALSE(SF::LooksLikeBool("no", &flag));
        EXPECT_FALSE(SF::LooksLikeBool(nullptr, &flag));
    }

    TEST(StringFuncText, LooksLikeFloatAndDouble)
    {
        struct Case { const char* in; bool accepted; double value; };
        const Case cases[] = {
            {"-1.5", true, -1.5}, {".5", true, 0.5}, {"12.", true, 12.0},
            {"5", false, 0}, {"1.2.3", false, 0}, {"-1-.5", false, 0}, {"1e5", false, 0}, {"", false, 0}, {nullptr, false, 0},
        };
        for (const Case& c : cases)
        {
            // The two functions differ on refusal: the float is set to 0, the double keeps its 9.
            // The starting values are there to show this. Both ask for a dot, so "5" and "1e5" are
            // refused.
            float f = 9.0f;
            EXPECT_EQ(SF::LooksLikeFloat(c.in, &f), c.accepted) << (c.in ? c.in : "null");
            EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << (c.in ? c.in : "null");
            double d = 9.0;
            EXPECT_EQ(SF::LooksLikeDouble(c.in, &d), c.accepted) << (c.in ? c.in : "null");
            EXPECT_DOUBLE_EQ(d, c.accepted ? c.value : 9.0) << (c.in ? c.in : "null");
        }
    }

    TEST(StringFuncText, VectorsAreCommaSeparatedFloatsOfTheExactCount)
    {
        struct Case { const char* in; bool v2, v3, v4; float x, y, z, w; };
        // Each component has to pass as a float with a dot, so "1,2,3" is refused, as are
        // components with spaces. Empty components are skipped, which lets "1.0,,2.0,3.0" and a
        // trailing comma pass as three. The count must be exact: three components are not accepted
        // as a Vector2.
        const Case cases[] = {
            {"1.0,2.5", true, false, false, 1.0f, 2.5f, 0, 0},
            {"1.0,,2.0,3.0", false, true, false, 1.0f, 2.0f, 3.0f, 0},
            {"-1.5,.5,2.,4.25", false, false, true, -1.5f, 0.5f, 2.0f, 4.25f},
            {"1,2,3", false, false, false, 0, 0, 0, 0},
            {"1.0, 2.0, 3.0", false, false, false, 0, 0, 0, 0},
            {"1.0,2.0,3.0,", false, true, false, 1.0f, 2.0f, 3.0f, 0},
            {"1.0,2.0, ,3.0", false, false, false, 0, 0, 0, 0},
            {"", false, false, false, 0, 0, 0, 0},
            {nullptr, false, false, false, 0, 0, 0, 0},
        };
        for (const Case& c : cases)
        {
            const char* label = c.in ? c.in : "null";
            // No accepted case contains 7, so a 7 found afterwards means that the output was left
            // alone.
            VQ::Vector2 v2(7.0f);
            VQ::Vector3 v3(7.0f);
            VQ::Vector4 v4(7.0f);
            EXPECT_EQ(SF::LooksLikeVector2(c.in, &v2), c.v2) << label;
            EXPECT_EQ(SF::LooksLikeVector3(c.in, &v3), c.v3) << label;
            EXPECT_EQ(SF::LooksLikeVector4(c.in, &v4), c.v4) << label;
            EXPECT_EQ(SF::LooksLikeVector3(c.in), c.v3) << label;
            // A vector that does not parse keeps its value; ToVector gives zero then.
            const VQ::Vector4 expected2 = c.v2 ? VQ::Vector4(c.x, c.y, 0, 0) : VQ::Vector4(7.0f, 7.0f, 0, 0);
            // The smaller vectors are widened with zeros so that one comparison of Vector4 serves
            // for them too.
            EXPECT_EQ(VQ::Vector4(v2.GetX(), v2.GetY(), 0, 0), expected2) << label;
            const VQ::Vector4 expected3 = c.v3 ? VQ::Vector4(c.x, c.y, c.z, 0) : VQ::Vector4(7.0f, 7.0f, 7.0f, 0);
            EXPECT_EQ(VQ::Vector4(v3.GetX(), v3.GetY(), v3.GetZ(), 0), expected3) << label;
            EXPECT_EQ(v4, c.v4 ? VQ::Vector4(c.x, c.y, c.z, c.w) : VQ::Vector4(7.0f)) << label;
            const VQ::Vector2 t2 = SF::ToVector2(c.in);
            const VQ::Vector3 t3 = SF::ToVector3(c.in);
            EXPECT_EQ(VQ::Vector4(t2.GetX(), t2.GetY(), 0, 0), c.v2 ? expected2 : VQ::Vector4(0.0f)) << label;
            EXPECT_EQ(VQ::Vector4(t3.GetX(), t3.GetY(), t3.GetZ(), 0), c.v3 ? expected3 : VQ::Vector4(0.0f)) << label;
            EXPECT_EQ(SF::ToVector4(c.in), c.v4 ? v4 : VQ::Vector4(0.0f)) << label;
        }
    }

    // Views that end where readable memory ends, searched from every start position at and past their limits:
    // nothing reads past the view, and a start beyond it finds nothing.
    TEST(StringFuncText, ViewFunctionsStayInsideTheViewAtEveryLimit)
    {
        const VqTest::GuardedBytes guarded("a.b.c");
        const VqTest::GuardedBytes needle("b.c");
        ASSERT_TRUE(guarded.Valid() && needle.Valid());
        const string_view in = guarded.View();
        // The view has 5 characters, so the list covers each index, the end, one past it and the
        // largest values. Adding a needle length to NPOS - 1 would wrap around, so a limit check
        // written as such a sum would let it through.
        const std::size_t positions[] = { 0, 1, 2, 3, 4, 5, 6, SF::NPOS - 1, SF::NPOS };
        for (const std::size_t pos : positions)
        {
            for (const bool reverse : { false, true })
            {
                const std::size_t character = SF::Find(in, 'c', pos, reverse, false);
                const std::size_t start = pos == SF::NPOS ? 0 : pos;
                if (start >= in.size())
                {
                    EXPECT_EQ(character, SF::NPOS) << pos << " " << reverse;
                }
                else
                {
                    // The only 'c' is at index 4, the last one. Forward, each start inside the
                    // view reaches it. In reverse, a start of 1 already begins at index 3 and has
                    // passed it.
                    EXPECT_EQ(character, reverse ? (start == 0 ? 4u : SF::NPOS) : 4u) << pos << " " << reverse;
                }
                const std::size_t text = SF::Find(in, needle.View(), pos, reverse, false);
                EXPECT_TRUE(text == SF::NPOS || text + needle.View().size() <= in.size()) << pos << " " << reverse;
                // The needle of 3 fits up to index 5 - 3 = 2, which is also its only match. A
                // forward search finds it from 0, 1 or 2, a reverse one only from 0, since 1
                // begins at index 1 and moves away from it.
                const bool fits = start <= in.size() - needle.View().size();
                EXPECT_EQ(text, fits && (!reverse || start == 0) ? 2u : SF::NPOS) << pos << " " << reverse;
            }
        }
        EXPECT_TRUE(SF::EndsWith(in, needle.View(), false));
        EXPECT_FALSE(SF::StartsWith(in, needle.View(), false));
        EXPECT_TRUE(SF::Contains(in, needle.View(), false));
        EXPECT_TRUE(SF::Equal(in.substr(2), needle.View(), true));
        VQStd::vector<VQStd::string> tokens;
        // At index 1 ".c" does not match and "." does, while at index 3 ".c" comes first in the
        // list and reaches exactly to the end of the view. What remains is empty and becomes the
        // last token.
        SF::Tokenize(in, tokens, VQStd::vector<string_view>{ "", ".c", "." }, false, false);
        EXPECT_EQ(tokens, (VQStd::vector<VQStd::string>{ "a", "b", "" }));
    }
} // namespace

namespace
{
    namespace SFA = VQ::StringFunc;

    // The texts given to Replace may be parts of the very string it edits (a caller replacing a piece of a path
    // by another piece of it): it works as on copies of them, also when an edit moves the string to a larger
    // block and frees the old one.
    TEST(StringFuncText, ReplaceWithTextsTakenFromTheEditedStringWorksAsOnCopies)
    {
        const VQStd::string original = "abc/def/abc/def/abc/def/abc/def";
        struct Case
        {
            std::size_t m_needleAt;      //!< the text to replace: the string from here on
            std::size_t m_replacementAt; //!< the replacement: the string from here on, or NPOS for "x"
            bool m_first;
            bool m_last;
        };
        // The string has 31 characters. In the first case four matches of 7 become 31 each, which
        // makes 127, and in the second two matches of 3 make 87. The third replaces the text from
        // index 4 on by "x" and leaves "abc/x". The last shrinks the string, turning "def/abc/def"
        // into "def" twice.
        const Case cases[] = {
            { 24, 0, false, false }, // every "abc/def" by the whole string: the string grows
            { 28, 0, true, true },   // first and last "def" by the whole string
            { 4, SFA::NPOS, true, false },
            { 20, 28, false, false },
        };
        for (const Case& c : cases)
        {
            // The expected result comes from the same function, but with texts held in strings of
            // their own that the edit cannot touch.
            VQStd::string expected = original;
            const VQStd::string needle(original.c_str() + c.m_needleAt);
            const VQStd::string replacement(c.m_replacementAt == SFA::NPOS ? "x" : original.c_str() + c.m_replacementAt);
            const bool expectedReplaced = SFA::Replace(expected, needle.c_str(), replacement.c_str(), true, c.m_first, c.m_last);

            VQStd::string edited = original;
            // The pointers are taken from the edited string itself just before the call. With NPOS
            // only the text to replace lies inside it.
            const char* const with = c.m_replacementAt == SFA::NPOS ? "x" : edited.c_str() + c.m_replacementAt;
            EXPECT_EQ(SFA::Replace(edited, edited.c_str() + c.m_needleAt, with, true, c.m_first, c.m_last), expectedReplaced);
            EXPECT_EQ(edited, expected) << c.m_needleAt << " " << c.m_replacementAt;
        }
    }
} // namespace

namespace
{
    // The text to split may be one of the strings the tokens go to (a token split further into the same list):
    // the list grows while the text is read, and the tokens are those of a copy of the text.
    TEST(StringFuncText, TokenizingAStringOfTheTokenListItselfGivesTheTokensOfItsText)
    {
        // Short enough to be held inside the string object, which moves with the list.
        for (const VQStd::string& text : { VQStd::string("a,b-c,d"), VQStd::string("alpha-long-enough-to-live-on-the-heap,beta,gamma") })
        {
        // The expected lists also start with the text, because the tokens are appended behind it.
        // Here the text is read from outside the list, so growth cannot affect it.
        VQStd::vector<VQStd::string> expected{ text };
        VQ::StringFunc::Tokenize(VQStd::string_view(text), expected, ',', false, false);
        const VQStd::vector<VQStd::string_view> textDelimiters{ ",", "-" };
        VQStd::vector<VQStd::string> expectedByTexts{ text };
        VQ::StringFunc::Tokenize(VQStd::string_view(text), expectedByTexts, textDelimiters, false, false);

        VQStd::vector<VQStd::string> tokens{ text };
        tokens.shrink_to_fit(); // the first token makes the list grow
        // The view refers to the first element of the list that receives the tokens. Appending
        // moves that element, so the function must not go on reading through the old place.
        VQ::StringFunc::Tokenize(VQStd::string_view(tokens.front()), tokens, ',', false, false);
        EXPECT_EQ(tokens, expected);

        VQStd::vector<VQStd::string> byTexts{ text };
        // The overload with delimiter texts gets the same full list, so that its first token also
        // makes it grow.
        byTexts.shrink_to_fit();
        VQ::StringFunc::Tokenize(VQStd::string_view(byTexts.front()), byTexts, textDelimiters, false, false);
        EXPECT_EQ(byTexts, expectedByTexts);
        }
    }
} // namespace
