/*
 * Checks what CreatePatch writes, returns and reports when it turns a source and a target document
 * into a patch, for both merge approaches. The tables hold JSON as text: ParseCreate makes
 * documents of it, and TextOf writes the created patch back as compact text to compare with the
 * expected literal. Collected supplies the report callback and must outlive the calls that use it.
 * Two of the tests also apply the created patch to a copy of the source and compare the result
 * with the target, so creating and applying are held to each other.
 */
#include <VqCore/Serialization/Json/JsonMerger.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <Tests/Common/RecordingTrace.h>
#include <Support/RandomJson.h>
#include <Support/RandomRounds.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::JsonSerializationResult;
    using VQ::JsonMergeApproach;
    using VQ::JsonSerialization;

    // A parse error is only recorded here, since a fatal gtest assertion needs a function that
    // returns void. Number types follow the text: 1 is parsed as an integer and 1.0 as a double,
    // which the tables use to tell a change of value from a change of type.
    rapidjson::Document ParseCreate(const char* text)
    {
        rapidjson::Document document;
        document.Parse(text);
        EXPECT_FALSE(document.HasParseError()) << text;
        return document;
    }

    std::string TextOf(const rapidjson::Value& value)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return buffer.GetString();
    }

    struct Collected
    {
        std::vector<std::string> m_messages;
        JsonIssueCallback Callback()
        {
            // The lambda holds a pointer to this object, so a Collected must stay alive and in
            // place while settings made from it are in use.
            return [this](VQStd::string_view message, ResultCode code, VQStd::string_view)
            {
                m_messages.emplace_back(message);
                // Handing the code back as it came keeps the reporter from steering the run; the
                // outcome a test sees is the creator's own.
                return code;
            };
        }
        bool Has(const char* message) const
        {
            for (const std::string& m : m_messages)
            {
                if (m == message)
                {
                    return true;
                }
            }
            return false;
        }
    };

    // A row of the two difference tables: both inputs as JSON text, the compact text of the patch
    // that must come out, and the outcome of the returned code.
    struct CreateCase
    {
        const char* source;
        const char* target;
        const char* patch;
        Outcomes outcome;
    };

    // Array removals run from the end, because removing an element moves the later ones down:
    // [1,2,3] to [] must remove /2, /1, /0, while starting with /0 would leave only two elements
    // and no /2 to remove. For objects the target's members come first, as replaces and adds, and
    // the removal of members the target lacks comes last.
    TEST(JsonPatchCreate, JsonPatchDifferences)
    {
        // The outcome tells how much was left unchanged. DefaultsUsed means that no operation was
        // needed, PartialDefaults that some part was equal, and Success that nothing was. So
        // [1,2,3] to [1,5] is PartialDefaults because element 0 stays, and [1,2,3] to [] is
        // Success because no element does.
        const CreateCase cases[] = {
            {"5", "5", "[]", Outcomes::DefaultsUsed},
            {"1", "1.0", "[]", Outcomes::DefaultsUsed},
            // Numbers differ by their value, not by what a cast to a common type leaves of them.
            {"18446744073709551615", "-1", R"([{"op":"replace","path":"","value":-1}])", Outcomes::Success},
            {"[-1]", "[18446744073709551615]", R"([{"op":"replace","path":"/0","value":18446744073709551615}])", Outcomes::Success},
            {"9007199254740993", "9007199254740992.0", R"([{"op":"replace","path":"","value":9007199254740992.0}])", Outcomes::Success},
            {"[1,2,3]", "[1,5]", R"([{"op":"replace","path":"/1","value":5},{"op":"remove","path":"/2"}])", Outcomes::PartialDefaults},
            {"[1]", "[1,2,3]", R"([{"op":"add","path":"/1","value":2},{"op":"add","path":"/2","value":3}])", Outcomes::PartialDefaults},
            {"[1,2,3]", "[]", R"([{"op":"remove","path":"/2"},{"op":"remove","path":"/1"},{"op":"remove","path":"/0"}])", Outcomes::Success},
            {"{\"a\":1,\"b\":2}", "{\"b\":3,\"c\":4}",
             R"([{"op":"replace","path":"/b","value":3},{"op":"add","path":"/c","value":4},{"op":"remove","path":"/a"}])", Outcomes::Success},
            {"{\"a\":[1]}", "{\"a\":{\"x\":1}}", R"([{"op":"replace","path":"/a","value":{"x":1}}])", Outcomes::Success},
            {"{\"a\":1}", "3", R"([{"op":"replace","path":"","value":3}])", Outcomes::Success},
            {"{\"a/b\":1}", "{\"a/b\":2}", R"([{"op":"replace","path":"/a~1b","value":2}])", Outcomes::Success},
            // The member named "" is "/", not the whole document.
            {"{\"\":1,\"k\":2}", "{\"\":5,\"k\":2}", R"([{"op":"replace","path":"/","value":5}])", Outcomes::PartialDefaults},
            {"{\"k\":2}", "{\"k\":2,\"\":[1]}", R"([{"op":"add","path":"/","value":[1]}])", Outcomes::PartialDefaults},
            {"{\"a\":{\"\":{\"x\":1}}}", "{\"a\":{}}", R"([{"op":"remove","path":"/a/"}])", Outcomes::Success},
            // A name holding a zero byte is a name of its own, not the name before that byte.
            {"{\"a\":1}", "{\"a\":1,\"a\\u0000b\":2}", R"([{"op":"add","path":"/a\u0000b","value":2}])", Outcomes::PartialDefaults},
            {"{\"a\":1,\"a\\u0000b\":2}", "{\"a\":1}", R"([{"op":"remove","path":"/a\u0000b"}])", Outcomes::PartialDefaults},
            // A path names only the first member of a repeated name, so an object that repeats one on either side is
            // replaced whole.
            {R"({"a":{"k":1,"k":2}})", R"({"a":{"k":3}})", R"([{"op":"replace","path":"/a","value":{"k":3}}])", Outcomes::Success},
            {R"({"k":1,"k":2})", R"({"k":1})", R"([{"op":"replace","path":"","value":{"k":1}}])", Outcomes::Success},
            {R"({"a":{"k":1,"k":2}})", R"({"a":{"k":3,"k":4}})", R"([{"op":"replace","path":"/a","value":{"k":3,"k":4}}])", Outcomes::Success},
            {R"([{"k":1}])", R"([{"k":1,"k":2}])", R"([{"op":"replace","path":"/0","value":{"k":1,"k":2}}])", Outcomes::Success},
            {R"([{"k":1,"k":2}])", R"([{"k":2,"k":1}])", R"([{"op":"replace","path":"/0","value":{"k":2,"k":1}}])", Outcomes::Success},
            {R"({"a":{"k":1,"k":2},"b":1})", R"({"a":{"k":1,"k":2},"b":2})", R"([{"op":"replace","path":"/b","value":2}])", Outcomes::PartialDefaults},
        };
        for (const CreateCase& c : cases)
        {
            const rapidjson::Document source = ParseCreate(c.source);
            const rapidjson::Document target = ParseCreate(c.target);
            rapidjson::Document patch;
            Collected collected;
            // The patch's own allocator is passed along with it, so what the creator allocates
            // lives exactly as long as the patch document.
            const ResultCode code = JsonSerialization::CreatePatch(patch, patch.GetAllocator(), source, target, JsonMergeApproach::JsonPatch,
                                                                   VQ::JsonCreatePatchSettings{collected.Callback()});
            EXPECT_EQ(c.patch, TextOf(patch)) << c.source << " -> " << c.target;
            EXPECT_EQ(c.outcome, code.GetOutcome()) << c.source << " -> " << c.target;

            // Applying what was created must turn the source into the target.
            rapidjson::Document applied;
            // ApplyPatch works in place, so it gets a deep copy and the source stays as it was
            // parsed.
            applied.CopyFrom(source, applied.GetAllocator());
            JsonSerialization::ApplyPatch(applied, applied.GetAllocator(), patch, JsonMergeApproach::JsonPatch,
                                          VQ::JsonApplyPatchSettings{collected.Callback()});
            // Compare is used instead of text because equal values may be written differently: for
            // 1 and 1.0 the patch is empty, so the applied document still reads 1 while the target
            // reads 1.0.
            EXPECT_EQ(JsonSerializerCompareResult::Equal, JsonSerialization::Compare(applied, target)) << c.source << " -> " << c.target;
        }
    }

    TEST(JsonPatchCreate, IdenticalValuesReport)
    {
        const rapidjson::Document value = ParseCreate("5");
        rapidjson::Document patch;
        Collected collected;
        // One document serves as source and target. Has matches the whole message, so the literal
        // below must change together with the creator's wording.
        JsonSerialization::CreatePatch(patch, patch.GetAllocator(), value, value, JsonMergeApproach::JsonPatch,
                                       VQ::JsonCreatePatchSettings{collected.Callback()});
        EXPECT_TRUE(collected.Has("Values are identical so no operation was not added to JSON Patch."));
    }

    TEST(JsonPatchCreate, MergePatchDifferences)
    {
        // A null member in a merge patch means removal, and an array is never patched by element,
        // so [3] style differences carry the whole target array. An object without differences
        // gives {}, but an identical non-object leaves the patch unwritten, which reads as null in
        // the last row. A null in the target under a name that the source object lacks counts as
        // no difference: {} to {"a":null} gives {}.
        const CreateCase cases[] = {
            {"{\"a\":1,\"b\":2}", "{\"a\":1,\"b\":3,\"c\":{\"d\":4}}", "{\"b\":3,\"c\":{\"d\":4}}", Outcomes::PartialDefaults},
            {"{\"a\":1}", "{}", "{\"a\":null}", Outcomes::Success},
            {"5", "{}", "{}", Outcomes::Success},
            {"{\"a\":{\"x\":1}}", "{\"a\":{\"x\":1}}", "{}", Outcomes::DefaultsUsed},
            {"{}", "{\"a\":null}", "{}", Outcomes::DefaultsUsed},
            {"3", "[1]", "[1]", Outcomes::Success},
            {"[18446744073709551615]", "[-1]", "[-1]", Outcomes::Success},
            {"{\"a\":9007199254740993}", "{\"a\":9007199254740992.0}", "{\"a\":9007199254740992.0}", Outcomes::Success},
            {"{\"a\":[2]}", "{\"a\":[2.0]}", "{}", Outcomes::DefaultsUsed},
            // A name given twice is not a licence to skip the target's other members.
            {"{\"a\":[{\"k\":1,\"k\":1}]}", "{\"a\":[{\"k\":1,\"j\":2}]}", "{\"a\":[{\"k\":1,\"j\":2}]}", Outcomes::Success},
            {"[{\"k\":1,\"k\":1,\"j\":2}]", "[{\"k\":1,\"j\":2,\"j\":2}]", "[{\"k\":1,\"j\":2,\"j\":2}]", Outcomes::Success},
            {"[{\"k\":1,\"k\":2}]", "[{\"k\":1,\"k\":2}]", "null", Outcomes::DefaultsUsed},
        };
        for (const CreateCase& c : cases)
        {
            const rapidjson::Document source = ParseCreate(c.source);
            const rapidjson::Document target = ParseCreate(c.target);
            rapidjson::Document patch;
            Collected collected;
            const ResultCode code = JsonSerialization::CreatePatch(patch, patch.GetAllocator(), source, target, JsonMergeApproach::JsonMergePatch,
                                                                   VQ::JsonCreatePatchSettings{collected.Callback()});
            EXPECT_EQ(c.patch, TextOf(patch)) << c.source << " -> " << c.target;
            EXPECT_EQ(c.outcome, code.GetOutcome()) << c.source << " -> " << c.target;
            // This matters for the row with a null in its target: the source object has no such
            // member, so nothing has to be written and the report must stay away.
            EXPECT_FALSE(collected.Has("JSON Merge Patch can't be used to write nulls.")) << c.source << " -> " << c.target;
        }
    }

    // The output may be one of the inputs. The creator then has to finish reading both before it
    // overwrites the output, or it would compare against a half-written patch.
    TEST(JsonPatchCreate, IntoTheSourceOrTheTargetItself)
    {
        struct Case { JsonMergeApproach approach; bool intoSource; const char* source; const char* target; const char* patch; };
        const Case cases[] = {
            {JsonMergeApproach::JsonPatch, true, R"({"a":1})", R"({"a":1,"b":2})", R"([{"op":"add","path":"/b","value":2}])"},
            {JsonMergeApproach::JsonPatch, false, R"({"a":1})", R"({"a":1,"b":2})", R"([{"op":"add","path":"/b","value":2}])"},
            {JsonMergeApproach::JsonMergePatch, true, R"({"a":1})", R"({"a":1,"b":2})", R"({"b":2})"},
            {JsonMergeApproach::JsonMergePatch, false, R"({"a":1})", R"({"a":1,"b":2})", R"({"b":2})"},
            // A target that is no object is the patch itself.
            {JsonMergeApproach::JsonPatch, false, R"({"a":1})", R"([1,[2],{"c":3}])", R"([{"op":"replace","path":"","value":[1,[2],{"c":3}]}])"},
            {JsonMergeApproach::JsonMergePatch, true, R"({"a":1})", R"([1,[2],{"c":3}])", R"([1,[2],{"c":3}])"},
            {JsonMergeApproach::JsonMergePatch, false, R"({"a":1})", R"([1,[2],{"c":3}])", R"([1,[2],{"c":3}])"},
            {JsonMergeApproach::JsonMergePatch, false, R"({"a":1})", R"({"o":[1,2]})", R"({"o":[1,2],"a":null})"},
        };
        for (const Case& c : cases)
        {
            rapidjson::Document source = ParseCreate(c.source);
            rapidjson::Document target = ParseCreate(c.target);
            // The reference makes the output the same object as an input, so the allocator passed
            // below also owns that input's memory. Neither input can be const here.
            rapidjson::Document& patch = c.intoSource ? source : target;
            Collected collected;
            JsonSerialization::CreatePatch(patch, patch.GetAllocator(), source, target, c.approach,
                                           VQ::JsonCreatePatchSettings{collected.Callback()});
            // Only the patch can be checked, since the input it was written over is gone by now.
            EXPECT_EQ(c.patch, TextOf(patch)) << (c.intoSource ? "into the source " : "into the target ") << c.target;
        }
    }

    TEST(JsonPatchCreate, MergePatchCannotWriteNull)
    {
        struct Case { const char* source; const char* target; };
        // Three ways to need a null: over an existing value, inside an object that replaces a
        // non-object, and in a nested object. In a patch, {"a":null} would delete a instead of
        // setting it to null.
        const Case cases[] = {{"{\"a\":1}", "{\"a\":null}"}, {"5", "{\"a\":null}"}, {"{\"o\":{\"a\":1}}", "{\"o\":{\"a\":null}}"}};
        for (const Case& c : cases)
        {
            const rapidjson::Document source = ParseCreate(c.source);
            const rapidjson::Document target = ParseCreate(c.target);
            // The patch starts with a recognisable string, so the last check can tell a refused
            // call from one that wrote something before it gave up.
            rapidjson::Document patch = ParseCreate("\"untouched\"");
            Collected collected;
            const ResultCode code = JsonSerialization::CreatePatch(patch, patch.GetAllocator(), source, target, JsonMergeApproach::JsonMergePatch,
                                                                   VQ::JsonCreatePatchSettings{collected.Callback()});
            EXPECT_TRUE(collected.Has("JSON Merge Patch can't be used to write nulls.")) << c.target;
            EXPECT_EQ(Outcomes::Unsupported, code.GetOutcome());
            EXPECT_EQ("\"untouched\"", TextOf(patch));
        }
    }

    TEST(JsonPatchCreate, EmptyObjectReportAndUnsupportedApproach)
    {
        VqTest::RecordingTrace trace;
        const rapidjson::Document source = ParseCreate("5");
        const rapidjson::Document target = ParseCreate("{}");
        rapidjson::Document patch;
        Collected collected;
        VQ::JsonCreatePatchSettings settings{collected.Callback()};
        JsonSerialization::CreatePatch(patch, patch.GetAllocator(), source, target, JsonMergeApproach::JsonMergePatch, settings);
        EXPECT_TRUE(collected.Has("Added empty object to JSON Merge Patch."));

        // Both calls share one Collected through settings, so the first call's messages are
        // dropped to let the check for no messages speak of the second call alone.
        collected.m_messages.clear();
        // The cast makes an approach that the creator does not handle. It is answered by an
        // assert, whose text repeats the number, and a Catastrophic code, but not through the
        // report callback.
        const ResultCode code =
            JsonSerialization::CreatePatch(patch, patch.GetAllocator(), source, target, static_cast<JsonMergeApproach>(2), settings);
        EXPECT_EQ(Outcomes::Catastrophic, code.GetOutcome());
        EXPECT_EQ(Tasks::CreatePatch, code.GetTask());
        EXPECT_TRUE(collected.m_messages.empty());
        EXPECT_TRUE(trace.HasAssert("Unsupported JsonMergeApproach (2)."));
    }

    TEST(JsonPatchCreate, WhatIsCreatedTurnsAnySourceIntoTheTarget)
    {
        // Random pairs; merge patches get targets without null, which they cannot write.
        VqTest::ForEachRandomCase(375, [](std::uint32_t seed, std::size_t round, std::mt19937& random)
        {
            VqTest::RandomJson documents(random, VqTest::RandomJson::Leaves::Varied);
            // Even rounds take JSON Patch and odd rounds take merge patch, so both approaches
            // share the rounds about evenly.
            const bool merge = round % 2 == 1;
            const std::string sourceText = documents.Document().dump();
            const std::string targetText = documents.Document().dump();
            // The search runs over the raw text, so a string that merely contains these letters
            // skips the round as well. Skipping returns true, the same answer as a round that
            // held.
            if (merge && targetText.find("null") != std::string::npos)
            {
                return true;
            }
            const rapidjson::Document source = ParseCreate(sourceText.c_str());
            const rapidjson::Document target = ParseCreate(targetText.c_str());
            const JsonMergeApproach approach = merge ? JsonMergeApproach::JsonMergePatch : JsonMergeApproach::JsonPatch;
            rapidjson::Document patch;
            Collected collected;
            JsonSerialization::CreatePatch(patch, patch.GetAllocator(), source, target, approach, VQ::JsonCreatePatchSettings{collected.Callback()});
            rapidjson::Document applied;
            applied.CopyFrom(source, applied.GetAllocator());
            // Applying it anyway would be wrong: a merge patch that is no object replaces the
            // target, so a null patch would wipe out a document that is already right. JSON Patch
            // writes an empty array in that case and goes through the call.
            if (!patch.IsNull()) // a merge patch between identical values is not written
            {
                JsonSerialization::ApplyPatch(applied, applied.GetAllocator(), patch, approach, VQ::JsonApplyPatchSettings{collected.Callback()});
            }
            const bool equal = JsonSerialization::Compare(applied, target) == JsonSerializerCompareResult::Equal;
            // The message carries the seed, the round and both texts, so a failing pair can be run
            // again or copied into a table above.
            EXPECT_TRUE(equal) << "seed " << seed << " round " << round << ": " << (merge ? "merge " : "patch ") << sourceText << " -> "
                               << targetText << " by " << TextOf(patch) << " gave " << TextOf(applied);
            return equal;
        });
    }
} // namespace
