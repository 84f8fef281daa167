/*
 * Drives the slice ownership service of a live game context: slices are spawned, cancelled,
 * destroyed by entity and reset, and the tests check what listeners hear and what is left in the
 * root slice. A spawn or a removal is only queued by its call; VQ::TickBus::ExecuteQueuedEvents()
 * plays the next tick and carries it out. The fixture owns the context and a log on the
 * notification bus, whose lines give the order of outcomes and whose address leads to the last
 * instance made. Several tests let a listener reset or deactivate the context from inside a
 * callback, so the service has to cope with losing its world, or itself, in the middle of a call.
 */
#include <VqFramework/Entity/GameEntityContextComponent.h>
#include <VqFramework/Entity/SliceGameEntityOwnershipService.h>

#include <Tests/Support/SliceWorldFixture.h>

#include <Common/PoisonFreedMemory.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
    using VQ::EntityId;
    using VqFramework::SliceGameEntityOwnershipService;
    using VqFramework::SliceInstantiationTicket;

    // The fixture makes its slice ready under this id, and the spawn test passes it again when it
    // sends a result by hand.
    const VQ::Data::AssetId DynamicId(VQ::Uuid::CreateString("{D1A2C000-0000-4000-8000-000000000011}"), 0);

    //! What game code hears, one line per notification.
    struct GameLog : VqFramework::SliceGameEntityOwnershipServiceNotificationBus::Handler
    {
        // Connected from construction to destruction. The fixture's destructor body runs before
        // its members go, so the log still listens while the context is shut down there.
        GameLog() { BusConnect(); }
        ~GameLog() override { BusDisconnect(); }
        void OnSliceInstantiated(const VQ::Data::AssetId&, const VQ::SliceComponent::SliceInstanceAddress& address,
            const SliceInstantiationTicket& ticket) override
        {
            // Only the request half of the ticket is written: the first spawn of a test reads
            // "instantiated 1", whatever the id of its context.
            m_lines.push_back("instantiated " + std::to_string(ticket.GetRequestId()));
            // Overwritten by each success and left alone by a failure, so after two spawns it
            // leads to the second instance.
            m_address = address;
        }
        void OnSliceInstantiationFailed(const VQ::Data::AssetId&, const SliceInstantiationTicket& ticket) override
        {
            m_lines.push_back("failed " + std::to_string(ticket.GetRequestId()));
        }
        // Kept in order of arrival, so one comparison checks the outcomes, their order and that
        // none came twice.
        std::vector<std::string> m_lines;
        VQ::SliceComponent::SliceInstanceAddress m_address;
    };

    // GoogleTest builds this fixture anew for each test, so request ids start at 1 and the log
    // starts empty in each of them.
    class SliceGameEntityOwnershipServiceTest : public VqComponentTest::SliceWorldFixture
    {
    protected:
        SliceGameEntityOwnershipServiceTest()
        {
            // A root at x 1 and its child at local x 2.
            m_slice = ReadySlice(DynamicId,
                [](VQ::SliceComponent& slice)
                {
                    // The child names its parent by the saved id 10. Spawning gives both entities
                    // new ids, so that reference has to be rewritten along with them.
                    slice.AddEntity(WithTransform(EntityId(10), "root", 1.0f));
                    slice.AddEntity(WithTransform(EntityId(11), "child", 2.0f, EntityId(10)));
                });
            m_context.Activate();
            // Fetched only after Activate(), because the context has no service once it is
            // deactivated. The cast is unchecked and relies on the game context making exactly
            // this kind of service.
            m_service = static_cast<SliceGameEntityOwnershipService*>(m_context.GetEntityOwnershipService());
        }

        ~SliceGameEntityOwnershipServiceTest() override
        {
            // Done in the body, while the log and the slice still exist; the slice reference is
            // dropped only once the context is down. Tests that end the context themselves
            // activate it again before they return, so this call meets an active one.
            m_context.Deactivate();
            m_slice = {};
        }

        // Asks for the fixture's slice at the given x and returns the ticket at once. The entities
        // come with the next run of the queued tick events, so nothing may be looked up through
        // the log before that.
        SliceInstantiationTicket Spawn(float x)
        {
            return m_service->InstantiateDynamicSlice(m_slice, VQ::Transform::CreateTranslation(VQ::Vector3(x, 0.0f, 0.0f)), nullptr);
        }

        //! The live copy of a slice entity in the spawned instance.
        VQ::Entity* Spawned(const char* name) const
        {
            // Walks the instance the log heard of last, so a spawn must have succeeded before. A
            // name that isn't found fails the test and gives null, which the callers assert on
            // before they use the pointer.
            for (VQ::Entity* entity : m_game.m_address.GetInstance()->GetInstantiated()->m_entities)
            {
                if (entity->GetName() == name)
                {
                    return entity;
                }
            }
            ADD_FAILURE() << "no spawned " << name;
            return nullptr;
        }

        VqFramework::GameEntityContextComponent m_context;
        // Borrowed from the context and stale once that is deactivated. Tests that go on after a
        // new activation or a level load fetch it again.
        SliceGameEntityOwnershipService* m_service = nullptr;
        // Holds the slice asset for the whole test, so further spawns can use it and live
        // instances don't outlast it.
        VQ::Data::Asset<VQ::Data::AssetData> m_slice;
        GameLog m_game;
    };

    // The root has to be usable straight after activation and straight after a reset, with no tick
    // in between.
    TEST_F(SliceGameEntityOwnershipServiceTest, TheRootSliceIsInstantiatedAsSoonAsItIsMade)
    {
        ASSERT_NE(m_service, nullptr);
        ASSERT_NE(m_service->GetRootSlice(), nullptr);
        EXPECT_TRUE(m_service->GetRootSlice()->IsInstantiated());
        // Reset() puts another root in place of the old one, so the root is asked for again below
        // instead of being kept in a variable.
        m_service->Reset();
        ASSERT_NE(m_service->GetRootSlice(), nullptr);
        EXPECT_TRUE(m_service->GetRootSlice()->IsInstantiated()) << "a re-created root too";
        // An empty asset is refused in the call itself: the invalid ticket tells the caller that
        // no outcome will follow.
        EXPECT_FALSE(m_service->InstantiateDynamicSlice(VQ::Data::Asset<VQ::Data::AssetData>(), VQ::Transform::CreateIdentity(), nullptr).IsValid());
    }

    TEST_F(SliceGameEntityOwnershipServiceTest, ASpawnedSliceIsPlacedAtTheTransformAndReportedOnceWithItsTicket)
    {
        // The first request of a fresh context gets id 1; 0 is what an invalid ticket carries.
        const SliceInstantiationTicket ticket = Spawn(10.0f);
        EXPECT_EQ(ticket.GetRequestId(), 1u);
        EXPECT_TRUE(m_game.m_lines.empty()) << "nothing before the tick";

        // Stands in for the frame loop: the instance is made and its success reported inside this
        // call.
        VQ::TickBus::ExecuteQueuedEvents();
        ASSERT_EQ(m_game.m_lines, std::vector<std::string>{ "instantiated 1" });
        VQ::Entity* root = Spawned("root");
        VQ::Entity* child = Spawned("child");
        ASSERT_TRUE(root && child);
        // The slice's own ids can't be reused, since the same slice may be spawned many times into
        // one context.
        EXPECT_NE(root->GetId(), EntityId(10)) << "a copy under a fresh id";
        auto* rootTransform = root->FindComponent<VqFramework::TransformComponent>();
        auto* childTransform = child->FindComponent<VqFramework::TransformComponent>();
        // The request asks for x 10 and the saved root lies at 1, which gives 11. Only the entity
        // without a parent is moved: the child keeps its local 2 and lands at 11 + 2 = 13. Placing
        // the child as well would count the 10 twice.
        EXPECT_FLOAT_EQ(rootTransform->GetWorldX(), 11.0f) << "requested transform times the saved local one";
        EXPECT_EQ(childTransform->GetParentId(), root->GetId());
        EXPECT_FLOAT_EQ(childTransform->GetLocalX(), 2.0f) << "a child keeps its local transform";
        EXPECT_FLOAT_EQ(childTransform->GetWorldX(), 13.0f) << "and follows its parent";

        // The results handler left the ticket: a second completion at it reaches nobody here.
        VqFramework::SliceInstantiationResultBus::Event(
            ticket, &VqFramework::SliceInstantiationResults::OnSliceInstantiationFailed, DynamicId);
        // The count is still that of the one success; a "failed 1" line here would mean that the
        // service still listened at a ticket it had finished with.
        EXPECT_EQ(m_game.m_lines.size(), 1u);
    }

    // Three requests with the ids 1, 2 and 3 wait for a tick that is held back. The first is
    // cancelled by its ticket, the other two by the reset.
    TEST_F(SliceGameEntityOwnershipServiceTest, CancelAndResetReportEveryPendingSliceAsFailedOnce)
    {
        const SliceInstantiationTicket first = Spawn(0.0f);
        Spawn(0.0f);
        Spawn(0.0f);
        // A cancel reports within the call, unlike a success, which waits for the tick. The log
        // can therefore be checked at once.
        m_service->CancelDynamicSliceInstantiation(first);
        EXPECT_EQ(m_game.m_lines, std::vector<std::string>{ "failed 1" });
        m_service->CancelDynamicSliceInstantiation(first);
        EXPECT_EQ(m_game.m_lines.size(), 1u) << "a slice no longer pending is not reported again";

        m_service->Reset();
        EXPECT_EQ(m_game.m_lines, (std::vector<std::string>{ "failed 1", "failed 3", "failed 2" })) << "the base reset cancels newest first";
        // Runs whatever the three requests left in the queue. All three have already been
        // reported, so the count has to stay at 3.
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_game.m_lines.size(), 3u) << "nothing was left to instantiate";
    }

    TEST_F(SliceGameEntityOwnershipServiceTest, ASliceSpawnedByAListenerOfTheResetIsInstantiated)
    {
        // A game that sets up its world anew when it hears the reset.
        VqComponentTest::GameListener listener([this] { Spawn(5.0f); }, nullptr);
        // The listener spawns while Reset() is still at work. Pending requests therefore have to
        // be cancelled before the listeners are told; the other way round the new request would be
        // swept up too and the log would read "failed 1".
        m_service->Reset();
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_game.m_lines, std::vector<std::string>{ "instantiated 1" }) << "the spawn asked for after the reset was kept";
    }

    // Destruction comes in two steps: the call deactivates the entities at once, and the tick
    // takes the instance out of the root slice. Game code further down the same frame can still
    // hold pointers to them.
    TEST_F(SliceGameEntityOwnershipServiceTest, DestroyingByEntityStopsTheInstanceNowAndRemovesItOnceOnTheNextTick)
    {
        Spawn(0.0f);
        VQ::TickBus::ExecuteQueuedEvents();
        VQ::Entity* root = Spawned("root");
        VQ::Entity* child = Spawned("child");
        ASSERT_TRUE(root && child);
        ASSERT_EQ(root->GetState(), VQ::Entity::State::Active);
        // Copied now, because the entity is gone after the tick and the look-ups below need its
        // id.
        const EntityId rootId = root->GetId();

        // Either entity stands for the whole instance: this call names the child, the next one the
        // root. Both return true because the instance stays in the root slice until the tick, yet
        // it may be removed only once.
        EXPECT_TRUE(m_service->DestroyDynamicSliceByEntity(child->GetId()));
        EXPECT_TRUE(m_service->DestroyDynamicSliceByEntity(rootId)) << "the same instance, twice in one frame";
        // Init means deactivated but not destroyed, so both pointers may still be read up to the
        // tick.
        EXPECT_EQ(root->GetState(), VQ::Entity::State::Init);
        EXPECT_FALSE(root->IsRuntimeActiveByDefault());
        EXPECT_FALSE(child->IsRuntimeActiveByDefault());
        EXPECT_TRUE(m_service->GetRootSlice()->FindSlice(rootId).IsValid()) << "still there until the tick";

        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_FALSE(m_service->GetRootSlice()->FindSlice(rootId).IsValid());
        // The slice entry may go with its last instance or stay behind empty; either counts as
        // removed.
        EXPECT_TRUE(m_service->GetRootSlice()->GetSlices().empty() || m_service->GetRootSlice()->GetSlices().front().GetInstances().empty());

        // This entity belongs to the context but was not spawned from a slice, and 999 names no
        // entity. In both cases there is no instance to destroy, and the answer is false.
        VQ::Entity* own = m_context.CreateGameEntity("own");
        EXPECT_FALSE(m_service->DestroyDynamicSliceByEntity(own->GetId())) << "not part of an instance";
        EXPECT_FALSE(m_service->DestroyDynamicSliceByEntity(EntityId(999)));
    }

    // The removal queued by a mark must cope with an instance that has gone in the meantime, and
    // must leave the other instances of the same slice alone.
    TEST_F(SliceGameEntityOwnershipServiceTest, AnInstanceMarkedForDestructionThatGoesBeforeTheTickIsPassedOver)
    {
        Spawn(0.0f);
        VQ::TickBus::ExecuteQueuedEvents();
        // A copy, since the next success overwrites the address in the log.
        const VQ::SliceComponent::SliceInstanceAddress first = m_game.m_address;
        Spawn(5.0f);
        VQ::TickBus::ExecuteQueuedEvents();
        // Refers to the list inside the current root. This test does not reset the context, so the
        // same reference shows the state after the last tick as well.
        const VQ::SliceComponent::SliceList& slices = m_service->GetRootSlice()->GetSlices();
        ASSERT_EQ(slices.size(), 1u);
        // Two spawns of one asset share a single slice entry that holds two instances.
        ASSERT_EQ(slices.front().GetInstances().size(), 2u);

        // A spawn asked for now is made on the next tick, before the removal marked below. The marked instance goes
        // earlier: its entities are destroyed one by one, and the emptied instance goes with the last of them.
        Spawn(9.0f);
        // Has to be a copy: DestroyEntity() shortens the instance's own list during the loop
        // below, and the last entity takes the instance and its list with it.
        const VqFramework::EntityList entities = first.GetInstance()->GetInstantiated()->m_entities;
        ASSERT_FALSE(entities.empty());
        // The id outlives the entity and serves for the look-up after the loop.
        const EntityId marked = entities.front()->GetId();
        EXPECT_TRUE(m_service->DestroyDynamicSliceByEntity(marked));
        for (VQ::Entity* entity : entities)
        {
            EXPECT_TRUE(m_context.DestroyEntity(entity));
        }
        EXPECT_FALSE(m_service->GetRootSlice()->FindSlice(marked).IsValid());
        // Makes the third instance first and then comes to the removal of the one already gone. Of
        // two instances one went and one came, so 2 - 1 + 1 = 2 remain; a removal that hit a
        // living instance would leave 1.
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_game.m_lines, (std::vector<std::string>{ "instantiated 1", "instantiated 2", "instantiated 3" }));
        ASSERT_EQ(slices.size(), 1u);
        EXPECT_EQ(slices.front().GetInstances().size(), 2u) << "the second and the new instance stay";
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    //! Game code that ends the game's context when it hears how a spawn went (a level change set off by it).
    struct ContextEndingGame : VqFramework::SliceGameEntityOwnershipServiceNotificationBus::Handler
    {
        explicit ContextEndingGame(VqFramework::GameEntityContextComponent& context)
            : m_context(context)
        {
            BusConnect();
        }
        ~ContextEndingGame() override { BusDisconnect(); }
        void OnSliceInstantiated(const VQ::Data::AssetId&, const VQ::SliceComponent::SliceInstanceAddress&, const SliceInstantiationTicket&) override
        {
            End();
        }
        void OnSliceInstantiationFailed(const VQ::Data::AssetId&, const SliceInstantiationTicket&) override { End(); }
        // Deactivate() runs inside the service's own notification, so the service is gone when
        // control returns to it. The count goes up first, so an outcome reported a second time
        // would show as 2.
        void End()
        {
            ++m_heard;
            m_context.Deactivate();
        }
        VqFramework::GameEntityContextComponent& m_context;
        int m_heard = 0;
    };

    TEST_F(SliceGameEntityOwnershipServiceTest, AListenerThatEndsTheContextOnHearingTheOutcomeOfASpawnLeavesNothingDangling)
    {
        // The service notifies from two places, and each has to survive the loss of the context:
        // the first round goes through the tick, the second through a cancel.
        for (const bool cancel : { false, true })
        {
            SCOPED_TRACE(cancel ? "cancelled" : "instantiated");
            // False in the first round. In the second the listener has ended the context, so it is
            // started again and the service pointer renewed.
            if (!m_context.GetEntityOwnershipService())
            {
                m_context.Activate();
            }
            m_service = static_cast<SliceGameEntityOwnershipService*>(m_context.GetEntityOwnershipService());
            ASSERT_NE(m_service, nullptr);
            const SliceInstantiationTicket ticket = Spawn(0.0f);
            ContextEndingGame game(m_context);
            {
                // Covers just the call during which the service is destroyed, so that a read of
                // its old memory shows up there.
                const VqTest::ScopedFreedMemoryPoison poison;
                if (cancel)
                {
                    m_service->CancelDynamicSliceInstantiation(ticket);
                }
                else
                {
                    VQ::TickBus::ExecuteQueuedEvents();
                }
            }
            // m_service is stale from here on; the checks ask only the context, the listener and
            // the bus.
            EXPECT_EQ(game.m_heard, 1);
            EXPECT_EQ(m_context.GetEntityOwnershipService(), nullptr);
            // The ticket is a value of its own and can still serve as a bus address after the
            // service has gone. A handler left there would be one the service failed to
            // disconnect.
            EXPECT_FALSE(VqFramework::SliceInstantiationResultBus::HasHandlers(ticket));
        }
        // The fixture's destructor expects an active context.
        m_context.Activate();
    }

    //! Game code that destroys another entity when one is deactivated (a part that goes with its holder).
    struct DestroyOnDeactivation : VQ::EntityBus::Handler
    {
        DestroyOnDeactivation(VqFramework::GameEntityContextComponent& context, EntityId watched, VQ::Entity* destroyed)
            : m_context(context)
            , m_destroyed(destroyed)
        {
            BusConnect(watched);
        }
        ~DestroyOnDeactivation() override { BusDisconnect(); }
        void OnEntityDeactivated(const EntityId&) override
        {
            // The pointer is cleared before the destruction starts, so another deactivation heard
            // from inside DestroyEntity() finds null and the entity is destroyed once.
            if (VQ::Entity* destroyed = std::exchange(m_destroyed, nullptr))
            {
                EXPECT_TRUE(m_context.DestroyEntity(destroyed));
            }
        }
        VqFramework::GameEntityContextComponent& m_context;
        VQ::Entity* m_destroyed;
    };

    // The service walks the instance's entities to stop them, and a listener removes one it has
    // not reached yet.
    TEST_F(SliceGameEntityOwnershipServiceTest, AnEntityDestroyedWhileItsInstanceIsStoppedIsPassedOver)
    {
        Spawn(0.0f);
        VQ::TickBus::ExecuteQueuedEvents();
        // A copy, because the instance's own list loses an entity during the call under test.
        const VqFramework::EntityList entities = m_game.m_address.GetInstance()->GetInstantiated()->m_entities;
        ASSERT_EQ(entities.size(), 2u);
        // The earlier entity is stopped first: its deactivation takes the later out of the list being walked.
        VQ::Entity* earlier = entities[0];
        VQ::Entity* later = entities[1];
        // Both ids are taken while the entities live: the later one goes inside the call, the
        // earlier one on the tick.
        const EntityId earlierId = earlier->GetId();
        const EntityId laterId = later->GetId();
        {
            // Listens at the earlier entity only and holds the later one as its victim.
            DestroyOnDeactivation part(m_context, earlierId, later);
            const VqTest::ScopedFreedMemoryPoison poison;
            EXPECT_TRUE(m_service->DestroyDynamicSliceByEntity(earlierId));
        }
        EXPECT_EQ(earlier->GetState(), VQ::Entity::State::Init);
        EXPECT_FALSE(earlier->IsRuntimeActiveByDefault());
        EXPECT_FALSE(m_service->GetRootSlice()->FindSlice(laterId).IsValid()) << "destroyed by the game";
        // The later entity must be skipped, not marked by its old id: marking an id that can't be
        // found reports an error, as MarkingAnUnknownEntityReportsIt shows.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{}) << "nothing is marked that is gone";
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_FALSE(m_service->GetRootSlice()->FindSlice(earlierId).IsValid());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    //! Game code that starts its world anew when an entity goes (the player's ship destroyed).
    struct ResetOnDestruction : VQ::EntityBus::MultiHandler
    {
        explicit ResetOnDestruction(SliceGameEntityOwnershipService& service)
            : m_service(&service)
        {
        }
        ~ResetOnDestruction() override { BusDisconnect(); }
        void OnEntityDestruction(const EntityId&) override
        {
            // Reset() destroys the remaining entities, and this handler may be connected to those
            // too. With the pointer cleared first, they do not start a second reset.
            if (SliceGameEntityOwnershipService* service = std::exchange(m_service, nullptr))
            {
                service->Reset();
            }
        }
        // Null once the reset has been made, which the tests read as proof that it happened.
        SliceGameEntityOwnershipService* m_service;
    };

    // Two instances wait for removal on one tick. Removing the first sets off a reset, which takes
    // the second away together with the old root.
    TEST_F(SliceGameEntityOwnershipServiceTest, AResetHeardWhileMarkedInstancesAreRemovedEndsTheRemovalsWithTheOldWorld)
    {
        ResetOnDestruction game(*m_service);
        Spawn(0.0f);
        Spawn(5.0f);
        VQ::TickBus::ExecuteQueuedEvents();
        const VQ::SliceComponent::SliceList& spawned = m_service->GetRootSlice()->GetSlices();
        ASSERT_EQ(spawned.size(), 1u);
        ASSERT_EQ(spawned.front().GetInstances().size(), 2u);
        std::vector<EntityId> marked;
        for (const VQ::SliceComponent::SliceInstance& instance : spawned.front().GetInstances())
        {
            for (const VQ::Entity* entity : instance.GetInstantiated()->m_entities)
            {
                // Listening at the entities of both instances makes the reset come with the first
                // one destroyed, whichever instance is removed first.
                game.BusConnect(entity->GetId());
            }
            marked.push_back(instance.GetInstantiated()->m_entities.front()->GetId());
        }
        // Marked in a loop of its own, so the instance list is not being walked while the service
        // works on its members.
        for (const EntityId& id : marked)
        {
            EXPECT_TRUE(m_service->DestroyDynamicSliceByEntity(id));
        }
        // Kept for the comparison of addresses only; the object behind it is gone after the tick.
        const VQ::SliceComponent* oldRoot = m_service->GetRootSlice();
        {
            const VqTest::ScopedFreedMemoryPoison poison;
            VQ::TickBus::ExecuteQueuedEvents();
        }
        EXPECT_EQ(game.m_service, nullptr) << "the world was started anew";
        ASSERT_NE(m_service->GetRootSlice(), nullptr);
        EXPECT_NE(m_service->GetRootSlice(), oldRoot);
        EXPECT_TRUE(m_service->GetRootSlice()->GetSlices().empty()) << "nothing of the old world stays";
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    // Here the reset starts inside the context's own DestroyEntity() and not inside the queued
    // removal, so that call has to finish without the world it began in.
    TEST_F(SliceGameEntityOwnershipServiceTest, AResetHeardWhileAnInstanceEntityIsDestroyedLeavesNothingDangling)
    {
        ResetOnDestruction game(*m_service);
        Spawn(0.0f);
        VQ::TickBus::ExecuteQueuedEvents();
        VQ::Entity* root = Spawned("root");
        ASSERT_NE(root, nullptr);
        game.BusConnect(root->GetId());
        const VQ::SliceComponent* oldRoot = m_service->GetRootSlice();
        {
            const VqTest::ScopedFreedMemoryPoison poison;
            // Still true, although the reset has taken away the rest of the instance and the old
            // root by the time it returns. The entity pointer may not be used after this line.
            EXPECT_TRUE(m_context.DestroyEntity(root));
        }
        EXPECT_EQ(game.m_service, nullptr) << "the world was started anew";
        ASSERT_NE(m_service->GetRootSlice(), nullptr);
        EXPECT_NE(m_service->GetRootSlice(), oldRoot);
        EXPECT_TRUE(m_service->GetRootSlice()->GetSlices().empty()) << "nothing of the old world stays";
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    //! Game code that ends the game's context when an entity goes (the game over once the player's ship is lost).
    struct EndContextOnDestruction : VQ::EntityBus::MultiHandler
    {
        explicit EndContextOnDestruction(VqFramework::GameEntityContextComponent& context)
            : m_context(&context)
        {
        }
        ~EndContextOnDestruction() override { BusDisconnect(); }
        void OnEntityDestruction(const EntityId&) override
        {
            // Cleared first, so a destruction heard while Deactivate() runs finds null and does
            // not deactivate again.
            if (VqFramework::GameEntityContextComponent* context = std::exchange(m_context, nullptr))
            {
                context->Deactivate();
            }
        }
        VqFramework::GameEntityContextComponent* m_context;
    };

    // Like the reset during removals, but no new world follows: the queued work has to stop with
    // neither a root nor a service to go back to.
    TEST_F(SliceGameEntityOwnershipServiceTest, AContextEndedWhileMarkedInstancesAreRemovedLeavesNothingDangling)
    {
        EndContextOnDestruction game(m_context);
        Spawn(0.0f);
        Spawn(5.0f);
        VQ::TickBus::ExecuteQueuedEvents();
        // Belongs to the root that goes during the tick below, so it is used only before that.
        const VQ::SliceComponent::SliceList& spawned = m_service->GetRootSlice()->GetSlices();
        ASSERT_EQ(spawned.size(), 1u);
        std::vector<EntityId> marked;
        for (const VQ::SliceComponent::SliceInstance& instance : spawned.front().GetInstances())
        {
            for (const VQ::Entity* entity : instance.GetInstantiated()->m_entities)
            {
                game.BusConnect(entity->GetId());
            }
            marked.push_back(instance.GetInstantiated()->m_entities.front()->GetId());
        }
        // With two removals pending, one is still to come when the context ends.
        ASSERT_EQ(marked.size(), 2u);
        for (const EntityId& id : marked)
        {
            EXPECT_TRUE(m_service->DestroyDynamicSliceByEntity(id));
        }
        {
            const VqTest::ScopedFreedMemoryPoison poison;
            VQ::TickBus::ExecuteQueuedEvents();
        }
        EXPECT_EQ(game.m_context, nullptr) << "the context was ended";
        EXPECT_EQ(m_context.GetEntityOwnershipService(), nullptr);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
        m_context.Activate();
    }

    // A reset destroys the old root's entities before the new root is made; game code that hears one go may end
    // the context, and the service with it, from there.
    TEST_F(SliceGameEntityOwnershipServiceTest, AContextEndedWhileTheOldRootsEntitiesGoLeavesNothingDangling)
    {
        struct EndOnDeactivation : VQ::EntityBus::Handler
        {
            EndOnDeactivation(VqFramework::GameEntityContextComponent& context, EntityId watched)
                : m_context(context)
            {
                BusConnect(watched);
            }
            ~EndOnDeactivation() override { BusDisconnect(); }
            void OnEntityDeactivated(const EntityId&) override
            {
                // The flag is set before the call, so an entity deactivated by Deactivate() itself
                // does not enter it again.
                if (!std::exchange(m_ended, true))
                {
                    m_context.Deactivate();
                }
            }
            VqFramework::GameEntityContextComponent& m_context;
            bool m_ended = false;
        };
        Spawn(0.0f);
        VQ::TickBus::ExecuteQueuedEvents();
        VQ::Entity* spawned = Spawned("root");
        ASSERT_NE(spawned, nullptr);
        ASSERT_EQ(spawned->GetState(), VQ::Entity::State::Active);
        EndOnDeactivation game(m_context, spawned->GetId());
        {
            const VqTest::ScopedFreedMemoryPoison poison;
            // Deactivating the spawned root ends the context from inside this call. When control
            // comes back, Reset() must not go on to make a new root in a service that is gone.
            m_service->Reset();
        }
        EXPECT_TRUE(game.m_ended);
        EXPECT_EQ(m_context.GetEntityOwnershipService(), nullptr);
        m_context.Activate();
    }

    // Stopping an instance deactivates its entities one by one; game code that hears one stop may end the
    // context, and the service with it (the last enemy gone ends the level): the stopping ends there.
    TEST_F(SliceGameEntityOwnershipServiceTest, AContextEndedWhileAnInstanceIsStoppedLeavesNothingDangling)
    {
        // Acts like the handler of the test above, but is heard while a single instance is being
        // stopped.
        struct EndOnDeactivation : VQ::EntityBus::Handler
        {
            EndOnDeactivation(VqFramework::GameEntityContextComponent& context, EntityId watched)
                : m_context(context)
            {
                BusConnect(watched);
            }
            ~EndOnDeactivation() override { BusDisconnect(); }
            void OnEntityDeactivated(const EntityId&) override
            {
                if (!std::exchange(m_ended, true))
                {
                    m_context.Deactivate();
                }
            }
            VqFramework::GameEntityContextComponent& m_context;
            bool m_ended = false;
        };
        Spawn(0.0f);
        VQ::TickBus::ExecuteQueuedEvents();
        VQ::Entity* spawned = Spawned("root");
        ASSERT_NE(spawned, nullptr);
        EndOnDeactivation game(m_context, spawned->GetId());
        {
            const VqTest::ScopedFreedMemoryPoison poison;
            // The instance was found and its stopping begun, so the answer is true even though the
            // service does not outlive the call.
            EXPECT_TRUE(m_service->DestroyDynamicSliceByEntity(spawned->GetId()));
        }
        EXPECT_TRUE(game.m_ended);
        EXPECT_EQ(m_context.GetEntityOwnershipService(), nullptr);
        // Runs the queue while the context has no service, so anything left over from the stopped
        // instance has to pass without one.
        VQ::TickBus::ExecuteQueuedEvents();
        m_context.Activate();
    }

    TEST_F(SliceGameEntityOwnershipServiceTest, MarkingAnUnknownEntityReportsIt)
    {
        // No entity has the id 77. The call reports that through the trace and returns normally.
        m_service->MarkEntityForNoActivation(EntityId(77));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "SliceGameEntityOwnershipService: Failed to locate entity with id [77]. It is either not yet Initialized, or the Id is invalid." });
    }
    TEST_F(SliceGameEntityOwnershipServiceTest, ASpawnedSliceFollowsLevelEntitiesThatWereRenumberedOnLoad)
    {
        // A level holding entity 40, loaded under fresh ids.
        VQ::IO::ByteContainerStream::Container bytes = LevelBytes(EntityId(40), "anchor");
        ASSERT_FALSE(bytes.empty());
        VQ::IO::ByteContainerStream in(&bytes);
        // Loading under fresh ids means that 40 no longer names the anchor; only the service's
        // mapping still leads from the saved id to the live one.
        ASSERT_TRUE(m_context.LoadFromStream(in, true));
        // Fetched again after the load, in case the pointer taken at construction no longer holds.
        m_service = static_cast<SliceGameEntityOwnershipService*>(m_context.GetEntityOwnershipService());
        const EntityId anchor = m_service->FindLoadedEntityIdMapping(EntityId(40));
        ASSERT_TRUE(anchor.IsValid());
        ASSERT_NE(anchor, EntityId(40));

        // A slice whose root hangs below entity 40 of the level.
        const VQ::Data::AssetId attachedId(VQ::Uuid::CreateString("{D1A2C000-0000-4000-8000-000000000012}"), 0);
        VQ::Data::Asset<VQ::Data::AssetData> attached = ReadySlice(
            attachedId, [](VQ::SliceComponent& slice) { slice.AddEntity(WithTransform(EntityId(50), "hanging", 1.0f, EntityId(40))); });
        // The request asks for x 100. Without a parent the entity would land at 100 + 1 = 101, but
        // it hangs below the anchor and so keeps its local 1.
        m_service->InstantiateDynamicSlice(attached, VQ::Transform::CreateTranslation(VQ::Vector3(100.0f, 0.0f, 0.0f)), nullptr);
        VQ::TickBus::ExecuteQueuedEvents();
        ASSERT_EQ(m_game.m_lines, std::vector<std::string>{ "instantiated 1" });
        VQ::Entity* hanging = Spawned("hanging");
        ASSERT_NE(hanging, nullptr);
        auto* transform = hanging->FindComponent<VqFramework::TransformComponent>();
        EXPECT_EQ(transform->GetParentId(), anchor) << "the reference follows the renumbered level entity";
        EXPECT_FLOAT_EQ(transform->GetLocalX(), 1.0f) << "an entity with a parent is not placed at the requested transform";
        // Clears the spawned instance out of the context while the local asset reference still
        // holds its slice.
        m_context.ResetContext();
        attached = {};
    }
} // namespace
