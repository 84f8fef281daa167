// The child order of an editor entity: inserting by selection and position,
// ignoring changes while prefabs propagate, moving, loading the stored form,
// pruning after a stream load, repairing the order after a propagation against
// the transform children, and converting the older stored form.

#include "../Prefab/PrefabFocusTestWorld.h"

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqFramework/Components/TransformComponent.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace VqTest
{
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::EditorEntitySortComponent;
    using VqToolsFramework::EntityOrderArray;

    //! The host's selection and the entities it was told are dirty.
    class SortHostStandIn : public VqToolsFramework::ToolsApplicationRequestBus::Handler
    {
    public:
        // Connected for its whole lifetime, so requests the component makes to the host are
        // answered here.
        SortHostStandIn() { BusConnect(); }
        ~SortHostStandIn() override { BusDisconnect(); }
        void AddDirtyEntity(VQ::EntityId) override {}
        // Keeps repeats and their order. Tests compare the whole list, so marking the parent twice
        // for one change would fail them.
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
        // Tests fill this before they change the order, because the insert position depends on it
        // at the moment of the call.
        VqToolsFramework::EntityIdList m_selection;
        // Nothing here empties this list; a test clears it just before the step it wants to
        // measure.
        VqToolsFramework::EntityIdList m_dirty;
    };

    //! Counts the order announcements at the parent's id.
    class OrderEvents : public VqToolsFramework::EditorEntitySortNotificationBus::Handler
    {
    public:
        explicit OrderEvents(VQ::EntityId parent) { BusConnect(parent); }
        ~OrderEvents() override { BusDisconnect(); }
        // The count only grows, so tests remember it before a step and compare afterwards.
        void ChildEntityOrderArrayUpdated() override { ++m_updates; }
        int m_updates = 0;
    };

    // A sort component on a parent entity that is initialised but not activated; tests that need
    // activation ask for it themselves. The children live in m_entities and are found through the
    // stub's lookup, so an id left out of that map acts as a child that no longer exists.
    class EditorEntitySortComponentTest : public ::testing::Test
    {
    protected:
        static constexpr VQ::u64 Parent = 1, A = 10, B = 11, C = 12, D = 13, E = 14, F = 15, X = 20;

        void SetUp() override
        {
            // D gets no entity, which makes it the missing child in the tests. E and F repeat the
            // names of B and A with the names running against the ids: F (15, "a") sorts before E
            // (14, "b") by name but after it by id.
            for (auto [id, name] : std::initializer_list<std::pair<VQ::u64, const char*>>{
                     { A, "a" }, { B, "b" }, { C, "c" }, { E, "b" }, { F, "a" }, { X, "x" } })
            {
                m_entities.emplace(VQ::EntityId(id), std::make_unique<VQ::Entity>(VQ::EntityId(id), name));
            }
            // Returns null for an id without an entity. The function captures the fixture and
            // reads m_entities, so it must not be called once that map is gone.
            m_app.m_findEntity = [this](const VQ::EntityId& id)
            {
                auto found = m_entities.find(id);
                return found == m_entities.end() ? nullptr : found->second.get();
            };
            // The parent entity owns the component once it is added; m_sort is a plain pointer to
            // it and is never deleted by the fixture.
            m_sort = new EditorEntitySortComponent();
            ASSERT_TRUE(m_parent.AddComponent(m_sort));
            m_sort->Init();
        }
        // m_app is declared before m_entities and so outlives it; clearing the lookup here keeps
        // it from reading a destroyed map during the teardown of the members.
        void TearDown() override { m_app.m_findEntity = nullptr; }

        // Also builds the host's selection and the expected dirty list, not only child orders.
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
        // Declared before m_parent, so the host is still connected while the parent and its
        // component are destroyed.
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
        // The selection { C, A } shows that the place in the child order counts and not the order
        // of selecting: A comes first among the siblings, so X lands at index 1. With nothing
        // selected, or with only D selected, which is no sibling here, X goes to the end.
        const Case cases[] = {
            { { B }, { A, B, X, C } },
            { { C, A }, { A, X, B, C } },
            { {}, { A, B, C, X } },
            { { D }, { A, B, C, X } },
        };
        for (const Case& c : cases)
        {
            // Puts the order back to three children, which also drops the X added by the case
            // before.
            m_sort->SetChildEntityOrderArray(Order({ A, B, C }));
            m_host.m_selection = Order(c.selection);
            EXPECT_TRUE(m_sort->AddChildEntity(VQ::EntityId(X), false));
            EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order(c.expected));
            // The lookup must agree with the array: in the first case X stands third, so its index
            // is 2.
            EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(X)), static_cast<VQ::u64>(std::find(
                c.expected.begin(), c.expected.end(), X) - c.expected.begin()));
        }
    }

    TEST_F(EditorEntitySortComponentTest, PositionsDuplicatesAndUnknownIds)
    {
        m_sort->SetChildEntityOrderArray(Order({ A, B, C }));
        // The new child goes directly before the one named second, so X takes index 2 and C moves
        // to 3.
        EXPECT_TRUE(m_sort->AddChildEntityAtPosition(VQ::EntityId(X), VQ::EntityId(C)));
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A, B, X, C }));
        m_sort->SetChildEntityOrderArray(Order({ A, B, C }));
        // D is not in the order. An unknown position puts the child at the front, unlike
        // AddChildEntity, which falls back to the end.
        EXPECT_TRUE(m_sort->AddChildEntityAtPosition(VQ::EntityId(X), VQ::EntityId(D)));
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ X, A, B, C }));

        const int updates = m_events.m_updates;
        m_host.m_dirty.clear();
        // Three requests that change nothing: adding a child already present, removing one that
        // isn't there and setting the order it already has. Each returns false and must neither
        // announce nor mark the parent dirty.
        EXPECT_FALSE(m_sort->AddChildEntity(VQ::EntityId(B), true));
        EXPECT_FALSE(m_sort->RemoveChildEntity(VQ::EntityId(D)));
        EXPECT_FALSE(m_sort->SetChildEntityOrderArray(Order({ X, A, B, C })));
        EXPECT_EQ(m_events.m_updates, updates);
        EXPECT_TRUE(m_host.m_dirty.empty());
        // All bits set is the answer for an id that isn't in the order; callers must check for it
        // before using the index.
        EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(D)), ~VQ::u64(0));

        // A loaded order may repeat an id; the ids after it keep their own positions.
        EXPECT_TRUE(m_sort->SetChildEntityOrderArray(Order({ A, A, C })));
        EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(A)), 0u);
        // C keeps index 2, its real place in { A, A, C }. Counting distinct ids would give 1 and
        // point at the second A.
        EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(C)), 2u);
        m_host.m_dirty.clear();
        const int beforeSwap = m_events.m_updates;

        // One real change gives exactly one announcement and one dirty mark for the parent.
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
        // The first child can't go up and the last can't go down. An id outside the order, or the
        // invalid id, can't move either way.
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
        // While a propagation runs, adding and removing return true but leave the order alone, so
        // true here does not mean that the child was added or removed.
        EXPECT_TRUE(m_sort->AddChildEntity(VQ::EntityId(X), true));
        EXPECT_TRUE(m_sort->RemoveChildEntity(VQ::EntityId(A)));
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A, B, C }));
        // Explicit moves still work during the propagation. From { A, B, C }, moving C up gives {
        // A, C, B }, and moving A down then gives { C, A, B }.
        m_sort->MoveChildEntityUp(VQ::EntityId(C));
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A, C, B }));
        m_sort->MoveChildEntityDown(VQ::EntityId(A));
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ C, A, B }));
        EXPECT_EQ(m_sort->GetChildEntityIndex(VQ::EntityId(A)), 1u);
    }

    //! Runs an action once, from inside the next order announcement at the parent.
    class ReenteringListener : public VqToolsFramework::EditorEntitySortNotificationBus::Handler
    {
    public:
        ReenteringListener(VQ::EntityId parent, std::function<void()> act)
            : m_act(std::move(act))
        {
            BusConnect(parent);
        }
        ~ReenteringListener() override { BusDisconnect(); }
        void ChildEntityOrderArrayUpdated() override
        {
            if (m_act)
            {
                // The action is taken out and the member cleared before the call, because the
                // action may change the order and so announce again from inside it. A moved-from
                // std::function has no guaranteed state, hence the explicit null.
                const std::function<void()> act = std::move(m_act);
                m_act = nullptr;
                act();
            }
        }
        std::function<void()> m_act;
    };

    // A listener of the announcement may change the order again, or destroy the component, before the change that
    // announced it has returned: the order stays consistent and nothing of a destroyed component is touched.
    TEST_F(EditorEntitySortComponentTest, AListenerMayChangeOrDestroyTheOrderFromInsideItsAnnouncement)
    {
        struct Case
        {
            const char* m_what;
            std::function<void(EditorEntitySortComponent&)> m_change;
        };
        // Each change must announce at least once when applied to { A, B, C }, otherwise the
        // listener never runs and the checks below fail. The added child is F because X is kept
        // for the listener.
        const Case cases[] = {
            { "set", [this](EditorEntitySortComponent& sort) { sort.SetChildEntityOrderArray(Order({ B, A, C })); } },
            { "add", [](EditorEntitySortComponent& sort) { sort.AddChildEntity(VQ::EntityId(F), false); } },
            { "add before", [](EditorEntitySortComponent& sort) { sort.AddChildEntityAtPosition(VQ::EntityId(F), VQ::EntityId(B)); } },
            { "remove", [](EditorEntitySortComponent& sort) { sort.RemoveChildEntity(VQ::EntityId(B)); } },
            { "up", [](EditorEntitySortComponent& sort) { sort.MoveChildEntityUp(VQ::EntityId(C)); } },
            { "down", [](EditorEntitySortComponent& sort) { sort.MoveChildEntityDown(VQ::EntityId(A)); } },
            { "stream load", [](EditorEntitySortComponent& sort) { sort.OnEntityStreamLoadSuccess(); } },
        };
        const VqTest::ScopedFreedMemoryPoison poison;
        // Raised before each use, so every parent has its own id (101, 102 and so on) and no bus
        // address is shared between cases.
        VQ::u64 parentId = 100;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            {
                VQ::Entity parent(VQ::EntityId(++parentId), "again");
                auto* sort = new EditorEntitySortComponent();
                ASSERT_TRUE(parent.AddComponent(sort));
                sort->Init();
                sort->SetChildEntityOrderArray(Order({ A, B, C }));
                // Connected after the starting order is set, so that setting doesn't use up the
                // one action; the change under test does.
                ReenteringListener listener(parent.GetId(), [sort] { sort->AddChildEntity(VQ::EntityId(X), true); });
                c.m_change(*sort);
                const EntityOrderArray order = sort->GetChildEntityOrderArray();
                ASSERT_FALSE(order.empty());
                EXPECT_EQ(order.back(), VQ::EntityId(X)) << "the listener's child went in after the change";
                // The nested add must leave the lookup in step with the array. For "remove", the
                // order goes from { A, B, C } to { A, C } and, inside the announcement, to { A, C,
                // X }, so the indices must be 0, 1 and 2.
                for (std::size_t index = 0; index < order.size(); ++index)
                {
                    EXPECT_EQ(sort->GetChildEntityIndex(order[index]), index);
                }
            }
            {
                VQ::Entity parent(VQ::EntityId(++parentId), "destroyed");
                auto* sort = new EditorEntitySortComponent();
                ASSERT_TRUE(parent.AddComponent(sort));
                sort->Init();
                sort->SetChildEntityOrderArray(Order({ A, B, C }));
                EditorEntitySortComponent* destroyed = sort;
                // Captures by reference, so the null written after the delete is visible outside
                // and proves that the listener ran.
                ReenteringListener listener(parent.GetId(),
                    [&parent, &destroyed]
                    {
                        // Taking the component off the parent hands back its ownership; without
                        // this the parent would delete it a second time.
                        parent.RemoveComponent(destroyed);
                        delete destroyed;
                        destroyed = nullptr;
                    });
                // The component is deleted while this call is still running, so its code may not
                // touch a member after the announcement. From here on sort dangles and isn't used
                // again.
                c.m_change(*sort);
                EXPECT_EQ(destroyed, nullptr);
                EXPECT_FALSE(VqToolsFramework::EditorEntitySortRequestBus::HasHandlers(parent.GetId()));
            }
        }
    }

    TEST_F(EditorEntitySortComponentTest, TheStoredFormRoundTripsBySortIndexThenId)
    {
        m_sort->SetChildEntityOrderArray(Order({ B, A, C }));
        EXPECT_TRUE(m_sort->IsEntityOrderDirty());
        // Writes the live order into the entry array, numbered by position, and clears the dirty
        // flag.
        m_sort->PrepareSave();
        EXPECT_FALSE(m_sort->IsEntityOrderDirty());
        ASSERT_EQ(m_sort->GetChildEntityOrderEntryArray().size(), 3u);
        EXPECT_EQ(m_sort->GetChildEntityOrderEntryArray()[2].m_entityId, VQ::EntityId(C));
        EXPECT_EQ(m_sort->GetChildEntityOrderEntryArray()[2].m_sortIndex, 2u);

        // As an object stream would leave them: a tie on the index goes to the lower id.
        const VQ::u64 low = 5;
        // The entries are overwritten in place, past the const accessor. Sorted by index and then
        // id they read A (0, 10), low (1, 5), B (1, 11). B is stored first, so keeping the stored
        // order on a tie would give a different result.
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
        // The order is still empty, so there is nothing to prune and nothing is announced.
        m_sort->OnEntityStreamLoadSuccess();
        EXPECT_EQ(m_events.m_updates, before);

        m_sort->SetChildEntityOrderArray(Order({ A, D }));
        // Creates the stored form and clears the dirty flag, so the flag seen after the load can
        // only come from removing D.
        m_sort->PrepareSave();
        const int updates = m_events.m_updates;
        m_sort->OnEntityStreamLoadSuccess();
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A }));
        EXPECT_TRUE(m_sort->IsEntityOrderDirty());
        EXPECT_EQ(m_events.m_updates, updates + 1);

        // Without a stored form (a JSON load) the order is sorted by name.
        EditorEntitySortComponent fresh;
        // No PrepareSave was called, so this component has a live order but no entries. The names
        // of X, B and A are "x", "b" and "a", which turns the order round to { A, B, X }.
        fresh.SetLoadedChildEntityOrder(Order({ X, B, A }));
        fresh.OnEntityStreamLoadSuccess();
        EXPECT_EQ(fresh.GetChildEntityOrderArray(), Order({ A, B, X }));
    }

    TEST_F(EditorEntitySortComponentTest, TheFirstPropagationAfterActivationRepairsTheOrder)
    {
        m_sort->SetChildEntityOrderArray(EntityOrderArray{ VQ::EntityId(A), VQ::EntityId(A), VQ::EntityId(), VQ::EntityId(D) });
        // Activation makes the next end of a propagation repair the order. The dirty list is
        // cleared afterwards, so that it holds just what the repair reports.
        m_sort->Activate();
        m_host.m_dirty.clear();
        const int updates = m_events.m_updates;

        m_sort->OnPrefabInstancePropagationBegin();
        m_sort->OnPrefabInstancePropagationEnd();
        // Repeats, the invalid id and children that no longer exist go.
        EXPECT_EQ(m_sort->GetChildEntityOrderArray(), Order({ A }));
        // The repair also rewrites the stored entries, which is why the order isn't dirty
        // afterwards. The host is told that the parent changed, but no announcement goes out.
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

    //! A parent "tree" (id 2) whose transform children are A, E ("b") and F ("a"),
    //! with its own sort component; it is active, so the next propagation end repairs.
    class EditorEntitySortRepairTest : public EditorEntitySortComponentTest
    {
    protected:
        static constexpr VQ::u64 Tree = 2;

        void SetUp() override
        {
            // Must run first: it creates the entities that are placed under the tree below.
            EditorEntitySortComponentTest::SetUp();
            m_treeSort = new EditorEntitySortComponent();
            ASSERT_TRUE(m_tree->AddComponent(m_treeSort));
            VqTest::PlaceUnder(*m_tree, 0);
            for (VQ::u64 child : { A, E, F })
            {
                VqTest::PlaceUnder(*m_entities[VQ::EntityId(child)], Tree);
            }
        }
        void TearDown() override
        {
            // The children and the tree go while the component descriptors still exist; the
            // descriptors are released after them, and the lookup is cleared last.
            m_entities.clear();
            m_tree.reset();
            m_sortDescriptor->ReleaseDescriptor();
            m_transformDescriptor->ReleaseDescriptor();
            EditorEntitySortComponentTest::TearDown();
        }

        VQ::ComponentDescriptor* m_transformDescriptor = VqFramework::TransformComponent::CreateDescriptor();
        VQ::ComponentDescriptor* m_sortDescriptor = EditorEntitySortComponent::CreateDescriptor();
        std::unique_ptr<VQ::Entity> m_tree = std::make_unique<VQ::Entity>(VQ::EntityId(Tree), "tree");
        EditorEntitySortComponent* m_treeSort = nullptr;
        OrderEvents m_treeEvents{ VQ::EntityId(Tree) };
    };

    TEST_F(EditorEntitySortRepairTest, MissingTransformChildrenJoinByNameAfterTheEarliestSelectedSibling)
    {
        struct Case
        {
            EntityOrderArray order;
            std::initializer_list<VQ::u64> selection;
            std::initializer_list<VQ::u64> expected;
            bool changed;
        };
        // The last case by steps: F stays, A ("a") and E ("b") are missing and get sorted by name,
        // and the selected D is no sibling, so both go to the end as { F, A, E }. In the second
        // case C is selected but not in the order, which leaves A as the earliest selected
        // sibling.
        const Case cases[] = {
            // Repeats, the invalid id and a child that no longer exists go; F ("a") comes before E ("b").
            { { VQ::EntityId(A), VQ::EntityId(A), VQ::EntityId(), VQ::EntityId(D) }, {}, { A, F, E }, true },
            // A sibling that is no transform child stays; the newcomers go as one block after the selected A.
            { Order({ A, B }), { C, A }, { A, F, E, B }, true },
            { Order({ A, F, E }), { A }, { A, F, E }, false },
            { Order({ F }), { D }, { F, A, E }, true },
        };
        for (const Case& c : cases)
        {
            m_treeSort->SetChildEntityOrderArray(c.order);
            m_host.m_selection = Order(c.selection);
            // A repair happens once per activation, so every case has to activate the tree again.
            m_tree->Deactivate();
            m_tree->Activate();
            m_host.m_dirty.clear();
            const int updates = m_treeEvents.m_updates;

            m_treeSort->OnPrefabInstancePropagationBegin();
            m_treeSort->OnPrefabInstancePropagationEnd();

            const EntityOrderArray expected = Order(c.expected);
            EXPECT_EQ(m_treeSort->GetChildEntityOrderArray(), expected);
            // The stored entries must match the live order after each case, including the one
            // where the repair finds nothing to change.
            const auto& stored = m_treeSort->GetChildEntityOrderEntryArray();
            ASSERT_EQ(stored.size(), expected.size());
            for (size_t index = 0; index < expected.size(); ++index)
            {
                EXPECT_EQ(stored[index].m_entityId, expected[index]);
                EXPECT_EQ(stored[index].m_sortIndex, index);
                EXPECT_EQ(m_treeSort->GetChildEntityIndex(expected[index]), index);
            }
            // The tree is marked dirty just once when the repair changed the order, and not at all
            // when it was already right.
            EXPECT_EQ(m_host.m_dirty, c.changed ? Order({ Tree }) : EntityOrderArray{});
            EXPECT_EQ(m_treeEvents.m_updates, updates) << "the repair does not announce the order";
            EXPECT_FALSE(m_treeSort->IsEntityOrderDirty());
        }
    }

    //! Version-1 data as an object stream hands it to the converter: the order as a plain id array.
    class EditorEntitySortConverterTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The id and array types are registered as well as the component, because the old
            // array is built from them element by element.
            VQ::SerializeContext& serialize = m_app.Serialize();
            VQ::EntityId::Reflect(&serialize);
            VQ::SerializeGenericTypeInfo<EntityOrderArray>::GetGenericInfo()->Reflect(&serialize);
            EditorComponentBase::Reflect(&serialize);
            EditorEntitySortComponent::Reflect(&serialize);
            m_root.SetName("component");
            ASSERT_TRUE(m_root.Convert<EditorEntitySortComponent>(serialize));
            // Set after Convert, so the node counts as version 1 data no matter which version
            // Convert gave it.
            m_root.SetVersion(1);
        }

        //! Adds the old array; an id of 0 stands for an element whose value cannot be read.
        void OldArray(std::initializer_list<VQ::u64> ids)
        {
            VQ::SerializeContext& serialize = m_app.Serialize();
            const int arrayIndex = m_root.AddElement<EntityOrderArray>(serialize, "ChildEntityOrderArray");
            ASSERT_GE(arrayIndex, 0);
            VQ::Serialize::DataElementNode& array = m_root.GetSubElement(arrayIndex);
            for (VQ::u64 id : ids)
            {
                const int elementIndex = array.AddElement<VQ::EntityId>(serialize, "element");
                ASSERT_GE(elementIndex, 0);
                // The element is still added for 0 but gets no data, so the converter meets an
                // entry it cannot read and not a shorter array.
                if (id != 0)
                {
                    ASSERT_TRUE(array.GetSubElement(elementIndex).SetData(serialize, VQ::EntityId(id)));
                }
            }
        }

        // Calls the converter directly, so tests can see both its return value and the node it
        // leaves behind.
        bool Convert() { return EditorEntitySortComponent::SerializationConverter(m_app.Serialize(), m_root); }

        //! The converted entries as (id, sort index) pairs.
        std::vector<std::pair<VQ::u64, VQ::u64>> Entries()
        {
            std::vector<std::pair<VQ::u64, VQ::u64>> entries;
            VQ::Serialize::DataElementNode* array = m_root.FindSubElement(VQ::Serialize::NameCrc("ChildEntityOrderEntryArray"));
            if (!array)
            {
                // A missing array fails the test but returns an empty list, so the caller's
                // comparison still runs without touching a null pointer.
                ADD_FAILURE() << "no ChildEntityOrderEntryArray";
                return entries;
            }
            for (int index = 0; index < array->GetNumSubElements(); ++index)
            {
                EditorEntitySortComponent::EntityOrderEntry entry;
                EXPECT_TRUE(array->GetSubElement(index).GetData(entry));
                entries.emplace_back(VQ::u64(entry.m_entityId), entry.m_sortIndex);
            }
            return entries;
        }

        RecordingTrace m_trace;
        ReflectionApplicationStub m_app;
        VQ::Serialize::DataElementNode m_root;
    };

    TEST_F(EditorEntitySortConverterTest, TheOldIdArrayBecomesEntriesNumberedInItsOrder)
    {
        // The ids are out of numeric order, so numbering by position (30 gets 0, 10 gets 1, 20
        // gets 2) differs from numbering by id.
        OldArray({ 30, 10, 20 });
        ASSERT_TRUE(Convert());
        EXPECT_EQ(Entries(), (std::vector<std::pair<VQ::u64, VQ::u64>>{ { 30, 0 }, { 10, 1 }, { 20, 2 } }));
        EXPECT_EQ(m_root.FindSubElement(0xC37D344Bu), nullptr) << "the old field is gone";
        EXPECT_TRUE(m_trace.Errors().empty());

        // The converted data loads as the stored form, which gives the live order.
        EditorEntitySortComponent loaded;
        ASSERT_TRUE(m_root.GetData(loaded));
        // Reading the node fills the entries; PostLoad then builds the live order from them, so it
        // must be called before the order is checked.
        loaded.PostLoad();
        EXPECT_EQ(loaded.GetChildEntityOrderArray(), (EntityOrderArray{ VQ::EntityId(30), VQ::EntityId(10), VQ::EntityId(20) }));
    }

    TEST_F(EditorEntitySortConverterTest, UnreadableIdsAreReportedAndSkipped)
    {
        OldArray({ 30, 0, 20 });
        EXPECT_TRUE(Convert());
        // Numbers are given to the ids that were read, without a gap: 20 gets index 1 although it
        // stood third. The conversion still succeeds and reports one error for the whole array.
        EXPECT_EQ(Entries(), (std::vector<std::pair<VQ::u64, VQ::u64>>{ { 30, 0 }, { 20, 1 } }));
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "EditorEntitySortComponent: Unable to get all the expected elements for the old entity order array" });
    }

    TEST_F(EditorEntitySortConverterTest, DataWithoutTheOldArrayFailsAndCurrentDataIsLeftAlone)
    {
        // Version 1 data without the old array is a failed conversion, and no empty entry array is
        // left behind.
        EXPECT_FALSE(Convert());
        EXPECT_EQ(m_root.FindSubElement(VQ::Serialize::NameCrc("ChildEntityOrderEntryArray")), nullptr);

        OldArray({ 10 });
        // The old array is present this time, so the version alone keeps the converter from
        // touching it. It returns true and leaves the node as it was, without adding entries.
        m_root.SetVersion(2);
        EXPECT_TRUE(Convert());
        EXPECT_NE(m_root.FindSubElement(0xC37D344Bu), nullptr);
        EXPECT_EQ(m_root.FindSubElement(VQ::Serialize::NameCrc("ChildEntityOrderEntryArray")), nullptr);
    }
} // namespace VqTest
