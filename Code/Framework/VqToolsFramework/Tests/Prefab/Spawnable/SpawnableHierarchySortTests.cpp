/*
 * Sorts small entity lists with SortEntitiesByTransformHierarchy and compares the resulting order,
 * written out as a string of names, with the expected one. The sort is called both on a list of
 * raw pointers, where the test keeps ownership, and on a spawnable, whose own entity list shrinks
 * when entries are rejected. A RecordingTrace is set up before each sort, so the warnings and
 * asserts raised on the way can be checked together with the order.
 */
#include <VqToolsFramework/Prefab/Spawnable/SpawnableUtils.h>

#include <VqFramework/Components/TransformComponent.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Component/Entity.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::Prefab::SpawnableUtils::SortEntitiesByTransformHierarchy;

    //! An entity "e<id>" whose transform names the parent; no transform when parent is negative.
    std::unique_ptr<VQ::Entity> Make(VQ::u64 id, long long parent)
    {
        auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "e" + std::to_string(id));
        if (parent >= 0)
        {
            auto* transform = new VqFramework::TransformComponent();
            entity->AddComponent(transform);
            VQ::TransformConfig config(VQ::Transform::CreateIdentity());
            // Parent 0 becomes a default-constructed id, which is the invalid one. Make(1, 0) is
            // therefore a top-level entity that has a transform, while Make(1, -1) has no
            // transform at all.
            config.m_parentId = parent == 0 ? VQ::EntityId() : VQ::EntityId(static_cast<VQ::u64>(parent));
            EXPECT_TRUE(transform->SetConfiguration(config));
        }
        return entity;
    }

    // Works for raw and owning pointers alike, since it needs nothing but the arrow operator. Each
    // element is dereferenced, so a null entry must be gone before this is called.
    template<class List>
    std::string Order(const List& entities)
    {
        std::string order;
        for (const auto& entity : entities)
        {
            order += (order.empty() ? "" : " ") + std::string(entity->GetName().c_str());
        }
        return order;
    }

    TEST(SpawnableHierarchySortTest, ParentsComeBeforeTheirChildrenAndSiblingsKeepTheirOrder)
    {
        struct Case
        {
            const char* m_label;
            std::vector<std::pair<VQ::u64, long long>> m_input; //!< id, parent (0 none, -1 no transform)
            const char* m_expected;
        };
        // Siblings keep their input order, not the order of their ids: e3 is listed before e2 and
        // stays there. Levels are finished one after the other: e4 is a child of e2 yet follows
        // e3, where a depth-first walk would give "e1 e2 e4 e3". A parent that is not in the list,
        // such as 99, makes its child top level.
        const Case cases[] = {
            { "child before parent", { { 2, 1 }, { 1, 0 } }, "e1 e2" },
            { "siblings around their parent", { { 3, 1 }, { 1, 0 }, { 2, 1 } }, "e1 e3 e2" },
            { "grandchildren after every child", { { 4, 2 }, { 2, 1 }, { 3, 1 }, { 1, 0 } }, "e1 e2 e3 e4" },
            { "no transform is top level", { { 2, 1 }, { 1, -1 } }, "e1 e2" },
            { "parent outside the list", { { 5, 99 }, { 6, 5 } }, "e5 e6" },
            { "empty", {}, "" },
        };
        for (const Case& testCase : cases)
        {
            VqTest::RecordingTrace trace;
            // Keeps the entities alive while raw is reordered, as raw holds plain pointers into
            // this list.
            std::vector<std::unique_ptr<VQ::Entity>> owned;
            VQStd::vector<VQ::Entity*> raw;
            for (const auto& [id, parent] : testCase.m_input)
            {
                owned.push_back(Make(id, parent));
                raw.push_back(owned.back().get());
            }
            SortEntitiesByTransformHierarchy(raw);
            EXPECT_EQ(Order(raw), testCase.m_expected) << testCase.m_label;
            // A missing transform, an absent parent and an empty list are ordinary input, so none
            // of them may be reported.
            EXPECT_TRUE(trace.Reports().empty()) << testCase.m_label;
        }
    }

    TEST(SpawnableHierarchySortTest, RepeatedAndInvalidIdsAreDroppedAndDestroyedInASpawnable)
    {
        VqTest::RecordingTrace trace;
        VqFramework::Spawnable spawnable;
        auto& entities = spawnable.GetEntities();
        entities.push_back(Make(1, 0));
        entities.push_back(Make(1, 0));
        // The new name tells the two entities with id 1 apart: the first one in the list has to
        // stay, and the warning has to name the second.
        entities.back()->SetName("copy");
        entities.push_back(std::make_unique<VQ::Entity>(VQ::EntityId(), "nameless"));
        // A null entry is dropped too, but without a warning of its own: three are expected below,
        // and none is about it.
        entities.push_back(nullptr);
        // An entity that is its own parent draws a warning but is kept as a top-level one, so two
        // of the five entries remain.
        entities.push_back(Make(7, 7));
        SortEntitiesByTransformHierarchy(spawnable);
        EXPECT_EQ(Order(entities), "e1 e7");
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{
                                        "Entity: Hierarchy sort found multiple entities using same ID as entity 'copy' [1]",
                                        "Entity: Hierarchy sort found entity 'nameless' with invalid ID",
                                        "Entity: Hierarchy sort found entity parented to itself 'e7' [7]",
                                    }));
        EXPECT_TRUE(trace.Asserts().empty()) << "the removed count balances the check";
    }

    TEST(SpawnableHierarchySortTest, AParentingLoopIsBrokenOnceWithEveryEntityKept)
    {
        VqTest::RecordingTrace trace;
        std::vector<std::unique_ptr<VQ::Entity>> owned;
        // e1 and e2 name each other as parent, so neither can be reached from a top-level entity;
        // only e3 can.
        owned.push_back(Make(1, 2));
        owned.push_back(Make(2, 1));
        owned.push_back(Make(3, 0));
        VQStd::vector<VQ::Entity*> raw{ owned[0].get(), owned[1].get(), owned[2].get() };
        SortEntitiesByTransformHierarchy(raw);
        ASSERT_EQ(raw.size(), 3u);
        EXPECT_EQ(raw[0]->GetName(), "e3");
        // Which of the two looped entities comes first is left open. The test asks only that they
        // differ, so that neither is lost or listed twice.
        EXPECT_NE(raw[1], raw[2]);
        const std::vector<std::string> warnings = trace.Warnings();
        ASSERT_EQ(warnings.size(), 1u);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix check. The text stops after the "e" because either entity may be the one named.
        EXPECT_EQ(warnings[0].rfind("Entity: Hierarchy sort found parenting loop involving entity 'e", 0), 0u) << warnings[0];
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
