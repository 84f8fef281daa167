/*
 * Checks how JSON values are ordered, how merge patches and JSON Patch operations change a
 * document, and what is reported on the way. Parse and Text carry documents between literals and
 * values, and Recorder keeps the reports with their paths while leaving the codes untouched. Other
 * callbacks interfere on purpose, by softening a code or by changing the target or the patch in
 * the middle of a run. Further tests let the patch, the source and the output share one document.
 * The last ones build very deep documents by loops and expect them to be refused before recursion
 * exhausts the stack.
 */
#include <VqCore/Serialization/Json/JsonMerger.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSort.h>

#include <Common/SmallStack.h>
#include <Tests/Common/RecordingTrace.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace JsonPatchTests
{
    using namespace VQ::JsonSerializationResult;
    using VQ::JsonMergeApproach;
    using VQ::JsonSerialization;

    // The error check is not fatal, because a fatal gtest assertion cannot stand in a function
    // that returns a value. Whether a number becomes an integer or a double follows its spelling,
    // which the comparison rows depend on.
    rapidjson::Document Parse(const char* text)
    {
        rapidjson::Document document;
        document.Parse(text);
        EXPECT_FALSE(document.HasParseError()) << text;
        return document;
    }

    // Members are written in their stored order, so expected texts also fix where a member ends up
    // after a removal. The writer descends one call per level, which matters for the nesting tests
    // at the end.
    std::string Text(const rapidjson::Value& value)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return buffer.GetString();
    }

    // Message and path are copied, as the callback only receives views of them.
    struct Report
    {
        std::string m_message;
        std::string m_path;
        Outcomes m_outcome;
    };

    // Records every report and returns the code unchanged.
    struct Recorder
    {
        // Kept in the order in which the reports were made, so a test can also check by index
        // which step was reported first.
        std::vector<Report> m_reports;
        JsonIssueCallback Callback()
        {
            // The callback refers to this recorder, which must therefore outlive the settings that
            // hold it.
            return [this](VQStd::string_view message, ResultCode code, VQStd::string_view path)
            {
                m_reports.push_back({std::string(message), std::string(path), code.GetOutcome()});
                return code;
            };
        }
        // Both texts must match within one report; a right message at a wrong path does not count.
        bool Has(const std::string& message, const std::string& path) const
        {
            for (const Report& report : m_reports)
            {
                if (report.m_message == message && report.m_path == path)
                {
                    return true;
                }
            }
            return false;
        }
    };

    TEST(JsonCompare, OrdersValues)
    {
        using R = JsonSerializerCompareResult;
        struct Case { const char* lhs; const char* rhs; R result; };
        // Kinds are ordered before contents: null below false, false below true, an object below
        // an array, a string below a number. Objects and arrays compare by size first, so [2] is
        // less than [1,1] although 2 exceeds 1. Strings go by characters before length, so "b" is
        // greater than "abc". The order of members in an object does not matter.
        const Case cases[] = {
            {"false", "true", R::Less},           {"{}", "[]", R::Less},
            {"\"z\"", "0", R::Less},              {"null", "false", R::Less},
            {"1", "1.0", R::Equal},               {"2", "1", R::Greater},
            {"{\"b\":1,\"a\":2}", "{\"a\":2,\"b\":1}", R::Equal},
            {"{\"a\":1}", "{\"b\":1}", R::Less},  {"{\"a\":1,\"b\":1}", "{\"z\":0}", R::Greater},
            {"{\"a\":1}", "{\"a\":2}", R::Less},  {"[2]", "[1,1]", R::Less},
            {"[1,3]", "[1,2]", R::Greater},       {"\"ab\"", "\"abc\"", R::Less},
            {"\"b\"", "\"abc\"", R::Greater},     {"\"abc\"", "\"abc\"", R::Equal},
            {"{\"a\":{\"x\":[1,{\"q\":null}]}}", "{\"a\":{\"x\":[1,{\"q\":null}]}}", R::Equal},
            // Integers beyond a double's 53 bits keep their own order: as doubles they would be equal.
            {"9007199254740993", "9007199254740992", R::Greater},
            {"18446744073709551614", "18446744073709551615", R::Less},
            {"-9223372036854775807", "-9223372036854775808", R::Greater},
            {"-1", "18446744073709551615", R::Less},
            {"18446744073709551615", "-9223372036854775808", R::Greater},
            {"9007199254740993", "9007199254740993", R::Equal},
            // An integer and a double are compared exactly too, so that the order stays one order: 2^53 + 1
            // equal to the double 2^53, which equals the integer 2^53, would make sorting undefined.
            {"9007199254740993", "9007199254740992.0", R::Greater},
            {"9007199254740992", "9007199254740992.0", R::Equal},
            {"3", "2.5", R::Greater},                 {"-3", "-2.5", R::Less},
            {"18446744073709551615", "1e300", R::Less},     {"18446744073709551615", "-0.5", R::Greater},
            {"-9223372036854775808", "-1e300", R::Greater},
            {"0", "-0.5", R::Greater},
        };
        // Gives the result expected with the sides swapped: Less and Greater change places, and
        // Equal stays.
        const auto mirrored = [](R result) { return result == R::Less ? R::Greater : result == R::Greater ? R::Less : result; };
        for (const Case& c : cases)
        {
            const rapidjson::Document lhs = Parse(c.lhs);
            const rapidjson::Document rhs = Parse(c.rhs);
            EXPECT_EQ(c.result, JsonSerialization::Compare(lhs, rhs)) << c.lhs << " vs " << c.rhs;
            // Checking the swapped call as well catches an order that says Less both ways, which a
            // single direction would not show.
            EXPECT_EQ(mirrored(c.result), JsonSerialization::Compare(rhs, lhs)) << c.rhs << " vs " << c.lhs;
        }
    }

    // Sorting and the "test" operation rely on one order: a NaN a number may
    // hold must have a single place in it, the same from either side.
    TEST(JsonCompare, NotANumberHasOnePlaceInTheOrder)
    {
        using R = JsonSerializerCompareResult;
        // With the plain operators a NaN is neither less nor greater than any number. Taken as
        // equal, it would make 3 equal to NaN and NaN equal to 2 while 3 is greater than 2, and a
        // sort needs a consistent order to give a defined result.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double values[] = { nan, -std::numeric_limits<double>::infinity(), -2.5, 0.0, 1.0, 1e300 };
        const auto mirrored = [](R result) { return result == R::Less ? R::Greater : result == R::Greater ? R::Less : result; };
        for (const double a : values)
        {
            for (const double b : values)
            {
                // The values are built directly from doubles because JSON text has no spelling for
                // NaN or infinity.
                const rapidjson::Value lhs(a);
                const rapidjson::Value rhs(b);
                EXPECT_EQ(JsonSerialization::Compare(lhs, rhs), mirrored(JsonSerialization::Compare(rhs, lhs))) << a << " vs " << b;
            }
            const rapidjson::Value same(a);
            // This is the case that operator == gets wrong for NaN, which is unequal even to
            // itself. The order still has to call it Equal.
            EXPECT_EQ(JsonSerialization::Compare(same, same), R::Equal) << a;
        }

        // The sorted form does not depend on the order it came in.
        std::string firstSorted;
        // Both lists hold the same six values, two NaNs and 0 to 3, in different sequences, so
        // their sorted forms must agree.
        for (const std::vector<double>& order : { std::vector<double>{ 3, nan, 2, 1, nan, 0 }, std::vector<double>{ nan, 0, 1, nan, 2, 3 } })
        {
            rapidjson::Document array(rapidjson::kArrayType);
            for (const double value : order)
            {
                array.PushBack(rapidjson::Value(value), array.GetAllocator());
            }
            VQ::JsonSort::SortArray(array, array.GetAllocator());
            std::vector<double> numbers;
            for (const rapidjson::Value& value : array.GetArray())
            {
                // The NaNs are left out here, so this check fixes the order of the numbers without
                // saying on which side of them a NaN belongs.
                if (!std::isnan(value.GetDouble()))
                {
                    numbers.push_back(value.GetDouble());
                }
            }
            EXPECT_EQ(numbers, (std::vector<double>{ 0, 1, 2, 3 }));
            std::string text;
            for (const rapidjson::Value& value : array.GetArray())
            {
                // One character per element keeps the positions visible: NaNs at the end would
                // give 0123nn, and at the front nn0123. The test for NaN has to come first, since
                // converting a NaN to int is undefined.
                text += std::isnan(value.GetDouble()) ? "n" : std::to_string(static_cast<int>(value.GetDouble()));
            }
            // The first list sets the form that the second must reproduce. Either place for the
            // NaNs is accepted, provided both lists lead to the same one.
            if (firstSorted.empty())
            {
                firstSorted = text;
            }
            EXPECT_EQ(text, firstSorted);
        }
    }

    TEST(JsonCompare, HelpersAssertOnWrongTypes)
    {
        VqTest::RecordingTrace trace;
        const rapidjson::Document object = Parse("{}");
        const rapidjson::Document array = Parse("[]");
        // An object and an array are passed to both helpers, so whichever kind a helper wants, one
        // side is wrong. The caller gets the Error result in addition to the assert.
        EXPECT_EQ(JsonSerializerCompareResult::Error, JsonSerialization::CompareObject(object, array));
        EXPECT_EQ(JsonSerializerCompareResult::Error, JsonSerialization::CompareArray(object, array));
        EXPECT_TRUE(trace.HasAssert("CompareObject can only compare values of type \"object\"."));
        EXPECT_TRUE(trace.HasAssert("CompareArray can only compare values of type \"array\"."));
    }

    TEST(JsonMergePatch, Applies)
    {
        struct Case { const char* target; const char* patch; const char* result; };
        // Removing a through null moves the last member into the gap, which is how
        // {"a":1,"b":2,"c":3} becomes {"c":3,"b":2}. Removing a missing member changes nothing and
        // still succeeds. A target that is no object becomes one when the patch is an object,
        // while a patch that is no object replaces the target whole. Nested objects merge by
        // member, so c survives under a in the last row.
        const Case cases[] = {
            {"{\"a\":1,\"b\":2,\"c\":3}", "{\"a\":null}", "{\"c\":3,\"b\":2}"},
            {"{}", "{\"a\":null}", "{}"},
            {"5", "{\"x\":{\"y\":1}}", "{\"x\":{\"y\":1}}"},
            {"{\"a\":1}", "[1,2]", "[1,2]"},
            {"{}", "{\"a\":{}}", "{\"a\":{}}"},
            {"{\"a\":{\"b\":1,\"c\":2},\"d\":1}", "{\"a\":{\"b\":\"x\"},\"d\":[3]}", "{\"a\":{\"b\":\"x\",\"c\":2},\"d\":[3]}"},
        };
        for (const Case& c : cases)
        {
            rapidjson::Document target = Parse(c.target);
            const rapidjson::Document patch = Parse(c.patch);
            Recorder recorder;
            const ResultCode code = JsonSerialization::ApplyPatch(target, target.GetAllocator(), patch, JsonMergeApproach::JsonMergePatch,
                                                                  VQ::JsonApplyPatchSettings{recorder.Callback()});
            EXPECT_EQ(c.result, Text(target)) << c.patch;
            // Rows that change nothing, such as removing a missing member, must give the same code
            // as rows that do.
            EXPECT_EQ(Outcomes::Success, code.GetOutcome());
            EXPECT_EQ(Tasks::Merge, code.GetTask());
        }
    }

    // Reports come from the inside out: first the member /n/m, then the end of the nested object
    // /n, and last the end of the whole patch. Three reports for two levels are therefore
    // expected.
    TEST(JsonMergePatch, ReportsEveryStepWithItsPath)
    {
        rapidjson::Document target = Parse("{}");
        rapidjson::Document patch = Parse("{\"n\":{\"m\":1}}");
        Recorder recorder;
        VQ::JsonApplyPatchSettings settings{recorder.Callback()};
        VQ::JsonMerger::ApplyMergePatch(target, target.GetAllocator(), patch, settings);
        // The patch document may go away: everything was copied.
        patch.SetNull();
        // Clearing the allocator releases the memory the patch lived in, so a target that had
        // borrowed parts of it would now refer to freed blocks. Setting the document to null first
        // leaves no members pointing there.
        patch.GetAllocator().Clear();
        EXPECT_EQ("{\"n\":{\"m\":1}}", Text(target));
        // This has to be fatal, as the checks below index the first three reports.
        ASSERT_EQ(3u, recorder.m_reports.size());
        EXPECT_EQ("Successfully added JSON field \"/n/m\" using JSON Merge Patch", recorder.m_reports[0].m_message);
        EXPECT_EQ("/n/m", recorder.m_reports[0].m_path);
        EXPECT_EQ("Successfully applied patch to target using JSON Merge Patch.", recorder.m_reports[1].m_message);
        EXPECT_EQ("/n", recorder.m_reports[1].m_path);
        EXPECT_EQ("", recorder.m_reports[2].m_path);
    }

    // Adding a member can reallocate the root's member array, so a reference to the value at /a
    // taken before a report may dangle after it. The merger has to find its place again, or x, y
    // and z would be written to the old memory.
    TEST(JsonMergePatch, AReporterThatGrowsTheTargetLosesNoPartOfTheNestedPatch)
    {
        // Each report adds a member at the root, which moves the root's members while a nested member is patched.
        rapidjson::Document target = Parse(R"({"a":{"k":0}})");
        const rapidjson::Document patch = Parse(R"({"a":{"x":1,"y":2,"z":{"w":3}},"b":4})");
        int added = 0;
        VQ::JsonApplyPatchSettings settings{[&](VQStd::string_view, ResultCode code, VQStd::string_view)
            {
                // The counter is raised here, before it is used as the value, so the first report
                // adds m0 with the value 1. The names stay distinct, which makes the count at the
                // end exact.
                const std::string name = "m" + std::to_string(added++);
                // The name is copied into the target's allocator because the local string ends
                // with the callback.
                target.AddMember(rapidjson::Value(name.c_str(), target.GetAllocator()), rapidjson::Value(added), target.GetAllocator());
                return code;
            }};
        EXPECT_EQ(Outcomes::Success, VQ::JsonMerger::ApplyMergePatch(target, target.GetAllocator(), patch, settings).GetOutcome());
        // Taking a reference is fine only now: the run is over, so no further report can move the
        // members.
        const rapidjson::Value& a = target["a"];
        EXPECT_EQ("{\"k\":0,\"x\":1,\"y\":2,\"z\":{\"w\":3}}", Text(a));
        EXPECT_EQ(4, target["b"].GetInt());
        // Two members come from the target and the patch, a and b; the rest are those added by the
        // reporter, one per report, and none may have been lost.
        EXPECT_EQ(static_cast<rapidjson::SizeType>(2 + added), target.MemberCount());
    }

    // Here the patch lies in the memory that the merge changes, so reading it live would mix old
    // and new content.
    TEST(JsonMergePatch, APatchThatIsTheTargetOrInsideItAppliesAsACopy)
    {
        struct Case { const char* target; const char* patchPath; const char* result; };
        // In the second row the patch is {"a":{"b":1}}, taken from inside the target. Merging it
        // adds b to /a, which is the patch itself. Read live, the patch would now hold b too and
        // the root would gain a b; as it was given, only /a does.
        const Case cases[] = {
            {R"({"a":{"b":1},"c":2})", "", R"({"a":{"b":1},"c":2})"},
            {R"({"a":{"a":{"b":1}}})", "/a", R"({"a":{"a":{"b":1},"b":1}})"},
        };
        for (const Case& c : cases)
        {
            rapidjson::Document target = Parse(c.target);
            // The result points into the target and is not a copy, which is what creates the
            // overlap.
            const rapidjson::Value* patch = rapidjson::Pointer(c.patchPath).Get(target);
            ASSERT_NE(nullptr, patch);
            Recorder recorder;
            VQ::JsonApplyPatchSettings settings{recorder.Callback()};
            VQ::JsonMerger::ApplyMergePatch(target, target.GetAllocator(), *patch, settings);
            EXPECT_EQ(c.result, Text(target)) << c.patchPath;
        }
    }

    TEST(JsonMergePatch, AReporterThatChangesThePatchAppliesThePatchAsItWasGiven)
    {
        // The reporter reshapes the patch document that is being walked: growing it moves its members, and
        // emptying it ends them.
        struct Case { const char* name; std::function<void(rapidjson::Document&)> change; };
        // Each change threatens the walk in its own way: growth may move the members to new
        // memory, emptying takes away those still to be visited, and null leaves no object to walk
        // at all.
        const Case cases[] = {
            {"grow", [](rapidjson::Document& patch)
                {
                    for (int i = 0; i < 64; ++i)
                    {
                        // The name follows from the current count, so it is unique: the patch
                        // starts with four members, and the 64 new ones are called g4 to g67. None
                        // of them may reach the target.
                        const std::string name = "g" + std::to_string(patch.MemberCount());
                        patch.AddMember(rapidjson::Value(name.c_str(), patch.GetAllocator()), rapidjson::Value(i), patch.GetAllocator());
                    }
                }},
            {"empty", [](rapidjson::Document& patch) { patch.RemoveAllMembers(); }},
            {"null", [](rapidjson::Document& patch) { patch.SetNull(); }},
        };
        for (const Case& c : cases)
        {
            rapidjson::Document target = Parse(R"({"a":{"k":0},"d":1})");
            rapidjson::Document patch = Parse(R"({"a":{"x":1,"y":{"z":2}},"b":3,"d":null,"c":4})");
            bool changed = false;
            VQ::JsonApplyPatchSettings settings{[&](VQStd::string_view, ResultCode code, VQStd::string_view)
                {
                    // The change happens at the first report only, when x has been added to /a and
                    // the rest of the patch is still to come.
                    if (!changed)
                    {
                        changed = true;
                        c.change(patch);
                    }
                    return code;
                }};
            EXPECT_EQ(Outcomes::Success, VQ::JsonMerger::ApplyMergePatch(target, target.GetAllocator(), patch, settings).GetOutcome()) << c.name;
            // The text is the same for the three changes. b is appended after a and d, then d is
            // removed and b, being last, moves into its place, and finally c is appended, which
            // gives a, b, c.
            EXPECT_EQ(R"({"a":{"k":0,"x":1,"y":{"z":2}},"b":3,"c":4})", Text(target)) << c.name;
        }
    }

    TEST(JsonMergePatch, AReporterThatReplacesTheTargetStillLeavesAnObject)
    {
        rapidjson::Document target = Parse(R"({"a":1})");
        const rapidjson::Document patch = Parse(R"({"b":2,"c":3})");
        VQ::JsonApplyPatchSettings settings{[&](VQStd::string_view, ResultCode code, VQStd::string_view path)
            {
                // The report for /b comes after b was added, so b is lost together with the object
                // that is thrown away here.
                if (path == "/b")
                {
                    target.SetArray();
                }
                return code;
            }};
        VQ::JsonMerger::ApplyMergePatch(target, target.GetAllocator(), patch, settings);
        // Only c is left: adding it needs an object again, so the merger must look at the target's
        // kind after a report instead of relying on what it was before.
        EXPECT_EQ(R"({"c":3})", Text(target));
    }

    struct PatchCase
    {
        const char* target;
        const char* patch;
        const char* result;  // the target afterwards
        const char* message; // a report that must be made, or null
        Outcomes outcome;
    };

    // Operations run in order and stop at the first failure, without undoing those before it. In
    // the row that adds m, then tests n against 2, the target keeps m, and the removal of n that
    // follows never runs. An operation that fails leaves no trace of its own, even when it is a
    // move.
    TEST(JsonPatch, AppliesOperations)
    {
        // An add may name the index just past the end: with [0], index 1 appends and index 2 is
        // invalid. A move takes the value out before placing it, so moving /a/0 to /a/2 in [1,2]
        // fails, as only one element is left, and the value goes back. Moving /a/0 to /a/0/- is
        // refused although {} slides into index 0 and could take a member named "-". Unlike a
        // merge patch, "remove" keeps the order of the other members.
        const PatchCase cases[] = {
            {"{\"a\":1}", "[]", "{\"a\":1}", nullptr, Outcomes::Success},
            {"{\"a\":1}", "{}", "{\"a\":1}", "JSON Patch only supports arrays at the root.", Outcomes::TypeMismatch},
            {"{\"a\":[0]}", R"([{"op":"add","path":"/a/-","value":1}])", "{\"a\":[0,1]}", "Successfully applied \"add\" operation.", Outcomes::Success},
            {"{\"a\":[0]}", R"([{"op":"add","path":"/a/1","value":1}])", "{\"a\":[0,1]}", nullptr, Outcomes::Success},
            {"{\"a\":[0]}", R"([{"op":"add","path":"/a/0","value":1}])", "{\"a\":[1,0]}", nullptr, Outcomes::Success},
            {"{\"a\":[0,2,3]}", R"([{"op":"add","path":"/a/1","value":1}])", "{\"a\":[0,1,2,3]}", nullptr, Outcomes::Success},
            {"{\"a\":[0]}", R"([{"op":"add","path":"/a/2","value":1}])", "{\"a\":[0]}",
             "The target path for \"add\" operation is not a valid index.", Outcomes::Invalid},
            {"{\"a\":[0]}", R"([{"op":"add","path":"/a/x","value":1}])", "{\"a\":[0]}",
             "The target path for \"add\" operation is not an index value.", Outcomes::Invalid},
            {"{\"a\":1,\"b\":2}", R"([{"op":"add","path":"/a","value":{"s":"t"}}])", "{\"a\":{\"s\":\"t\"},\"b\":2}", nullptr, Outcomes::Success},
            {"{\"a\":1}", R"([{"op":"add","path":"","value":[7]}])", "[7]", nullptr, Outcomes::Success},
            {"{\"a\":1}", R"([{"op":"add","path":"/x/y","value":1}])", "{\"a\":1}", "The target path for \"add\" operation does not exist.",
             Outcomes::Invalid},
            {"{\"a\":1}", R"([{"op":"add","path":"/a/y","value":1}])", "{\"a\":1}",
             "The target for \"add\" operation is not an object or array.", Outcomes::TypeMismatch},
            {"{\"a\":1}", R"([{"op":"add","path":"/b"}])", "{\"a\":1}", "The required field \"value\" for \"add\" operation is missing.",
             Outcomes::Missing},
            {"{\"a\":1,\"b\":2,\"c\":3}", R"([{"op":"remove","path":"/b"}])", "{\"a\":1,\"c\":3}", "Successfully applied \"remove\" operation.",
             Outcomes::Success},
            {"{\"a\":[1,2,3]}", R"([{"op":"remove","path":"/a/0"}])", "{\"a\":[2,3]}", nullptr, Outcomes::Success},
            {"{\"a\":[1]}", R"([{"op":"remove","path":"/a/-"}])", "{\"a\":[1]}", "The target path for \"remove\" operation has an invalid index.",
             Outcomes::Invalid},
            {"{\"a\":1}", R"([{"op":"remove","path":""}])", "{\"a\":1}", "The target path for \"remove\" operation can't point at the root.",
             Outcomes::Invalid},
            {"{\"a\":{}}", R"([{"op":"remove","path":"/a/q"}])", "{\"a\":{}}",
             "The \"remove\" operation failed to remove member 'q' from object at path '/a/q'.", Outcomes::Invalid},
            {"{\"a\":1}", R"([{"op":"replace","path":"","value":3}])", "3", "Successfully applied \"replace\" operation.", Outcomes::Success},
            {"{\"a\":1}", R"([{"op":"replace","path":"/b","value":3}])", "{\"a\":1}", "The target for \"replace\" operation doesn't exist.",
             Outcomes::Invalid},
            {"{\"a\":[1]}", R"([{"op":"move","from":"/a","path":"/b"}])", "{\"b\":[1]}", nullptr, Outcomes::Success},
            {"{\"a\":[1],\"b\":2}", R"([{"op":"move","from":"/a","path":"/a/0"}])", "{\"a\":[1],\"b\":2}",
             "The target path for \"add\" operation does not exist.", Outcomes::Invalid},
            {"{\"a\":[[],{}]}", R"([{"op":"move","from":"/a/0","path":"/a/0/-"}])", "{\"a\":[[],{}]}",
             "The target path for \"add\" operation does not exist.", Outcomes::Invalid},
            {"{\"a\":[1,2]}", R"([{"op":"move","from":"/a/0","path":"/a/2"}])", "{\"a\":[1,2]}",
             "The target path for \"add\" operation is not a valid index.", Outcomes::Invalid},
            {"{\"a\":1}", R"([{"op":"move","from":"","path":""}])", "{\"a\":1}", "Successfully applied \"move\" operation.", Outcomes::Success},
            {"{\"a\":1,\"b\":2}", R"([{"op":"move","from":"/a","path":"/a"}])", "{\"a\":1,\"b\":2}", nullptr, Outcomes::Success},
            {"{\"a\":[1,2]}", R"([{"op":"move","from":"/a/1","path":"/a/1"}])", "{\"a\":[1,2]}", nullptr, Outcomes::Success},
            {"{\"a\":[1]}", R"([{"op":"copy","from":"/a","path":"/b"},{"op":"add","path":"/b/-","value":2}])", "{\"a\":[1],\"b\":[1,2]}", nullptr,
             Outcomes::Success},
            {"{\"a\":1}", R"([{"op":"copy","path":"/b"}])", "{\"a\":1}", "The required field \"from\" is missing in entry of JSON Patch.",
             Outcomes::Missing},
            {"{\"a\":1}", R"([{"op":"move","from":"/z","path":"/b"}])", "{\"a\":1}", "The path specified in \"from\" doesn't exist.",
             Outcomes::Invalid},
            {"{\"a\":1}", R"([{"op":"copy","from":"z","path":"/b"}])", "{\"a\":1}", "The value for \"from\" is not a valid JSON Pointer.",
             Outcomes::Invalid},
            {"{\"n\":1}", R"([{"op":"test","path":"/n","value":1.0}])", "{\"n\":1}", "Successfully applied \"test\" operation.", Outcomes::Success},
            {"{\"v\":{\"y\":2,\"x\":1}}", R"([{"op":"test","path":"/v","value":{"x":1,"y":2}}])", "{\"v\":{\"y\":2,\"x\":1}}", nullptr,
             Outcomes::Success},
            {"{\"n\":1}", R"([{"op":"add","path":"/m","value":2},{"op":"test","path":"/n","value":2},{"op":"remove","path":"/n"}])",
             "{\"n\":1,\"m\":2}", "The values for the \"test\" operation are not equal.", Outcomes::TestFailed},
            {"{\"n\":1}", R"([{"op":"test","path":"/q","value":2}])", "{\"n\":1}",
             "The path specified in \"path\" for the \"test\" operation doesn't exist.", Outcomes::Invalid},
            {"{}", R"([{"op":"ADD","path":"/a","value":1}])", "{}", "Unknown operation \"ADD\".", Outcomes::Unknown},
            {"{}", R"([{"op":"ADD","value":1}])", "{}", "The required field \"path\" is missing in entry of JSON Patch.", Outcomes::Missing},
            {"{}", R"([{"path":"/a"}])", "{}", "The required field \"op\" is missing in entry of JSON Patch.", Outcomes::Missing},
            {"{}", R"([{"op":1,"path":"/a"}])", "{}", "The value for \"op\" is not a string.", Outcomes::TypeMismatch},
            {"{}", R"([{"op":"add","path":2}])", "{}", "The value for \"path\" is not a string.", Outcomes::TypeMismatch},
            {"{}", R"([{"op":"add","path":"a/b","value":1}])", "{}", "The value for \"path\" is not a valid JSON Pointer.", Outcomes::Invalid},
            {"{}", R"([3])", "{}", "Entry in JSON Patch is not an object.", Outcomes::TypeMismatch},
            {"{\"a~b\":{}}", R"([{"op":"add","path":"/a~0b/c~1d","value":1}])", "{\"a~b\":{\"c/d\":1}}", nullptr, Outcomes::Success},
        };
        for (const PatchCase& c : cases)
        {
            rapidjson::Document target = Parse(c.target);
            const rapidjson::Document patch = Parse(c.patch);
            Recorder recorder;
            VQ::JsonApplyPatchSettings settings{recorder.Callback()};
            const ResultCode code = JsonSerialization::ApplyPatch(target, target.GetAllocator(), patch, JsonMergeApproach::JsonPatch, settings);
            EXPECT_EQ(c.result, Text(target)) << c.patch;
            EXPECT_EQ(c.outcome, code.GetOutcome()) << c.patch;
            // The task is Merge whether the run succeeded or failed, so only the outcome tells the
            // rows apart.
            EXPECT_EQ(Tasks::Merge, code.GetTask());
            if (c.message)
            {
                bool found = false;
                for (const Report& report : recorder.m_reports)
                {
                    // Only the message is searched for, as a run makes several reports; which path
                    // belongs to which message is left to the next test.
                    found = found || report.m_message == c.message;
                }
                EXPECT_TRUE(found) << c.patch << " lacks " << c.message;
            }
        }
    }

    TEST(JsonPatch, ReportPaths)
    {
        struct Case { const char* patch; const char* message; const char* path; };
        // The path in a report has two meanings. A malformed entry is located within the patch:
        // /1/value is the missing value of the second entry, whose predecessor passed its test. A
        // successful operation names the place in the target instead, such as /b.
        const Case cases[] = {
            {R"([{"op":"test","path":"/a","value":1},{"op":"add","path":"/b"}])", "The required field \"value\" for \"add\" operation is missing.",
             "/1/value"},
            {R"([{"op":"add"}])", "The required field \"path\" is missing in entry of JSON Patch.", "/0/path"},
            {R"([{"op":"ADD","path":"/a"}])", "Unknown operation \"ADD\".", "/0"},
            {R"([{"op":"add","path":"/b","value":1}])", "Successfully applied \"add\" operation.", "/b"},
            {R"([{"op":"move","from":1,"path":"/b"}])", "The value for \"from\" is not a string.", "/0/from"},
            {"{}", "JSON Patch only supports arrays at the root.", ""},
        };
        for (const Case& c : cases)
        {
            rapidjson::Document target = Parse("{\"a\":1}");
            const rapidjson::Document patch = Parse(c.patch);
            Recorder recorder;
            VQ::JsonApplyPatchSettings settings{recorder.Callback()};
            VQ::JsonMerger::ApplyPatch(target, target.GetAllocator(), patch, settings);
            EXPECT_TRUE(recorder.Has(c.message, c.path)) << c.patch;
        }
    }

    TEST(JsonPatch, SoftenedFailureContinues)
    {
        rapidjson::Document target = Parse("{\"n\":1}");
        const rapidjson::Document patch = Parse(R"([{"op":"remove","path":"/q"},{"op":"add","path":"/m","value":2}])");
        // The reporter's return value decides how the run goes on. Turning Invalid into Skipped
        // takes away the reason to stop, while other codes pass through unchanged.
        VQ::JsonApplyPatchSettings settings{[](VQStd::string_view, ResultCode code, VQStd::string_view)
                                            { return code.GetOutcome() == Outcomes::Invalid ? ResultCode(Tasks::Merge, Outcomes::Skipped) : code; }};
        const ResultCode code = JsonSerialization::ApplyPatch(target, target.GetAllocator(), patch, JsonMergeApproach::JsonPatch, settings);
        // The failed removal did nothing, and the add after it was still carried out, which shows
        // that the run went on.
        EXPECT_EQ("{\"n\":1,\"m\":2}", Text(target));
        // One operation was skipped and one succeeded, so the combined outcome is neither plain
        // success nor a full skip.
        EXPECT_EQ(Outcomes::PartialSkip, code.GetOutcome());
    }

    TEST(JsonPatch, UnsupportedApproachAndDefaultReporter)
    {
        VqTest::RecordingTrace trace;
        rapidjson::Document target = Parse("{\"a\":1}");
        const rapidjson::Document patch = Parse("[]");
        // No callback is set, so the report goes to the default reporter, which shows up as a
        // warning in the trace.
        VQ::JsonApplyPatchSettings empty;
        const ResultCode code = JsonSerialization::ApplyPatch(target, target.GetAllocator(), patch, static_cast<JsonMergeApproach>(2), empty);
        EXPECT_EQ(Outcomes::Catastrophic, code.GetOutcome());
        // The caller's settings must come back without a callback; the default reporter may serve
        // the call but not stay behind in them.
        EXPECT_FALSE(empty.m_issueCallback);
        EXPECT_EQ("{\"a\":1}", Text(target));
        EXPECT_TRUE(trace.HasAssert("Unsupported JsonMergeApproach (2)."));
        const std::vector<std::string> warnings = trace.Warnings();
        // Fatal, because the next line reads the first element of the list.
        ASSERT_EQ(1u, warnings.size());
        // A position of 0 means that the warning begins with this text. What follows the reason is
        // left open.
        EXPECT_EQ(0u, warnings[0].find("JSON Serialization: Unsupported JsonMergeApproach.\n    Reason: "));
    }

    // Out of place, a halted run gives up its partial result, unlike the in-place call, which
    // keeps the steps already done. In the second case b has been added when the test of a against
    // 5 fails, yet the output is {} and not {"a":1,"b":2}.
    TEST(JsonPatch, OutOfPlaceLeavesEmptyObjectWhenHalted)
    {
        const rapidjson::Document source = Parse("{\"a\":1}");
        struct Case { const char* patch; const char* output; };
        const Case cases[] = {
            {R"([{"op":"add","path":"/b","value":2}])", "{\"a\":1,\"b\":2}"},
            {R"([{"op":"add","path":"/b","value":2},{"op":"test","path":"/a","value":5}])", "{}"},
        };
        for (const Case& c : cases)
        {
            const rapidjson::Document patch = Parse(c.patch);
            rapidjson::Document output;
            Recorder recorder;
            JsonSerialization::ApplyPatch(output, output.GetAllocator(), source, patch, JsonMergeApproach::JsonPatch,
                                          VQ::JsonApplyPatchSettings{recorder.Callback()});
            EXPECT_EQ(c.output, Text(output));
            // The source is shared by both cases, so a change made by the first would also spoil
            // the second.
            EXPECT_EQ("{\"a\":1}", Text(source));
        }
    }

    // The output overwrites an input, so the call must have secured what it still needs from that
    // input before it writes. Losing the source would drop a, and losing the patch would drop b.
    TEST(JsonPatch, OutOfPlaceIntoTheSourceOrThePatchItself)
    {
        struct Case { JsonMergeApproach approach; const char* patch; bool intoSource; };
        const Case cases[] = {
            {JsonMergeApproach::JsonPatch, R"([{"op":"add","path":"/b","value":2}])", true},
            {JsonMergeApproach::JsonPatch, R"([{"op":"add","path":"/b","value":2}])", false},
            {JsonMergeApproach::JsonMergePatch, R"({"b":2})", true},
            {JsonMergeApproach::JsonMergePatch, R"({"b":2})", false},
        };
        for (const Case& c : cases)
        {
            rapidjson::Document source = Parse("{\"a\":1}");
            rapidjson::Document patch = Parse(c.patch);
            // The alias brings its allocator along, so new values are allocated in the same
            // document that is being read.
            rapidjson::Document& output = c.intoSource ? source : patch;
            Recorder recorder;
            const ResultCode code = JsonSerialization::ApplyPatch(output, output.GetAllocator(), source, patch, c.approach,
                                                                  VQ::JsonApplyPatchSettings{recorder.Callback()});
            EXPECT_EQ(Processing::Completed, code.GetProcessing()) << c.patch << (c.intoSource ? " into the source" : " into the patch");
            EXPECT_EQ("{\"a\":1,\"b\":2}", Text(output)) << c.patch << (c.intoSource ? " into the source" : " into the patch");
        }
    }

    // In place, a patch that is the target or a part of it is applied as it was when the call began.
    TEST(JsonPatch, InPlaceWithThePatchInsideTheTarget)
    {
        struct Case { JsonMergeApproach approach; const char* target; const char* patchAt; const char* result; };
        // In the first row the insertion at /0 pushes the add itself to index 1, where a live walk
        // would look next and insert again without end. In the second the replacement value lies
        // inside the document it replaces, and its long string is held outside the value, so both
        // must be copied before the old content goes. Merging a document into itself only drops
        // its null members, here n.
        const Case cases[] = {
            {JsonMergeApproach::JsonPatch, R"([{"op":"add","path":"/0","value":1}])", "", R"([1,{"op":"add","path":"/0","value":1}])"},
            {JsonMergeApproach::JsonPatch, R"([{"op":"replace","path":"","value":{"x":"a value long enough to be stored apart"}}])", "",
             R"({"x":"a value long enough to be stored apart"})"},
            {JsonMergeApproach::JsonMergePatch, R"({"a":"x","b":[1,2],"c":{"d":"e"},"n":null})", "", R"({"a":"x","b":[1,2],"c":{"d":"e"}})"},
            {JsonMergeApproach::JsonMergePatch, R"({"c":{"d":"e"}})", "/c", R"({"c":{"d":"e"},"d":"e"})"},
        };
        for (const Case& c : cases)
        {
            rapidjson::Document target = Parse(c.target);
            const rapidjson::Value* patch = rapidjson::Pointer(c.patchAt).Get(target);
            // Fatal, since the pointer is dereferenced in the call below.
            ASSERT_NE(nullptr, patch) << c.patchAt;
            Recorder recorder;
            VQ::JsonApplyPatchSettings settings{recorder.Callback()};
            const ResultCode code = JsonSerialization::ApplyPatch(target, target.GetAllocator(), *patch, c.approach, settings);
            EXPECT_EQ(Processing::Completed, code.GetProcessing()) << c.target;
            EXPECT_EQ(c.result, Text(target)) << c.target;
        }
    }

    // Built by a loop: parsing or copying such a value would itself recurse.
    void MakeNested(rapidjson::Value& value, rapidjson::Document::AllocatorType& allocator, size_t depth)
    {
        value.SetArray();
        rapidjson::Value* inner = &value;
        // The root array is already there, so depth counts the arrays below it: 0 gives [] and 2
        // gives [[[]]], three arrays in all.
        for (size_t i = 0; i < depth; ++i)
        {
            inner->PushBack(rapidjson::Value(rapidjson::kArrayType), allocator);
            // Going down by pointer stays valid because an array gets only this one element and is
            // not touched again.
            inner = &(*inner)[0];
        }
    }

    // The document is moved out on return and takes its allocator with it, so the nested values
    // keep their memory.
    rapidjson::Document Nested(size_t depth)
    {
        rapidjson::Document document;
        MakeNested(document, document.GetAllocator(), depth);
        return document;
    }

    TEST(JsonPatch, DeeplyNestedDocumentsAreRefused)
    {
        const rapidjson::Document deep = Nested(100000);
        // A second document with the same shape gives a comparison no early difference to stop at;
        // it would have to go down all the levels.
        const rapidjson::Document other = Nested(100000);
        EXPECT_EQ(JsonSerializerCompareResult::Error, JsonSerialization::Compare(deep, other));

        // The patch is put together by hand because parsing a text this deep, or copying the
        // finished value, would recurse by itself.
        rapidjson::Document patch = Parse("[]");
        patch.PushBack(rapidjson::Value(rapidjson::kObjectType), patch.GetAllocator());
        patch[0].AddMember("op", "add", patch.GetAllocator());
        patch[0].AddMember("path", "/x", patch.GetAllocator());
        // Allocated from the patch, since AddMember moves the value instead of copying it. The
        // memory must belong to the document that ends up holding the value.
        rapidjson::Value deepValue;
        MakeNested(deepValue, patch.GetAllocator(), 100000);
        patch[0].AddMember("value", deepValue, patch.GetAllocator());
        Recorder recorder;
        rapidjson::Document target = Parse("{}");
        VQ::JsonApplyPatchSettings settings{recorder.Callback()};
        EXPECT_EQ(Processing::Halted,
                  JsonSerialization::ApplyPatch(target, target.GetAllocator(), patch, JsonMergeApproach::JsonPatch, settings).GetProcessing());
        // The refusal has to come before the add, so the target has no member x. Writing it is
        // harmless as it is still shallow.
        EXPECT_EQ("{}", Text(target));

        rapidjson::Document mergeTarget = Parse("{}");
        // Here the deep array is the merge patch itself. Being no object, it would replace the
        // target as a whole, so its depth has to be checked before anything is copied.
        EXPECT_EQ(Processing::Halted,
                  JsonSerialization::ApplyPatch(mergeTarget, mergeTarget.GetAllocator(), deep, JsonMergeApproach::JsonMergePatch, settings)
                      .GetProcessing());
        EXPECT_EQ("{}", Text(mergeTarget));

        rapidjson::Document created;
        VQ::JsonCreatePatchSettings createSettings{recorder.Callback()};
        // Both approaches are tried, with the two documents in changing roles. Comparing them is
        // as deep as copying one, so the creator has to stop before either.
        EXPECT_EQ(Processing::Halted,
                  JsonSerialization::CreatePatch(created, created.GetAllocator(), deep, other, JsonMergeApproach::JsonPatch, createSettings)
                      .GetProcessing());
        EXPECT_EQ(Processing::Halted,
                  JsonSerialization::CreatePatch(created, created.GetAllocator(), other, deep, JsonMergeApproach::JsonMergePatch, createSettings)
                      .GetProcessing());
    }

    // Each step of a patch stays shallow while it grows the document: a copy of the whole document into its own
    // deepest array doubles its depth, an add, a replace or a move puts a value of the patch's depth below the
    // document's. Such a step is refused where the document would pass the depth a patch is let in at, before
    // any walk over it recurses deeper than that.
    TEST(JsonPatch, StepsThatWouldNestTheDocumentTooDeeplyAreRefused)
    {
        // The path to the deepest array of a chain of `arrays` arrays, each holding the next at index 0.
        const auto deepest = [](size_t arrays)
        {
            std::string path;
            // Counting from 1 makes the path one step shorter than the number of arrays, as the
            // root needs no step: three arrays give /0/0.
            for (size_t i = 1; i < arrays; ++i)
            {
                path += "/0";
            }
            return path;
        };
        // Appends an operation to the patch and returns a pointer to the stored object, so that
        // the caller can add a "value". The pointer must be used before the next call, because
        // appending to the patch may move its elements.
        const auto entry = [](rapidjson::Document& patch, const char* op, const std::string& path, const char* from)
        {
            rapidjson::Value step(rapidjson::kObjectType);
            // Both strings are copied into the patch, since the path is often a temporary that is
            // gone after the call.
            step.AddMember("op", rapidjson::Value(op, patch.GetAllocator()), patch.GetAllocator());
            step.AddMember("path", rapidjson::Value(path.c_str(), patch.GetAllocator()), patch.GetAllocator());
            if (from)
            {
                step.AddMember("from", rapidjson::Value(from, patch.GetAllocator()), patch.GetAllocator());
            }
            patch.PushBack(step, patch.GetAllocator());
            // PushBack has moved the contents out of the local step, so only the stored element
            // may be filled further.
            return &patch[patch.Size() - 1];
        };
        struct Case
        {
            const char* name;
            // Fills both the target and the patch. The patch is already an array when this is
            // called, while the target is still null and has to be given its first value here.
            std::function<void(rapidjson::Document&, rapidjson::Document&)> build;
        };
        const std::vector<Case> cases = {
            { "copies of the document into itself",
              [&](rapidjson::Document& target, rapidjson::Document& patch)
              {
                  target.SetArray();
                  // The sizes follow the growth of the chain. A single array copied into itself
                  // makes two, copying those into the inner one makes four, and so on, so step k
                  // finds 2^k arrays. The 17 steps would end at 131072 arrays.
                  for (size_t arrays = 1; arrays <= 65536; arrays *= 2)
                  {
                      entry(patch, "copy", deepest(arrays) + "/-", "");
                  }
              } },
            { "adds of deep values one below the other",
              [&](rapidjson::Document& target, rapidjson::Document& patch)
              {
                  target.SetArray();
                  // Each value brings 400 arrays, the 399 nested ones and their outermost, so the
                  // deepest array moves from 1 to 401 to 801. The 200 steps would end at 80001
                  // arrays, though no single value is deeper than 400.
                  for (size_t arrays = 1; arrays <= 200 * 400; arrays += 400)
                  {
                      rapidjson::Value* step = entry(patch, "add", deepest(arrays) + "/-", nullptr);
                      rapidjson::Value value;
                      MakeNested(value, patch.GetAllocator(), 399);
                      step->AddMember("value", value, patch.GetAllocator());
                  }
              } },
            { "replaces by deep values one below the other",
              [&](rapidjson::Document& target, rapidjson::Document& patch)
              {
                  // Starts with [[]], so that the first replaced value is the inner array at /0
                  // and not the document itself.
                  MakeNested(target, target.GetAllocator(), 1);
                  // The replaced array drops out of the chain, so a value of 401 arrays adds 400:
                  // from 2 to 402 to 802. That keeps the step of the loop equal to the real
                  // growth.
                  for (size_t arrays = 2; arrays <= 200 * 400; arrays += 400)
                  {
                      rapidjson::Value* step = entry(patch, "replace", deepest(arrays), nullptr);
                      rapidjson::Value value;
                      MakeNested(value, patch.GetAllocator(), 400);
                      step->AddMember("value", value, patch.GetAllocator());
                  }
              } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The body runs in a child process, so a stack overflow ends only that child and shows
            // as a failed case. The exit code carries the verdict, because a gtest failure
            // recorded in the child would not reach the parent: 0 is expected, 3 means that the
            // patch was not stopped, and 4 that the document it left is too deep.
            EXPECT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                            [&]
                            {
                                rapidjson::Document target;
                                rapidjson::Document patch;
                                patch.SetArray();
                                c.build(target, patch);
                                Recorder recorder;
                                VQ::JsonApplyPatchSettings settings{ recorder.Callback() };
                                const ResultCode result =
                                    JsonSerialization::ApplyPatch(target, target.GetAllocator(), patch, JsonMergeApproach::JsonPatch, settings);
                                // What the patch leaves is written as any document is, by a walk that descends a call a level.
                                Text(target);
                                // The chain of steps goes far past the limit, so a run that
                                // completes has missed it at some step.
                                if (result.GetProcessing() != Processing::Halted)
                                {
                                    std::_Exit(3);
                                }
                                // The steps accepted before the halt stay in the target, as an
                                // in-place run does not undo them. What remains must still be
                                // within the limit.
                                if (!VQ::JsonMerger::IsNestingWithin(target, VQ::JsonMerger::MaxNestingDepth))
                                {
                                    std::_Exit(4);
                                }
                            }),
                        testing::ExitedWithCode(0), "");
        }
    }
} // namespace JsonPatchTests
