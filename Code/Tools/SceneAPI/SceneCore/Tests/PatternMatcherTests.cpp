/*
 * Checks how PatternMatcher matches names, how it is built and assigned, and how it loads from a
 * JSON member or through reflection. A recurring concern is that compiled expressions must not
 * outlive the patterns they came from. Several tests therefore match once, change the patterns by
 * assignment, LoadFromJson or reflection, and match again. RecordingTrace captures what the
 * matcher reports, so both the messages and the silence can be checked.
 */
#include "ScriptHostFixture.h"

#include <SceneCore/Utilities/PatternMatcher.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
    using VQ::SceneAPI::SceneCore::PatternMatcher;
    using Approach = PatternMatcher::MatchApproach;

    // The span covers the by-value vector, which is gone once Make returns, so the matcher has to
    // keep its own copy of the patterns.
    PatternMatcher Make(std::vector<VQStd::string_view> patterns, Approach approach)
    {
        return PatternMatcher(std::span<const VQStd::string_view>(patterns.data(), patterns.size()), approach);
    }

    TEST(PatternMatcher, NamesMatchByPrefixSuffixOrWholeExpression)
    {
        struct Case
        {
            std::vector<VQStd::string_view> patterns;
            Approach approach;
            const char* name;
            bool matches;
        };
        // Prefix and postfix ignore case, while a regex respects it and must cover the whole name:
        // "mesh.*" refuses both "MESH_01" and "my_mesh_01". One matching pattern is enough. A
        // malformed expression matches nothing, not even its own text, and does not stop the ones
        // after it. An empty list matches no name.
        const Case cases[] = {
            { { "mesh_" }, Approach::PreFix, "MESH_01", true },
            { { "mesh_" }, Approach::PreFix, "mesh_lod", true },
            { { "mesh_" }, Approach::PreFix, "my_mesh_01", false },
            { { "_lod0", "_phys" }, Approach::PostFix, "Chair_LOD0", true },
            { { "_lod0", "_phys" }, Approach::PostFix, "chair_phys", true },
            { { "_lod0", "_phys" }, Approach::PostFix, "chair_phys_x", false },
            { { "mesh.*" }, Approach::Regex, "mesh_01", true },
            { { "mesh.*" }, Approach::Regex, "my_mesh_01", false },
            { { "mesh.*" }, Approach::Regex, "MESH_01", false },
            { { "(unclosed", "a.*" }, Approach::Regex, "abc", true },
            { { "(unclosed" }, Approach::Regex, "(unclosed", false },
            { { "[0-9]+|lod" }, Approach::Regex, "lod", true },
            { {}, Approach::PreFix, "any", false },
            { {}, Approach::PostFix, "any", false },
            { {}, Approach::Regex, "any", false },
        };
        VqTest::RecordingTrace trace;
        for (const Case& c : cases)
        {
            const PatternMatcher matcher = Make(c.patterns, c.approach);
            EXPECT_EQ(matcher.MatchesPattern(c.name), c.matches) << c.name;
            // The overload with an explicit length must agree with the one without.
            EXPECT_EQ(matcher.MatchesPattern(c.name, std::strlen(c.name)), c.matches) << c.name;
        }
        // Nothing is reported, even for the malformed expressions.
        EXPECT_TRUE(trace.Reports().empty());
    }

    TEST(PatternMatcher, ConstructionKeepsThePatternAndDefaultsToPostfix)
    {
        EXPECT_EQ(PatternMatcher().GetMatchApproach(), Approach::PostFix);
        // Without patterns the getter returns an empty string.
        EXPECT_EQ(PatternMatcher().GetPattern(), "");
        VQStd::string moved = "abc";
        const PatternMatcher fromMove(std::move(moved), Approach::Regex);
        EXPECT_EQ(fromMove.GetPattern(), "abc");
        // Shows that the text was moved into the matcher and not copied.
        EXPECT_TRUE(moved.empty());
        const char withNul[] = { 'a', '\0', 'b' };
        // The view's length counts, not the terminator: all three characters survive, where
        // reading a C string would stop after "a".
        const PatternMatcher fromViews = Make({ VQStd::string_view(withNul, 3) }, Approach::PreFix);
        EXPECT_EQ(fromViews.GetPattern().size(), 3u);
        EXPECT_EQ(PatternMatcher("text", Approach::PreFix).GetPattern(), "text");
    }

    TEST(PatternMatcher, AssignmentDiscardsTheCompiledExpressions)
    {
        PatternMatcher matcher("a.*", Approach::Regex);
        // Matching first gives the matcher compiled expressions, which the assignment below then
        // has to drop. "abc" would still match if they stayed.
        EXPECT_TRUE(matcher.MatchesPattern("abc"));
        matcher = PatternMatcher("b.*", Approach::Regex);
        EXPECT_FALSE(matcher.MatchesPattern("abc"));
        EXPECT_TRUE(matcher.MatchesPattern("bcd"));
        PatternMatcher copy(matcher);
        EXPECT_TRUE(copy.MatchesPattern("bcd"));
        PatternMatcher other("c.*", Approach::Regex);
        // The same check for move assignment: "bcd" matched before and must not match afterwards.
        matcher = std::move(other);
        EXPECT_TRUE(matcher.MatchesPattern("cde"));
        EXPECT_FALSE(matcher.MatchesPattern("bcd"));
    }

    TEST(PatternMatcher, AnUnknownApproachIsReportedAndMatchesNothing)
    {
        VqTest::RecordingTrace trace;
        PatternMatcher matcher("a", static_cast<Approach>(3));
        EXPECT_FALSE(matcher.MatchesPattern("a"));
        // Matched twice because the report is expected on every call, not just the first.
        EXPECT_FALSE(matcher.MatchesPattern("a"));
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Unknown option '3' for pattern matcher.", "Unknown option '3' for pattern matcher." }));
    }

    // In a backtracking engine "(a|a)*b" and "(a*)*c" can split a run of "a" in exponentially many
    // ways, and a recursive one could run out of stack on 200000 characters. The first name fails
    // both and is accepted by "a*". The second ends in "x", so all three patterns have to be tried
    // and refused.
    TEST(PatternMatcher, LongNamesAndBacktrackingPatternsFinishAtOnce)
    {
        VqTest::RecordingTrace trace;
        const PatternMatcher matcher = Make({ "(a|a)*b", "(a*)*c", "a*" }, Approach::Regex);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(matcher.MatchesPattern(std::string(200000, 'a')));
        EXPECT_FALSE(matcher.MatchesPattern(std::string(4096, 'a') + "x"));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_TRUE(trace.Asserts().empty());
    }

    class PatternMatcherJsonTest : public ::testing::Test
    {
    protected:
        // Passes the document's first member to the matcher, which reads the settings from that
        // member's value, so the JSON must be an object with at least one member. A parse error is
        // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
        bool Load(PatternMatcher& matcher, const char* json)
        {
            m_document.Parse(json);
            EXPECT_FALSE(m_document.HasParseError()) << json;
            return matcher.LoadFromJson(m_document.MemberBegin());
        }
        VqTest::RecordingTrace m_trace;
        rapidjson::Document m_document;
    };

    TEST_F(PatternMatcherJsonTest, TheApproachIgnoresCaseAndThePatternReplacesTheList)
    {
        PatternMatcher matcher = Make({ "x", "y" }, Approach::Regex);
        // Matches before loading, so that expressions compiled for "x" and "y" exist when the new
        // settings arrive.
        EXPECT_TRUE(matcher.MatchesPattern("x"));
        ASSERT_TRUE(Load(matcher, R"({"filter": {"PatternMatcher": "Prefix", "Pattern": "abc"}})"));
        EXPECT_EQ(matcher.GetMatchApproach(), Approach::PreFix);
        EXPECT_EQ(matcher.GetPattern(), "abc");
        EXPECT_FALSE(matcher.MatchesPattern("y"));
        ASSERT_TRUE(Load(matcher, R"({"f": {"PatternMatcher": "REGEX", "Pattern": "q+"}})"));
        EXPECT_TRUE(matcher.MatchesPattern("qq"));
        EXPECT_FALSE(matcher.MatchesPattern("abc"));
        EXPECT_TRUE(m_trace.Printfs().empty());
    }

    TEST_F(PatternMatcherJsonTest, BadSettingsReportTheFirstProblemAndChangeNothing)
    {
        struct Case
        {
            const char* json;
            const char* message;
        };
        // Keys are case-sensitive, so "patternmatcher" counts as missing. 'PatternMatcher' is
        // checked before 'Pattern', so with both of the wrong type only the first is reported. A
        // member that holds a string or an array is treated like an object without the element.
        const Case cases[] = {
            { R"({"f": {"patternmatcher": "prefix", "Pattern": "a"}})", "Missing element 'PatternMatcher'." },
            { R"({"f": {}})", "Missing element 'PatternMatcher'." },
            { R"({"f": {"PatternMatcher": "prefix"}})", "Missing element 'Pattern'." },
            { R"({"f": {"PatternMatcher": 1, "Pattern": 5}})", "Element 'PatternMatcher' is not a string." },
            { R"({"f": {"PatternMatcher": "prefix", "Pattern": 5}})", "Element 'Pattern' is not a string." },
            { R"({"f": {"PatternMatcher": "prefixes", "Pattern": "a"}})",
                "Element 'PatternMatcher' is no one of the available options postfix, prefix or regex." },
            { R"({"f": "prefix"})", "Missing element 'PatternMatcher'." },
            { R"({"f": [1, 2]})", "Missing element 'PatternMatcher'." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            // Starts with values that differ from the defaults, so a partial change or a reset
            // would show.
            PatternMatcher matcher("keep", Approach::Regex);
            EXPECT_FALSE(Load(matcher, c.json)) << c.json;
            EXPECT_EQ(m_trace.Printfs(), std::vector<std::string>{ std::string("Warning: ") + c.message }) << c.json;
            EXPECT_EQ(matcher.GetPattern(), "keep");
            EXPECT_EQ(matcher.GetMatchApproach(), Approach::Regex);
        }
        // The level is set on the shared trace instance, so it is put to 3 again before the
        // expectation and does not stay lowered for later tests.
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(2);
        m_trace.Clear();
        PatternMatcher matcher;
        EXPECT_FALSE(Load(matcher, R"({"f": {}})"));
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(3);
        EXPECT_TRUE(m_trace.Printfs().empty()) << "below the info level nothing is printed";
    }

    class PatternMatcherReflectionTest : public SceneCoreTest::ScriptHostTest
    {
    };

    TEST_F(PatternMatcherReflectionTest, PatternsAndApproachSerializeAndShowInTheEditor)
    {
        m_host.Serialize().CreateEditContext();
        PatternMatcher::Reflect(&m_host.Serialize());
        const VQ::SerializeContext::ClassData* data = m_host.Serialize().FindClassData(PatternMatcher::RTTI_Type());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_version, 2u);
        ASSERT_EQ(data->m_elements.size(), 2u);
        EXPECT_STREQ(data->m_elements[0].m_name, "patterns");
        EXPECT_STREQ(data->m_elements[1].m_name, "matcher");
        ASSERT_NE(data->m_editData, nullptr);
        EXPECT_STREQ(data->m_editData->m_name, "Pattern matcher");

        const PatternMatcher stored = Make({ "lod_", "phys_" }, Approach::PreFix);
        rapidjson::Document document;
        VQ::JsonSerializerSettings storeSettings;
        VQ::JsonSerialization::Store(document, document.GetAllocator(), &stored, nullptr, PatternMatcher::RTTI_Type(), storeSettings);
        PatternMatcher loaded;
        VQ::JsonDeserializerSettings loadSettings;
        VQ::JsonSerialization::Load(&loaded, PatternMatcher::RTTI_Type(), document, loadSettings);
        EXPECT_EQ(loaded.GetMatchApproach(), Approach::PreFix);
        // GetPattern returns the first of the two patterns. The next line matches through the
        // second, which shows that the whole list survived the round trip.
        EXPECT_EQ(loaded.GetPattern(), "lod_");
        EXPECT_TRUE(loaded.MatchesPattern("PHYS_arm"));

        // Reflection writes the patterns directly; compiled expressions must follow.
        PatternMatcher compiled("x.*", Approach::Regex);
        // Compiles "x.*" before the load replaces it. "yz" cannot match that expression, so the
        // match below needs the new pattern to have been compiled.
        EXPECT_TRUE(compiled.MatchesPattern("xy"));
        rapidjson::Document more;
        more.Parse(R"({"patterns": ["y.*"], "matcher": 2})");
        VQ::JsonSerialization::Load(&compiled, PatternMatcher::RTTI_Type(), more, loadSettings);
        EXPECT_TRUE(compiled.MatchesPattern("yz"));
    }
} // namespace
