// The editor entity model's hierarchy: batches that add parents before
// children and siblings in their order, orphans that wait for their parent,
// removal and return, the one-shot instantiation position, reorders, resets,
// and the contradictory input it asserts and ignores.

#include "EditorEntityModelTestWorld.h"

#include <Common/PoisonFreedMemory.h>

#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>

#include <VqCore/Component/TickBus.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace VqTest
{
    using VqToolsFramework::EditorEntityModel;
    using VqToolsFramework::ToolsApplicationEventBus;
    using VqToolsFramework::ToolsApplicationEvents;

    using EditorEntityModelTest = EditorEntityModelTestWorld;

    // Runs one tick by hand with no time passed. An entity that is already active when it
    // registers joins the model on the next tick, so tests that register such entities call this
    // before looking at the result.
    void Tick()
    {
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.0f, VQ::ScriptTimePoint());
    }

    TEST_F(EditorEntityModelTest, ABatchAddsParentsBeforeChildrenInEitherRegistrationOrder)
    {
        // The first pass uses ids 10 and 11, the second 20 and 21. Reset() empties the model but
        // not the world's entities, so fresh ids keep the second pass from making an entity twice.
        for (bool childFirst : { true, false })
        {
            m_model->Reset();
            m_log.m_log.clear();
            const VQ::u64 a = childFirst ? 10 : 20, b = a + 1;
            Make(a);
            Make(b, a);
            // With childFirst, 11 registers before 10; in the second pass 20 registers before 21.
            // The expected log is the same for both, so the order of adding cannot come from the
            // order of registration.
            Register(childFirst ? b : a);
            Register(childFirst ? a : b);
            EXPECT_TRUE(m_log.Only("add").empty()) << "nothing is added before the batch's entities are active";
            bool visible = false;
            VqToolsFramework::EditorEntityInfoRequestBus::EventResult(
                visible, VQ::EntityId(b), &VqToolsFramework::EditorEntityInfoRequests::IsVisible);
            EXPECT_TRUE(visible) << "a queued entity's entry already answers info requests";
            // The child is activated first in both passes, which leaves the parent as the one that
            // completes the batch. The adds are then expected without a call to Tick().
            Activate(b);
            Activate(a);
            // A log line holds the event, the parent and the child, with "-" for the root. "add+"
            // is the notice before the link is made and "add" the one after it. Only("add") keeps
            // both kinds, while Only("add ") with its trailing space keeps just the second.
            EXPECT_EQ(m_log.Only("add"), (std::vector<std::string>{ "add+ - " + std::to_string(a), "add - " + std::to_string(a),
                                              "add+ " + std::to_string(a) + " " + std::to_string(b), "add " + std::to_string(a) + " " + std::to_string(b) }));
            EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ a }));
            EXPECT_EQ(ParentOf(b), VQ::EntityId(a));
        }
    }

    TEST_F(EditorEntityModelTest, SiblingsArriveInChildOrderThenThoseWithoutOrderByAscendingId)
    {
        AddAll({ { 1, 0 } });
        auto* sort = m_entities.at(1)->FindComponent<VqToolsFramework::Components::EditorEntitySortComponent>();
        ASSERT_TRUE(sort);
        // The order is written while entity 1 has no children yet, so it names two ids that are
        // still to come. The log is cleared afterwards to leave out what this step and the adding
        // of 1 announced.
        sort->SetChildEntityOrderArray(Ids({ 20, 10 }));
        m_log.m_log.clear();

        // Given as 30, 10, 25, 20. The stored order puts 20 before 10; 25 and 30 are not in it and
        // follow by ascending id, which yields 20, 10, 25, 30.
        AddAll({ { 30, 1 }, { 10, 1 }, { 25, 1 }, { 20, 1 } });

        EXPECT_EQ(m_log.Only("add "), (std::vector<std::string>{ "add 1 20", "add 1 10", "add 1 25", "add 1 30" }));
        EXPECT_EQ(OrderOf(1), Ids({ 20, 10, 25, 30 })) << "children without order join at the back, in the order they were added";
        EXPECT_EQ(ChildrenOf(1), Ids({ 10, 20, 25, 30 })) << "the model lists children by id";
    }

    TEST_F(EditorEntityModelTest, AnOrphanWaitsUnderTheRootUntilItsParentArrives)
    {
        // Entity 7 names 5 as its parent, and no entity 5 exists yet.
        AddAll({ { 7, 5 } });
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 7 }));
        EXPECT_EQ(ParentOf(7), VQ::EntityId()) << "the model's parent is the root while the real one is missing";
        m_log.m_log.clear();

        AddAll({ { 5, 0 } });

        // Entity 5 joins the root first, and then 7 joins 5. The order matters, because 7 needs a
        // connected parent to move to.
        EXPECT_EQ(m_log.Only("add"), (std::vector<std::string>{ "add+ - 5", "add - 5", "add+ 5 7", "add 5 7" }));
        EXPECT_EQ(m_log.Only("remove"), (std::vector<std::string>{ "remove+ - 7", "remove - 7" }));
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 5 }));
        EXPECT_EQ(ChildrenOf(5), Ids({ 7 }));
        // The list is not cleared between the two AddAll calls. A single 7 therefore shows that
        // neither the first placing of 7 at the root nor the adding of 5 gave a notice, just the
        // move from the root to 5.
        EXPECT_EQ(m_host.m_childNotices, (std::vector<VQ::u64>{ 7 }));
    }

    TEST_F(EditorEntityModelTest, RemovingAnEntityParksItsChildrenAtTheRootAndItsReturnTakesThemBack)
    {
        AddAll({ { 1, 0 }, { 2, 1 }, { 3, 1 } });
        const VqToolsFramework::EntityIdList orderBefore = OrderOf(1);
        m_log.m_log.clear();

        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::EntityDeregistered, VQ::EntityId(1));
        // The children leave before their parent does: 2 and 3 are unlinked from 1, and then 1 is
        // unlinked from the root.
        EXPECT_EQ(m_log.Only("remove "), (std::vector<std::string>{ "remove 1 2", "remove 1 3", "remove - 1" }));
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 2, 3 }));
        EXPECT_EQ(m_host.m_childNotices, (std::vector<VQ::u64>{ 2, 3 }));
        EXPECT_TRUE(ChildrenOf(1).empty()) << "the removed entity's entry answers nothing";

        m_log.m_log.clear();
        Register(1); // already active: the next tick adds it
        EXPECT_TRUE(m_log.Only("add").empty());
        Tick();
        EXPECT_EQ(ChildrenOf(1), Ids({ 2, 3 }));
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 1 }));
        // Sorted before the comparison, because the test leaves open in which order the returning
        // children join. The order saved earlier was 2, 3, which is already ascending and needs no
        // sorting.
        VqToolsFramework::EntityIdList order = OrderOf(1);
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, orderBefore) << "the returning children join the order again";
    }

    //! A removed entity's former parent is remembered only until the entity comes back: afterwards it
    //! moves like any other, and each parent's child order keeps every child it has.
    TEST_F(EditorEntityModelTest, AnEntityThatCameBackMovesAwayAndBackWithoutLeavingTheChildOrder)
    {
        // Entity 5 is a second top-level parent without children, used below as the place that 3
        // moves to and comes back from.
        AddAll({ { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 0 } });
        ASSERT_EQ(OrderOf(1), Ids({ 2, 3, 4 }));
        // Takes its list by value, so the caller's order stays as it was. It serves the checks
        // made after 3 has rejoined, where 3 may stand behind 4 instead of between 2 and 4.
        const auto sorted = [](VqToolsFramework::EntityIdList ids)
        {
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        // The event takes the entity, then the new parent, then the old one. The lambda takes from
        // before to, so the last two arguments are swapped on the way through.
        const auto move = [](VQ::u64 id, VQ::u64 from, VQ::u64 to)
        {
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::EntityParentChanged, VQ::EntityId(id), VQ::EntityId(to), VQ::EntityId(from));
        };

        // Entity 3 leaves and returns once before any move. That makes the model remember a former
        // parent for it, and the moves below show that nothing of this memory is left over.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::EntityDeregistered, VQ::EntityId(3));
        Register(3);
        Tick();
        ASSERT_EQ(ChildrenOf(1), Ids({ 2, 3, 4 }));
        EXPECT_EQ(sorted(OrderOf(1)), Ids({ 2, 3, 4 })) << "back under its parent";

        move(3, 1, 5);
        // Compared without sorting: taking 3 out must close the gap and keep 2 ahead of 4.
        EXPECT_EQ(OrderOf(1), Ids({ 2, 4 }));
        EXPECT_EQ(OrderOf(5), Ids({ 3 }));
        move(3, 5, 1);
        EXPECT_EQ(ChildrenOf(1), Ids({ 2, 3, 4 }));
        EXPECT_EQ(sorted(OrderOf(1)), Ids({ 2, 3, 4 })) << "moved back";
        EXPECT_TRUE(OrderOf(5).empty());
    }

    TEST_F(EditorEntityModelTest, AnEntityDeregisteredWhileQueuedIsNeverAddedAndNonEditorEntitiesAreIgnored)
    {
        // Makes the context answer that 9 is no editor entity. It is set before 9 registers, so
        // the model gets this answer from the start.
        m_context.m_notEditor = { 9 };
        Make(8);
        Make(9);
        Register(8);
        Register(9);
        // Falls between registration and activation, while 8 is still waiting in the queue. Its
        // later activation must then find nothing left to add.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::EntityDeregistered, VQ::EntityId(8));
        Activate(8);
        Activate(9);
        // Entities can enter the model through activation or through a tick. Both have happened by
        // now, so the empty log covers both ways.
        Tick();
        EXPECT_TRUE(m_log.Only("add").empty());
        EXPECT_TRUE(ChildrenOf(VQ::EntityId()).empty());
    }

    TEST_F(EditorEntityModelTest, TheInstantiationPositionPlacesOnlyTheNextEntity)
    {
        AddAll({ { 1, 0 }, { 2, 0 }, { 11, 1 } });
        // Names the parent to use and the sibling to stand in front of. Entity 30 is built with
        // parent 2, yet lands under 1 and ahead of 11, giving the order 30, 11.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::SetEntityInstantiationPosition, VQ::EntityId(1), VQ::EntityId(11));
        AddAll({ { 30, 2 } });
        EXPECT_EQ(ParentOf(30), VQ::EntityId(1));
        // Asks the transform itself, since the model could report parent 1 while the transform
        // still held the 2 it was made with.
        VQ::EntityId transformParent;
        VQ::TransformBus::EventResult(transformParent, VQ::EntityId(30), &VQ::TransformInterface::GetParentId);
        EXPECT_EQ(transformParent, VQ::EntityId(1)) << "the transform follows the model";
        EXPECT_EQ(OrderOf(1), Ids({ 30, 11 }));

        // Built like 30, with parent 2, but the position was used up by 30. So 31 stays where its
        // own parent link puts it.
        AddAll({ { 31, 2 } });
        EXPECT_EQ(ParentOf(31), VQ::EntityId(2));
        EXPECT_EQ(OrderOf(2), Ids({ 31 }));
    }

    TEST_F(EditorEntityModelTest, ContradictoryLinksAreAssertedAndChangeNothing)
    {
        AddAll({ { 1, 0 }, { 2, 1 } });
        // A call with contradictory arguments, and the text of the assertion it has to raise.
        struct Case
        {
            std::function<void()> call;
            std::string assertion;
        };
        // The texts are looked up among the messages the model raises, so they must change
        // together with its wording. The second case passes a default-constructed id as the child;
        // the others pass the same id as child and parent.
        const Case cases[] = {
            { [this] { m_model->AddChildToParent(VQ::EntityId(2), VQ::EntityId(2)); }, "AddChildToParent called with same child and parent" },
            { [this] { m_model->RemoveChildFromParent(VQ::EntityId(1), VQ::EntityId()); },
                "RemoveChildFromparent called with an invalid child entity id" },
            { [this] { m_model->RemoveChildFromParent(VQ::EntityId(2), VQ::EntityId(2)); },
                "RemoveChildFromparent called with same child and parent" },
            { [this] { m_model->ReparentChild(VQ::EntityId(2), VQ::EntityId(2), VQ::EntityId(1)); },
                "ReparentChild gave us an newParentId that is the same as the entityId. An entity cannot be a parent of itself, ignoring old parent" },
        };
        for (const Case& c : cases)
        {
            // Both records are emptied for each case, so an assertion or a notification from the
            // case before cannot count for this one.
            m_trace.Clear();
            m_log.m_log.clear();
            c.call();
            EXPECT_TRUE(m_trace.Saw(c.assertion)) << c.assertion;
            EXPECT_TRUE(m_log.m_log.empty()) << c.assertion;
            // The link from 1 to 2 is the state that every case starts from and must leave in
            // place, which lets the cases share one setup.
            EXPECT_EQ(ChildrenOf(1), Ids({ 2 }));
        }
    }

    TEST_F(EditorEntityModelTest, RemovingAChildUsesTheModelsOwnRecordOfItsParent)
    {
        AddAll({ { 1, 0 }, { 2, 0 }, { 3, 1 } });
        m_log.m_log.clear();
        // The caller names 2 as the parent, but 3 is below 1. The model goes by its own entry for
        // 3, so the notice reads "remove 1 3" and both the child list and the order of 1 lose it.
        m_model->RemoveChildFromParent(VQ::EntityId(2), VQ::EntityId(3));
        EXPECT_EQ(m_log.Only("remove "), (std::vector<std::string>{ "remove 1 3" }));
        EXPECT_TRUE(ChildrenOf(1).empty());
        EXPECT_TRUE(OrderOf(1).empty());
    }

    TEST_F(EditorEntityModelTest, DuringAPrefabPropagationRemovalLeavesTheChildOrderAlone)
    {
        AddAll({ { 1, 0 }, { 3, 1 } });
        // From this notice until the matching end, removing a child must not touch the parent's
        // stored order. Entity 3 leaves the model below, while the order of 1 still holds it.
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(
            &VqToolsFramework::Prefab::PrefabPublicNotifications::OnPrefabInstancePropagationBegin);
        m_model->RemoveChildFromParent(VQ::EntityId(1), VQ::EntityId(3));
        EXPECT_EQ(OrderOf(1), Ids({ 3 }));
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(
            &VqToolsFramework::Prefab::PrefabPublicNotifications::OnPrefabInstancePropagationEnd);
        // Entity 3 has to be a child again before it can be removed a second time. This removal
        // comes after the end notice and does empty the order, so the exemption lasted no longer
        // than the propagation.
        m_model->AddChildToParent(VQ::EntityId(1), VQ::EntityId(3));
        m_model->RemoveChildFromParent(VQ::EntityId(1), VQ::EntityId(3));
        EXPECT_TRUE(OrderOf(1).empty());
    }

    TEST_F(EditorEntityModelTest, AReorderAnnouncesOnlyTheChildrenWhoseIndexChanged)
    {
        AddAll({ { 1, 0 }, { 10, 1 }, { 20, 1 }, { 30, 1 } });
        ASSERT_EQ(OrderOf(1), Ids({ 10, 20, 30 }));
        m_log.m_log.clear();
        // The order goes from 10, 20, 30 to 10, 30, 20. Entity 10 keeps index 0 and must stay
        // silent, while 20 moves from 1 to 2 and 30 from 2 to 1.
        VqToolsFramework::EditorEntitySortRequestBus::Event(
            VQ::EntityId(1), &VqToolsFramework::EditorEntitySortRequests::SetChildEntityOrderArray, Ids({ 10, 30, 20 }));
        // The number at the end is the child's index: "order+" carries the old one and "order" the
        // new one. So "order+ 1 20 1" and "order 1 20 2" describe a single move.
        EXPECT_EQ(m_log.Only("order"), (std::vector<std::string>{ "order+ 1 20 1", "order 1 20 2", "order+ 1 30 2", "order 1 30 1" }));

        // The rebuild after a stream load announces nothing per child between its reset notifications.
        m_log.m_log.clear();
        VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityContextNotification::OnEntityStreamLoadSuccess);
        // Stops the test if there are fewer than two lines, since the next checks read entries 0
        // and 1 without a bounds check.
        ASSERT_GE(m_log.m_log.size(), 2u);
        EXPECT_EQ(m_log.m_log[0], "reset+");
        EXPECT_EQ(m_log.m_log[1], "reset");
    }

    TEST_F(EditorEntityModelTest, AResetLeavesOnlyTheConnectedRootAndIsAnnouncedOnce)
    {
        AddAll({ { 1, 0 }, { 2, 1 } });
        m_log.m_log.clear();
        VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityContextNotification::OnPrepareForContextReset);
        // Compares the whole log, not a filtered part. The entities 1 and 2 thus vanish without a
        // remove line of their own, and listeners have to take the reset notices as the end of
        // everything they knew.
        EXPECT_EQ(m_log.m_log, (std::vector<std::string>{ "reset+", "reset" }));
        // The root's entry is stored under the default-constructed id. It must be connected again
        // after a reset, because new top-level entities are linked to it.
        EXPECT_TRUE(m_model->GetInfo(VQ::EntityId()).IsConnected());
        EXPECT_TRUE(ChildrenOf(VQ::EntityId()).empty());
        EXPECT_FALSE(m_model->GetInfo(VQ::EntityId(1)).IsConnected());
    }

    TEST_F(EditorEntityModelTest, AskingAboutAnUnknownIdLeavesAnUnconnectedEntryWithoutParent)
    {
        // Asking is enough to make an entry for 77, which was never registered. Having an entry
        // therefore does not mean being in the level; IsConnected() tells the two apart.
        EditorEntityModel::EditorEntityModelEntry& entry = m_model->GetInfo(VQ::EntityId(77));
        EXPECT_FALSE(entry.IsConnected());
        EXPECT_EQ(entry.GetId(), VQ::EntityId(77));
        EXPECT_EQ(entry.GetParent(), VQ::EntityId());
    }

    TEST_F(EditorEntityModelTest, AddingAnEntityAgainReconnectsItWithoutAnnouncingIt)
    {
        AddAll({ { 1, 0 }, { 2, 1 } });
        m_log.m_log.clear();
        // Called directly, past the queue, for an entity that is already linked. It must neither
        // announce 2 again nor list it twice in the children or the order of 1.
        m_model->AddEntity(VQ::EntityId(2));
        EXPECT_TRUE(m_log.Only("add").empty());
        EXPECT_EQ(ChildrenOf(1), Ids({ 2 }));
        EXPECT_EQ(OrderOf(1), Ids({ 2 }));
    }

    TEST_F(EditorEntityModelTest, ALinkThatWouldPutAnEntityBelowItselfIsRefusedAndReported)
    {
        AddAll({ { 1, 0 }, { 2, 1 }, { 3, 2 } });
        // The top entity under its child, and under its grandchild.
        for (const VQ::u64 below : { 2, 3 })
        {
            m_trace.Clear();
            m_model->AddChildToParent(VQ::EntityId(below), VQ::EntityId(1));
            // Has to hold before front() is called, which is undefined on an empty list. It also
            // shows that one refused link gives one error, not one per level.
            ASSERT_EQ(m_trace.Errors().size(), 1u) << below;
            EXPECT_EQ(m_trace.Errors().front(), "EditorEntityModel: Entity [1] cannot be placed under entity [" + std::to_string(below) +
                          "], which is below it: their parent links loop. It is placed at the top level.");
            // Entity 1 ends where it began, at the top, with the chain below it whole. That is why
            // the second pass can start without setting the tree up again.
            EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 1 }));
            EXPECT_EQ(ParentOf(1), VQ::EntityId());
            EXPECT_EQ(ChildrenOf(1), Ids({ 2 }));
            EXPECT_EQ(ChildrenOf(2), Ids({ 3 }));
        }
    }

    TEST_F(EditorEntityModelTest, EntitiesWhoseStoredParentsLoopAreEachListedOnceBelowTheRoot)
    {
        // Two naming each other, three in a ring, one naming itself.
        AddAll({ { 1, 2 }, { 2, 1 }, { 11, 12 }, { 12, 13 }, { 13, 11 }, { 21, 21 } });
        std::map<VQ::u64, int> listed;
        // The walk starts at the root, so it reaches an entity only if some chain of child lists
        // leads there. A ring cut off from the root would be missed here and show up as missing
        // ids at the end.
        std::vector<VQ::EntityId> pending{ VQ::EntityId() };
        while (!pending.empty() && listed.size() <= 6)
        {
            const VQ::EntityId parent = pending.back();
            pending.pop_back();
            for (const VQ::EntityId& child : ChildrenOf(parent))
            {
                ++listed[VQ::u64(child)];
                // Checks the link from both ends: the child is in the parent's list, and its own
                // entry names that same parent.
                EXPECT_EQ(ParentOf(VQ::u64(child)), parent);
                pending.push_back(child);
            }
        }
        // An entity out of reach would have no key, and one listed twice would have a count of 2.
        // Which member of a ring is put at the top is left open.
        EXPECT_EQ(listed, (std::map<VQ::u64, int>{ { 1, 1 }, { 2, 1 }, { 11, 1 }, { 12, 1 }, { 13, 1 }, { 21, 1 } }));
    }

    //! A listener that deregisters one entity of the batch when another one of it is added.
    class DeregistersOnAdd : public VqToolsFramework::EditorEntityInfoNotificationBus::Handler
    {
    public:
        DeregistersOnAdd(VQ::EntityId trigger, VQ::EntityId victim)
            : m_trigger(trigger)
            , m_victim(victim)
        {
            // Connects last, when both ids are set, since a notification could arrive from here
            // on.
            BusConnect();
        }
        ~DeregistersOnAdd() override { BusDisconnect(); }
        // Listens to the notice after the link, so the trigger is already in the model when the
        // victim is taken out.
        void OnEntityInfoUpdatedAddChildEnd(VQ::EntityId, VQ::EntityId child) override
        {
            if (child == m_trigger)
            {
                // Runs inside the model's own loop over the batch. The victim must be dropped from
                // a batch that is already being worked on, not just from the queue.
                ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::EntityDeregistered, m_victim);
            }
        }
        VQ::EntityId m_trigger;
        VQ::EntityId m_victim;
    };

    TEST_F(EditorEntityModelTest, AnEntityDeregisteredWhileItsBatchIsAddedIsNotAddedAfterwards)
    {
        // The trigger needs the lower id: siblings without a stored order are added by ascending
        // id, so 30 goes in while 31 is still to come.
        DeregistersOnAdd listener(VQ::EntityId(30), VQ::EntityId(31));
        Make(30);
        Make(31);
        Register(30);
        Register(31);
        Activate(30);
        Activate(31);
        // There is not even an "add+" for 31, so listeners never hear of the entity that was
        // dropped.
        EXPECT_EQ(m_log.Only("add"), (std::vector<std::string>{ "add+ - 30", "add - 30" }));
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 30 }));

        // Registered again, it comes back in a batch of its own.
        Register(31);
        // Entity 31 is still active, so no activation follows that could complete the batch. The
        // tick does it instead.
        Tick();
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 30, 31 }));
    }
} // namespace VqTest

