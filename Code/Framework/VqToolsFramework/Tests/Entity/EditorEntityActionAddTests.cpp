// Adding components to editor entities and scrubbing them: where the service
// rules place each component, the results and notifications of each call,
// the built-in paste-over rule, wrapping of run-time components and the
// refusals.

#include "EntityActionFixture.h"

#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>

#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <string_view>

namespace VqTest::EntityActions
{
    using VqToolsFramework::EntityCompositionRequests;
    using VqToolsFramework::Components::GenericComponentWrapper;
    using ComponentList = VQ::Entity::ComponentArrayType;

    // Follows one component from pending to valid: RequiresA has no provider on the entity and
    // waits, then ProvidesA arrives in a second call and both end on the entity's own list.
    TEST_F(EntityActionTest, AComponentWaitsPendingUntilAProviderOfItsServiceArrives)
    {
        VQ::Entity& entity = MakeEntity(7, true);
        auto first = m_actions.AddComponentsToEntities({ entity.GetId() }, { RequiresA::RTTI_Type() });
        ASSERT_TRUE(first);
        // The result maps entity ids to what happened on each entity. The reference points into
        // that map, so the outcome has to stay alive while it is used.
        const auto& waiting = first->at(entity.GetId());
        ASSERT_EQ(waiting.m_addedComponents.size(), 1u);
        VQ::Component* requiresA = waiting.m_addedComponents[0];
        EXPECT_NE(VQ::RttiCast<RequiresA>(requiresA), nullptr);
        EXPECT_EQ(waiting.m_pendingComponents, ComponentList{ requiresA });
        EXPECT_TRUE(waiting.m_validComponents.empty());
        EXPECT_TRUE(Own(entity).empty()) << "the entity's own list does not change";
        EXPECT_EQ(Pending(entity), ComponentList{ requiresA });
        const VQ::ComponentId waitingId = requiresA->GetId();
        EXPECT_NE(waitingId, 0u);

        // Clears what the first call recorded, so the checks below see the second call alone.
        m_log.m_events.clear();
        m_host.m_log.clear();
        auto second = m_actions.AddComponentsToEntities({ entity.GetId() }, { ProvidesA::RTTI_Type() });
        ASSERT_TRUE(second);
        const auto& provided = second->at(entity.GetId());
        ASSERT_EQ(provided.m_addedComponents.size(), 1u);
        VQ::Component* providesA = provided.m_addedComponents[0];
        EXPECT_EQ(provided.m_validComponents, ComponentList{ providesA });
        // A component that was not part of this call but became valid through it is reported
        // separately from the added ones.
        EXPECT_EQ(provided.m_otherValidatedComponents, ComponentList{ requiresA });
        // The provider stands ahead of the component that needs it, although it was added later.
        EXPECT_EQ(Own(entity), (ComponentList{ providesA, requiresA }));
        EXPECT_TRUE(Pending(entity).empty());
        EXPECT_EQ(requiresA->GetId(), waitingId) << "a component keeps its id while it moves";
        // The entity was active before the call, so it must be active again once its component
        // list has changed.
        EXPECT_EQ(entity.GetState(), VQ::Entity::State::Active);

        // Each "about" is matched by a "changed", with the addition in between. Just the new
        // component is announced as added; requiresA, which moved from pending, is not.
        EXPECT_EQ(m_log.m_events, (std::vector<std::string>{ "about 7", "about 7", "added 7 " + std::to_string(providesA->GetId()),
                                      "changed 7", "changed 7" }));
        ASSERT_FALSE(m_host.m_log.empty());
        // The call's whole effect on the host sits inside one batch, opened first and closed last.
        EXPECT_EQ(m_host.m_log.front(), "begin Add Component(s) to Entity");
        EXPECT_EQ(m_host.m_log.back(), "end");
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    //! Adds a companion to an entity the first time it hears of a component added to it, as a tool that completes
    //! what the user adds would: the same operation again, from inside its own notification.
    class CompanionAdder : public VqToolsFramework::EntityCompositionNotificationBus::Handler
    {
    public:
        explicit CompanionAdder(VqToolsFramework::Components::EditorEntityActionComponent& actions)
            : m_actions(actions)
        {
            BusConnect();
        }
        ~CompanionAdder() override { BusDisconnect(); }
        void OnEntityComponentAdded(const VQ::EntityId& entityId, const VQ::ComponentId&) override
        {
            // The inner call sends this notification again. Because m_companion is set before that
            // call, the nested notification stops here and does not recurse without end.
            if (!m_companion)
            {
                m_companion = new ProvidesB();
                VQ::Component* const added[] = { m_companion };
                m_inner = m_actions.AddExistingComponentsToEntityById(entityId, added).has_value();
            }
        }
        // Held by reference, so the action component must outlive this listener.
        VqToolsFramework::Components::EditorEntityActionComponent& m_actions;
        ProvidesB* m_companion = nullptr;
        // Whether the nested call succeeded; the test checks it so that a refused inner call
        // cannot pass unnoticed.
        bool m_inner = false;
    };

    // The listener's nested call runs before the outer one has built its result. The outer result
    // must therefore describe where its component is at the end, not where it was when the
    // notification went out.
    TEST_F(EntityActionTest, AComponentThatAListenerMadeValidMeanwhileIsReportedValid)
    {
        for (const bool active : { false, true })
        {
            SCOPED_TRACE(active ? "active entity" : "inactive entity");
            VQ::Entity& entity = MakeEntity(active ? 21 : 20, active);
            // Connected after the entity is made, and new for each round, so the first addition it
            // hears of is the one below.
            CompanionAdder adder(m_actions);
            auto* providesA = new ProvidesA();
            VQ::Component* const added[] = { providesA };
            const auto outcome = m_actions.AddExistingComponentsToEntityById(entity.GetId(), added);
            ASSERT_TRUE(outcome);
            EXPECT_TRUE(adder.m_inner);
            // Both lists are sorted by address because the two components do not depend on a fixed
            // order here; what matters is that both are present once.
            ComponentList own = Own(entity);
            std::sort(own.begin(), own.end());
            ComponentList both{ providesA, adder.m_companion };
            std::sort(both.begin(), both.end());
            EXPECT_EQ(own, both);
            // The companion is absent from this list: it belongs to the result of the nested call.
            EXPECT_EQ(outcome->m_validComponents, ComponentList{ providesA }) << "it is on the entity";
            EXPECT_TRUE(outcome->m_pendingComponents.empty());
        }
    }

    TEST_F(EntityActionTest, OfTwoIncompatibleComponentsOneJoinsAndTheOtherStaysPending)
    {
        VQ::Entity& entity = MakeEntity(8);
        auto* first = new FirstX();
        auto* second = new SecondX();
        VQ::Component* const added[] = { first, second };
        auto outcome = m_actions.AddExistingComponentsToEntityById(entity.GetId(), added);
        ASSERT_TRUE(outcome);
        ASSERT_EQ(outcome->m_validComponents.size(), 1u);
        ASSERT_EQ(outcome->m_pendingComponents.size(), 1u);
        // Which of the two wins is left open. The test requires that one is valid and the other
        // pending, and that the entity's lists agree with the result.
        EXPECT_NE(outcome->m_validComponents[0], outcome->m_pendingComponents[0]);
        EXPECT_EQ(Own(entity), outcome->m_validComponents);
        EXPECT_EQ(Pending(entity), outcome->m_pendingComponents);

        // Asks why the loser is waiting: the answer names the component that blocks it and the
        // service they clash over, given as the CRC32 of the service name.
        const auto info = m_actions.GetPendingComponentInfo(outcome->m_pendingComponents[0]);
        EXPECT_EQ(info.m_incompatibleEntityComponents, outcome->m_validComponents);
        EXPECT_EQ(info.m_incompatibleServiceIds, (VQStd::vector<VQ::ComponentServiceType>{ VQ::Crc32("X") }));
    }

    // Adds a second copy of a component the entity already has. A pastable one hands its value
    // over to the component in place, an unpastable one is refused with an assert, and in neither
    // case does the entity gain a component.
    TEST_F(EntityActionTest, ABuiltInCopyIsPastedOverTheOneTheEntityHasOrRefused)
    {
        struct Case
        {
            bool m_pastable;
            // The value on the entity's own component afterwards. It starts at 1 and the copy
            // holds 9, so 9 means pasted over and 1 means left alone.
            int m_valueAfter;
            std::vector<std::string> m_asserts;
        };
        const Case cases[] = {
            { true, 9, {} },
            { false, 1, { "Attempting to add component that cannot be removed and cannot be pasted over" } },
        };
        VQ::u64 id = 20;
        for (const Case& c : cases)
        {
            m_trace.Clear();
            VQ::Entity& entity = MakeEntity(++id);
            // Owned through the common base because the class depends on the case, which is why
            // the casts below are needed to reach m_value.
            std::unique_ptr<VqToolsFramework::Components::EditorComponentBase> existing;
            std::unique_ptr<VqToolsFramework::Components::EditorComponentBase> copy;
            if (c.m_pastable)
            {
                existing = std::make_unique<Pastable>();
                copy = std::make_unique<Pastable>();
                static_cast<Pastable*>(existing.get())->m_value = 1;
                static_cast<Pastable*>(copy.get())->m_value = 9;
            }
            else
            {
                existing = std::make_unique<Unpastable>();
                copy = std::make_unique<Unpastable>();
                static_cast<Unpastable*>(existing.get())->m_value = 1;
                static_cast<Unpastable*>(copy.get())->m_value = 9;
            }
            VQ::Component* const first[] = { existing.get() };
            ASSERT_TRUE(m_actions.AddExistingComponentsToEntityById(entity.GetId(), first));
            // Ownership is given up once the entity has taken the component. The copy is not
            // released, since the entity does not keep it and the test must free it.
            VQ::Component* onEntity = existing.release();
            ASSERT_EQ(Own(entity), ComponentList{ onEntity });

            m_log.m_events.clear();
            VQ::Component* const second[] = { copy.get() };
            auto outcome = m_actions.AddExistingComponentsToEntityById(entity.GetId(), second);
            ASSERT_TRUE(outcome);
            // A component that was not placed still has an entry in the list, and that entry is
            // null. Callers that walk m_addedComponents must expect this.
            EXPECT_EQ(outcome->m_addedComponents, ComponentList{ nullptr }) << c.m_pastable;
            EXPECT_EQ(Own(entity), ComponentList{ onEntity }) << "nothing is added";
            const int value = c.m_pastable ? static_cast<Pastable*>(onEntity)->m_value : static_cast<Unpastable*>(onEntity)->m_value;
            EXPECT_EQ(value, c.m_valueAfter);
            EXPECT_EQ(m_trace.Asserts(), c.m_asserts);
            // The id in the notification is that of the copy, not of the component the entity
            // keeps, so a listener may not find it on the entity.
            EXPECT_EQ(m_log.m_events[1], "added " + std::to_string(entity.GetId().operator VQ::u64()) + " " + std::to_string(copy->GetId()))
                << "the notification is sent either way";
        }
    }

    // Covers both ways in: an existing run-time component handed over by pointer, and one created
    // from its type. In both, the entity holds the wrapper and the component is reached as its
    // template.
    TEST_F(EntityActionTest, ARunTimeComponentIsPlacedInsideAGenericWrapper)
    {
        VQ::Entity& entity = MakeEntity(30);
        auto* gauge = new Gauge();
        VQ::Component* const added[] = { gauge };
        auto outcome = m_actions.AddExistingComponentsToEntityById(entity.GetId(), added);
        ASSERT_TRUE(outcome);
        ASSERT_EQ(outcome->m_addedComponents.size(), 1u);
        // The result lists the wrapper and not the pointer that was passed in, so a caller cannot
        // look for its own pointer there.
        auto* wrapper = VQ::RttiCast<GenericComponentWrapper>(outcome->m_addedComponents[0]);
        ASSERT_NE(wrapper, nullptr);
        // The same object is wrapped, not a copy of it.
        EXPECT_EQ(wrapper->GetTemplate(), gauge);
        EXPECT_EQ(outcome->m_validComponents, outcome->m_addedComponents);
        EXPECT_EQ(Own(entity), outcome->m_addedComponents);

        // Added by type, a run-time class is created inside a wrapper too.
        auto byType = m_actions.AddComponentsToEntities({ entity.GetId() }, { Gauge::RTTI_Type() });
        ASSERT_TRUE(byType);
        // The second at() checks the index as well, so an empty list is reported as an exception
        // and not read past its end.
        auto* second = VQ::RttiCast<GenericComponentWrapper>(byType->at(entity.GetId()).m_addedComponents.at(0));
        ASSERT_NE(second, nullptr);
        EXPECT_NE(VQ::RttiCast<Gauge>(second->GetTemplate()), nullptr);
        EXPECT_EQ(Own(entity).size(), 2u) << "a menu class is added again, not pasted over";
    }

    TEST_F(EntityActionTest, AddingByTypeRefusesBadListsBeforeCreatingAnything)
    {
        VQ::Entity& entity = MakeEntity(40);
        // Well formed but not registered with a class, which separates the "no class data" refusal
        // from the null uuid one.
        const VQ::Uuid unreflected = VQ::Uuid::CreateString("{7A000000-0000-4000-8000-0000000000FF}");
        struct Case
        {
            VqToolsFramework::EntityIdList m_entities;
            VQ::ComponentTypeList m_types;
            std::string m_error; //!< empty: an empty map
            //! A refused call announces nothing: an announced change that no end follows would leave a listener that
            //! waits for the end (to refresh, to close what it opened) waiting for good.
            std::vector<std::string> m_events;
        };
        // In both refused lists a good type comes before the bad one. If the types were checked
        // one by one while creating, ProvidesA would already be on the entity when the bad one was
        // found.
        const Case cases[] = {
            { {}, { ProvidesA::RTTI_Type() }, "", {} },
            { { entity.GetId() }, {}, "", {} },
            { { entity.GetId() }, { ProvidesA::RTTI_Type(), VQ::Uuid() },
                "Invalid component uuid ({00000000-0000-0000-0000-000000000000}) provided to AddComponentsToEntities, no components have been added",
                {} },
            { { entity.GetId() }, { ProvidesA::RTTI_Type(), unreflected },
                "Invalid class data from uuid ({7A000000-0000-4000-8000-0000000000FF}) provided to AddComponentsToEntities, no components have been added",
                {} },
        };
        for (const Case& c : cases)
        {
            m_log.m_events.clear();
            auto outcome = m_actions.AddComponentsToEntities(c.m_entities, c.m_types);
            // An empty entity or type list is not an error: the call succeeds with an empty map.
            // Bad types give an error text instead.
            if (c.m_error.empty())
            {
                ASSERT_TRUE(outcome);
                EXPECT_TRUE(outcome->empty());
            }
            else
            {
                ASSERT_FALSE(outcome);
                EXPECT_EQ(outcome.error(), c.m_error);
            }
            EXPECT_EQ(m_log.m_events, c.m_events);
            // Checked for the refused and the empty calls alike: neither list of the entity may
            // have changed.
            EXPECT_TRUE(Own(entity).empty());
            EXPECT_TRUE(Pending(entity).empty());
        }
    }

    TEST_F(EntityActionTest, AddingExistingComponentsRefusesAMissingEntityOrOneWithoutAPendingList)
    {
        // Kept in a unique_ptr because both refusals below must leave the component with the
        // caller, who then frees it.
        auto component = std::make_unique<ProvidesA>();
        VQ::Component* const added[] = { component.get() };
        auto missing = m_actions.AddExistingComponentsToEntityById(VQ::EntityId(404), added);
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error(), "Null entity provided to AddExistingComponentsToEntity");

        // An active entity cannot take a pending list, so nothing could own the component.
        auto bare = std::make_unique<VQ::Entity>(VQ::EntityId(41), "Bare");
        bare->Init();
        bare->Activate();
        // The fixture keeps the entity alive; the call below names it by id alone.
        m_entities.push_back(std::move(bare));
        auto refused = m_actions.AddExistingComponentsToEntityById(VQ::EntityId(41), added);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(),
            "AddExistingComponentsToEntity cannot run on entity 'Bare' [41] due to it missing the EditorPendingCompositionComponent.");
        EXPECT_EQ(component->GetEntity(), nullptr) << "the component stays the caller's";

