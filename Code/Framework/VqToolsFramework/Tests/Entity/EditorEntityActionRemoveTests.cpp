// Removing, enabling and disabling components of editor entities: what moves
// where, what is destroyed, ids kept across moves, the editing permission of
// the host, and the explanation of why a component is pending.

#include "EntityActionFixture.h"

#include <Common/PoisonFreedMemory.h>

#include <functional>
#include <utility>

namespace VqTest::EntityActions
{
    using ComponentList = VQ::Entity::ComponentArrayType;

    //! Counts destructions so a test can tell a destroyed component from a moved one.
    inline int& Destroyed()
    {
        // One counter serves all tests and is not reset between them. A test assigns 0 after its
        // setup and right before the call it measures.
        static int s_count = 0;
        return s_count;
    }

    // Being a `ProvidesA`, it satisfies `RequiresA` like the plain provider, while its destructor
    // makes its end observable. Other component types do not count, so an expected value of 1
    // speaks about this type alone.
    class CountedProvidesA : public ProvidesA
    {
    public:
        VQ_EDITOR_COMPONENT(CountedProvidesA, "{7A000000-0000-4000-8000-0000000000D1}", ProvidesA)
        ~CountedProvidesA() override { ++Destroyed(); }
    };

    //! Needs A, and its descriptor has something to tell users about each instance.
    class WarnsAndRequiresA : public RequiresA
    {
    public:
        // Type information and allocator are declared separately here because `CreateDescriptor`
        // must return the nested descriptor, whose override supplies the warnings.
        VQ_RTTI(WarnsAndRequiresA, "{7A000000-0000-4000-8000-0000000000D2}", RequiresA)
        VQ_CLASS_ALLOCATOR(WarnsAndRequiresA, VQ::ComponentAllocator)
        class Descriptor : public VqToolsFramework::Components::EditorComponentDescriptorDefault<WarnsAndRequiresA>
        {
        public:
            // The text carries the instance's own value, so a test can tell which instance was
            // asked: `m_value` 3 gives "value 3".
            void CollectWarnings(StringWarningArray& warnings, const VQ::Component* instance) const override
            {
                warnings.push_back("value " + std::to_string(static_cast<const WarnsAndRequiresA*>(instance)->m_value));
            }
        };
        static VQ::ComponentDescriptor* CreateDescriptor() { return new Descriptor(); }
        static void Reflect(VQ::ReflectContext*) {}
    };

    class EntityActionRemoveTest : public EntityActionTest
    {
    protected:
        EntityActionRemoveTest()
        {
            // Both types are local to these tests, so their descriptors are added to the fixture's
            // list before a test creates any entity.
            m_descriptors.push_back(CountedProvidesA::CreateDescriptor());
            m_descriptors.push_back(WarnsAndRequiresA::CreateDescriptor());
        }

        //! Places the components on a new entity through the action component.
        VQ::Entity& EntityWith(VQ::u64 id, std::initializer_list<VQ::Component*> components, bool activate = true)
        {
            VQ::Entity& entity = MakeEntity(id, activate);
            const ComponentList list(components);
            EXPECT_TRUE(m_actions.AddExistingComponentsToEntityById(entity.GetId(), list));
            // Tests compare the event list as a whole and look at the front of the host's log.
            // Entries from this setup would come first and break both.
            m_log.m_events.clear();
            m_host.m_log.clear();
            return entity;
        }
        static std::string Id(const VQ::Component* component) { return std::to_string(component->GetId()); }
    };

