// An entity's place among its siblings through the helpers, over real sort
// components and a stand-in of the entity model's parents and children.

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <gtest/gtest.h>

#include <map>

namespace VqTest
{
    using VqToolsFramework::Components::EditorEntitySortComponent;
    using VqToolsFramework::EntityIdList;

    //! The entity model's hierarchy: each entity's parent and children.
    class HierarchyStandIn : public VqToolsFramework::EditorEntityInfoRequestBus::MultiHandler
    {
    public:
        ~HierarchyStandIn() override { BusDisconnect(); }
        void Place(VQ::EntityId child, VQ::EntityId parent)
        {
            m_parents[child] = parent;
            m_children[parent].push_back(child);
            BusConnect(child);
            BusConnect(parent);
        }
        EntityIdList GetChildren() override { return m_children[*VqToolsFramework::EditorEntityInfoRequestBus::GetCurrentBusId()]; }
        VQ::EntityId GetParent() override { return m_parents[*VqToolsFramework::EditorEntityInfoRequestBus::GetCurrentBusId()]; }
        std::map<VQ::EntityId, VQ::EntityId> m_parents;
        std::map<VQ::EntityId, EntityIdList> m_children;
    };

    class OrderCount : public VqToolsFramework::EditorEntitySortNotificationBus::MultiHandler
    {
    public:
        ~OrderCount() override { BusDisconnect(); }
        void ChildEntityOrderArrayUpdated() override { ++m_updates; }
        int m_updates = 0;
    };

    class EditorEntityHelpersSortInfoTest : public ::testing::Test
    {
    protected:
        // R at the root level holds C1 and C2; C1 holds G.
        static constexpr VQ::u64 R = 1, C1 = 2, C2 = 3, G = 4, Gone = 9;

        void SetUp() override
        {
            for (VQ::u64 id : { R, C1 })
            {
                auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "parent");
                auto* sort = new EditorEntitySortComponent();
                entity->AddComponent(sort);
                sort->Init();
                m_sorts[id] = sort;
                m_entities.push_back(std::move(entity));
            }
            m_hierarchy.Place(VQ::EntityId(R), VQ::EntityId());
            m_hierarchy.Place(VQ::EntityId(C1), VQ::EntityId(R));
            m_hierarchy.Place(VQ::EntityId(C2), VQ::EntityId(R));
            m_hierarchy.Place(VQ::EntityId(G), VQ::EntityId(C1));
            VqToolsFramework::AddEntityIdToSortInfo(VQ::EntityId(R), VQ::EntityId(C1), true);
            VqToolsFramework::AddEntityIdToSortInfo(VQ::EntityId(R), VQ::EntityId(C2), true);
            VqToolsFramework::AddEntityIdToSortInfo(VQ::EntityId(C1), VQ::EntityId(G), true);
        }

