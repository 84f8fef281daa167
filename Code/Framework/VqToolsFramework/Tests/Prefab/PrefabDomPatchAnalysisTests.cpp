/*
 * Feeds JSON patch arrays to IdentifyModifiedInstanceMembers and checks how the operations are
 * sorted by path and kind. The result holds sets of entity and instance aliases, plus flags for
 * the container entity and for whole-kind changes. Operations are taken in order, and that order
 * matters once a patch addresses "/Entities" or "/Instances" as a whole. Paths that lead to no
 * known member produce a warning.
 */
#include <VqToolsFramework/Prefab/PrefabDomPatchAnalysis.h>

#include "PrefabTestDom.h"

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using VqTest::ParsePrefabDom;
    using VqToolsFramework::Prefab::PrefabDomUtils::IdentifyModifiedInstanceMembers;
    using VqToolsFramework::Prefab::PrefabDomUtils::PatchesMetadata;

    // An unordered set has no fixed iteration order, so the aliases are copied out and sorted
    // before comparison. The copy also turns them into std::string, to match the expected lists.
    std::vector<std::string> Sorted(const VQStd::unordered_set<VQStd::string>& set)
    {
        std::vector<std::string> result(set.begin(), set.end());
        std::sort(result.begin(), result.end());
        return result;
    }

    using Aliases = std::vector<std::string>;

    // Entities have no set for additions, so add and replace both count as changed. For instances
    // the depth decides: replacing "/Instances/L" itself lists L as added, while a path below
    // "/Instances/K" lists K as changed.
    TEST(PrefabDomPatchAnalysisTest, OperationsAreSortedIntoTheSetsOfTheirMembers)
    {
        struct Case
        {
            const char* m_patches;
            Aliases m_changedEntities;
            Aliases m_removedEntities;
            Aliases m_addedInstances;
            Aliases m_removedInstances;
            Aliases m_changedInstances;
            bool m_container;
        };
        // Two operations on entity A give one entry, as the results are sets. The operations move
        // and test, an operation without "op" or "path", and the bare number 7 are passed over
        // without a warning. Escapes are decoded in a single pass: "T~0~01" becomes "T~~1",
        // whereas replacing "~0" first and "~1" afterwards would give "T~/". The unknown escape in
        // "K~2" is kept as written.
        const Case cases[] = {
            { R"([{"op":"replace","path":"/Entities/A/Components/T"},{"op":"add","path":"/Entities/A","value":{}}])", { "A" }, {}, {}, {}, {}, false },
            { R"([{"op":"remove","path":"/Entities/A"}])", {}, { "A" }, {}, {}, {}, false },
            { R"([{"op":"replace","path":"/Entities/A","value":{}}])", { "A" }, {}, {}, {}, {}, false },
            { R"([{"op":"move","path":"/Entities/A","from":"/Entities/B"},{"op":"test","path":"/Instances/I","value":1}])", {}, {}, {}, {}, {}, false },
            { R"([{"op":"add","path":"/Entities/","value":{}}])", { "" }, {}, {}, {}, {}, false },
            { R"([{"path":"/Entities/A"}])", {}, {}, {}, {}, {}, false },
            { R"([{"op":"add","path":"/Instances/I","value":{}},{"op":"remove","path":"/Instances/J"},
                 {"op":"replace","path":"/Instances/K/Entities/E/Name","value":"n"},{"op":"replace","path":"/Instances/L","value":{}}])",
              {}, {}, { "I", "L" }, { "J" }, { "K" }, false },
            { R"([{"op":"replace","path":"/ContainerEntity/Components","value":{}}])", {}, {}, {}, {}, {}, true },
            { R"([{"op":"replace","path":"/ContainerEntityX","value":{}}])", {}, {}, {}, {}, {}, true },
            // Path segments are JSON pointer tokens: "~1" and "~0" stand for '/' and '~' in the alias.
            { R"([{"op":"replace","path":"/Entities/A~1B/Name","value":"n"}])", { "A/B" }, {}, {}, {}, {}, false },
            { R"([{"op":"remove","path":"/Entities/T~0~01"},{"op":"add","path":"/Instances/I~1J","value":{}},{"op":"remove","path":"/Instances/K~2"},
                 {"op":"replace","path":"/Instances/L~0/Entities/A","value":1}])", {}, { "T~~1" }, { "I/J" }, { "K~2" }, { "L~" }, false },
            { R"([{"op":"replace","path":"/LinkId","value":1},{"op":"replace","path":"/Source","value":"s"},{"op":"add"},7])", {}, {}, {}, {}, {}, false },
        };
        for (const Case& c : cases)
        {
            // New for each case, so the check for no warnings covers this patch alone.
            VqTest::RecordingTrace trace;
            const PatchesMetadata result = IdentifyModifiedInstanceMembers(ParsePrefabDom(c.m_patches));
            EXPECT_EQ(Sorted(result.m_changedEntities), c.m_changedEntities) << c.m_patches;
            EXPECT_EQ(Sorted(result.m_removedEntities), c.m_removedEntities) << c.m_patches;
            EXPECT_EQ(Sorted(result.m_addedInstances), c.m_addedInstances) << c.m_patches;
            EXPECT_EQ(Sorted(result.m_removedInstances), c.m_removedInstances) << c.m_patches;
            EXPECT_EQ(Sorted(result.m_changedInstances), c.m_changedInstances) << c.m_patches;
            EXPECT_EQ(result.m_containerEntityChanged, c.m_container) << c.m_patches;
            // The cases address single members or the container, so neither whole-kind flag may be
            // set.
            EXPECT_FALSE(result.m_allEntitiesChanged || result.m_allInstancesChanged) << c.m_patches;
            EXPECT_TRUE(trace.Warnings().empty()) << c.m_patches;
        }
    }

    TEST(PrefabDomPatchAnalysisTest, AWholeKindOperationStopsOnlyLaterOperationsOfThatKind)
    {
        PatchesMetadata result = IdentifyModifiedInstanceMembers(ParsePrefabDom(R"([
            {"op":"replace","path":"/Entities","value":{}},
            {"op":"add","path":"/Entities/A","value":{}},
            {"op":"remove","path":"/Entities/B"},
            {"op":"add","path":"/Instances/I","value":{}}])"));
        // Once all entities count as changed, the later add of A and remove of B are not listed.
        // The instance operation that follows is still recorded.
        EXPECT_TRUE(result.m_allEntitiesChanged);
        EXPECT_TRUE(result.m_changedEntities.empty());
        EXPECT_TRUE(result.m_removedEntities.empty());
        EXPECT_FALSE(result.m_allInstancesChanged);
        EXPECT_EQ(Sorted(result.m_addedInstances), Aliases{ "I" });

        result = IdentifyModifiedInstanceMembers(ParsePrefabDom(R"([
            {"op":"add","path":"/Entities/A","value":{}},
            {"op":"remove","path":"/Instances/I"},
            {"op":"replace","path":"/Entities","value":{}},
            {"op":"replace","path":"/Instances","value":{}},
            {"op":"replace","path":"/Instances/J/Source","value":"x"}])"));
        EXPECT_TRUE(result.m_allEntitiesChanged);
        EXPECT_TRUE(result.m_allInstancesChanged);
        EXPECT_EQ(Sorted(result.m_changedEntities), Aliases{ "A" });
        EXPECT_EQ(Sorted(result.m_removedInstances), Aliases{ "I" });
        EXPECT_TRUE(result.m_changedInstances.empty());
    }

    TEST(PrefabDomPatchAnalysisTest, PathsOutsideTheInstanceMembersAreReportedOncePerOperation)
    {
        VqTest::RecordingTrace trace;
        const PatchesMetadata result = IdentifyModifiedInstanceMembers(ParsePrefabDom(R"([
            {"op":"add","path":"/Patches/0","value":1},
            {"op":"add","path":"/Foo","value":1},
            {"op":"add","path":"/EntitiesX","value":1}])"));
        // Shared end of the expected messages. The quoted path before it is the complete one, such
        // as '/Patches/0', not just its first segment.
        const std::string tail = "' is identified. Patches must be routed to Entities, Instances, ContainerEntity, LinkId or Source path.";
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "Prefab: A patch targeting '/Patches/0" + tail,
                                        "Prefab: A patch targeting '/Foo" + tail, "Prefab: A patch targeting '/EntitiesX" + tail }));
        // "/EntitiesX" shares its beginning with "/Entities" but must not be taken for an entity
        // path.
        EXPECT_TRUE(result.m_changedEntities.empty());

        // A lone operation object is not unwrapped: the patches must come as an array, and other
        // input gives an empty result.
        EXPECT_TRUE(IdentifyModifiedInstanceMembers(ParsePrefabDom(R"({"op":"add"})")).m_changedEntities.empty()) << "not an array";
    }
} // namespace