    // The requirer is not destroyed with its provider: it loses its service, moves to pending and
    // is reported in the outcome under the entity's id. The entity is active again once the call
    // returns.
    TEST_F(EntityActionRemoveTest, RemovingAProviderSendsWhatRequiredItToPendingAndDestroysTheRemovedComponent)
    {
        auto* provider = new CountedProvidesA();
        auto* requirer = new RequiresA();
        VQ::Entity& entity = EntityWith(5, { provider, requirer });
        ASSERT_EQ(Own(entity), (ComponentList{ provider, requirer }));
        // Taken as text now, since the removal destroys the provider and its id can no longer be
        // read when the events are compared.
        const std::string providerId = Id(provider);
        Destroyed() = 0;

        VQ::Component* const removed[] = { provider };
        auto outcome = m_actions.RemoveComponents(removed);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(Destroyed(), 1);
        EXPECT_EQ(outcome->at(entity.GetId()).m_nowPendingComponents, ComponentList{ requirer });
        EXPECT_TRUE(Own(entity).empty());
        EXPECT_EQ(Pending(entity), ComponentList{ requirer });
        EXPECT_EQ(entity.GetState(), VQ::Entity::State::Active);
        // The order matters to listeners: the announcement comes before the removal, and the
        // closing change notice after it.
        EXPECT_EQ(m_log.m_events, (std::vector<std::string>{ "about 5", "removed 5 " + providerId, "changed 5" }));
        EXPECT_EQ(m_host.m_log.front(), "begin Remove Component(s)");
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Removing the provider pushes the requirer to pending; removing the other component then
    // pushes nothing. The outcome has one entry per entity, so the second, empty result must not
    // replace the first. The notices carry one id per removed component, hence "6,6".
    TEST_F(EntityActionRemoveTest, RemovingTwoComponentsOfOneEntityKeepsTheFirstScrubAndListsTheEntityTwice)
    {
        auto* provider = new ProvidesA();
        auto* requirer = new RequiresA();
        auto* other = new ProvidesB();
        VQ::Entity& entity = EntityWith(6, { provider, requirer, other });
        VQ::Component* const removed[] = { provider, other };
        auto outcome = m_actions.RemoveComponents(removed);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->at(entity.GetId()).m_nowPendingComponents, ComponentList{ requirer }) << "the first removal's scrub";
        EXPECT_EQ(m_log.m_events.front(), "about 6,6");
        EXPECT_EQ(m_log.m_events.back(), "changed 6,6");
    }

