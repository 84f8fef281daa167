/*
 * Exercises the functions that read and edit a prefab's JSON document: collecting source paths,
 * finding nested instances, adding one, applying patches, reporting problems and printing. The
 * tests parse literal JSON, call the function and compare the document written back as text, so
 * member order counts as much as content. Asserts and warnings are not fatal here: a
 * RecordingTrace, constructed before the call under test, collects them for later comparison.
 */
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include "PrefabTestDom.h"

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;
    using VqToolsFramework::Prefab::PrefabDom;
    namespace PrefabDomUtils = VqToolsFramework::Prefab::PrefabDomUtils;
    namespace JSR = VQ::JsonSerializationResult;

    const char* const InvalidSourceAssert =
        "PrefabDomUtils::GetDependentTemplatePath - Source value of prefab in the provided DOM is not a valid string.";

    // The set has no fixed iteration order, so the paths are copied out and sorted before
    // comparing. Expected lists must therefore be written in ascending order.
    std::vector<std::string> SortedPaths(const VQStd::unordered_set<VQ::IO::Path>& paths)
    {
        std::vector<std::string> result;
        for (const VQ::IO::Path& path : paths)
        {
            result.emplace_back(path.c_str());
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    TEST(PrefabDomUtilsTest, SourcePathsOfNestedPrefabsAreCollectedOnce)
    {
        // The tree names five sources, one car, two wheels and two bolts, but only three differ,
        // so the set ends with three entries.
        const PrefabDom dom = ParsePrefabDom(R"({"Source":"car.prefab","Instances":{
            "Instance_[1]":{"Source":"wheel.prefab","Instances":{"Instance_[3]":{"Source":"bolt.prefab"}}},
            "Instance_[2]":{"Source":"wheel.prefab","Instances":{"Instance_[4]":{"Source":"bolt.prefab"}}}}})");
        VQStd::unordered_set<VQ::IO::Path> paths;
        VqTest::RecordingTrace trace;
        PrefabDomUtils::GetTemplateSourcePaths(dom, paths);
        EXPECT_EQ(SortedPaths(paths), (std::vector<std::string>{ "bolt.prefab", "car.prefab", "wheel.prefab" }));
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(PrefabDomUtilsTest, AnInvalidSourceStopsTheWalkWithAnAssert)
    {
        struct Case
        {
            // m_paths has to be in the order SortedPaths returns, and m_asserted tells whether
            // InvalidSourceAssert is expected.
            const char* m_json;
            std::vector<std::string> m_paths;
            bool m_asserted;
        };
        // In the first three rows the root's own source is empty, a number or absent, so the walk
        // ends before a.prefab is reached. In the fourth, Instances is an array: it is passed over
        // without the assert and the root still counts. In the last, the bad source ends only
        // branch I, and its sibling J is still collected.
        const Case cases[] = {
            { R"({"Source":"","Instances":{"I":{"Source":"a.prefab"}}})", {}, true },
            { R"({"Source":7,"Instances":{"I":{"Source":"a.prefab"}}})", {}, true },
            { R"({"Instances":{"I":{"Source":"a.prefab"}}})", {}, true },
            { R"({"Source":"top.prefab","Instances":[{"Source":"a.prefab"}]})", { "top.prefab" }, false },
            { R"({"Source":"top.prefab","Instances":{"I":{"Source":""},"J":{"Source":"b.prefab"}}})", { "b.prefab", "top.prefab" }, true },
        };
        for (const Case& c : cases)
        {
            VQStd::unordered_set<VQ::IO::Path> paths;
            VqTest::RecordingTrace trace;
            PrefabDomUtils::GetTemplateSourcePaths(ParsePrefabDom(c.m_json), paths);
            EXPECT_EQ(SortedPaths(paths), c.m_paths) << c.m_json;
            // Comparing with the flag checks both directions, so the array row also proves that
            // the message is absent.
            EXPECT_EQ(trace.HasAssert(InvalidSourceAssert), c.m_asserted) << c.m_json;
        }
    }

    TEST(PrefabDomUtilsTest, InstancesValueIsFoundOnlyWhenItIsAnObject)
    {
        // The nested value is null on purpose: only the type of Instances itself decides, not what
        // its members hold.
        PrefabDom withObject = ParsePrefabDom(R"({"Instances":{"I":null}})");
        ASSERT_TRUE(PrefabDomUtils::GetInstancesValue(withObject));
        EXPECT_TRUE(PrefabDomUtils::GetInstancesValue(withObject)->get().HasMember("I"));
        // Going through a const reference exercises the lookup on a document that may not be
        // changed.
        const PrefabDom& constObject = withObject;
        EXPECT_TRUE(PrefabDomUtils::GetInstancesValue(constObject));
        // Covers an Instances of the wrong type, a document without one, and a root that is an
        // array and so has no members to search at all.
        for (const char* json : { R"({"Instances":[]})", R"({"Entities":{}})", R"([1])" })
        {
            PrefabDom dom = ParsePrefabDom(json);
            EXPECT_FALSE(PrefabDomUtils::GetInstancesValue(dom)) << json;
        }
    }

    TEST(PrefabDomUtilsTest, AddNestedInstanceMakesInstancesAnObjectAndKeepsAnExistingAlias)
    {
        const PrefabDom nested = ParsePrefabDom(R"({"Source":"wheel.prefab"})");
        // When m_withDom is false, std::nullopt is passed and the alias is expected to hold null
        // as a placeholder.
        struct Case
        {
            const char* m_json;
            bool m_withDom;
            const char* m_expected;
        };
        // Instances is created when absent, and replaced by an object when it holds something
        // else, which drops the string "broken". When it is already an object, its members stay
        // and the new alias goes after them.
        const Case cases[] = {
            { R"({"Source":"car.prefab"})", true, R"({"Source":"car.prefab","Instances":{"Wheel":{"Source":"wheel.prefab"}}})" },
            { R"({"Source":"car.prefab"})", false, R"({"Source":"car.prefab","Instances":{"Wheel":null}})" },
            { R"({"Instances":"broken"})", false, R"({"Instances":{"Wheel":null}})" },
            { R"({"Instances":{"Other":1}})", true, R"({"Instances":{"Other":1,"Wheel":{"Source":"wheel.prefab"}}})" },
        };
        for (const Case& c : cases)
        {
            PrefabDom dom = ParsePrefabDom(c.m_json);
            PrefabDomUtils::AddNestedInstance(dom, "Wheel", c.m_withDom ? VqToolsFramework::Prefab::PrefabDomValueConstReference(nested) : std::nullopt);
            EXPECT_EQ(WriteJson(dom), c.m_expected) << c.m_json;
        }

        // An alias already in use keeps its old value, here 1. The call reports an assert and
        // leaves the document as it was.
        PrefabDom dom = ParsePrefabDom(R"({"Instances":{"Wheel":1}})");
        VqTest::RecordingTrace trace;
        PrefabDomUtils::AddNestedInstance(dom, "Wheel", nested);
        EXPECT_EQ(WriteJson(dom), R"({"Instances":{"Wheel":1}})");
        EXPECT_TRUE(trace.HasAssert("PrefabDomUtils::AddNestedInstance - Nested instance already exists in prefab DOM."));
    }

    TEST(PrefabDomUtilsTest, AddedInstanceOwnsItsCopyOfAliasAndDocument)
    {
        PrefabDom dom = ParsePrefabDom(R"({})");
        {
            // Both arguments are altered and then destroyed before the document is written, so a
            // borrowed pointer to either would show in the text. "overwritten!" has twelve
            // characters, as many as "Instance_[5]", so the assignment can reuse the same buffer
            // and hit a name that was only referenced.
            VqToolsFramework::Prefab::InstanceAlias alias = "Instance_[5]";
            PrefabDom nested = ParsePrefabDom(R"({"Source":"wheel.prefab"})");
            PrefabDomUtils::AddNestedInstance(dom, alias, nested);
            alias.assign("overwritten!");
            nested["Source"].SetString("gone", nested.GetAllocator());
        }
        EXPECT_EQ(WriteJson(dom), R"({"Instances":{"Instance_[5]":{"Source":"wheel.prefab"}}})");
    }

    TEST(PrefabDomUtilsTest, ApplyPatchesPatchesInPlaceAndSkipsAFailingOperationWithAWarning)
    {
        PrefabDom target = ParsePrefabDom(R"({"Entities":{"A":{"Name":"a"}}})");
        // An empty patch array counts as success and must leave the target alone.
        const PrefabDom empty = ParsePrefabDom("[]");
        VqTest::RecordingTrace trace;
        JSR::ResultCode result = PrefabDomUtils::ApplyPatches(target, target.GetAllocator(), empty);
        EXPECT_EQ(result.GetProcessing(), JSR::Processing::Completed);
        EXPECT_EQ(WriteJson(target), R"({"Entities":{"A":{"Name":"a"}}})");

        const PrefabDom patches = ParsePrefabDom(R"([{"op":"replace","path":"/Entities/A/Name","value":"b"}])");
        result = PrefabDomUtils::ApplyPatches(target, target.GetAllocator(), patches);
        EXPECT_EQ(result.GetProcessing(), JSR::Processing::Completed);
        EXPECT_EQ(WriteJson(target), R"({"Entities":{"A":{"Name":"b"}}})");
        EXPECT_TRUE(trace.Warnings().empty());

        // The first operation is valid and turns "b" into "c", while the second removes a path
        // whose parent does not exist. This shows that patching is not all or nothing.
        const PrefabDom failing = ParsePrefabDom(R"([{"op":"replace","path":"/Entities/A/Name","value":"c"},
                                                     {"op":"remove","path":"/Missing/Value"}])");
        result = PrefabDomUtils::ApplyPatches(target, target.GetAllocator(), failing);
        EXPECT_NE(result.GetProcessing(), JSR::Processing::Halted) << "the failing operation is skipped, not fatal";
        EXPECT_EQ(result.GetOutcome(), JSR::Outcomes::PartialSkip) << result.ToString("").c_str();
        EXPECT_EQ(WriteJson(target["Entities"]), R"({"A":{"Name":"c"}})") << "operations before the failing one stay applied";
        ASSERT_EQ(trace.Warnings().size(), 1u);
        // rfind with position 0 can match only at the very start, so this is a prefix test. The
        // wording between the prefix and the reason is left open.
        EXPECT_EQ(trace.Warnings()[0].rfind("Prefab Serialization: ", 0), 0u) << trace.Warnings()[0];
        EXPECT_NE(trace.Warnings()[0].find("\n    Reason: "), std::string::npos) << trace.Warnings()[0];
    }

    TEST(PrefabDomUtilsTest, ReporterTurnsOnlyHaltingResultsIntoOneSkippedWarning)
    {
        VQStd::string scratch;
        VqTest::RecordingTrace trace;
        // The reporter acts on the processing state, so the test first makes sure that this task
        // and outcome really give a halting result.
        const JSR::ResultCode halted(JSR::Tasks::ReadField, JSR::Outcomes::Invalid);
        ASSERT_EQ(halted.GetProcessing(), JSR::Processing::Halted);
        // The task is kept and only the outcome is replaced by Skipped, so the caller can go on
        // with the remaining data.
        const JSR::ResultCode reported = PrefabDomUtils::Internal::JsonIssueReporter(scratch, "Bad value", halted, "/Entities/A");
        EXPECT_EQ(reported.GetTask(), JSR::Tasks::ReadField);
        EXPECT_EQ(reported.GetOutcome(), JSR::Outcomes::Skipped);
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0], "Prefab Serialization: Bad value\n    Reason: " + std::string(halted.ToString("/Entities/A").c_str()) + ".");
        EXPECT_TRUE(scratch.empty());

        // DefaultsUsed does not halt, so the result must come back bit for bit and the warning
        // count must stay at the one from above.
        const JSR::ResultCode fine(JSR::Tasks::ReadField, JSR::Outcomes::DefaultsUsed);
        const JSR::ResultCode passed = PrefabDomUtils::Internal::JsonIssueReporter(scratch, "Defaults", fine, "/x");
        EXPECT_EQ(passed.GetRaw(), fine.GetRaw());
        EXPECT_EQ(trace.Warnings().size(), 1u);
    }

    TEST(PrefabDomUtilsTest, TextFormIsIndentedJson)
    {
        const PrefabDom dom = ParsePrefabDom(R"({"Source":"a","Instances":{"I":[1]}})");
        // Each level is indented by four spaces, array elements get their own lines, members keep
        // their document order and no newline follows the last brace.
        EXPECT_EQ(PrefabDomUtils::PrefabDomValueToString(dom),
            "{\n    \"Source\": \"a\",\n    \"Instances\": {\n        \"I\": [\n            1\n        ]\n    }\n}");
    }
} // namespace
