// The child order of an editor entity: inserting by selection and position,
// ignoring changes while prefabs propagate, moving, loading the stored form,
// pruning after a stream load and repairing the order after a propagation.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>


#include <gtest/gtest.h>

#include <map>

namespace VqTest
{
    using VqToolsFramework::Components::EditorEntitySortComponent;
    using VqToolsFramework::EntityOrderArray;

    //! The host's selection and the entities it was told are dirty.
    class SortHostStandIn : public VqToolsFramework::ToolsApplicationRequestBus::Handler
    {
    public:
        SortHostStandIn() { BusConnect(); }
        ~SortHostStandIn() override { BusDisconnect(); }
        void AddDirtyEntity(VQ::EntityId) override {}
        void MarkEntityDirty(VQ::EntityId entityId) override { m_dirty.push_back(entityId); }
        bool IsDuringUndoRedo() override { return false; }
        VqToolsFramework::UndoSystem::URSequencePoint* BeginUndoBatch(const char*) override { return nullptr; }
        VqToolsFramework::UndoSystem::URSequencePoint* ResumeUndoBatch(VqToolsFramework::UndoSystem::URSequencePoint* batch, const char*) override
        {
            return batch;
        }
        bool EndUndoBatch() override { return true; }
        VqToolsFramework::EntityIdList GetSelectedEntities() override { return m_selection; }
        VqToolsFramework::EntityIdList GetHighlightedEntities() override { return {}; }
        VqToolsFramework::EntityIdList m_selection;
        VqToolsFramework::EntityIdList m_dirty;
    };

    //! Counts the order announcements at the parent's id.
    class OrderEvents : public VqToolsFramework::EditorEntitySortNotificationBus::Handler
    {
    public:
        explicit OrderEvents(VQ::EntityId parent) { BusConnect(parent); }
        ~OrderEvents() override { BusDisconnect(); }
        void ChildEntityOrderArrayUpdated() override { ++m_updates; }
        int m_updates = 0;
    };

    class EditorEntitySortComponentTest : public ::testing::Test
    {
    protected:
        static constexpr VQ::u64 Parent = 1, A = 10, B = 11, C = 12, D = 13, E = 14, F = 15, X = 20;

        void SetUp() override
        {
            for (auto [id, name] : std::initializer_list<std::pair<VQ::u64, const char*>>{
                     { A, "a" }, { B, "b" }, { C, "c" }, { E, "b" }, { F, "a" }, { X, "x" } })
            {
                m_entities.emplace(VQ::EntityId(id), std::make_unique<VQ::Entity>(VQ::EntityId(id), name));
            }
            m_app.m_findEntity = [this](const VQ::EntityId& id)
            {
                auto found = m_entities.find(id);
                return found == m_entities.end() ? nullptr : found->second.get();
            };
            m_sort = new EditorEntitySortComponent();
            ASSERT_TRUE(m_parent.AddComponent(m_sort));
            m_sort->Init();
        }
        void TearDown() override { m_app.m_findEntity = nullptr; }

        EntityOrderArray Order(std::initializer_list<VQ::u64> ids)
        {
            EntityOrderArray order;
            for (VQ::u64 id : ids)
            {
                order.push_back(VQ::EntityId(id));
            }
            return order;
        }

        RecordingTrace m_trace;
        ReflectionApplicationStub m_app;
        SortHostStandIn m_host;
        std::map<VQ::EntityId, std::unique_ptr<VQ::Entity>> m_entities;
        VQ::Entity m_parent{ VQ::EntityId(Parent), "parent" };
        EditorEntitySortComponent* m_sort = nullptr;
        OrderEvents m_events{ VQ::EntityId(Parent) };
    };