    // Disabling the provider leaves the two components in different lists, so the single removal
    // call that follows has to find one among the pending and the other among the disabled.
    // Neither is on the entity itself at that point.
    TEST_F(EntityActionRemoveTest, RemovingAPendingOrADisabledComponentTakesItOutOfItsList)
    {
        auto* waiting = new RequiresA();
        auto* provider = new CountedProvidesA();
        VQ::Entity& entity = EntityWith(7, { waiting, provider });
        // The provider arrived after it: both are on the entity now. Disable the provider.
        VQ::Component* const disable[] = { provider };
        m_actions.DisableComponents(disable);
        ASSERT_EQ(Disabled(entity), ComponentList{ provider });
        ASSERT_EQ(Pending(entity), ComponentList{ waiting });

        Destroyed() = 0;
        VQ::Component* const removed[] = { waiting, provider };
        ASSERT_TRUE(m_actions.RemoveComponents(removed));
        EXPECT_TRUE(Pending(entity).empty());
        EXPECT_TRUE(Disabled(entity).empty());
        // The waiting component is a plain `RequiresA` and has no counter, so its destruction does
        // not show in this number.
        EXPECT_EQ(Destroyed(), 1) << "the disabled provider is destroyed";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The same pointers are compared throughout, so this checks that the component object is moved
    // and not recreated. Enabling the provider also brings the requirer back from pending without
    // a call of its own.
    TEST_F(EntityActionRemoveTest, DisablingAndEnablingMovesAComponentAndGivesItBackItsId)
    {
        auto* provider = new ProvidesA();
        auto* requirer = new RequiresA();
        VQ::Entity& entity = EntityWith(8, { provider, requirer });
        const std::string providerId = Id(provider);

        VQ::Component* const moved[] = { provider };
        m_actions.DisableComponents(moved);
        EXPECT_EQ(Disabled(entity), ComponentList{ provider });
        EXPECT_EQ(Pending(entity), ComponentList{ requirer }) << "what needed the provider waits";
        EXPECT_EQ(Own(entity), ComponentList{});
        EXPECT_EQ(Id(provider), providerId);
        EXPECT_EQ(entity.GetState(), VQ::Entity::State::Active);

        m_actions.EnableComponents(moved);
        EXPECT_TRUE(Disabled(entity).empty());
        EXPECT_EQ(Own(entity), (ComponentList{ provider, requirer }));
        EXPECT_EQ(Id(provider), providerId);
        // Two entries in all: the requirer's trip to pending and back is not announced as a
        // disabling or an enabling, because it was a consequence and not what the caller asked
        // for.
        EXPECT_EQ(m_log.m_events, (std::vector<std::string>{ "disabled 8 " + providerId, "enabled 8 " + providerId }));
        EXPECT_EQ(m_host.m_log.front(), "begin Disable Component(s)");
    }

    TEST_F(EntityActionRemoveTest, EnablingAComponentWhoseRequirementIsMissingLeavesItPending)
    {
        auto* requirer = new RequiresA();
        auto* provider = new ProvidesA();
        VQ::Entity& entity = EntityWith(9, { provider, requirer });
        // Both are disabled, so that enabling the requirer alone finds no active provider. A
        // provider on the disabled list does not count as offering its service.
        VQ::Component* const both[] = { requirer, provider };
        m_actions.DisableComponents(both);
        ASSERT_EQ(Disabled(entity).size(), 2u);

        m_log.m_events.clear();
        VQ::Component* const enable[] = { requirer };
        m_actions.EnableComponents(enable);
        EXPECT_EQ(Pending(entity), ComponentList{ requirer });
        EXPECT_EQ(Disabled(entity), ComponentList{ provider });
        // The enabling is announced even though the component ends up pending: the event tells
        // that it left the disabled list, not that it is running.
        EXPECT_EQ(m_log.m_events, std::vector<std::string>{ "enabled 9 " + Id(requirer) });
    }

    TEST_F(EntityActionRemoveTest, WithoutEditingPermissionNothingChangesButRemovalStillNotifies)
    {
        auto* provider = new ProvidesA();
        VQ::Entity& entity = EntityWith(10, { provider });
        // Withdrawn after the setup, so the provider is already in place when the three calls are
        // refused.
        m_host.m_canEdit = false;
        VQ::Component* const components[] = { provider };
        // A refused removal still yields a successful outcome, so success alone does not mean that
        // something was removed.
        ASSERT_TRUE(m_actions.RemoveComponents(components));
        m_actions.DisableComponents(components);
        m_actions.EnableComponents(components);
        EXPECT_EQ(Own(entity), ComponentList{ provider });
        // The removal sends its opening and closing notices without a "removed 10" entry between
        // them. The refused disabling and enabling add nothing.
        EXPECT_EQ(m_log.m_events, (std::vector<std::string>{ "about 10", "changed 10" }));
    }

    TEST_F(EntityActionRemoveTest, AComponentNoListHoldsIsAssertedAndStaysTheCallers)
    {
        VQ::Entity& entity = MakeEntity(11);
        // This component lives on the stack, so the call must not delete it. It is destroyed
        // normally when the test ends.
        ProvidesA stray;
        EXPECT_FALSE(m_actions.RemoveComponentFromEntityAndContainers(&entity, &stray));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Component being removed was not on the entity, pending, or disabled lists." });
    }

    // A component that names the entity but that none of its places holds is the caller's: listed pending or
    // disabled, it would have two owners.
    TEST_F(EntityActionRemoveTest, EnablingOrDisablingAComponentNoPlaceHoldsLeavesItTheCallers)
    {
        VQ::Entity& entity = EntityWith(14, { new ProvidesB() });
        for (const bool enabling : { true, false })
        {
            SCOPED_TRACE(enabling ? "enabling" : "disabling");
            // The expected list below holds exactly one assert, so the one from the enabling pass
            // must be gone before the disabling pass.
            m_trace.Clear();
            auto stray = std::make_unique<ProvidesA>();
            // Makes the component name the entity although none of the entity's lists holds it.
            // The `unique_ptr` remains its sole owner, and a list that took it in would delete it
            // a second time.
            stray->SetEntity(&entity);
            VQ::Component* const moved[] = { stray.get() };
            if (enabling)
            {
                m_actions.EnableComponents(moved);
            }
            else
            {
                m_actions.DisableComponents(moved);
            }
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Component being removed was not on the entity, pending, or disabled lists." });
            EXPECT_TRUE(Pending(entity).empty());
            EXPECT_TRUE(Disabled(entity).empty());
            // The one component is the `ProvidesB` from the setup; a count of 2 would mean that
            // the stray had been taken in.
            EXPECT_EQ(Own(entity).size(), 1u);
            EXPECT_EQ(entity.GetState(), VQ::Entity::State::Active);
            // Ends the link to the entity before the `unique_ptr` deletes the component at the end
            // of the pass.
            stray->SetEntity(nullptr);
        }
    }

    TEST_F(EntityActionRemoveTest, DisablingOnAnEntityWithoutADisabledListLeavesTheComponentInPlace)
    {
        // Built by hand to have a pending list but no disabled one.
        auto bare = std::make_unique<VQ::Entity>(VQ::EntityId(12), "Bare");
        bare->CreateComponent<VqToolsFramework::Components::EditorPendingCompositionComponent>();
        bare->Init();
        // Bound before the move below, and still valid after it: moving the `unique_ptr` hands
        // over ownership and leaves the entity at its address.
        VQ::Entity& entity = *bare;
        m_entities.push_back(std::move(bare));
        VQ::Component* const added[] = { new ProvidesA() };
        auto outcome = m_actions.AddExistingComponentsToEntityById(entity.GetId(), added);
        ASSERT_TRUE(outcome);
        VQ::Component* provider = outcome->m_validComponents.at(0);

        VQ::Component* const disable[] = { provider };
        m_actions.DisableComponents(disable);
        // The destination has to be there before the component is taken off the entity. Otherwise
        // it would end up in no list, with nobody owning it.
        EXPECT_EQ(Own(entity), ComponentList{ provider });
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "Editor: Component 'Provides A' of entity 'Bare' [12] was left in place: the entity has no disabled list to receive it." });
    }

    // The two needs of `needsBoth` end in different places: A is offered by another pending
    // component, so that component is named, while B is offered by nobody and is listed as
    // unprovided. A service goes unlisted as unprovided even if its provider is itself waiting.
    TEST_F(EntityActionRemoveTest, PendingInfoNamesProvidersAmongPendingComponentsAndServicesNobodyProvides)
    {
        auto* needsBoth = new RequiresAAndB();
        VQ::Entity& entity = EntityWith(13, { needsBoth }, false);
        // A provider of A that cannot join either: it is held pending by hand.
        auto* pendingProvider = new ProvidesA();
        pendingProvider->SetSerializedIdentifier("HeldProvider");
        pendingProvider->SetEntity(&entity);
        // Goes straight to the entity's pending list by its id, past the action component. That
        // call might have placed the provider on the entity and so satisfied A.
        VqToolsFramework::EditorPendingCompositionRequestBus::Event(
            entity.GetId(), &VqToolsFramework::EditorPendingCompositionRequests::AddPendingComponent, pendingProvider);

        const auto info = m_actions.GetPendingComponentInfo(needsBoth);
        EXPECT_EQ(info.m_providingPendingComponents, ComponentList{ pendingProvider });
        EXPECT_EQ(info.m_unprovidedServices, (VQStd::vector<VQ::ComponentServiceType>{ VQ::Crc32("B") }));
        EXPECT_TRUE(info.m_incompatibleEntityComponents.empty());

        // A component on the entity's own list, a null one and one without an entity give nothing to explain.
        VQ::Entity& other = EntityWith(14, { new ProvidesB() });
        // The cast gives both elements the same type; with a bare `nullptr` the braced list's
        // element type could not be deduced.
        for (const VQ::Component* component : { Own(other).at(0), static_cast<VQ::Component*>(nullptr) })
        {
            const auto empty = m_actions.GetPendingComponentInfo(component);
            EXPECT_TRUE(empty.m_providingPendingComponents.empty() && empty.m_unprovidedServices.empty() &&
                empty.m_incompatibleServiceIds.empty() && empty.m_incompatibleEntityComponents.empty() && empty.m_warningTexts.empty());
        }
        EXPECT_EQ(m_actions.GetComponentName(needsBoth), "Requires A And B");
    }

    // Warnings do not depend on where the component is. The pending one reports its missing
    // service A along with "value 3"; the placed one reports "value 4" and nothing about services.
    TEST_F(EntityActionRemoveTest, PendingInfoCarriesTheDescriptorsWarningsForPendingAndPlacedComponents)
    {
        auto* pending = new WarnsAndRequiresA();
        pending->m_value = 3;
        EntityWith(15, { pending }, false);
        const auto pendingInfo = m_actions.GetPendingComponentInfo(pending);
        EXPECT_EQ(pendingInfo.m_warningTexts, VQStd::vector<VQStd::string>{ "value 3" });
        EXPECT_EQ(pendingInfo.m_unprovidedServices, (VQStd::vector<VQ::ComponentServiceType>{ VQ::Crc32("A") }));

        // Once its service is there it is no longer pending, and only the warnings are left to tell.
        auto* placed = new WarnsAndRequiresA();
        placed->m_value = 4;
        EntityWith(16, { new ProvidesA(), placed }, false);
        const auto placedInfo = m_actions.GetPendingComponentInfo(placed);
        EXPECT_EQ(placedInfo.m_warningTexts, VQStd::vector<VQStd::string>{ "value 4" });
        EXPECT_TRUE(placedInfo.m_unprovidedServices.empty() && placedInfo.m_providingPendingComponents.empty());
    }

    //! Removes the given components when it hears that the trigger was removed or disabled, as an inspector that
    //! tidies up after a change may.
    class RemovesOnChange : public VqToolsFramework::EntityCompositionNotificationBus::Handler
    {
    public:
        // Listens from construction to destruction. The victims are held as raw pointers, so they
        // must still exist when the trigger's notification arrives.
        RemovesOnChange(VqToolsFramework::Components::EditorEntityActionComponent& actions, VQ::ComponentId trigger, ComponentList victims)
            : m_actions(actions)
            , m_trigger(trigger)
            , m_victims(std::move(victims))
        {
            BusConnect();
        }
        ~RemovesOnChange() override { BusDisconnect(); }
        void OnEntityComponentRemoved(const VQ::EntityId&, const VQ::ComponentId& id) override { RemoveFor(id); }
        void OnEntityComponentDisabled(const VQ::EntityId&, const VQ::ComponentId& id) override { RemoveFor(id); }

    private:
        void RemoveFor(VQ::ComponentId id)
        {
            if (id == m_trigger && !m_victims.empty())
            {
                // Empties the member before the nested removal, because that call sends
                // notifications of its own that arrive at this same listener. It therefore acts
                // once.
                const ComponentList victims = std::exchange(m_victims, {});
                m_actions.RemoveComponents(victims);
            }
        }
        VqToolsFramework::Components::EditorEntityActionComponent& m_actions;
        VQ::ComponentId m_trigger;
        ComponentList m_victims;
    };

    // A listener of a removal or of a disabling may remove components itself, later ones of the same call among
    // them: those are gone by the time the call comes to them, and are neither touched nor destroyed a second time.
    TEST_F(EntityActionRemoveTest, AListenerMayRemoveComponentsTheCallHasStillToRemove)
    {
        // Freed memory that kept its old contents could let a late read of the second component
        // pass unnoticed. The poison covers both passes of the loop.
        VqTest::ScopedFreedMemoryPoison poison;
        for (const bool disabling : { false, true })
        {
            SCOPED_TRACE(disabling ? "disabling" : "removing");
            auto* first = new CountedProvidesA();
            auto* second = new ProvidesB();
            // The entity of the first pass is still held by the fixture, so the second pass needs
            // an id of its own.
            VQ::Entity& entity = EntityWith(disabling ? 8 : 7, { first, second });
            RemovesOnChange listener(m_actions, first->GetId(), ComponentList{ second });
            Destroyed() = 0;
            // The order is what sets up the case: the notification for the first component removes
            // the second before the outer call reaches it.
            VQ::Component* const changed[] = { first, second };
            if (disabling)
            {
                m_actions.DisableComponents(changed);
                // The first component was disabled and survives; the second, removed by the
                // listener, must not turn up in this list even though the call named it.
                EXPECT_EQ(Disabled(entity), ComponentList{ first });
            }
            else
            {
                ASSERT_TRUE(m_actions.RemoveComponents(changed));
                EXPECT_EQ(Destroyed(), 1);
            }
            EXPECT_TRUE(Own(entity).empty());
            EXPECT_TRUE(Pending(entity).empty());
            EXPECT_EQ(entity.GetState(), VQ::Entity::State::Active);
        }
    }

    // Runs its callback at the first removal, disabling or enabling it hears of, whichever entity
    // or component that concerns. It must therefore be created after any setup that sends such
    // notifications.
    class DestroysOnChange : public VqToolsFramework::EntityCompositionNotificationBus::Handler
    {
    public:
        explicit DestroysOnChange(std::function<void()> destroy)
            : m_destroy(std::move(destroy))
        {
            BusConnect();
        }
        ~DestroysOnChange() override { BusDisconnect(); }
        void OnEntityComponentRemoved(const VQ::EntityId&, const VQ::ComponentId&) override { Fire(); }
        void OnEntityComponentDisabled(const VQ::EntityId&, const VQ::ComponentId&) override { Fire(); }
        void OnEntityComponentEnabled(const VQ::EntityId&, const VQ::ComponentId&) override { Fire(); }

    private:
        void Fire()
        {
            if (m_destroy)
            {
                // The function is moved out of the member before it runs, and the temporary lives
                // until the call returns. A notification sent while the entity is being destroyed
                // then finds the member empty and does not run it again.
                std::exchange(m_destroy, nullptr)();
            }
        }
        std::function<void()> m_destroy;
    };

    // A listener of a removal, a disabling or an enabling may destroy the entity, and its components with it:
    // the call goes on without reading the entity or its later components, which once crashed it.
    TEST_F(EntityActionRemoveTest, AListenerMayDestroyTheEntityWhoseComponentsTheCallChanges)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        enum class Change { Remove, Disable, Enable };
        for (const Change change : { Change::Remove, Change::Disable, Change::Enable })
        {
            SCOPED_TRACE(static_cast<int>(change));
            auto* first = new CountedProvidesA();
            auto* second = new ProvidesB();
            // Each kind of change gets its own entity: 20 for removing, 21 for disabling and 22
            // for enabling.
            VQ::Entity& entity = EntityWith(20 + static_cast<VQ::u64>(change), { first, second });
            VQ::Component* const changed[] = { first, second };
            // Enabling needs components that are already disabled. This happens before the
            // listener exists, otherwise this disabling would already destroy the entity.
            if (change == Change::Enable)
            {
                m_actions.DisableComponents(changed);
                ASSERT_EQ(Disabled(entity).size(), 2u);
            }
            // Copied out because the entity is gone after the call, and from then on the `entity`
            // reference and the component pointers must not be used.
            const VQ::EntityId id = entity.GetId();
            // The fixture's list owns the entities, so erasing the entry destroys the entity in
            // the middle of the notification, while the outer call is still working through its
            // components.
            DestroysOnChange listener([this, id] { std::erase_if(m_entities, [id](const auto& owned) { return owned->GetId() == id; }); });
            Destroyed() = 0;
            switch (change)
            {
            case Change::Remove:
                EXPECT_TRUE(m_actions.RemoveComponents(changed));
                break;
            case Change::Disable:
                m_actions.DisableComponents(changed);
                break;
            case Change::Enable:
                m_actions.EnableComponents(changed);
                break;
            }
            EXPECT_EQ(Destroyed(), 1) << "the first component is destroyed once, by the entity or as removed";
            // Confirms that the listener really fired. Without it, a call that sent no
            // notification could pass the test with the entity intact.
            ASSERT_TRUE(std::none_of(m_entities.begin(), m_entities.end(), [id](const auto& owned) { return owned->GetId() == id; }));
        }
        // The component goes on working for other entities.
        auto* later = new CountedProvidesA();
        // The earlier listeners went out of scope with their loop passes, so this removal runs
        // undisturbed and shows that no state from the interrupted calls is left behind in the
        // action component.
        VQ::Entity& other = EntityWith(30, { later });
        VQ::Component* const removed[] = { later };
        EXPECT_TRUE(m_actions.RemoveComponents(removed));
        EXPECT_TRUE(Own(other).empty());
    }
} // namespace VqTest::EntityActions