namespace VqTest
{
    //! Resets the model the first time it is told of the given kind of move under the given parent, as a listener
    //! that rebuilds the level when an entity's children change would.
    class ResetsOnMove : public VqToolsFramework::EditorEntityInfoNotificationBus::Handler
    {
    public:
        // The two moments at which a move is half done: a child about to be linked, and a child
        // just unlinked that may not have its new parent yet.
        enum class When { AddBegin, RemoveEnd };

        ResetsOnMove(VqToolsFramework::EditorEntityModel& model, When when, VQ::EntityId parent)
            : m_model(model)
            , m_when(when)
            , m_parent(parent)
        {
            BusConnect();
        }
        ~ResetsOnMove() override { BusDisconnect(); }

        void OnEntityInfoUpdatedAddChildBegin(VQ::EntityId parent, VQ::EntityId /*child*/) override { Maybe(When::AddBegin, parent); }
        void OnEntityInfoUpdatedRemoveChildEnd(VQ::EntityId parent, VQ::EntityId /*child*/) override { Maybe(When::RemoveEnd, parent); }

        // Makes the reset happen once. It is public so that tests can assert that the reset took
        // place and that their other checks mean something.
        bool m_done = false;

    private:
        void Maybe(When when, VQ::EntityId parent)
        {
            if (when == m_when && parent == m_parent && !m_done)
            {
                // Set before the reset, so that a notification sent from within Reset() or after
                // it cannot start another one.
                m_done = true;
                m_model.Reset();
            }
        }

