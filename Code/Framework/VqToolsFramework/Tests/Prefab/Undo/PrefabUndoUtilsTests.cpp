/*
 * Checks the helpers that build JSON patch arrays and edit prefab documents in place, comparing
 * the written JSON as text, so member order and entry order both count. The append tests start
 * from a parsed array, add entries and read the whole array back; the last test edits one document
 * step by step, each expectation building on the edits before it. Misuse is checked through the
 * recorded asserts together with the document left behind.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include "PrefabUndoTestWorld.h"

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;

    TEST(PrefabUndoUtilsTest, EntriesHoldOpPathAndValueInOrderAndOwnTheirCopies)
    {
        VqTest::RecordingTrace trace;
        PrefabDom patches = ParsePrefabDom("[]");
        {
            PrefabDom value = ParsePrefabDom(R"({"Name":"a"})");
            VQStd::string path = "/Entities/A";
            PrefabUndoUtils::AppendUpdateValuePatch(patches, value, path, PatchType::Edit);
            PrefabUndoUtils::AppendAddEntityPatch(patches, value, path);
            PrefabUndoUtils::AppendRemovePatch(patches, path);
            // Changing both sources after the appends, and destroying them at the end of the
            // scope, shows that no entry refers back to the caller's value or path.
            value["Name"].SetString("changed", value.GetAllocator());
            path.assign("/overwritten");
        }
        EXPECT_EQ(WriteJson(patches), R"([{"op":"replace","path":"/Entities/A","value":{"Name":"a"}},)"
                                      R"({"op":"add","path":"/Entities/A","value":{"Name":"a"}},)"
                                      R"({"op":"remove","path":"/Entities/A"}])");
        EXPECT_TRUE(trace.Asserts().empty());

        // Remove is not an operation this helper accepts: it asserts, yet still appends an entry
        // with path and value but no "op". Three entries precede it, hence index 3 below.
        PrefabUndoUtils::AppendUpdateValuePatch(patches, ParsePrefabDom("1"), "/x", PatchType::Remove);
        EXPECT_TRUE(trace.HasAssert("AppendUpdateValuePatch - Unsupported operation type."));
        EXPECT_EQ(WriteJson(patches[3]), R"({"path":"/x","value":1})");
    }

    TEST(PrefabUndoUtilsTest, PatchesThatAreNotAnArrayAreAssertedAndLeftAlone)
    {
        VqTest::RecordingTrace trace;
        PrefabDom notArray = ParsePrefabDom("{}");
        PrefabUndoUtils::AppendAddEntityPatch(notArray, ParsePrefabDom("1"), "/a");
        PrefabUndoUtils::AppendRemovePatch(notArray, "/a");
        EXPECT_EQ(WriteJson(notArray), "{}");
        EXPECT_TRUE(trace.HasAssert("AppendAddEntityPatch - Provided patches should be an array object DOM value."));
        // Nothing here calls AppendUpdateValuePatch directly, so this assert has to come from
        // inside one of the two calls above.
        EXPECT_TRUE(trace.HasAssert("AppendUpdateValuePatch - Provided patches should be an array object DOM value."));
        EXPECT_TRUE(trace.HasAssert("AppendRemovePatch - Provided patches should be an array object DOM value."));
    }

    TEST(PrefabUndoUtilsTest, GeneratedEntriesAreAppendedBehindThePrefix)
    {
        VqTest::RecordingTrace trace;
        {
            // This block must run before the bridge below exists, because the bridge's constructor
            // registers the interface that the helper looks up.
            PrefabDom patches = ParsePrefabDom("[]");
            PrefabUndoUtils::GenerateAndAppendPatch(patches, ParsePrefabDom("{}"), ParsePrefabDom("{}"), "/Entities/A");
            EXPECT_TRUE(trace.HasAssert("GenerateAndAppendPatch - Could not get InstanceToTemplateInterface."));
            EXPECT_EQ(WriteJson(patches), "[]");
        }
        VqTest::FakeInstanceToTemplate bridge;
        PrefabDom patches = ParsePrefabDom(R"([{"op":"remove","path":"/Old"}])");
        PrefabUndoUtils::GenerateAndAppendPatch(patches, ParsePrefabDom(R"({"Name":"a"})"), ParsePrefabDom(R"({"Name":"b"})"), "/Entities/A");
        // Equal documents produce no patch operations, so this call adds nothing and the final
        // array has three entries.
        PrefabUndoUtils::GenerateAndAppendPatch(patches, ParsePrefabDom(R"({"Name":"a"})"), ParsePrefabDom(R"({"Name":"a"})"), "/Entities/A");
        PrefabUndoUtils::GenerateAndAppendPatch(patches, ParsePrefabDom(R"({"N":1})"), ParsePrefabDom(R"({"N":2})"), "");
        EXPECT_EQ(WriteJson(patches), R"([{"op":"remove","path":"/Old"},{"op":"replace","path":"/Entities/A/Name","value":"b"},)"
                                      R"({"op":"replace","path":"/N","value":2}])");
    }

    TEST(PrefabUndoUtilsTest, CachedDocumentValuesAreWrittenAndErasedAtTheirPaths)
    {
        PrefabDom dom = ParsePrefabDom(R"({"Entities":{"A":{"Name":"a"}}})");
        PrefabUndoUtils::UpdateEntityInPrefabDom(dom, ParsePrefabDom(R"({"Name":"z"})"), "/Entities/A");
        // Neither "Instances" nor "I" exists yet; writing the value creates the missing parents.
        PrefabUndoUtils::UpdateValueInPrefabDom(dom, ParsePrefabDom("3"), "/Instances/I/Size");
        EXPECT_EQ(WriteJson(dom), R"({"Entities":{"A":{"Name":"z"}},"Instances":{"I":{"Size":3}}})");

        // An empty path does not replace or erase the root, and removing a missing member changes
        // nothing.
        PrefabUndoUtils::UpdateValueInPrefabDom(dom, ParsePrefabDom("1"), "");
        PrefabUndoUtils::RemoveValueInPrefabDom(dom, "");
        PrefabUndoUtils::RemoveValueInPrefabDom(dom, "/Entities/Missing");
        EXPECT_EQ(WriteJson(dom), R"({"Entities":{"A":{"Name":"z"}},"Instances":{"I":{"Size":3}}})");

        // Only the member "A" goes; its parent stays as an empty object.
        PrefabUndoUtils::RemoveValueInPrefabDom(dom, "/Entities/A");
        EXPECT_EQ(WriteJson(dom), R"({"Entities":{},"Instances":{"I":{"Size":3}}})");
    }
} // namespace