    TEST_F(EditorEntitySortComponentTest, NewChildrenGoRightAfterTheEarliestSelectedSibling)
    {
        struct Case
        {
            std::initializer_list<VQ::u64> selection;
            std::initializer_list<VQ::u64> expected;
        };
        const Case cases[] = {
            { { B }, { A, B, X, C } },
            { { C, A }, { A, X, B, C } },
            { {}, { A, B, C, X } },
            { { D }, { A, B, C, X } },
        };
        for (const Case& c : cases)
        {
            m_sort->SetChildEntityOrderArray(Order({ A, B, C }));
            m_host.m_selection = Order(c.selection);
            EXPECT_TRUE(m_sort->AddChildEntity(VQ::EntityId(X), false));
            EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order(c.expected));
            EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(X)), static_cast<VQ::u64>(std::find(
                c.expected.begin(), c.expected.end(), X) - c.expected.begin()));
        }
    }

    TEST_F(EditorEntitySortComponentTest, PositionsDuplicatesAndUnknownIds)
    {
        m_sort->SetChildEntityOrderArray(Order({ A, B, C }));
        EXPECT_TRUE(m_sort->AddChildEntityAtPosition(VQ::EntityId(X), VQ::EntityId(C)));
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A, B, X, C }));
        m_sort->SetChildEntityOrderArray(Order({ A, B, C }));
        EXPECT_TRUE(m_sort->AddChildEntityAtPosition(VQ::EntityId(X), VQ::EntityId(D)));
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ X, A, B, C }));

        const int updates = m_events.m_updates;
        m_host.m_dirty.clear();
        EXPECT_FALSE(m_sort->AddChildEntity(VQ::EntityId(B), true));
        EXPECT_FALSE(m_sort->RemoveChildEntity(VQ::EntityId(D)));
        EXPECT_FALSE(m_sort->SetChildEntityOrderArray(Order({ X, A, B, C })));
        EXPECT_EQ(m_events.m_updates, updates);
        EXPECT_TRUE(m_host.m_dirty.empty());
        EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(D)), ~VQ::u64(0));

        // A loaded order may repeat an id; the ids after it keep their own positions.
        EXPECT_TRUE(m_sort->SetChildEntityOrderArray(Order({ A, A, C })));
        EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(A)), 0u);
        EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(C)), 2u);
        m_host.m_dirty.clear();
        const int beforeSwap = m_events.m_updates;

        EXPECT_TRUE(m_sort->SetChildEntityOrderArray(Order({ B, A })));
        EXPECT_EQ(m_events.m_updates, beforeSwap + 1);
        EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(B)), 0u);
        EXPECT_EQ(m_host.m_dirty, Order({ Parent }));
    }

    TEST_F(EditorEntitySortComponentTest, MovesStopAtTheEndsAndIgnoreNoPropagation)
    {
        m_sort->SetChildEntityOrderArray(Order({ A, B, C }));
        struct Case
        {
            VQ::EntityId id;
            bool up;
            bool down;
        };
        const Case cases[] = {
            { VQ::EntityId(A), false, true },
            { VQ::EntityId(B), true, true },
            { VQ::EntityId(C), true, false },
            { VQ::EntityId(D), false, false },
            { VQ::EntityId(), false, false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_sort->CanMoveChildEntityUp(c.id), c.up);
            EXPECT_EQ(m_sort->CanMoveChildEntityDown(c.id), c.down);
        }

        m_sort->OnPrefabInstancePropagationBegin();
        EXPECT_TRUE(m_sort->AddChildEntity(VQ::EntityId(X), true));
        EXPECT_TRUE(m_sort->RemoveChildEntity(VQ::EntityId(A)));
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A, B, C }));
        m_sort->MoveChildEntityUp(VQ::EntityId(C));
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A, C, B }));
        m_sort->MoveChildEntityDown(VQ::EntityId(A));
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ C, A, B }));
        EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(A)), 1u);
    }

    TEST_F(EditorEntitySortComponentTest, TheStoredFormRoundTripsBySortIndexThenId)
    {
        m_sort->SetChildEntityOrderArray(Order({ B, A, C }));
        EXPECT_TRUE(m_sort->IsEntityOrderDirty());
        m_sort->PrepareSave();
        EXPECT_FALSE(m_sort->IsEntityOrderDirty());
        ASSERT_EQ(m_sort->GetChildEntityOrderEntryArray().size(), 3u);
        EXPECT_EQ(m_sort->GetChildEntityOrderEntryArray()[2].m_entityId, VQ::EntityId(C));
        EXPECT_EQ(m_sort->GetChildEntityOrderEntryArray()[2].m_sortIndex, 2u);

        // As an object stream would leave them: a tie on the index goes to the lower id.
        const VQ::u64 low = 5;
        const_cast<EditorEntitySortComponent::EntityOrderEntryArray&>(m_sort->GetChildEntityOrderEntryArray()) = {
            { VQ::EntityId(B), 1 }, { VQ::EntityId(A), 0 }, { VQ::EntityId(low), 1 }
        };
        m_sort->PostLoad();
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A, low, B }));
        EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(B)), 2u);
        EXPECT_FALSE(m_sort->IsEntityOrderDirty());
    }

    TEST_F(EditorEntitySortComponentTest, AStreamLoadPrunesMissingChildren)
    {
        const int before = m_events.m_updates;
        m_sort->OnEntityStreamLoadSuccess();
        EXPECT_EQ(m_events.m_updates, before);

        m_sort->SetChildEntityOrderArray(Order({ A, D }));
        m_sort->PrepareSave();
        const int updates = m_events.m_updates;
        m_sort->OnEntityStreamLoadSuccess();
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A }));
        EXPECT_TRUE(m_sort->IsEntityOrderDirty());
        EXPECT_EQ(m_events.m_updates, updates + 1);

        // Without a stored form (a JSON load) the order is sorted by name.
        EditorEntitySortComponent fresh;
        fresh.SetLoadedChildEntityOrder(Order({ X, B, A }));
        fresh.OnEntityStreamLoadSuccess();
        EXPECT_EQ(fresh.GetChildEntityOrderArray(), Order({ A, B, X }));
    }

    TEST_F(EditorEntitySortComponentTest, TheFirstPropagationAfterActivationRepairsTheOrder)
    {
        m_sort->SetChildEntityOrderArray(EntityOrderArray{ VQ::EntityId(A), VQ::EntityId(A), VQ::EntityId(), VQ::EntityId(D) });
        m_sort->Activate();
        m_host.m_dirty.clear();
        const int updates = m_events.m_updates;

        m_sort->OnPrefabInstancePropagationBegin();
        m_sort->OnPrefabInstancePropagationEnd();
        // Repeats, the invalid id and children that no longer exist go.
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A }));
        ASSERT_EQ(m_sort->GetChildEntityOrderEntryArray().size(), 1u);
        EXPECT_EQ(m_sort->GetChildEntityOrderEntryArray()[0].m_entityId, VQ::EntityId(A));
        EXPECT_EQ(m_host.m_dirty, Order({ Parent }));
        EXPECT_EQ(m_events.m_updates, updates);
        EXPECT_FALSE(m_sort->IsEntityOrderDirty());

        // Only once per activation.
        m_sort->SetChildEntityOrderArray(Order({ A, D }));
        m_sort->OnPrefabInstancePropagationBegin();
        m_sort->OnPrefabInstancePropagationEnd();
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A, D }));
    }
} // namespace VqTest
