/*
 * Feeds small entity lists to the transform sort and checks the resulting order together with the
 * warnings. Make builds entities that are never activated and name their parent in the transform's
 * configuration. Order turns the sorted list into one string, so a whole result is compared at
 * once. The cases cover unusable entries, a parenting loop and an empty list.
 */
#include <VqToolsFramework/Slice/TransformOrdering.h>

#include <VqFramework/Components/TransformComponent.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Component/Entity.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    //! An entity named `name` whose transform names the parent (0 for none).
    std::unique_ptr<VQ::Entity> Make(VQ::u64 id, VQ::u64 parent, const char* name)
    {
        auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), name);
        auto* transform = new VqFramework::TransformComponent();
        entity->AddComponent(transform);
        VQ::TransformConfig config(VQ::Transform::CreateIdentity());
        // Zero becomes a default EntityId, which is the invalid ID and means no parent, rather
        // than an ID with the value 0.
        config.m_parentId = parent == 0 ? VQ::EntityId() : VQ::EntityId(parent);
        EXPECT_TRUE(transform->SetConfiguration(config));
        return entity;
    }

    // Null entries are printed as "null" instead of being skipped, because the sort has to keep
    // them in the list.
    std::string Order(const VQStd::vector<VQ::Entity*>& entities)
    {
        std::string order;
        for (const VQ::Entity* entity : entities)
        {
            order += (order.empty() ? "" : " ") + std::string(entity ? entity->GetName().c_str() : "null");
        }
        return order;
    }

    TEST(SortTransformParentsBeforeChildren, BadEntriesAreKeptAtTheEndInInputOrder)
    {
        VqTest::RecordingTrace trace;
        // The child stands before its parent in the input, so it has to move. 'copy' shares ID 1
        // with 'root' but comes later: 'root' keeps the ID and 'child' is sorted below it.
        auto child = Make(2, 1, "child");
        auto root = Make(1, 0, "root");
        auto copy = Make(1, 0, "copy");
        auto nameless = std::make_unique<VQ::Entity>(VQ::EntityId(), "nameless");
        auto self = Make(7, 7, "self");
        VQStd::vector<VQ::Entity*> entities = { nullptr, child.get(), root.get(), copy.get(),
            nameless.get(), self.get() };

        VqToolsFramework::SortTransformParentsBeforeChildren(entities);

        // The self-parented entity is a root beside the real one.
        EXPECT_EQ(Order(entities), "root self child null copy nameless");
        // The null entry is moved to the end without a warning, so there are three warnings for
        // four unusual entries.
        EXPECT_EQ(trace.Warnings(),
            (std::vector<std::string>{ "Entity: Hierarchy sort found multiple entities using same ID as entity 'copy' [1]",
                "Entity: Hierarchy sort found entity 'nameless' with invalid ID",
                "Entity: Hierarchy sort found entity parented to itself 'self' [7]" }));
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(SortTransformParentsBeforeChildren, ALoopIsBrokenOnceAndFollowsTheRoots)
    {
        VqTest::RecordingTrace trace;
        // Each of the two names the other as its parent: 10 points to 11 and 11 points to 10.
        // Neither can be reached from a root.
        auto a = Make(10, 11, "a");
        auto b = Make(11, 10, "b");
        auto root = Make(1, 0, "root");
        VQStd::vector<VQ::Entity*> entities = { a.get(), b.get(), root.get() };

        VqToolsFramework::SortTransformParentsBeforeChildren(entities);

        ASSERT_EQ(entities.size(), 3u);
        EXPECT_EQ(entities[0], root.get());
        const std::string loop = Order({ entities[1], entities[2] });
        // Which of the two the loop is broken at is left open, so both orders pass. The warning
        // below is compared up to the opening quote for the same reason.
        EXPECT_TRUE(loop == "a b" || loop == "b a") << loop;
        ASSERT_EQ(trace.Warnings().size(), 1u);
        // A reverse search limited to position 0 is a test for a prefix.
        EXPECT_EQ(trace.Warnings()[0].rfind("Entity: Hierarchy sort found parenting loop involving entity '", 0), 0u);
    }

    TEST(SortTransformParentsBeforeChildren, AnEmptyListStaysEmptyWithoutReports)
    {
        VqTest::RecordingTrace trace;
        VQStd::vector<VQ::Entity*> entities;
        VqToolsFramework::SortTransformParentsBeforeChildren(entities);
        // Reports covers more than warnings: nothing at all may be traced for an empty list.
        EXPECT_TRUE(entities.empty());
        EXPECT_TRUE(trace.Reports().empty());
    }
} // namespace
