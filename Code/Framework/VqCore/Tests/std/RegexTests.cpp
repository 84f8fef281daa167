/*
 * Checks the regex engine by itself: which texts a pattern matches as a whole, which patterns it
 * refuses, and that time and stack use stay bounded on extreme patterns and long texts. A pattern
 * is first compiled into an expression object; a failed parse leaves it without a program and with
 * an error text, so HasProgram tells a refused pattern from a plain mismatch. A RecordingTrace
 * catches what the engine reports meanwhile.
 */
#include <VqCore/std/string/regex.h>

#include <Common/RecordingTrace.h>
#include <Common/SmallStack.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace
{
    // A pattern that fails to parse is recorded as a failure here, but the match still runs and
    // its result is returned.
    bool Matches(const std::string& pattern, const std::string& text, VQStd::regex_constants::syntax_option_type flags = VQStd::regex_constants::extended)
    {
        const VQStd::regex expression(pattern.c_str(), pattern.size(), flags);
        EXPECT_TRUE(expression.HasProgram()) << pattern << ": " << expression.GetError().c_str();
        return VQStd::regex_match(text.data(), text.data() + text.size(), expression);
    }

    TEST(Regex, MatchesTheWholeTextInTheExtendedGrammar)
    {
        struct Case
        {
            const char* m_pattern;
            const char* m_text;
            bool m_matches;
        };
        // Some rows turn on one rule: the last '|' in "a|bc|" opens an empty branch, a ']' right
        // after '[' is a literal, and the '^' in "a^b" cannot hold once an 'a' is consumed. "cab5"
        // fails because the 5 would be left over and the whole text has to match.
        const Case cases[] = {
            { "mesh.*", "mesh_01", true },
            { "mesh.*", "my_mesh_01", false },
            { "mesh.*", "MESH_01", false },
            { "a|bc|", "bc", true },
            { "a|bc|", "", true },
            { "(ab)+", "ababab", true },
            { "(ab)+", "", false },
            { "x?y", "y", true },
            { "a{2,3}", "aaa", true },
            { "a{2,3}", "aaaa", false },
            { "a{2,}", "aaaaaaa", true },
            { "a{2}", "a", false },
            { "[a-c]+[^0-9]", "cabz", true },
            { "[a-c]+[^0-9]", "cab5", false },
            { "[]x]*", "]x]", true },
            { "[a-]+", "-a-", true },
            { "[[:digit:]]+_[[:alpha:]]", "42_q", true },
            { "^lod[0-9]$", "lod3", true },
            { "a^b", "ab", false },
            { "\\.\\*", ".*", true },
            { "", "", true },
            { "()", "", true },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Matches(c.m_pattern, c.m_text), c.m_matches) << c.m_pattern << " on " << c.m_text;
        }
        EXPECT_TRUE(Matches("mesh_[a-z]+", "MESH_AB", static_cast<VQStd::regex_constants::syntax_option_type>(
                                                        VQStd::regex_constants::extended | VQStd::regex_constants::icase)));
    }

    TEST(Regex, APatternThatDoesNotParseHasNoProgramAndMatchesNothing)
    {
        VqTest::RecordingTrace trace;
        // Besides unclosed groups and brackets the list has reversed bounds, {3,2} and [z-a], a
        // repetition with nothing before it and a backslash at the very end.
        for (const char* pattern : { "(ab", "ab)", "[ab", "*a", "a{3,2}", "a{256}", "a{x}", "[[:nosuch:]]", "[z-a]", "a\\" })
        {
            const VQStd::regex expression(pattern, std::strlen(pattern));
            EXPECT_FALSE(expression.HasProgram()) << pattern;
            EXPECT_FALSE(expression.GetError().empty()) << pattern;
            EXPECT_FALSE(VQStd::regex_match(pattern, pattern + std::strlen(pattern), expression));
        }
        EXPECT_TRUE(trace.Reports().empty()) << "parse errors are kept, not reported";
    }

    TEST(Regex, BacktrackingPatternsRunInLinearTimeAndHugeOnesHitTheStepLimit)
    {
        VqTest::RecordingTrace trace;
        const std::string as(20000, 'a');
        const auto started = std::chrono::steady_clock::now();
        // Both branches take the same 'a' and no 'b' follows, so a plain backtracking matcher
        // would face two choices per character, 2 to the power of 20,000 paths.
        EXPECT_FALSE(Matches("(a|a)*b", as));
        EXPECT_FALSE(Matches("(a*)*(b|c)", as));
        EXPECT_TRUE(Matches("(a|aa)*", as));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_TRUE(trace.Asserts().empty());

        // A thousand live branches on each of 20,000 characters: past the ten million steps.
        std::string branches = "(a";
        for (int i = 1; i < 1000; ++i)
        {
            branches += "|a";
        }
        // The text is nothing but 'a' and would match; the false comes from the step limit, as
        // 1000 branches times 20,000 characters make about 20 million steps.
        EXPECT_FALSE(Matches(branches + ")*", as));
        EXPECT_TRUE(trace.HasAssert("regex_error(error_complexity)"));
    }

    TEST(Regex, DeepPatternsAreRefusedAndLongTextsMatchOnASmallStack)
    {
        const std::string stars = "a" + std::string(60000, '*');
        const std::string groups = std::string(1001, '(') + "a" + std::string(1001, ')');
        // Gives 700 groups with two stars each, fewer groups than deepestGroups and fewer stars
        // than deepestStars, which both compile. The refusal therefore shows that the two kinds of
        // nesting count together.
        const std::string starredGroups = [] {
            std::string pattern = "a";
            for (int i = 0; i < 700; ++i)
            {
                pattern = "(" + pattern + ")**";
            }
            return pattern;
        }();
        const std::string deepestGroups = std::string(999, '(') + "a" + std::string(999, ')');
        const std::string deepestStars = "a" + std::string(1998, '*');
        const std::string text(100000, 'a');
        const auto run = [&]
        {
            for (const std::string* deep : { &stars, &groups, &starredGroups })
            {
                const VQStd::regex expression(deep->c_str(), deep->size());
                EXPECT_FALSE(expression.HasProgram()) << deep->substr(0, 20);
                EXPECT_EQ(std::string(expression.GetError().c_str()), "groups and repetitions nest too deeply") << deep->substr(0, 20);
            }
            EXPECT_TRUE(Matches(deepestGroups, "a"));
            EXPECT_TRUE(Matches(deepestStars, "aaa"));
            // A matcher that recursed once per character would need 100,000 frames here.
            EXPECT_TRUE(Matches("(a|b)*a", text));
            EXPECT_FALSE(Matches("(a|b)*b", text));
        };
        // The run happens in a child process, so an exhausted stack ends the child and fails this
        // check without taking down the whole test program.
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack(run), testing::ExitedWithCode(0), "") << "the stack ran out";
        // Once more in this process, so that the checks report here; on the same small stack,
        // which the run above has shown to be enough (under the sanitizers the main thread's
        // is not: their frames are many times larger).
        EXPECT_TRUE(VqTest::RunOnStackOf(VqTest::SmallStackBytes, run));
    }
} // namespace
