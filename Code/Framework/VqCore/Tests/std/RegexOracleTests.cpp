// The engine beside the standard library's ECMAScript matcher, on random small
// patterns drawn from the part of the grammar the two read alike: literals,
// escaped metacharacters, any-character, bracket expressions with ranges,
// negation and named classes, groups, alternation (empty branches too),
// anchors and every repetition form. A whole-text match means the same in
// both grammars, so any difference is a wrong answer of the engine.

#include <VqCore/std/string/regex.h>

#include <Support/RandomRounds.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <regex>
#include <string>

namespace
{
    // Writes random patterns by recursive descent: an alternation joins concatenations, these join
    // pieces, and a piece may hold a group with a new alternation one level deeper. Every random
    // choice goes through Below and the caller's engine, so one engine state gives one pattern,
    // and the order of the draws matters. The engine is held by reference and must outlive the
    // generator.
    class PatternGenerator
    {
    public:
        explicit PatternGenerator(std::mt19937& random)
            : m_random(random)
        {
        }

        std::string Pattern() { return Alternation(0); }

        std::string Text()
        {
            // Nine characters without a terminator, so sizeof is the count. The alphabet is small
            // and texts stop at six characters, which gives a random pattern a fair chance to
            // match.
            static constexpr char alphabet[] = { 'a', 'b', 'c', 'A', 'B', '1', '.', '*', '-' };
            std::string text(Below(7), ' ');
            for (char& c : text)
            {
                c = alphabet[Below(sizeof(alphabet))];
            }
            return text;
        }

        // Uniform over 0 to bound - 1. The bound must be at least 1: zero would wrap round to the
        // largest size_t.
        std::size_t Below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(m_random); }

    private:
        std::string Alternation(int depth)
        {
            std::string result = Concatenation(depth);
            // A further branch follows with a chance of one in five. A branch may be the empty
            // string, which gives patterns such as "a|".
            while (Below(5) == 0)
            {
                result += '|' + Concatenation(depth);
            }
            return result;
        }

        std::string Concatenation(int depth)
        {
            std::string result;
            const std::size_t count = Below(4);
            for (std::size_t i = 0; i < count; ++i)
            {
                result += Piece(depth);
            }
            return result;
        }

        std::string Piece(int depth)
        {
            // Values 8 and 9 are groups and are drawn only below depth 2, which ends the
            // recursion: groups nest at most two deep. Values 4 to 7 fall to the default, a single
            // letter.
            switch (Below(depth < 2 ? 10 : 8))
            {
            case 0:
                return Below(2) ? "^" : "$"; // assertions are never repeated: ECMAScript refuses that
            case 1:
                return Bracket() + Repetition();
            case 2:
                // The literal holds 14 metacharacters, and the subscript picks one before the
                // concatenation starts.
                return std::string("\\") + ".*+?|()[]{}^$\\"[Below(14)] + Repetition();
            case 3:
                return "." + Repetition();
            case 8:
            case 9:
            {
                // The standard matcher backtracks: a repeated group of repeated parts can take exponential time
                // on a short text, so only a group without repetition inside is repeated more than once.
                const std::string inner = Alternation(depth + 1);
                return "(" + inner + ")" + (HasRepetition(inner) ? (Below(4) == 0 ? "?" : "") : Repetition());
            }
            default:
                return std::string(1, "abcA"[Below(4)]) + Repetition();
            }
        }

        //! Whether the pattern repeats anything ('*' in a bracket counts too: that only repeats fewer groups).
        static bool HasRepetition(const std::string& pattern)
        {
            for (std::size_t i = 0; i < pattern.size(); ++i)
            {
                if (pattern[i] == '\\')
                {
                    ++i; // the generator writes backslashes only outside brackets, each escaping one character
                }
                else if (pattern[i] == '*' || pattern[i] == '+' || pattern[i] == '{')
                {
                    // A '?' does not count, so the group (a?) may still get a '*', while (a*) gets
                    // at most a '?'.
                    return true;
                }
            }
            return false;
        }

        std::string Bracket()
        {
            // The items are whole strings, so a range or a class name is never cut apart. None
            // contains '^', which keeps negation to the opening.
            static const char* const items[] = { "a", "b", "c", "A", "1", ".", "*", "a-b", "b-c", "A-c", "[:digit:]", "[:alpha:]", "[:upper:]" };
            std::string result = Below(3) == 0 ? "[^" : "[";
            const std::size_t count = 1 + Below(3);
            for (std::size_t i = 0; i < count; ++i)
            {
                result += items[Below(std::size(items))];
            }
            if (Below(6) == 0)
            {
                result += '-'; // a trailing '-' is literal
            }
            return result + "]";
        }