        // Held by reference, so the listener must be gone before the model is.
        VqToolsFramework::EditorEntityModel& m_model;
        When m_when;
        VQ::EntityId m_parent;
    };

    // A reset made by a listener while a batch is being added drops the rest of the batch with the queue it
    // cleared: the fresh model holds none of the old entities until they are registered again.
    TEST_F(EditorEntityModelTest, AListenerMayResetTheModelWhileABatchIsAdded)
    {
        // Waits for the first child about to join the root, which is 7. The reset thus comes
        // before 7 is linked and while 8 and 9 are still to be added.
        ResetsOnMove listener(*m_model, ResetsOnMove::When::AddBegin, VQ::EntityId());
        AddAll({ { 7, 0 }, { 8, 0 }, { 9, 0 } });
        ASSERT_TRUE(listener.m_done);
        // The trailing space matters: the "add+" for 7 was sent before the reset and is allowed,
        // but no add may be completed.
        EXPECT_EQ(m_log.Only("add "), std::vector<std::string>{}) << "nothing is added to the model the reset left";
        EXPECT_TRUE(ChildrenOf(VQ::EntityId()).empty());

        // The reset emptied the model, not the world. The three entities are still active, so
        // registering them and ticking once is enough to bring them back.
        for (VQ::u64 id : { 7, 8, 9 })
        {
            Register(id);
        }
        Tick();
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 7, 8, 9 }));
    }

    // A listener told that a child moves may reset the model: the move ends there, touching no entry the reset
    // destroyed and adding nothing to the fresh model, which goes on working.
    TEST_F(EditorEntityModelTest, AListenerMayResetTheModelWhileAChildMoves)
    {
        struct Case
        {
            const char* name;
            ResetsOnMove::When when;
            VQ::u64 parent;
            std::vector<std::string> moves;
            //! Once the entities come back: what the root and entity 1 hold. A child whose transform had
            //! already been moved to the top level before the reset comes back there.
            std::vector<VQ::u64> top;
            std::vector<VQ::u64> belowOne;
        };
        // Entity 1 has the children 2 and 3. In the first case the reset comes as soon as 2 has
        // left 1, with its transform still under 1, so 2 returns there. In the second it comes
        // when 2 is announced at the root; its transform has moved by then, so 2 returns at the
        // top and 3 below 1.
        const Case cases[] = {
            { "removing an entity, when its first child has left it", ResetsOnMove::When::RemoveEnd, 1, { "remove+ 1 2", "remove 1 2" },
              { 1 }, { 2, 3 } },
            { "removing an entity, when its first child is about to join the root", ResetsOnMove::When::AddBegin, 0,
              { "remove+ 1 2", "remove 1 2", "add+ - 2" }, { 1, 2 }, { 3 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Each case needs entities with their first parents. The second case leaves the
            // transform of 2 at the top level, so entities are made anew under the same ids
            // instead of being used again.
            m_model->Reset();
            for (auto& [id, entity] : m_entities)
            {
                entity->Deactivate();
            }
            m_entities.clear();
            AddAll({ { 1, 0 }, { 2, 1 }, { 3, 1 } });
            // Set up after the level is built and kept until the end of the pass. With freed
            // memory overwritten, a read of an entry that the reset destroyed shows up instead of
            // finding its old values.
            ScopedFreedMemoryPoison poison;
            // The table writes the root as 0, while the model knows it by the default-constructed
            // id, so 0 is translated here.
            ResetsOnMove listener(*m_model, c.when, c.parent ? VQ::EntityId(c.parent) : VQ::EntityId());
            m_log.m_log.clear();

            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::EntityDeregistered, VQ::EntityId(1));

            ASSERT_TRUE(listener.m_done);
            EXPECT_EQ(m_log.Only("reset"), (std::vector<std::string>{ "reset+", "reset" }));
            // Joins the remove lines and then the add lines, the form in which the table lists
            // them. The reset lines between them were checked on their own just above.
            std::vector<std::string> moves = m_log.Only("remove");
            const std::vector<std::string> adds = m_log.Only("add");
            moves.insert(moves.end(), adds.begin(), adds.end());
            EXPECT_EQ(moves, c.moves);
            EXPECT_TRUE(ChildrenOf(VQ::EntityId()).empty()) << "nothing is added to the model the reset left";

            for (VQ::u64 id : { 1, 2, 3 })
            {
                Register(id);
            }
            Tick();
            // The table holds plain numbers in vectors, whose length is known only at run time, so
            // they are converted one by one before the comparison.
            const auto ids = [](const std::vector<VQ::u64>& list)
            {
                VqToolsFramework::EntityIdList result;
                for (VQ::u64 id : list)
                {
                    result.push_back(VQ::EntityId(id));
                }
                return result;
            };
            EXPECT_EQ(ChildrenOf(VQ::EntityId()), ids(c.top));
            EXPECT_EQ(ChildrenOf(1), ids(c.belowOne));
        }
    }
} // namespace VqTest