        // An inactive entity without one is given a pending list first.
        auto fresh = std::make_unique<VQ::Entity>(VQ::EntityId(42), "Fresh");
        VQ::Entity& freshEntity = *fresh;
        m_entities.push_back(std::move(fresh));
        // Released to the entity by the call, which succeeds and puts it on the pending list, as
        // nothing here provides what it needs.
        VQ::Component* const needsA[] = { new RequiresA() };
        auto placed = m_actions.AddExistingComponentsToEntityById(VQ::EntityId(42), needsA);
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->m_pendingComponents, ComponentList{ needsA[0] });
        EXPECT_NE(freshEntity.FindComponent<VqToolsFramework::Components::EditorPendingCompositionComponent>(), nullptr);
    }

    // A component some entity holds already (on its list or pending) is refused: placed again it would have two
    // owners, and the entity's destruction would free it twice.
    TEST_F(EntityActionTest, AComponentThatAnEntityAlreadyHoldsIsRefused)
    {
        struct Case
        {
            // Not just a label: the test compares it with "listed twice in one call" to choose
            // that path, so the two texts must stay the same.
            const char* m_name;
            // The second call goes to a different entity from the one that holds the component.
            bool m_onOtherEntity;
            // Uses RequiresA, which has no provider here and so stays on the pending list, to
            // cover a holder whose own list does not contain the component.
            bool m_leftPending;
        };
        const Case cases[] = {
            { "listed twice in one call", false, false },
            { "already on the entity", false, false },
            { "already pending on the entity", false, true },
            { "on another entity", true, false },
        };
        // Each case takes fresh ids: 500, 501 and 502 for the first three, then 503 for the holder
        // and 504 for the target of the last.
        VQ::u64 nextId = 500;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_trace.Clear();
            VQ::Entity& owner = MakeEntity(nextId++);
            VQ::Entity& target = c.m_onOtherEntity ? MakeEntity(nextId++) : owner;
            // The cast gives both branches a common type; without it the two unrelated pointer
            // types would not compile in one conditional.
            VQ::Component* held = c.m_leftPending ? static_cast<VQ::Component*>(new RequiresA()) : new ProvidesA();
            const bool twice = std::string_view(c.m_name) == "listed twice in one call";
            if (!twice)
            {
                VQ::Component* const first[] = { held };
                ASSERT_TRUE(m_actions.AddExistingComponentsToEntityById(owner.GetId(), first));
            }
            // In the case listed twice the component has not been placed yet at this point, so its
            // id may still change. That is why the later comparison leaves that case out.
            const VQ::ComponentId id = held->GetId();

            const std::vector<VQ::Component*> again = twice ? std::vector<VQ::Component*>{ held, held } : std::vector<VQ::Component*>{ held };
            auto outcome = m_actions.AddExistingComponentsToEntityById(target.GetId(), again);
            ASSERT_TRUE(outcome);
            // Listed twice, the first mention is placed and the second refused, which leaves one
            // entry. In the other cases the list is empty: a refused component leaves no null
            // entry, unlike a paste-over.
            EXPECT_EQ(outcome->m_addedComponents.size(), twice ? 1u : 0u);

            const ComponentList own = Own(owner);
            const ComponentList pending = Pending(owner);
            // Counts the component over both lists of the holder, so neither a second entry nor a
            // move off the entity goes unnoticed.
            const auto holders = std::count(own.begin(), own.end(), held) + std::count(pending.begin(), pending.end(), held);
            EXPECT_EQ(holders, 1);
            if (c.m_onOtherEntity)
            {
                EXPECT_TRUE(Own(target).empty());
                EXPECT_TRUE(Pending(target).empty());
            }
            EXPECT_EQ(held->GetEntity(), &owner);
            if (!twice)
            {
                EXPECT_EQ(held->GetId(), id) << "the holder keeps it as it was";
            }
            // One assert per case, even though the call as a whole still succeeds.
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Component provided to AddExistingComponentsToEntity already belongs to an entity" });
        }
    }

    // Scrubs an entity whose list holds components that do not fit, then one where they all do.
    // The first is changed and the second must come back as it was.
    TEST_F(EntityActionTest, ScrubbingMovesInvalidComponentsOffInactiveEntitiesOnly)
    {
        // Built as loaded data: every component on the entity's own list.
        auto loaded = std::make_unique<VQ::Entity>(VQ::EntityId(50), "Loaded");
        // Created straight on the entity before Init, so no service rule has been applied and
        // RequiresA sits on the own list without a provider.
        auto* requiresA = loaded->CreateComponent<RequiresA>();
        auto* hidden = loaded->CreateComponent<HiddenNeedsZ>();
        auto* providesB = loaded->CreateComponent<ProvidesB>();
        loaded->Init();
        VQ::Entity& entity = *loaded;
        m_entities.push_back(std::move(loaded));

        // The three components go three ways: RequiresA moves to pending, HiddenNeedsZ is removed,
        // and ProvidesB stays.
        const auto results = m_actions.ScrubEntity(&entity);
        EXPECT_EQ(results.m_nowPendingComponents, ComponentList{ requiresA });
        EXPECT_TRUE(results.m_nowValidComponents.empty());
        EXPECT_EQ(Own(entity), ComponentList{ providesB });
        EXPECT_NE(entity.FindComponent<VqToolsFramework::Components::EditorPendingCompositionComponent>(), nullptr)
            << "a pending list is created";
        EXPECT_EQ(Pending(entity), ComponentList{ requiresA });
        // The hidden component is on neither list now. Its pointer is not used after the scrub.
        EXPECT_EQ(entity.FindComponent<HiddenNeedsZ>(), nullptr);
        (void)hidden;
        // A single warning: the removal of the hidden component is reported, the move of RequiresA
        // to pending is not.
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_EQ(m_trace.Warnings()[0],
            "Editor: Built-in component 'Hidden Needs Z' from entity 'Loaded' [50] was removed during the load/reload/push process.\nThis is "
            "generally benign, and often results from upgrades of old data that contains duplicate or deprecated components");

        // An active entity whose components all fit changes nothing and is active again.
        VQ::Entity& active = MakeEntity(51, true);
        VQ::Component* const provides[] = { new ProvidesA() };
        ASSERT_TRUE(m_actions.AddExistingComponentsToEntityById(active.GetId(), provides));
        const auto unchanged = m_actions.ScrubEntity(&active);
        EXPECT_TRUE(unchanged.m_nowPendingComponents.empty());
        EXPECT_TRUE(unchanged.m_nowValidComponents.empty());
        // Scrubbing an active entity must give it back active, even when there was nothing to
        // move.
        EXPECT_EQ(active.GetState(), VQ::Entity::State::Active);
        EXPECT_EQ(Own(active), ComponentList{ provides[0] });
    }

    class UpdatingInstances : public VqToolsFramework::Prefab::InstanceUpdateExecutorInterface
    {
    public:
        void AddInstanceToQueue(VqToolsFramework::Prefab::InstanceOptionalReference) override {}
        void AddTemplateInstancesToQueue(VqToolsFramework::Prefab::TemplateId, VqToolsFramework::Prefab::InstanceOptionalConstReference) override {}
        bool UpdateTemplateInstancesInQueue() override { return true; }
        bool IsUpdatingTemplateInstancesInQueue() const override { return true; }
        void RemoveTemplateInstanceFromQueue(VqToolsFramework::Prefab::Instance*) override {}
        void QueueRootPrefabLoadedNotificationForNextPropagation() override {}
        void SetShouldPauseInstancePropagation(bool) override {}
    };

    TEST_F(EntityActionTest, ScrubbingEntitiesNotifiesForInitialisedOnesAndRecordsNoUndoDuringUndoOrPropagation)
    {
        VQ::Entity& ready = MakeEntity(60);
        // Constructed but not initialised, which is the state the notifications are expected to
        // skip.
        auto constructed = std::make_unique<VQ::Entity>(VQ::EntityId(61), "Constructed");
        VQ::Entity* constructedEntity = constructed.get();
        m_entities.push_back(std::move(constructed));

        // The null entry is passed over without failing the call, so three inputs give two
        // results.
        auto outcome = m_actions.ScrubEntities({ &ready, nullptr, constructedEntity });
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->size(), 2u) << "the constructed entity is scrubbed too";
        EXPECT_NE(constructedEntity->FindComponent<VqToolsFramework::Components::EditorPendingCompositionComponent>(), nullptr);
        // Entity 61 is scrubbed and has a result, but sends no notification because it was not
        // initialised.
        EXPECT_EQ(m_log.m_events, (std::vector<std::string>{ "about 60", "changed 60" }));
        EXPECT_EQ(m_host.m_log.front(), "begin Scrubbing entities");

        // The two situations in which no undo step may be recorded, each tested by itself: an undo
        // under way, or instances being propagated.
        struct Case
        {
            bool m_undoing;
            bool m_propagating;
        };
        for (const Case& c : { Case{ true, false }, Case{ false, true } })
        {
            m_host.m_undoing = c.m_undoing;
            // Made anew for each case and registered just for propagation. Registration stores its
            // address, so it has to be unregistered before it leaves scope.
            UpdatingInstances executor;
            if (c.m_propagating)
            {
                VQ::Interface<VqToolsFramework::Prefab::InstanceUpdateExecutorInterface>::Register(&executor);
            }
            EXPECT_EQ(m_actions.AreInstancesUpdated(), c.m_propagating);
            m_log.m_events.clear();
            m_host.m_log.clear();
            ASSERT_TRUE(m_actions.ScrubEntities({ &ready }));
            // Compared with the ordinary scrub above, "about 60" is missing and "changed 60"
            // remains, so listeners can still refresh.
            EXPECT_EQ(m_log.m_events, std::vector<std::string>{ "changed 60" });
            EXPECT_TRUE(m_host.m_log.empty()) << "no batch and nothing marked dirty";
            if (c.m_propagating)
            {
                VQ::Interface<VqToolsFramework::Prefab::InstanceUpdateExecutorInterface>::Unregister(&executor);
            }
            // Restored so that the propagation case does not also run as an undo.
            m_host.m_undoing = false;
        }
    }

    // Three refusals, each with its own message: a null entity, an active one, and one without a
    // pending list.
    TEST_F(EntityActionTest, PendingComponentsCannotBeAddedToANullOrActiveEntity)
    {
        VQ::Entity& active = MakeEntity(70, true, "Lamp");
        auto null = m_actions.AddPendingComponentsToEntity(nullptr);
        ASSERT_FALSE(null);
        EXPECT_EQ(null.error(), "Null passed to AddPendingComponentsToEntity, no components have been enabled");
        // The method does not deactivate the entity by itself; the caller has to do that before
        // the call and activate it again afterwards.
        auto activeOutcome = m_actions.AddPendingComponentsToEntity(&active);
        ASSERT_FALSE(activeOutcome);
        EXPECT_EQ(activeOutcome.error(),
            "AddPendingComponentsToEntity cannot run on activated entity 'Lamp' [70]. Calling function must handle deactivation/reactivation");
        // Inactive, so it gets past the activation check and fails on the missing list.
        // AddExistingComponentsToEntityById would create the list for such an entity; this method
        // does not.
        VQ::Entity bare(VQ::EntityId(71), "Bare");
        auto bareOutcome = m_actions.AddPendingComponentsToEntity(&bare);
        ASSERT_FALSE(bareOutcome);
        EXPECT_EQ(bareOutcome.error(),
            "AddPendingComponentsToEntity cannot run on entity 'Bare' [71] due to it missing the EditorPendingCompositionComponent.");
    }
} // namespace VqTest::EntityActions