        std::string Repetition()
        {
            switch (Below(12))
            {
            case 0:
                return "*";
            case 1:
                return "+";
            case 2:
                return "?";
            case 3:
                return "{" + std::to_string(Below(3)) + "}";
            case 4:
                return "{" + std::to_string(Below(3)) + ",}";
            case 5:
            {
                const std::size_t low = Below(3);
                // The upper bound is the lower one plus 0 to 2, so it is never the smaller: 2 and
                // 2 give {2,4}.
                return "{" + std::to_string(low) + "," + std::to_string(low + Below(3)) + "}";
            }
            default:
                return "";
            }
        }

        std::mt19937& m_random;
    };

    struct Case
    {
        std::string m_pattern;
        std::string m_text;
        bool m_icase = false;
    };

    enum class Verdict
    {
        Agree,
        Differ,
        OutsideOracle, //!< the standard matcher refuses the pattern or gives up
    };

    // m_matches carries the oracle's answer, not the engine's, and stays false outside the oracle;
    // m_detail is filled only for Differ.
    struct Outcome
    {
        Verdict m_verdict = Verdict::Agree;
        bool m_matches = false;
        std::string m_detail;
    };

    // The oracle runs first, because a pattern it throws on cannot be judged. Building and
    // matching share the try block, as the standard matcher may throw in either, for example when
    // a match grows too complex. Once it has accepted the pattern, a refusal by the engine counts
    // as a difference.
    Outcome Compare(const Case& c)
    {
        bool expected = false;
        try
        {
            auto flags = std::regex::ECMAScript;
            if (c.m_icase)
            {
                flags |= std::regex::icase;
            }
            const std::regex oracle(c.m_pattern, flags);
            expected = std::regex_match(c.m_text, oracle);
        }
        catch (const std::regex_error&)
        {
            return { Verdict::OutsideOracle, false, {} };
        }
        const auto flags = static_cast<VQStd::regex_constants::syntax_option_type>(
            VQStd::regex_constants::extended | (c.m_icase ? VQStd::regex_constants::icase : 0u));
        const VQStd::regex expression(c.m_pattern.c_str(), c.m_pattern.size(), flags);
        if (!expression.HasProgram())
        {
            return { Verdict::Differ, expected, std::string("the engine refuses it: ") + expression.GetError().c_str() };
        }
        const bool actual = VQStd::regex_match(c.m_text.data(), c.m_text.data() + c.m_text.size(), expression);
        if (actual != expected)
        {
            return { Verdict::Differ, expected, std::string("the engine says ") + (actual ? "match" : "no match") + ", the oracle " +
                         (expected ? "match" : "no match") };
        }
        return { Verdict::Agree, expected, {} };
    }

    bool Differs(const Case& c) { return Compare(c).m_verdict == Verdict::Differ; }

    //! The shortest pattern, then the shortest text, that still differ.
    Case Shrink(Case failing)
    {
        // A candidate the standard matcher refuses is not a difference, so shrinking stays within
        // patterns both can judge.
        failing.m_pattern = VqTest::ShrinkSequence(failing.m_pattern,
            [&](const std::string& pattern) { return Differs(Case{ pattern, failing.m_text, failing.m_icase }); });
        // Runs after the pattern is settled, since the lambda reads the shortened pattern through
        // failing.
        failing.m_text = VqTest::ShrinkSequence(failing.m_text,
            [&](const std::string& text) { return Differs(Case{ failing.m_pattern, text, failing.m_icase }); });
        return failing;
    }

    TEST(RegexOracle, AgreesWithTheStandardMatcherOnRandomPatternsAndTexts)
    {
        std::size_t compared = 0;
        std::size_t matched = 0;
        std::size_t skipped = 0;
        VqTest::ForEachRandomCase(500,
            [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
            {
                // Pattern, text and flag are drawn in this order from one engine; changing the
                // order changes which case a reported seed stands for.
                PatternGenerator generator(random);
                Case c;
                c.m_pattern = generator.Pattern();
                c.m_text = generator.Text();
                c.m_icase = generator.Below(4) == 0;
                const Outcome outcome = Compare(c);
                if (outcome.m_verdict == Verdict::OutsideOracle)
                {
                    ++skipped;
                    return true;
                }
                ++compared;
                matched += outcome.m_matches ? 1 : 0;
                if (outcome.m_verdict == Verdict::Differ)
                {
                    const Case small = Shrink(c);
                    ADD_FAILURE() << VqTest::SeedText(seed, round) << ": /" << c.m_pattern << "/ on \"" << c.m_text << "\"" << (c.m_icase ? " (icase)" : "")
                                  << " shrinks to /" << small.m_pattern << "/ on \"" << small.m_text << "\": " << Compare(small).m_detail;
                    return false;
                }
                return true;
            });
        std::printf("[ regex ] %zu cases compared (%zu matching), %zu skipped: outside what the standard matcher accepts\n", compared, matched,
            skipped);
        // Guards against a test that passes by comparing only mismatches: of 500 compared cases
        // more than 25 have to match.
        EXPECT_GT(matched, compared / 20) << "the generator must produce matches as well as failures";
        // Skipping may not hollow out the test either: with 400 compared, at most 39 may be
        // skipped.
        EXPECT_LT(skipped, compared / 10);
    }
} // namespace