        RecordingTrace m_trace;
        ReflectionApplicationStub m_app;
        HierarchyStandIn m_hierarchy;
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
        std::map<VQ::u64, EditorEntitySortComponent*> m_sorts;
    };

    TEST_F(EditorEntityHelpersSortInfoTest, OrdersAreSetAndRecoveredThroughTheParent)
    {
        EXPECT_EQ(VqToolsFramework::GetEntityIdForSortInfo(VQ::EntityId(R)), VQ::EntityId(R));
        EXPECT_EQ(VqToolsFramework::GetEntityIdForSortInfo(VQ::EntityId()), VQ::EntityId());

        OrderCount count;
        count.BusConnect(VQ::EntityId(R));
        EXPECT_TRUE(VqToolsFramework::SetEntityChildOrder(VQ::EntityId(R), { VQ::EntityId(C2), VQ::EntityId(C1) }));
        EXPECT_EQ(count.m_updates, 1) << "the sort component's own announcement only";
        EXPECT_FALSE(VqToolsFramework::SetEntityChildOrder(VQ::EntityId(Gone), { VQ::EntityId(C1) }));

        EXPECT_TRUE(VqToolsFramework::RecoverEntitySortInfo(VQ::EntityId(R), VQ::EntityId(C2), 99));
        EXPECT_EQ(m_sorts[R]->GetChildEntityOrderArray(), (EntityIdList{ VQ::EntityId(C1), VQ::EntityId(C2) }));
        EXPECT_TRUE(VqToolsFramework::RecoverEntitySortInfo(VQ::EntityId(R), VQ::EntityId(C2), 0));
        EXPECT_EQ(m_sorts[R]->GetChildEntityOrderArray(), (EntityIdList{ VQ::EntityId(C2), VQ::EntityId(C1) }));

        // A former child stays in the stored order but is not reported; missing children are not added.
        m_sorts[R]->SetChildEntityOrderArray({ VQ::EntityId(Gone), VQ::EntityId(C1) });
        EXPECT_EQ(VqToolsFramework::GetEntityChildOrder(VQ::EntityId(R)), EntityIdList{ VQ::EntityId(C1) });
        EXPECT_EQ(VqToolsFramework::GetEntityChildOrder(VQ::EntityId()), EntityIdList{ VQ::EntityId(R) });

        VqToolsFramework::RemoveEntityIdFromSortInfo(VQ::EntityId(R), VQ::EntityId(C1));
        EXPECT_EQ(m_sorts[R]->GetChildEntityOrderArray(), EntityIdList{ VQ::EntityId(Gone) });
    }

    TEST_F(EditorEntityHelpersSortInfoTest, EntitiesSortByTheirPlaceInTheHierarchy)
    {
        VQStd::list<VQ::u64> location;
        VqToolsFramework::GetEntityLocationInHierarchy(VQ::EntityId(G), location);
        EXPECT_EQ(location, (VQStd::list<VQ::u64>{ 0, 0, 0 })) << "the root level has no sort entity, so its index is 0";
        location.clear();
        VqToolsFramework::GetEntityLocationInHierarchy(VQ::EntityId(C2), location);
        EXPECT_EQ(location, (VQStd::list<VQ::u64>{ 0, 1 }));

        EntityIdList ids{ VQ::EntityId(G), VQ::EntityId(C2), VQ::EntityId(R), VQ::EntityId(), VQ::EntityId(C1) };
        VqToolsFramework::SortEntitiesByLocationInHierarchy(ids);
        EXPECT_EQ(ids, (EntityIdList{ VQ::EntityId(), VQ::EntityId(R), VQ::EntityId(C1), VQ::EntityId(G), VQ::EntityId(C2) }));

        // An entity its parent's order does not hold goes after its ordered siblings.
        m_sorts[R]->RemoveChildEntity(VQ::EntityId(C1));
        ids = { VQ::EntityId(C1), VQ::EntityId(C2) };
        VqToolsFramework::SortEntitiesByLocationInHierarchy(ids);
        EXPECT_EQ(ids, (EntityIdList{ VQ::EntityId(C2), VQ::EntityId(C1) }));
    }

    TEST_F(EditorEntityHelpersSortInfoTest, AnEntityListedTwiceStillSortsBeforeItsChildren)
    {
        EntityIdList ids{ VQ::EntityId(C1), VQ::EntityId(G), VQ::EntityId(C1) };
        VqToolsFramework::SortEntitiesByLocationInHierarchy(ids);
        EXPECT_EQ(ids, (EntityIdList{ VQ::EntityId(C1), VQ::EntityId(C1), VQ::EntityId(G) }));
    }

    TEST_F(EditorEntityHelpersSortInfoTest, ALocationEndsWhereTheParentsLoop)
    {
        // The top entity names its grandchild, or itself, as its parent.
        for (const VQ::u64 topParent : { G, R })
        {
            m_hierarchy.m_parents[VQ::EntityId(R)] = VQ::EntityId(topParent);
            VQStd::list<VQ::u64> location;
            VqToolsFramework::GetEntityLocationInHierarchy(VQ::EntityId(G), location);
            EXPECT_EQ(location.size(), 3u) << "G, C1 and R once each";
        }
    }
} // namespace VqTest
