/*
 * Checks how the metadata entity context registers, looks up and forgets slice metadata entities,
 * and what it announces while doing so. A test first describes an entity's associations on the
 * info bus, then registers it either by a direct call or by broadcasting the slice runtime's
 * event. The direct calls work on a context that was not activated, whereas the broadcasts need
 * Activate first. Results are read from the lookups by id, editor entity and slice address, from
 * the text log of notifications, and from the asserts the base fixture captures. The fixture owns
 * the entities; the context only refers to them.
 */
#include "Slice/SliceWorld.h"

#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>
#include <VqToolsFramework/Slice/SliceMetadataEntityContextComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorDisabledCompositionComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorPendingCompositionComponent.h>

#include <Support/LifecycleMatrix.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VqSliceTest;
    using VqToolsFramework::SliceMetadataEntityContextComponent;
    namespace Components = VqToolsFramework::Components;

    //! Answers, per metadata entity, its associated editor entities and its parent metadata entity.
    class MetadataInfoStandIn : public VQ::SliceMetadataInfoRequestBus::MultiHandler
    {
    public:
        // Without an id, this leaves every address that Describe connected to.
        ~MetadataInfoStandIn() override { BusDisconnect(); }
        // Call this before the entity is registered, since its associations are asked for over
        // this bus. The tables are filled before connecting, so a connected id has its data ready.
        // Describing an id again replaces its data; leaving out the parent stores an invalid id,
        // meaning no parent.
        void Describe(VQ::EntityId id, VQ::SliceMetadataEntityIdSet associated, VQ::EntityId parent = VQ::EntityId())
        {
            m_associated[id] = std::move(associated);
            m_parents[id] = parent;
            BusConnect(id);
        }
        // One object answers for many entities, and the current bus id tells which of them is
        // being asked about. That id exists only while an event is being dispatched, so these two
        // methods cannot be called directly.
        void GetAssociatedEntities(VQ::SliceMetadataEntityIdSet& out) override { out = m_associated[*VQ::SliceMetadataInfoRequestBus::GetCurrentBusId()]; }
        VQ::EntityId GetParentId() override { return m_parents[*VQ::SliceMetadataInfoRequestBus::GetCurrentBusId()]; }
        // The remaining queries have fixed answers that take no account of what Describe stored.
        bool IsAssociated(VQ::EntityId) override { return false; }
        void GetChildIDs(VQStd::unordered_set<VQ::EntityId>&) override {}
        VQ::u64 GetAssociationCount() override { return 0; }
        std::map<VQ::EntityId, VQ::SliceMetadataEntityIdSet> m_associated;
        std::map<VQ::EntityId, VQ::EntityId> m_parents;
    };

    //! Every context notification as text; "unregistered" also says whether the entity was still found.
    class ContextLog : public VqToolsFramework::SliceMetadataEntityContextNotificationBus::Handler
    {
    public:
        // Connects at once, so the log holds only what happens after its construction. The context
        // is kept by reference and has to outlive the log.
        explicit ContextLog(SliceMetadataEntityContextComponent& context)
            : m_context(context)
        {
            BusConnect();
        }
        ~ContextLog() override { BusDisconnect(); }
        void OnMetadataContextReset() override { m_log.push_back("reset"); }
        void OnMetadataEntityRegistered(VQ::EntityId id) override { m_log.push_back("registered " + std::to_string(VQ::u64(id))); }
        void OnMetadataEntityUnregistered(const VQ::EntityId& id) override
        {
            // The lookup is made from inside the notification. It therefore records whether a
            // listener can still reach the entity at the moment it is told of the removal.
            m_log.push_back("unregistered " + std::to_string(VQ::u64(id)) + (m_context.GetMetadataEntity(id) ? " found" : " gone"));
        }
        SliceMetadataEntityContextComponent& m_context;
        std::vector<std::string> m_log;
    };

    class SliceMetadataEntityContextTest : public SliceWorld
    {
    protected:
        void SetUp() override
        {
            // Comes first because the reflection below needs the application's serialize context.
            SliceWorld::SetUp();
            VQ::SerializeContext& serialize = m_app.Serialize();
            Components::EditorComponentBase::Reflect(&serialize);
            Components::EditorEntitySortComponent::Reflect(&serialize);
            Components::EditorPendingCompositionComponent::Reflect(&serialize);
            Components::EditorDisabledCompositionComponent::Reflect(&serialize);
            Components::EditorInspectorComponent::Reflect(&serialize);
            // Registration adds required components to the entity, so their types need reflection
            // and descriptors before a test registers anything. These four match the number of
            // types that GetRequiredComponentTypes adds in the first test.
            m_descriptors = { Components::EditorEntitySortComponent::CreateDescriptor(),
                Components::EditorPendingCompositionComponent::CreateDescriptor(),
                Components::EditorDisabledCompositionComponent::CreateDescriptor(), Components::EditorInspectorComponent::CreateDescriptor() };
            m_address = Instantiate(m_door);
        }
        void TearDown() override
        {
            // The order matters: the entities still hold components of the types whose descriptors
            // are released last, so they are destroyed first, then the slice world, then the
            // descriptors.
            m_entities.clear();
            SliceWorld::TearDown();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }
        VQ::Entity& MakeMetadata(VQ::u64 id)
        {
            // Each entity has its own allocation, so a reference returned earlier stays valid when
            // the vector grows. The caller picks the id, and a test can reuse one after clearing
            // the vector.
            m_entities.push_back(std::make_unique<VQ::Entity>(VQ::EntityId(id), "metadata"));
            return *m_entities.back();
        }

        std::vector<VQ::ComponentDescriptor*> m_descriptors;
        Address m_address;
        // Declared before the context and so destroyed after it, which keeps the answers available
        // for the context's whole life.
        MetadataInfoStandIn m_info;
        SliceMetadataEntityContextComponent m_context;
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
    };

    TEST_F(SliceMetadataEntityContextTest, ARegisteredEntityIsCompletedActivatedAndFoundEveryWay)
    {
        ContextLog log(m_context);
        VQ::Entity& metadata = MakeMetadata(900);
        m_info.Describe(metadata.GetId(), { VQ::EntityId(10), VQ::EntityId(11) });
        m_context.AddMetadataEntityToContext(m_address, metadata);

        // The entity was only constructed by the test, so registration itself brought it to the
        // active state.
        EXPECT_EQ(metadata.GetState(), VQ::Entity::State::Active);
        // Two made-up ids are in the vector beforehand, to show that the call appends and does not
        // clear: 2 + 4 = 6.
        VQStd::vector<VQ::Uuid> required = { VQ::Uuid::CreateName("a"), VQ::Uuid::CreateName("b") };
        m_context.GetRequiredComponentTypes(required);
        ASSERT_EQ(required.size(), 6u);
        // Starts at 2 to pass over the made-up ids, for which the entity has no component.
        for (std::size_t i = 2; i < required.size(); ++i)
        {
            EXPECT_NE(metadata.FindComponent(required[i]), nullptr) << i;
        }
        EXPECT_TRUE(m_context.IsSliceMetadataEntity(VQ::EntityId(900)));
        EXPECT_EQ(m_context.GetMetadataEntity(VQ::EntityId(900)), &metadata);
        // Asks with the second associated id, so a context that recorded only one editor entity
        // could fail here.
        EXPECT_EQ(m_context.GetMetadataEntityIdFromEditorEntity(VQ::EntityId(11)), VQ::EntityId(900));
        EXPECT_EQ(m_context.GetMetadataEntityIdFromSliceAddress(m_address), VQ::EntityId(900));
        VqFramework::EntityContextId owner;
        // This bus is addressed by entity id, so an answer means that something is connected for
        // entity 900 and names this context as the owner.
        VqFramework::EntityIdContextQueryBus::EventResult(owner, VQ::EntityId(900), &VqFramework::EntityIdContextQueries::GetOwningContextId);
        EXPECT_EQ(owner, m_context.GetSliceMetadataEntityContextId());
        EXPECT_EQ(log.m_log, std::vector<std::string>{ "registered 900" });
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SliceMetadataEntityContextTest, TheLastRegistrationWinsAndAChildInstanceIsNoAddress)
    {
        ContextLog log(m_context);
        VQ::Entity& first = MakeMetadata(900);
        VQ::Entity& second = MakeMetadata(901);
        m_info.Describe(first.GetId(), { VQ::EntityId(10) });
        // Both entities claim editor entity 10, and the second names the first as its parent.
        m_info.Describe(second.GetId(), { VQ::EntityId(10) }, first.GetId());
        m_context.AddMetadataEntityToContext(m_address, first);
        // Registering twice is tolerated: the listeners are told again, and the only complaint is
        // about adding components to an active entity.
        m_context.AddMetadataEntityToContext(m_address, first);
        // The entity is registered without a slice address, so it is found by id and by editor
        // entity, but not by address.
        m_context.AddMetadataEntityToContext(Address(), second);
        EXPECT_EQ(log.m_log, (std::vector<std::string>{ "registered 900", "registered 900", "registered 901" }));
        EXPECT_EQ(m_context.GetMetadataEntityIdFromEditorEntity(VQ::EntityId(10)), VQ::EntityId(901));
        // The empty address was passed to a registration, yet it must not have become a key. This
        // failed lookup is the source of the second assert in the list below.
        EXPECT_FALSE(m_context.GetMetadataEntityIdFromSliceAddress(Address()).IsValid());
        // The second registration finds the entity already active.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Unable to add required components to already active entities",
                                         "Metadata Entity For Slice Address Not Found" }));
    }

    TEST_F(SliceMetadataEntityContextTest, RemovalsAndResetsForgetEntitiesWithoutTouchingThem)
    {
        ContextLog log(m_context);
        VQ::Entity& metadata = MakeMetadata(900);
        m_info.Describe(metadata.GetId(), { VQ::EntityId(10) });
        m_context.AddMetadataEntityToContext(m_address, metadata);

        // Three removals lead to one notification. The repeated one and the one for the unknown id
        // 123 do nothing.
        m_context.RemoveMetadataEntityFromContext(VQ::EntityId(900));
        m_context.RemoveMetadataEntityFromContext(VQ::EntityId(900));
        m_context.RemoveMetadataEntityFromContext(VQ::EntityId(123));
        EXPECT_EQ(log.m_log, (std::vector<std::string>{ "registered 900", "unregistered 900 found" }));
        EXPECT_FALSE(m_context.IsSliceMetadataEntity(VQ::EntityId(900)));
        EXPECT_FALSE(m_context.GetMetadataEntityIdFromEditorEntity(VQ::EntityId(10)).IsValid());
        // Forgetting an entity does not deactivate it, as its lifetime belongs to someone else.
        EXPECT_EQ(metadata.GetState(), VQ::Entity::State::Active);

        m_context.AddMetadataEntityToContext(m_address, metadata);
        m_context.ResetContext();
        EXPECT_FALSE(m_context.IsSliceMetadataEntity(VQ::EntityId(900)));
        m_context.RemoveMetadataEntityFromContext(VQ::EntityId(900));
        // The removal after the reset found nothing to remove, so it added no line and "reset" is
        // still the last entry.
        EXPECT_EQ(log.m_log.back(), "reset");
    }

    //! Runs a reaction once, from inside the first unregistration it hears.
    class ReactingLog : public ContextLog
    {
    public:
        using ContextLog::ContextLog;
        void OnMetadataEntityUnregistered(const VQ::EntityId& id) override
        {
            // Logged before the reaction runs, so whatever the reaction causes appears after this
            // line.
            ContextLog::OnMetadataEntityUnregistered(id);
            // Empties the member before the call. A reaction that leads to another unregistration
            // would otherwise start itself again from within, without end.
            if (auto react = std::exchange(m_react, {}))
            {
                react(id);
            }
        }
        std::function<void(VQ::EntityId)> m_react;
    };

    TEST_F(SliceMetadataEntityContextTest, AListenerOfARemovalMayRemoveOrRegisterTheSameEntityAgain)
    {
        VQ::Entity& metadata = MakeMetadata(900);
        m_info.Describe(metadata.GetId(), { VQ::EntityId(10) });
        struct Case
        {
            const char* m_name;
            bool m_registerAgain;
            std::vector<std::string> m_log;
        };
        const Case cases[] = {
            { "remove again", false, { "unregistered 900 found" } },
            { "register again", true, { "unregistered 900 found", "registered 900" } },
        };
        for (const Case& c : cases)
        {
            // Registered before the log exists, so this registration does not appear in the
            // expected lines. In the second round the entity is already active.
            m_context.AddMetadataEntityToContext(m_address, metadata);
            ReactingLog log(m_context);
            // The lambda holds references to the case and the entity, both of which outlive the
            // log.
            log.m_react = [&](VQ::EntityId id)
            {
                c.m_registerAgain ? m_context.AddMetadataEntityToContext(m_address, metadata) : m_context.RemoveMetadataEntityFromContext(id);
            };
            m_context.RemoveMetadataEntityFromContext(VQ::EntityId(900));
            // A nested removal must not announce a second time. A nested registration must survive
            // the rest of the outer removal, which may not erase, once its listeners return, what
            // one of them has just put in.
            EXPECT_EQ(log.m_log, c.m_log) << c.m_name;
            // Every table tells the same story: registered in all of them, or in none.
            EXPECT_EQ(m_context.IsSliceMetadataEntity(VQ::EntityId(900)), c.m_registerAgain) << c.m_name;
            EXPECT_EQ(m_context.GetMetadataEntityIdFromEditorEntity(VQ::EntityId(10)).IsValid(), c.m_registerAgain) << c.m_name;
            // Undoes the registration left by "register again", and does nothing after "remove
            // again". The reaction has been used up by now and does not run a second time.
            m_context.RemoveMetadataEntityFromContext(VQ::EntityId(900));
        }
    }

    TEST_F(SliceMetadataEntityContextTest, RemovingAnEntityRegisteredForTwoInstancesForgetsBothAddresses)
    {
        VQ::Entity& metadata = MakeMetadata(900);
        m_info.Describe(metadata.GetId(), { VQ::EntityId(10) });
        // A second instance of the same slice has an address of its own.
        const Address other = Instantiate(m_door);
        m_context.AddMetadataEntityToContext(m_address, metadata);
        m_context.AddMetadataEntityToContext(other, metadata);
        // Shows that the second address was really recorded; without this the checks after the
        // removal could pass for an address that was never entered.
        ASSERT_EQ(m_context.GetMetadataEntityIdFromSliceAddress(other), VQ::EntityId(900));

        m_context.RemoveMetadataEntityFromContext(VQ::EntityId(900));
        for (const Address& address : { m_address, other })
        {
            EXPECT_FALSE(m_context.GetMetadataEntityIdFromSliceAddress(address).IsValid()) << "no address leads to a removed entity";
        }
    }

    TEST_F(SliceMetadataEntityContextTest, TheSliceRuntimesAnnouncementsRegisterAndRemoveWhileActive)
    {
        // Connects the context to the buses; before this, the broadcasts below would not reach it.
        m_context.Activate();
        VQ::Entity& metadata = MakeMetadata(900);
        // An empty association set is allowed: the entity is registered although no editor entity
        // leads to it.
        m_info.Describe(metadata.GetId(), {});
        VQ::SliceInstanceNotificationBus::Broadcast(&VQ::SliceInstanceEvents::OnMetadataEntityCreated, m_address, metadata);
        // Starts as false, so the check also fails when nobody answers on the request bus.
        bool registered = false;
        VqToolsFramework::SliceMetadataEntityContextRequestBus::BroadcastResult(
            registered, &VqToolsFramework::SliceMetadataEntityContextRequests::IsSliceMetadataEntity, VQ::EntityId(900));
        EXPECT_TRUE(registered);
        // Unlike creation and destruction, which are broadcast, this event is sent to the metadata
        // entity's own id. The context has to listen at that address once it has registered the
        // entity.
        VQ::SliceMetadataInfoNotificationBus::Event(VQ::EntityId(900), &VQ::SliceMetadataInfoNotifications::OnMetadataDependenciesRemoved);
        EXPECT_FALSE(m_context.IsSliceMetadataEntity(VQ::EntityId(900)));

        // Puts the entity back so that the second way of removal, the destruction broadcast, has
        // something to remove.
        m_context.AddMetadataEntityToContext(m_address, metadata);
        VQ::SliceInstanceNotificationBus::Broadcast(&VQ::SliceInstanceEvents::OnMetadataEntityDestroyed, VQ::EntityId(900));
        EXPECT_FALSE(m_context.IsSliceMetadataEntity(VQ::EntityId(900)));
        m_context.Deactivate();
        EXPECT_FALSE(VqToolsFramework::SliceMetadataEntityContextRequestBus::HasHandlers());
    }
    // An inactive context hears none of the slice runtime's announcements, so it cannot keep its tables true:
    // an entity destroyed meanwhile must not be handed out, nor still report this context as its owner.
    TEST_F(SliceMetadataEntityContextTest, AContextActivatedAgainKnowsNoEntityRegisteredBeforeItsDeactivation)
    {
        m_context.Activate();
        VQ::Entity& metadata = MakeMetadata(900);
        m_info.Describe(metadata.GetId(), { VQ::EntityId(10) });
        VQ::SliceInstanceNotificationBus::Broadcast(&VQ::SliceInstanceEvents::OnMetadataEntityCreated, m_address, metadata);
        // Without a proven first registration, the lookups after the second activation would show
        // nothing.
        ASSERT_TRUE(m_context.IsSliceMetadataEntity(VQ::EntityId(900)));
        m_context.Deactivate();
        m_entities.clear(); // the slice runtime destroys the instance's metadata entity; nobody listens
        VQ::SliceInstanceNotificationBus::Broadcast(&VQ::SliceInstanceEvents::OnMetadataEntityDestroyed, VQ::EntityId(900));
        m_context.Activate();

        // A stale table entry would hand out a pointer to the entity destroyed above.
        EXPECT_EQ(m_context.GetMetadataEntity(VQ::EntityId(900)), nullptr);
        EXPECT_EQ(m_context.GetMetadataEntityIdFromEditorEntity(VQ::EntityId(10)), VQ::EntityId());
        // The ownership answer is a bus connection separate from the lookups, so it needs its own
        // check.
        EXPECT_FALSE(VqFramework::EntityIdContextQueryBus::HasHandlers(VQ::EntityId(900)));

        // A new object under the old id. Its description from the start of the test still stands,
        // so it needs no second Describe.
        VQ::Entity& again = MakeMetadata(900);
        VQ::SliceInstanceNotificationBus::Broadcast(&VQ::SliceInstanceEvents::OnMetadataEntityCreated, m_address, again);
        // Compares addresses, because the id alone could not tell the new entity from the
        // destroyed one.
        EXPECT_EQ(m_context.GetMetadataEntity(VQ::EntityId(900)), &again);
        EXPECT_EQ(m_context.GetMetadataEntityIdFromSliceAddress(m_address), VQ::EntityId(900));
        m_context.Deactivate();
    }

    TEST_F(SliceMetadataEntityContextTest, ActivateAndDeactivateInEveryOrderLeaveOneContextOrNone)
    {
        VqTest::LifecycleCalls<SliceMetadataEntityContextComponent> calls;
        // Makes separate components for the matrix, so the fixture's own context stays inactive
        // and adds nothing to the handler counts.
        calls.make = [] { return std::make_unique<SliceMetadataEntityContextComponent>(); };
        calls.start = [](SliceMetadataEntityContextComponent& context)
        {
            context.Activate();
            // Reports success by whether the request bus has a handler, since the call to Activate
            // gives no result here.
            return VqToolsFramework::SliceMetadataEntityContextRequestBus::HasHandlers();
        };
        calls.stop = [](SliceMetadataEntityContextComponent& context) { context.Deactivate(); };
        // Each probe of the state takes a new id: 900, then 901 and so on. No probe can find an
        // entity left by an earlier one.
        VQ::u64 nextId = 900;
        calls.state = [this, &nextId](SliceMetadataEntityContextComponent& context)
        {
            // The state is compared as text. The counts come first, so a component connected twice
            // would show as a different number even if it still registers correctly.
            std::string state = "request handlers " +
                std::to_string(VqToolsFramework::SliceMetadataEntityContextRequestBus::GetTotalNumOfEventHandlers()) + ", instance handlers " +
                std::to_string(VQ::SliceInstanceNotificationBus::GetTotalNumOfEventHandlers());
            // A metadata entity the slice runtime announces is registered by an active context only.
            VQ::Entity& metadata = MakeMetadata(nextId++);
            m_info.Describe(metadata.GetId(), {});
            VQ::SliceInstanceNotificationBus::Broadcast(&VQ::SliceInstanceEvents::OnMetadataEntityCreated, m_address, metadata);
            state += context.IsSliceMetadataEntity(metadata.GetId()) ? ", registers" : ", registers nothing";
            // Takes the probe's entity out of an active context again, so reading the state leaves
            // no registration behind. The entity object itself stays in the fixture until
            // TearDown.
            VQ::SliceInstanceNotificationBus::Broadcast(&VQ::SliceInstanceEvents::OnMetadataEntityDestroyed, metadata.GetId());
            return state;
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_FALSE(VqToolsFramework::SliceMetadataEntityContextRequestBus::HasHandlers());
    }

} // namespace
