/*
 * Drives a live GameEntityContextComponent through starting, destroying, resetting and loading
 * entities, mostly by requests over GameEntityContextRequestBus, and then asks the application
 * which entities still exist. The fixture registers a spawnable handler, activates one shared
 * context, and undoes both in reverse order. A destroy request stops the entity during the call
 * but deletes it from the tick bus queue, so tests run TickBus::ExecuteQueuedEvents by hand to get
 * from the first step to the second. Small listeners and a spy record what happened, in order, for
 * comparison. A test that needs another working context deactivates the shared one first and
 * activates it again at the end, because the request bus accepts one handler.
 */
#include <VqFramework/Entity/GameEntityContextComponent.h>
#include <VqFramework/Entity/SliceGameEntityOwnershipService.h>

#include <VqFramework/Spawnable/SpawnableAssetHandler.h>
#include <VqFramework/Spawnable/SpawnableEntitiesInterface.h>
#include <VqFramework/Spawnable/SpawnableEntitiesManager.h>
#include <VqFramework/Visibility/OctreeSystemComponent.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/PoisonFreedMemory.h>

#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/SliceWorldFixture.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VQ::EntityId;
    using VqFramework::GameEntityContextComponent;
    using VqFramework::GameEntityContextRequestBus;
    using VqFramework::GameEntityContextRequests;

    // Turns the context's notifications into lines of text, so that one comparison of m_lines
    // checks which events came, how often and in what order. It listens for exactly as long as it
    // lives.
    struct GameEvents : VqFramework::GameEntityContextEventBus::Handler
    {
        GameEvents() { BusConnect(); }
        ~GameEvents() override { BusDisconnect(); }
        void OnPreGameEntitiesStarted() override { m_lines.push_back("pre started"); }
        void OnGameEntitiesStarted() override { m_lines.push_back("started"); }
        void OnGameEntitiesReset() override { m_lines.push_back("reset"); }
        // Grows until a test clears it; clearing between two phases keeps the events of the first
        // out of the second comparison.
        std::vector<std::string> m_lines;
    };

    //! Writes every deactivation it sees, by entity name.
    struct DeactivationLog : VQ::EntityBus::MultiHandler
    {
        // Drops all the ids at once; the test that uses the log connects them one by one.
        ~DeactivationLog() override { BusDisconnect(); }
        void OnEntityDeactivated(const VQ::EntityId& id) override { m_ids.push_back(id); }
        // Kept in order of arrival, so comparing the whole vector checks the sequence as well as
        // the set.
        std::vector<VQ::EntityId> m_ids;
    };

    //! The game context with its validation rule in reach.
    struct GameContext : GameEntityContextComponent
    {
        using GameEntityContextComponent::ValidateEntitiesAreValidForContext;
    };

    // Gives each test an application from the base fixture and an already active context on top of
    // it.
    class GameEntityContextComponentTest : public VqComponentTest::SliceWorldFixture
    {
    protected:
        GameEntityContextComponentTest()
        {
            // As the application's spawnable system does: the spawnables the tests make are destroyed through it.
            VQ::Data::AssetManager::Instance().RegisterHandler(&m_spawnableHandler, VQ::VqTypeInfo<VqFramework::Spawnable>::Uuid());
            // Comes after the handler is registered, so spawnables can be handled for the whole
            // time the context is active.
            m_context.Activate();
        }
        ~GameEntityContextComponentTest() override
        {
            // Deactivating destroys the entities the context still owns, and this happens while
            // the spawnable handler is still registered.
            m_context.Deactivate();
            VQ::Data::AssetManager::Instance().UnregisterHandler(&m_spawnableHandler);
        }

        // Looks the id up in the application and not in the context, so it also finds entities of
        // other owners and stopped ones that wait for deletion. The pointer it returns lets a test
        // tell two entities apart that used the same id one after the other.
        VQ::Entity* Exists(EntityId id)
        {
            // Must start as null: if nobody answers the broadcast, the result is left as it was.
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, id);
            return entity;
        }

        // Builds an entity and hands it to the shared context, which owns it from then on. The
        // entity is already active on return, and the pointer dangles once the context has
        // destroyed it.
        VQ::Entity* AddWithTransform(VQ::u64 id, const char* name, EntityId parent = EntityId())
        {
            VQ::Entity* entity = WithTransform(EntityId(id), name, 0.0f, parent);
            m_context.AddGameEntity(entity);
            return entity;
        }

        // Declared before the context and therefore destroyed after it.
        VqFramework::SpawnableAssetHandler m_spawnableHandler;
        GameContext m_context;
    };

    // Two ways into the context with different starts: CreateGameEntity returns an entity that is
    // initialised but not running, while AddGameEntity runs the entity before it returns.
    TEST_F(GameEntityContextComponentTest, CreatedEntitiesWaitForActivationAddedOnesStartAtOnce)
    {
        VQ::Entity* created = nullptr;
        GameEntityContextRequestBus::BroadcastResult(created, &GameEntityContextRequests::CreateGameEntity, "created");
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->GetState(), VQ::Entity::State::Init);
        // This flag is what makes the difference; with it off, the entity stays in Init until
        // someone asks for its activation by id.
        EXPECT_FALSE(created->IsRuntimeActiveByDefault());
        GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::ActivateGameEntity, created->GetId());
        EXPECT_EQ(created->GetState(), VQ::Entity::State::Active);

        VQ::Entity* added = AddWithTransform(20, "added");
        EXPECT_EQ(added->GetState(), VQ::Entity::State::Active) << "active by default: started during the call";
        EXPECT_TRUE(m_context.IsOwnedByThisContext(added->GetId()));

        std::string name;
        GameEntityContextRequestBus::BroadcastResult(name, &GameEntityContextRequests::GetEntityName, added->GetId());
        EXPECT_EQ(name, "added");
    }

    // Separates the two steps of a destroy request by looking at the entity both before and after
    // the queue is run.
    TEST_F(GameEntityContextComponentTest, DestructionStopsTheEntityNowAndDeletesItOnTheNextTick)
    {
        VQ::Entity* entity = AddWithTransform(20, "doomed");
        GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::DestroyGameEntity, EntityId(20));
        // Init is the state an entity goes back to when it is deactivated, so the stop took place
        // inside the request.
        EXPECT_EQ(entity->GetState(), VQ::Entity::State::Init);
        EXPECT_EQ(Exists(EntityId(20)), entity) << "alive until the tick";
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(Exists(EntityId(20)), nullptr);

        // No entity has this id. The queue is run as well, so a deletion queued by mistake would
        // show up here too.
        GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::DestroyGameEntity, EntityId(999));
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_TRUE(m_trace.Asserts().empty()) << "an unknown id does nothing";
    }

    // A destruction still waiting for its tick belongs to the entities of that moment: a reset or a restart of the
    // context takes them down at once, and whatever comes to live under the same ids afterwards (a level loaded
    // again without remapping) is another entity that nobody asked to destroy.
    TEST_F(GameEntityContextComponentTest, ADestructionWaitingForItsTickSparesTheEntitiesOfALaterStart)
    {
        // Two ways to end the entities' lives: the reset keeps the context active, while the
        // second entry takes it off the bus and starts it again.
        const std::function<void()> restarts[] = {
            [this] { GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::ResetGameContext); },
            [this] { m_context.Deactivate(); m_context.Activate(); },
        };
        for (const auto& restart : restarts)
        {
            AddWithTransform(20, "first life");
            GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::DestroyGameEntity, EntityId(20));
            restart();
            // No tick has run yet, so the entity can have gone only through the restart and not
            // through the queued destruction.
            EXPECT_EQ(Exists(EntityId(20)), nullptr) << "the restart took the old one down";
            // Takes id 20 again on purpose, while the request made for the first entity has not
            // been worked off.
            VQ::Entity* again = AddWithTransform(20, "second life");
            VQ::TickBus::ExecuteQueuedEvents();
            // The request of the first life comes due in the tick above. Comparing pointers, and
            // not just checking for some entity, proves that the second one is untouched.
            EXPECT_EQ(Exists(EntityId(20)), again);
            // Shows that the id is not blocked for good, and also frees it for the next round of
            // the loop.
            GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::DestroyGameEntity, EntityId(20));
            VQ::TickBus::ExecuteQueuedEvents();
            EXPECT_EQ(Exists(EntityId(20)), nullptr) << "a request made for the new one still takes it";
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    //! Destroys another entity through the context as soon as the watched one has started.
    struct DestroyOnActivation : VQ::EntityBus::MultiHandler
    {
        // The watched entity has to be connected before it starts, or its activation would be
        // missed. The context is held by reference and must outlive this object.
        DestroyOnActivation(VqFramework::EntityContext& context, EntityId watched, EntityId doomed)
            : m_context(context)
            , m_doomed(doomed)
        {
            BusConnect(watched);
        }
        ~DestroyOnActivation() override { BusDisconnect(); }
        // Runs inside the activation of the watched entity, which means in the middle of the loop
        // that is starting the batch.
        void OnEntityActivated(const VQ::EntityId&) override { m_context.DestroyEntityById(m_doomed); }
        VqFramework::EntityContext& m_context;
        EntityId m_doomed;
    };

    // The batch is being walked while one of its members disappears. With 30 watched and 31
    // doomed, the entity that vanishes is the very next one in line.
    TEST_F(GameEntityContextComponentTest, AnEntityStartingMayDestroyALaterOneOfItsBatch)
    {
        VQ::Entity* first = WithTransform(EntityId(30), "first", 0.0f, EntityId());
        VQ::Entity* second = WithTransform(EntityId(31), "second", 0.0f, EntityId());
        VQ::Entity* third = WithTransform(EntityId(32), "third", 0.0f, EntityId());
        DestroyOnActivation destroyer(m_context, EntityId(30), EntityId(31));
        // In place before the batch is added, so that it covers the deletion of 31 inside
        // AddEntities.
        const VqTest::ScopedFreedMemoryPoison poison;
        m_context.GetEntityOwnershipService()->AddEntities({ first, second, third });
        // No tick is needed here: DestroyEntityById deletes at once, unlike the DestroyGameEntity
        // request.
        EXPECT_EQ(Exists(EntityId(31)), nullptr);
        EXPECT_EQ(first->GetState(), VQ::Entity::State::Active);
        EXPECT_EQ(third->GetState(), VQ::Entity::State::Active) << "the batch goes on after the one destroyed";
    }

    // The expected order is derived from what the transform reports, so the test does not depend
    // on the order in which siblings are listed. If the descendants come as 21, 22, the
    // deactivations must be 22, 21, 20.
    TEST_F(GameEntityContextComponentTest, DescendantsGoBeforeTheirAncestorLastFirst)
    {
        AddWithTransform(20, "parent");
        AddWithTransform(21, "first child", EntityId(20));
        AddWithTransform(22, "second child", EntityId(20));
        DeactivationLog log;
        for (VQ::u64 id : { 20, 21, 22 })
        {
            log.BusConnect(EntityId(id));
        }
        VQStd::vector<EntityId> descendants;
        // Asked before the destruction, while the transform of entity 20 is still there to answer.
        VQ::TransformBus::EventResult(descendants, EntityId(20), &VQ::TransformInterface::GetAllDescendants);
        ASSERT_EQ(descendants.size(), 2u);

        GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::DestroyGameEntityAndDescendants, EntityId(20));
        // Checked before the tick, so all three deactivations belong to the request itself and not
        // to the later deletion.
        EXPECT_EQ(log.m_ids, (std::vector<EntityId>{ descendants[1], descendants[0], EntityId(20) }));
        VQ::TickBus::ExecuteQueuedEvents();
        for (VQ::u64 id : { 20, 21, 22 })
        {
            EXPECT_EQ(Exists(EntityId(id)), nullptr) << id;
        }
    }

    // The application knows entities of other owners (system entities, another context's): the game destroys only
    // its own, and one of another owner is neither stopped nor left stopped.
    TEST_F(GameEntityContextComponentTest, DestructionLeavesTheEntitiesOfOtherOwnersRunning)
    {
        // The first round aims a plain destroy at the foreign entity 40 itself. The second makes
        // 40 a child of the game's entity 20 and destroys 20 with its descendants, so the foreign
        // one is reached through the hierarchy.
        for (const bool withDescendants : { false, true })
        {
            // Asserts are compared in each round, so those of an earlier round must not carry
            // over.
            m_trace.Clear();
            AddWithTransform(20, "game parent");
            // The test keeps the ownership and never adds this entity to the context, although the
            // application knows its id.
            std::unique_ptr<VQ::Entity> foreign(WithTransform(EntityId(40), "foreign", 0.0f, withDescendants ? EntityId(20) : EntityId()));
            // No context starts this entity, so the test takes it through both steps itself.
            foreign->Init();
            foreign->Activate();
            ASSERT_EQ(Exists(EntityId(40)), foreign.get());
            ASSERT_FALSE(m_context.IsOwnedByThisContext(EntityId(40)));

            const EntityId target = withDescendants ? EntityId(20) : EntityId(40);
            GameEntityContextRequestBus::Broadcast(
                withDescendants ? &GameEntityContextRequests::DestroyGameEntityAndDescendants : &GameEntityContextRequests::DestroyGameEntity,
                target);
            VQ::TickBus::ExecuteQueuedEvents();
            EXPECT_EQ(foreign->GetState(), VQ::Entity::State::Active) << withDescendants;
            EXPECT_EQ(Exists(EntityId(40)), foreign.get()) << withDescendants;
            // Compares two truths: in the first round 20 was not the target and must still exist,
            // in the second it must be gone.
            EXPECT_EQ(Exists(EntityId(20)) == nullptr, withDescendants) << "the game's own entity goes";
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{}) << withDescendants;

            foreign->Deactivate();
            foreign.reset();
            // True after the first round only. Entity 20 has to go before the next round adds
            // another one under the same id.
            if (Exists(EntityId(20)))
            {
                GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::DestroyGameEntity, EntityId(20));
                VQ::TickBus::ExecuteQueuedEvents();
            }
        }
    }

    //! The spawnable entities interface as far as the game context uses it: it records the tickets it is asked for.
    struct SpawnablesSpy : VqFramework::SpawnableEntitiesDefinition
    {
        using Ticket = VqFramework::EntitySpawnTicket;
        // Registers itself for its lifetime, so the point where a test declares the spy decides
        // from when on the context finds an interface.
        SpawnablesSpy() { VqFramework::SpawnableEntitiesInterface::Register(this); }
        ~SpawnablesSpy() override { VqFramework::SpawnableEntitiesInterface::Unregister(this); }
        // Answers during the call with a default ticket, which is not valid. That leads the caller
        // down the path where the ticket of an entity can no longer be found.
        void RetrieveTicket(Ticket::Id id, VqFramework::RetrieveEntitySpawnTicketCallback callback, VqFramework::RetrieveTicketOptionalArgs) override
        {
            m_retrieved.push_back(id);
            callback(Ticket());
        }
        void DespawnEntity(VQ::EntityId, Ticket&, VqFramework::DespawnEntityOptionalArgs) override { ++m_despawns; }
        // This override and those after it do nothing or return neutral values; they exist so that
        // the class can be instantiated.
        void SpawnAllEntities(Ticket&, VqFramework::SpawnAllEntitiesOptionalArgs) override {}
        void SpawnEntities(Ticket&, VQStd::vector<VQ::u32>, VqFramework::SpawnEntitiesOptionalArgs) override {}
        void DespawnAllEntities(Ticket&, VqFramework::DespawnAllEntitiesOptionalArgs) override {}
        void ReloadSpawnable(Ticket&, VQ::Data::Asset<VqFramework::Spawnable>, VqFramework::ReloadSpawnableOptionalArgs) override {}
        void UpdateEntityAliasTypes(Ticket&, VQStd::vector<VqFramework::EntityAliasTypeChange>, VqFramework::UpdateEntityAliasTypesOptionalArgs) override {}
        void ListEntities(Ticket&, VqFramework::ListEntitiesCallback, VqFramework::ListEntitiesOptionalArgs) override {}
        void ListIndicesAndEntities(Ticket&, VqFramework::ListIndicesEntitiesCallback, VqFramework::ListEntitiesOptionalArgs) override {}
        void ClaimEntities(Ticket&, VqFramework::ClaimEntitiesCallback, VqFramework::ClaimEntitiesOptionalArgs) override {}
        void Barrier(Ticket&, VqFramework::BarrierCallback, VqFramework::BarrierOptionalArgs) override {}
        void LoadBarrier(Ticket&, VqFramework::BarrierCallback, VqFramework::LoadBarrierOptionalArgs) override {}
        void* CreateTicket(VQ::Data::Asset<VqFramework::Spawnable>&&) override { return nullptr; }
        void IncrementTicketReference(void*) override {}
        void DecrementTicketReference(void*) override {}
        Ticket::Id GetTicketId(void*) override { return 0; }
        const VQ::Data::Asset<VqFramework::Spawnable>& GetSpawnableOnTicket(void*) const override { return m_none; }

        std::vector<Ticket::Id> m_retrieved;
        int m_despawns = 0;
        // GetSpawnableOnTicket returns a reference, so the empty asset needs a home that lasts as
        // long as the spy.
        VQ::Data::Asset<VqFramework::Spawnable> m_none;
    };

    // An entity with a spawn ticket id takes another path through the destroy request: it is
    // passed to the spawnable entities interface and not stopped on the spot. The first half runs
    // without such an interface, the second with the spy.
    TEST_F(GameEntityContextComponentTest, ASpawnedEntityIsHandedToItsTicketInsteadOfBeingDeactivated)
    {
        VQ::Entity* spawned = AddWithTransform(20, "spawned");
        // Setting a ticket id is enough to make the context treat the entity as spawned; no real
        // ticket stands behind it.
        spawned->SetEntitySpawnTicketId(7);
        GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::DestroyGameEntity, EntityId(20));
        // The comparison with a vector of one entry also checks that the assert is raised once and
        // not again.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "SpawnableEntitiesInterface is not found." });
        EXPECT_EQ(spawned->GetState(), VQ::Entity::State::Active) << "without the interface it is left alone until the tick";
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(Exists(EntityId(20)), nullptr) << "but still destroyed";

        // Declared only now, so that the first half really had no interface registered.
        SpawnablesSpy spawnables;
        VQ::Entity* second = AddWithTransform(21, "spawned too");
        second->SetEntitySpawnTicketId(8);
        GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::DestroyGameEntity, EntityId(21));
        // The id 8 comes from the entity itself, which shows how the context finds the right
        // ticket, and it is asked for a single time.
        EXPECT_EQ(spawnables.m_retrieved, std::vector<VqFramework::EntitySpawnTicket::Id>{ 8 });
        EXPECT_EQ(spawnables.m_despawns, 0) << "an invalid ticket despawns nothing";
        EXPECT_EQ(second->GetState(), VQ::Entity::State::Active);
        // Works off the queued destruction of 21 while the spy is still registered.
        VQ::TickBus::ExecuteQueuedEvents();
    }

    TEST_F(GameEntityContextComponentTest, ASpawnedEntityDestroyedThroughTheGameLeavesItsTicketBeforeItGoes)
    {
        // The spawnable entities manager, ticked after the queued functions of the tick bus as the application does.
        using Manager = VqFramework::SpawnableEntitiesManager;
        Manager manager;
        // One frame in small: queued destructions run first, then the commands waiting in the
        // manager, of both priorities. Manager calls such as SpawnAllEntities have no effect until
        // this runs.
        const auto tick = [&manager] {
            VQ::TickBus::ExecuteQueuedEvents();
            manager.ProcessQueue(Manager::CommandQueuePriority::High | Manager::CommandQueuePriority::Regular);
        };
        // Makes a ticket for a spawnable holding a single entity. The asset is built in place as
        // Ready under a random id, so nothing has to be loaded; the Asset object takes charge of
        // the raw pointer.
        const auto ticketFor = [](const char* name) {
            auto* data = new VqFramework::Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Data::AssetStatus::Ready);
            data->GetEntities().push_back(std::make_unique<VQ::Entity>(name));
            return VqFramework::EntitySpawnTicket(VQ::Data::Asset<VqFramework::Spawnable>(data, VQ::Data::AssetLoadBehavior::Default));
        };
        // One entity stays with its ticket; the other is claimed away from its ticket and keeps that ticket's id.
        VqFramework::EntitySpawnTicket kept = ticketFor("kept");
        VqFramework::EntitySpawnTicket claimed = ticketFor("claimed");
        std::vector<EntityId> spawned;
        // Called when the manager works off the spawn command. It stores ids and not pointers,
        // because the entities are destroyed later and the ids are still needed to look for them.
        const auto record = [&spawned](VqFramework::EntitySpawnTicket::Id, VqFramework::SpawnableConstEntityContainerView view) {
            for (const VQ::Entity* entity : view)
            {
                spawned.push_back(entity->GetId());
            }
        };
        manager.SpawnAllEntities(kept, { {}, record });
        manager.SpawnAllEntities(claimed, { {}, record });
        // The callback ignores the entities it is given, so after the claim they live on in the
        // context without being held by the ticket.
        manager.ClaimEntities(claimed, [](VqFramework::EntitySpawnTicket::Id, VqFramework::SpawnableEntityContainerView) {});
        // Works off both spawns and the claim in the order they were queued, so the claimed entity
        // has been recorded before it leaves its ticket.
        tick();
        ASSERT_EQ(spawned.size(), 2u);
        ASSERT_NE(Exists(spawned[0]), nullptr);
        ASSERT_NE(Exists(spawned[1]), nullptr);

        for (const EntityId& id : spawned)
        {
            GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::DestroyGameEntity, id);
        }
        tick();
        // Entities made now may take the places of the destroyed ones.
        std::vector<VQ::Entity*> others;
        // Several entities are made, since a ticket that still held an old address could otherwise
        // slip past unnoticed.
        for (int i = 0; i < 4; ++i)
        {
            others.push_back(m_context.CreateGameEntity("other"));
            // Created entities wait in Init; they have to be running for the state check further
            // down to mean something.
            others.back()->Activate();
        }
        tick();
        tick();
        for (const EntityId& id : spawned)
        {
            EXPECT_EQ(Exists(id), nullptr) << "destroyed all the same";
        }
        // The probe: the manager despawns whatever this ticket still holds. A leftover pointer to
        // a destroyed entity would now hit freed memory or one of the new entities.
        manager.DespawnAllEntities(kept);
        tick();
        for (VQ::Entity* other : others)
        {
            EXPECT_EQ(other->GetState(), VQ::Entity::State::Active) << "the ticket holds none of them";
        }
        // Both tickets are released while the manager is alive, and the tick after that lets it
        // handle the release.
        kept = VqFramework::EntitySpawnTicket();
        claimed = VqFramework::EntitySpawnTicket();
        tick();
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // Here the context takes the entities down itself, without a destroy request, and the ticket
    // must lose them just the same.
    TEST_F(GameEntityContextComponentTest, SpawnedEntitiesTheContextDestroysLeaveTheirTicket)
    {
        using Manager = VqFramework::SpawnableEntitiesManager;
        Manager manager;
        // Leaves out the tick bus on purpose, so the checks after the reset do not depend on
        // queued deletions.
        const auto process = [&manager] { manager.ProcessQueue(Manager::CommandQueuePriority::High | Manager::CommandQueuePriority::Regular); };
        auto* data = new VqFramework::Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Data::AssetStatus::Ready);
        for (const char* name : { "a", "b" })
        {
            data->GetEntities().push_back(std::make_unique<VQ::Entity>(name));
        }
        VqFramework::EntitySpawnTicket ticket(VQ::Data::Asset<VqFramework::Spawnable>(data, VQ::Data::AssetLoadBehavior::Default));
        manager.SpawnAllEntities(ticket);
        process();
        std::vector<VQ::Entity*> held;
        // Asks the manager for the current content of the ticket and works off the command before
        // returning, so held is up to date afterwards. It is cleared first, as pointers from an
        // earlier call may belong to entities that are gone.
        const auto list = [&] {
            held.clear();
            manager.ListEntities(ticket, [&held](VqFramework::EntitySpawnTicket::Id, VqFramework::SpawnableConstEntityContainerView view) {
                for (const VQ::Entity* entity : view)
                {
                    held.push_back(const_cast<VQ::Entity*>(entity));
                }
            });
            process();
        };
        list();
        ASSERT_EQ(held.size(), 2u);

        // A reset of the game destroys every entity the context owns, the spawned ones among them, at once.
        m_context.ResetContext();
        list();
        EXPECT_TRUE(held.empty()) << "the ticket holds no destroyed entity";
        // Despawning a ticket that has become empty must be harmless, and the spawn queued after
        // it starts from nothing.
        manager.DespawnAllEntities(ticket);
        manager.SpawnAllEntities(ticket);
        process();
        list();
        // Two and not more: the destroyed pair is not counted along with the new one.
        EXPECT_EQ(held.size(), 2u) << "and spawns again";
        ticket = VqFramework::EntitySpawnTicket();
        process();
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // Calls the protected rule directly, which the derived GameContext makes public.
    TEST_F(GameEntityContextComponentTest, ValidationLooksOnlyAtTheFirstEntity)
    {
        struct Case
        {
            bool firstHasTransform;
            bool secondHasTransform;
            bool accepted;
        };
        // The two rows mirror each other. A transform on the first entity alone is accepted, one
        // on the second alone is refused, so the second entity has no influence on the answer.
        for (const Case& c : { Case{ true, false, true }, Case{ false, true, false } })
        {
            // These live on the stack and are never given to the context; validation looks at
            // their components without needing them initialised.
            VQ::Entity first(EntityId(1), "first");
            VQ::Entity second(EntityId(2), "second");
            if (c.firstHasTransform)
            {
                first.CreateComponent<VqFramework::TransformComponent>();
            }
            if (c.secondHasTransform)
            {
                second.CreateComponent<VqFramework::TransformComponent>();
            }
            EXPECT_EQ(m_context.ValidateEntitiesAreValidForContext({ &first, &second }), c.accepted) << c.firstHasTransform << c.secondHasTransform;
        }
        EXPECT_TRUE(m_context.ValidateEntitiesAreValidForContext({})) << "an empty list is valid";
    }

    // The context id is read before the restart and compared after it, whereas the ownership
    // service exists only between Activate and Deactivate.
    TEST_F(GameEntityContextComponentTest, EachActivationBringsANewServiceUnderTheSameContextId)
    {
        const VqFramework::EntityContextId id = m_context.GetGameContextId();
        const auto* firstService = m_context.GetEntityOwnershipService();
        // Checks the concrete type behind the interface pointer, not merely that there is a
        // service.
        ASSERT_NE(dynamic_cast<const VqFramework::SliceGameEntityOwnershipService*>(firstService), nullptr);
        m_context.Deactivate();
        EXPECT_EQ(m_context.GetEntityOwnershipService(), nullptr);
        EXPECT_FALSE(GameEntityContextRequestBus::HasHandlers());
        // There is no ownership service at this point, so the reset has to cope with its absence.
        m_context.ResetContext();
        EXPECT_TRUE(m_trace.Asserts().empty()) << "an inactive context resets nothing";

        m_context.Activate();
        EXPECT_NE(m_context.GetEntityOwnershipService(), nullptr);
        EXPECT_EQ(m_context.GetGameContextId(), id);
        VqFramework::EntityContext* viaBus = nullptr;
        GameEntityContextRequestBus::BroadcastResult(viaBus, &GameEntityContextRequests::GetGameContext);
        // The same address shows that the request bus is answered by this context again.
        EXPECT_EQ(viaBus, &m_context);
    }

    // Calls that repeat the current state must change nothing: a second Activate keeps the
    // entities, and a second Deactivate finds nothing to tear down.
    TEST_F(GameEntityContextComponentTest, ActivatingAgainKeepsTheServiceAndItsEntitiesAndDeactivatingTwiceIsOne)
    {
        const auto* service = m_context.GetEntityOwnershipService();
        VQ::Entity* added = AddWithTransform(30, "kept");
        m_context.Activate(); // a second time
        // A new service in place of the old one would lose track of entity 30, which is why the
        // address has to stay the same.
        EXPECT_EQ(m_context.GetEntityOwnershipService(), service) << "the service holding the entities stays";
        EXPECT_TRUE(m_context.IsOwnedByThisContext(added->GetId()));
        EXPECT_EQ(Exists(EntityId(30)), added);
        EXPECT_EQ(added->GetState(), VQ::Entity::State::Active);

        m_context.Deactivate();
        // Deactivation does not wait for a tick; the entity is gone when the call returns.
        EXPECT_EQ(Exists(EntityId(30)), nullptr) << "deactivation destroys the context's entities";
        m_context.Deactivate(); // a second time: nothing left to do
        EXPECT_FALSE(GameEntityContextRequestBus::HasHandlers());
        m_context.Activate();
        EXPECT_TRUE(GameEntityContextRequestBus::HasHandlers());
        // front() is evaluated only when the check fails, and then the list is known to have an
        // entry.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // Goes through a plain reset, a load that works and a load that fails, and compares the full
    // list of events after each.
    TEST_F(GameEntityContextComponentTest, ResetAndStreamLoadsAreAnnounced)
    {
        GameEvents events;
        GameEntityContextRequestBus::Broadcast(&GameEntityContextRequests::ResetGameContext);
        EXPECT_EQ(events.m_lines, std::vector<std::string>{ "reset" });

        VQ::IO::ByteContainerStream::Container bytes = LevelBytes(EntityId(30), "in level");
        ASSERT_FALSE(bytes.empty());
        events.m_lines.clear();
        VQ::IO::ByteContainerStream in(&bytes);
        bool loaded = false;
        // With false, the entity keeps the id stored in the level, which the lookup of 30 below
        // relies on.
        GameEntityContextRequestBus::BroadcastResult(loaded, &GameEntityContextRequests::LoadFromStream, in, false);
        EXPECT_TRUE(loaded);
        // A load clears the running game first, hence the reset at the front, and the entities
        // start between the last two events.
        EXPECT_EQ(events.m_lines, (std::vector<std::string>{ "reset", "pre started", "started" }));
        ASSERT_NE(Exists(EntityId(30)), nullptr);
        EXPECT_EQ(Exists(EntityId(30))->GetState(), VQ::Entity::State::Active);

        events.m_lines.clear();
        // Two bytes that do not form an object stream, so reading the level fails.
        VQ::IO::ByteContainerStream::Container garbage{ 'n', 'o' };
        VQ::IO::ByteContainerStream bad(&garbage);
        // loaded is still true from the load before, so the false expected next can come only from
        // this call.
        GameEntityContextRequestBus::BroadcastResult(loaded, &GameEntityContextRequests::LoadFromStream, bad, false);
        EXPECT_FALSE(loaded);
        // Not even a reset is reported, so a broken stream leaves the running game as it was.
        EXPECT_EQ(events.m_lines, std::vector<std::string>{}) << "a failed load announces nothing";
    }

    // The fixture's context stays active here, so the second one meets a bus that is already taken
    // each time it tries to connect.
    TEST_F(GameEntityContextComponentTest, ASecondContextIsRefusedByTheBus)
    {
        GameEntityContextComponent second;
        second.Activate();
        // Once for its own game service's requests, once for the context's requests, once for its bounds unions.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(3, "Bus already connected to!"));
        second.Deactivate();
    }

    // Follows entities into the visibility scene and out again across a restart of the context.
    TEST_F(GameEntityContextComponentTest, GameEntitiesAreInTheVisibilitySceneWhileTheContextIsActive)
    {
        // Declared before the octree, so it is in place when the octree is built and still there
        // when it is destroyed.
        VqTest::NameDictionaryScope names;
        VqFramework::OctreeSystemComponent octree;
        // Collects the bounding box of every entry in the default scene, with culling left out, so
        // an empty result means an empty scene.
        const auto sceneBoxes = [&octree]
        {
            std::vector<VQ::Aabb> boxes;
            octree.GetDefaultVisibilityScene()->EnumerateNoCull([&boxes](const VqFramework::IVisibilityScene::NodeData& node)
            {
                for (const auto* entry : node.m_entries)
                {
                    boxes.push_back(entry->m_boundingBox);
                }
            });
            return boxes;
        };

        EXPECT_EQ(VQ::Interface<VqFramework::IEntityBoundsUnion>::Get(), &m_context.GetEntityVisibilityBoundsUnionSystem());
        VQ::Entity* entity = AddWithTransform(20, "seen");
        ASSERT_EQ(entity->GetState(), VQ::Entity::State::Active);
        // An entity that has just a transform still gets a box, centred on its origin and reaching
        // from -0.5 to 0.5 on each axis.
        EXPECT_TRUE(m_context.GetEntityVisibilityBoundsUnionSystem().GetEntityLocalBoundsUnion(EntityId(20)) ==
            VQ::Aabb::CreateCenterRadius(VQ::Vector3::CreateZero(), 0.5f));
        const std::vector<VQ::Aabb> boxes = sceneBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // The box in the scene equals the local one because the entity sits at the origin.
        EXPECT_TRUE(boxes[0] == VQ::Aabb::CreateCenterRadius(VQ::Vector3::CreateZero(), 0.5f));

        m_context.Deactivate();
        EXPECT_EQ(VQ::Interface<VqFramework::IEntityBoundsUnion>::Get(), nullptr);
        EXPECT_FALSE(VqFramework::IEntityBoundsUnionRequestBus::HasHandlers());
        // Being off the bus is not enough: the entries of the destroyed entities must have left
        // the scene too.
        EXPECT_TRUE(sceneBoxes().empty());

        m_context.Activate();
        EXPECT_EQ(VQ::Interface<VqFramework::IEntityBoundsUnion>::Get(), &m_context.GetEntityVisibilityBoundsUnionSystem());
        AddWithTransform(21, "seen again");
        // One box for the new entity; a leftover from before the restart would make it two.
        EXPECT_EQ(sceneBoxes().size(), 1u);
        EXPECT_TRUE(m_trace.Asserts().empty());
        // Takes entity 21 out of the scene while the octree is still there. The fixture's own
        // teardown runs after this local octree has been destroyed, which would be too late.
        m_context.Deactivate();
        m_context.Activate();
    }

    // Supplies the calls with which the matrix makes, starts, uses and stops a context, plus a
    // text that describes its state.
    TEST_F(GameEntityContextComponentTest, ActivationAndDeactivationInEveryOrderLeaveOneServiceAndItsEntities)
    {
        // The fixture's context holds the bus; each row's context is the only one active.
        m_context.Deactivate();
        // Counts upwards across all rows, so an id handed out here is not used twice and a
        // survivor of an earlier row cannot be mistaken for a new entity.
        VQ::u64 nextId = 1000;
        std::vector<EntityId> ids;
        VqTest::LifecycleCalls<GameContext> calls;
        calls.make = [] { return std::make_unique<GameContext>(); };
        // Reports success by whether an ownership service exists after the call.
        calls.start = [](GameContext& context)
        {
            context.Activate();
            return context.GetEntityOwnershipService() != nullptr;
        };
        calls.stop = [](GameContext& context) { context.Deactivate(); };
        // Sums the context up in one line. After a start and one use it reads "service, on the
        // bus, 2 entities, 0 asserts", as each use leaves two entities behind.
        calls.state = [this, &ids](GameContext& context)
        {
            // Finishes pending deletions before counting, so an entity that is already on its way
            // out does not appear in the text.
            VQ::TickBus::ExecuteQueuedEvents();
            int owned = 0;
            for (const EntityId id : ids)
            {
                // The list also holds ids of earlier contexts; these count as zero because they no
                // longer exist or belong to someone else.
                owned += Exists(id) && context.IsOwnedByThisContext(id) ? 1 : 0;
            }
            VqFramework::EntityContext* viaBus = nullptr;
            GameEntityContextRequestBus::BroadcastResult(viaBus, &GameEntityContextRequests::GetGameContext);
            return std::string(context.GetEntityOwnershipService() ? "service" : "no service") + (viaBus == &context ? ", on the bus" : "") +
                ", " + std::to_string(owned) + " entities, " + std::to_string(m_trace.Asserts().size()) + " asserts";
        };
        // Covers both ways in: one entity that starts on being added, and one that is created
        // first and then activated through the context.
        calls.use = [this, &ids, &nextId](GameContext& context)
        {
            ids.push_back(EntityId(nextId++));
            context.AddGameEntity(WithTransform(ids.back(), "used", 0.0f));
            VQ::Entity* created = context.CreateGameEntity("created");
            // A failed ASSERT here leaves the lambda and not the whole test.
            ASSERT_NE(created, nullptr);
            ids.push_back(created->GetId());
            context.ActivateGameEntity(created->GetId());
        };
        // The doomed id is kept out of the list because it is meant to disappear; the waiting one
        // is listed, so the final check covers it as well.
        calls.launchWork = [this, &ids, &nextId](GameContext& context)
        {
            // A destruction waiting for its tick and an entity waiting to be started.
            const EntityId doomed(nextId++);
            context.AddGameEntity(WithTransform(doomed, "doomed", 0.0f));
            context.DestroyGameEntity(doomed);
            VQ::Entity* waiting = context.CreateGameEntity("waiting");
            ASSERT_NE(waiting, nullptr);
            ids.push_back(waiting->GetId());
        };
        VqTest::RunLifecycleMatrix(calls);
        VQ::TickBus::ExecuteQueuedEvents();
        for (const EntityId id : ids)
        {
            EXPECT_EQ(Exists(id), nullptr) << "an entity outlived its context";
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        // Possible again now that no other context holds the bus.
        m_context.Activate();
    }


    // A listener is called from within the reset, and the matrix lets it act on the context at
    // that moment.
    TEST_F(GameEntityContextComponentTest, WhatAListenerOfAResetDoesLeavesTheContextWorking)
    {
        m_context.Deactivate();
        VqTest::CallbackCalls<GameContext> calls;
        // Each context comes active and with entity 2000 in it, so that the reset has something to
        // take down.
        calls.make = [this]
        {
            auto context = std::make_unique<GameContext>();
            context->Activate();
            context->AddGameEntity(WithTransform(EntityId(2000), "walked", 0.0f));
            return context;
        };
        // The listener stays connected as long as the returned token is held. Its first callback
        // belongs to the reset; the second, for a loaded level, is left empty here.
        calls.subscribe = [](GameContext&, std::function<void()> callback) -> VqTest::CallbackCalls<GameContext>::Token
        { return std::make_shared<VqComponentTest::GameListener>(std::move(callback), nullptr); };
        calls.trigger = [](GameContext& context) { context.ResetGameContext(); };
        // Runs against a context in use: it must have its service, and the entity must be gone
        // without a tick having been run here.
        calls.ask = [this](GameContext& context)
        {
            EXPECT_NE(context.GetEntityOwnershipService(), nullptr);
            EXPECT_EQ(Exists(EntityId(2000)), nullptr) << "the reset took the entity down before it was announced";
        };
        // A full restart, which destroys the ownership service and builds it anew, possibly while
        // the reset is still under way.
        calls.clear = [](GameContext& context)
        {
            context.Deactivate();
            context.Activate();
        };
        VqTest::RunCallbackMatrix(calls);
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(Exists(EntityId(2000)), nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        m_context.Activate();
    }

    // The hardest case for LoadFromStream: the object it is running on is destroyed before the
    // call returns.
    TEST_F(GameEntityContextComponentTest, AListenerOfALoadedLevelMayDestroyTheContext)
    {
        m_context.Deactivate();
        VQ::IO::ByteContainerStream::Container bytes = LevelBytes(EntityId(40), "in level");
        ASSERT_FALSE(bytes.empty());

        auto context = std::make_unique<GameContext>();
        context->Activate();
        // The first callback is empty, so the reset that opens the load passes by; the context is
        // destroyed only when the level is announced. The unique_ptr is captured by reference, so
        // the test sees it become null.
        VqComponentTest::GameListener leaving(nullptr, [&context] { context.reset(); });
        VQ::IO::ByteContainerStream in(&bytes);
        // For true to come back, the load must not touch the context's members after the
        // announcement, as they no longer exist by then.
        EXPECT_TRUE(context->LoadFromStream(in, false));
        EXPECT_EQ(context, nullptr);
        // No tick is run before this check, so destroying the context takes its entities along at
        // once.
        EXPECT_EQ(Exists(EntityId(40)), nullptr) << "the level's entities went with the context";
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        m_context.Activate();
    }
} // namespace
