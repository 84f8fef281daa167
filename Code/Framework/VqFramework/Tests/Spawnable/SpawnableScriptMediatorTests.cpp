/*
 * Follows spawn and despawn requests through the script mediator, from the ticket to the listener.
 * A request is queued, Process() carries it out, and the mediator keeps the result until a tick
 * sends it to the address of the ticket's id, so tests call these in that order. The mediator is
 * on the tick bus only while results wait, which the tests use as a sign of pending work. The
 * later cases clear or destroy the mediator with requests or results still outstanding.
 */
#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Spawnable/SpawnableScriptMediator.h>

#include <Spawnable/SpawnableManagerFixture.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>

#include <functional>
#include <utility>

namespace
{
    using namespace VqSpawnTest;
    using VqFramework::Scripts::SpawnableScriptAssetRef;
    using VqFramework::Scripts::SpawnableScriptMediator;
    using VqFramework::Scripts::SpawnableScriptNotificationsBus;

    //! What arrives at one ticket id.
    class Listener : public SpawnableScriptNotificationsBus::Handler
    {
    public:
        // The ticket id is the bus address, so results of other tickets do not arrive here.
        explicit Listener(EntitySpawnTicket::Id id) { BusConnect(id); }
        ~Listener() override { BusDisconnect(); }
        void OnSpawn(EntitySpawnTicket ticket, VQStd::vector<VQ::EntityId> entities) override
        {
            // Two entities spawned from ticket 5 are logged as "spawn #5 x2".
            m_log.push_back("spawn #" + std::to_string(ticket.GetId()) + " x" + std::to_string(entities.size()));
            m_entities.insert(m_entities.end(), entities.begin(), entities.end());
        }
        void OnDespawn(EntitySpawnTicket ticket) override { m_log.push_back("despawn #" + std::to_string(ticket.GetId())); }
        std::vector<std::string> m_log;
        std::vector<VQ::EntityId> m_entities;
    };

    //! A listener that does one more thing when it hears its first spawn.
    class Respawner : public Listener
    {
    public:
        Respawner(EntitySpawnTicket::Id id, std::function<void()> onFirstSpawn)
            : Listener(id)
            , m_onFirstSpawn(std::move(onFirstSpawn))
        {
        }
        void OnSpawn(EntitySpawnTicket ticket, VQStd::vector<VQ::EntityId> entities) override
        {
            Listener::OnSpawn(ticket, entities);
            // The exchange empties the member before the call. If the action leads to another
            // OnSpawn, that one finds nothing to run, so the action happens once and cannot
            // recurse.
            if (std::function<void()> once = std::exchange(m_onFirstSpawn, nullptr))
            {
                once();
            }
        }

    private:
        std::function<void()> m_onFirstSpawn;
    };

    TEST(SpawnableScriptMediatorReflection, ScriptsSeeTheMediatorAndOnlyHearItsEvents)
    {
        VQ::BehaviorContext behavior;
        SpawnableScriptMediator::Reflect(&behavior);
        VQ::BehaviorClass* mediator = behavior.FindClassByReflectedName("SpawnableScriptMediator");
        ASSERT_NE(mediator, nullptr);
        for (const char* method : { "CreateSpawnTicket", "Spawn", "SpawnAndParent", "SpawnAndParentAndTransform", "Despawn", "Clear" })
        {
            EXPECT_EQ(mediator->m_methods.count(method), 1u) << method;
        }
        EXPECT_NE(behavior.FindClassByReflectedName("SpawnableScriptAssetRef"), nullptr) << "reflected first";
        VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("SpawnableScriptNotificationsBus");
        ASSERT_NE(bus, nullptr);
        EXPECT_TRUE(bus->m_events.empty()) << "no senders";
        EXPECT_NE(bus->m_createHandler, nullptr);

        VqFramework::Scripts::SpawnableScriptNotificationsHandler handler;
        // The indexes follow the order OnSpawn, OnDespawn. An unknown name gives -1, as the near
        // miss "OnSpawned" shows.
        EXPECT_EQ(handler.GetFunctionIndex("OnSpawn"), 0);
        EXPECT_EQ(handler.GetFunctionIndex("OnDespawn"), 1);
        EXPECT_EQ(handler.GetFunctionIndex("OnSpawned"), -1);
        EXPECT_FALSE(handler.Connect(nullptr)) << "it listens at a ticket id only";
    }

    class MediatorTest : public SpawnableManagerTest
    {
    protected:
        // Done in the constructor so that the serialize context knows the component before a test
        // builds a spawnable that carries one.
        MediatorTest() { VqFramework::TransformComponent::Reflect(&m_application.Serialize()); }
        // The mediator may still hold tickets, so it is destroyed while the base fixture is still
        // whole.
        ~MediatorTest() override { m_mediator.reset(); }

        //! A spawnable whose first entity carries a transform.
        VQ::Data::Asset<Spawnable> WithTransform()
        {
            VQ::Data::Asset<Spawnable> spawnable = Make({ { "root", 1 }, { "child", 2 } });
            // Only entity 0 gets the component; "child" stays without a transform.
            spawnable->GetEntities()[0]->AddComponent(new VqFramework::TransformComponent());
            return spawnable;
        }

        // Takes the route a script takes: the spawnable is wrapped in a script reference, from
        // which the mediator makes the ticket. Two calls with one spawnable give two tickets with
        // separate ids.
        EntitySpawnTicket NewTicket(const VQ::Data::Asset<Spawnable>& spawnable)
        {
            SpawnableScriptAssetRef reference;
            reference.SetAsset(spawnable);
            return m_mediator->CreateSpawnTicket(reference);
        }

        // Reaches every handler on the tick bus, so the mediator hears it only while it is
        // connected.
        void Tick() { VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.016f, VQ::ScriptTimePoint()); }

        // Needs a living mediator. The qualified name picks its tick bus connection among its
        // bases.
        bool Ticking() const { return m_mediator->VQ::TickBus::Handler::BusIsConnected(); }

        std::unique_ptr<SpawnableScriptMediator> m_mediator = std::make_unique<SpawnableScriptMediator>();
    };

    TEST_F(MediatorTest, EmptyTicketsAreRefused)
    {
        EXPECT_FALSE(m_mediator->Spawn(EntitySpawnTicket()));
        EXPECT_FALSE(m_mediator->Despawn(EntitySpawnTicket()));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Spawnables: EntitySpawnTicket used for spawning is invalid.",
                                        "Spawnables: EntitySpawnTicket used for despawning is invalid." }));
        // A refused request must leave no trace: no command is queued, and the mediator does not
        // join the tick.
        EXPECT_EQ(Process(), Status::NoCommandsLeft);
        EXPECT_FALSE(Ticking());
    }

    TEST_F(MediatorTest, ResultsArriveAtTheTicketsAddressOnTheNextTick)
    {
        const VQ::Data::Asset<Spawnable> spawnable = WithTransform();
        EntitySpawnTicket ticket = NewTicket(spawnable);
        EntitySpawnTicket other = NewTicket(spawnable);
        Listener listener(ticket.GetId());
        Listener elsewhere(other.GetId());
        EXPECT_TRUE(m_mediator->Spawn(ticket));
        EXPECT_TRUE(m_mediator->Spawn(ticket));
        // Queued last and so delivered last: one tick brings both spawns and then the despawn, in
        // the order of the calls.
        EXPECT_TRUE(m_mediator->Despawn(ticket));
        Process();
        EXPECT_TRUE(listener.m_log.empty()) << "nothing before the tick";
        EXPECT_TRUE(Ticking());
        Tick();
        const std::string id = std::to_string(ticket.GetId());
        EXPECT_EQ(listener.m_log, (std::vector<std::string>{ "spawn #" + id + " x2", "spawn #" + id + " x2", "despawn #" + id }));
        EXPECT_TRUE(elsewhere.m_log.empty());
        EXPECT_FALSE(Ticking()) << "it leaves the tick until the next result";
        // A second tick adds nothing, so the log stays at 3 entries: results are sent once.
        Tick();
        EXPECT_EQ(listener.m_log.size(), 3u);
    }

    TEST_F(MediatorTest, AResultQueuedWhileATickDeliversIsDeliveredByALaterTick)
    {
        EntitySpawnTicket ticket = NewTicket(WithTransform());
        // The spawner may finish a spawn while a tick is delivering results, as it does from another thread;
        // here the listener of the first result drives it.
        Respawner listener(ticket.GetId(), [&] {
            EXPECT_TRUE(m_mediator->Spawn(ticket));
            Process();
        });
        EXPECT_TRUE(m_mediator->Spawn(ticket));
        Process();
        Tick();
        Tick();
        const std::string id = std::to_string(ticket.GetId());
        EXPECT_EQ(listener.m_log, (std::vector<std::string>{ "spawn #" + id + " x2", "spawn #" + id + " x2" }));
        EXPECT_FALSE(Ticking());
    }

    TEST_F(MediatorTest, ASpawnWithoutEntitiesSendsNothing)
    {
        // The spawnable has no entities, so the spawn is carried out but its empty result is not
        // announced.
        EntitySpawnTicket ticket = NewTicket(Make({}));
        Listener listener(ticket.GetId());
        m_mediator->Spawn(ticket);
        Process();
        Tick();
        EXPECT_TRUE(listener.m_log.empty());
    }

    TEST_F(MediatorTest, TheFirstEntityTakesTheGivenLocalTransformAndParent)
    {
        EntitySpawnTicket ticket = NewTicket(WithTransform());
        Listener listener(ticket.GetId());
        // No entity with this id is created; the test only checks that the id ends up in the
        // transform's configuration.
        const VQ::EntityId parent(4242);
        // The rotation is given in degrees per axis: 90 in the second place is the quarter turn
        // about y checked below.
        EXPECT_TRUE(m_mediator->SpawnAndParentAndTransform(ticket, parent, VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Vector3(0.0f, 90.0f, 0.0f), 2.0f));
        Process();
        Tick();
        // Asserted rather than expected, because the lines below index into the list and would
        // read past its end.
        ASSERT_EQ(listener.m_entities.size(), 2u);
        ASSERT_TRUE(m_game.Has(listener.m_entities[0]));
        const auto* transform = m_game.m_entities[listener.m_entities[0]]->FindComponent<VqFramework::TransformComponent>();
        ASSERT_NE(transform, nullptr);
        VQ::TransformConfig config;
        ASSERT_TRUE(transform->GetConfiguration(config));
        EXPECT_EQ(config.m_parentId, parent);
        EXPECT_TRUE(config.m_localTransform.GetTranslation().IsClose(VQ::Vector3(1.0f, 2.0f, 3.0f)));
        EXPECT_NEAR(config.m_localTransform.GetUniformScale(), 2.0f, 1e-5f);
        // A quarter turn about y takes x to -z.
        EXPECT_TRUE(config.m_localTransform.GetRotation().TransformVector(VQ::Vector3(1.0f, 0.0f, 0.0f)).IsClose(VQ::Vector3(0.0f, 0.0f, -1.0f)));
    }

    TEST_F(MediatorTest, ClearDropsUndeliveredResultsAndTheTickets)
    {
        EntitySpawnTicket ticket = NewTicket(WithTransform());
        const EntitySpawnTicket::Id id = ticket.GetId();
        Listener listener(id);
        m_mediator->Spawn(ticket);
        // The test gives up its own copy, which leaves the mediator's as the last one. The id was
        // saved beforehand because the listener and its address still need it.
        ticket = EntitySpawnTicket();
        Process();
        ASSERT_EQ(m_game.m_entities.size(), 2u);
        m_mediator->Clear();
        EXPECT_FALSE(Ticking());
        Tick();
        EXPECT_TRUE(listener.m_log.empty());
        // Dropping the last ticket only queues the removal of its entities. They are gone once the
        // queue has been processed.
        Process();
        EXPECT_TRUE(m_game.m_entities.empty()) << "the mediator held the last copy of the ticket";
    }

    //! A listener that clears or destroys the mediator on its first result must hear the last one it gets:
    //! the rest of that tick's results belong to tickets that are gone.
    TEST_F(MediatorTest, AListenerThatClearsOrDestroysTheMediatorStopsTheRestOfTheTick)
    {
        // Three results wait for the tick: a spawn of the first ticket, a spawn of the second and
        // a despawn of the first. The stopper acts on the first result, so its log must stay at 1
        // and the other listener's must stay empty.
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE(destroy ? "destroy" : "clear");
            if (!m_mediator)
            {
                m_mediator = std::make_unique<SpawnableScriptMediator>();
            }
            const VQ::Data::Asset<Spawnable> spawnable = WithTransform();
            EntitySpawnTicket first = NewTicket(spawnable);
            EntitySpawnTicket second = NewTicket(spawnable);
            Respawner stopper(first.GetId(), [&] {
                if (destroy)
                {
                    m_mediator.reset();
                }
                else
                {
                    m_mediator->Clear();
                }
            });
            Listener later(second.GetId());
            m_mediator->Spawn(first);
            m_mediator->Spawn(second);
            m_mediator->Despawn(first);
            Process();
            Tick();
            EXPECT_EQ(stopper.m_log.size(), 1u);
            EXPECT_TRUE(later.m_log.empty());
            // The destroying round leaves no mediator whose tick connection could be asked for.
            if (m_mediator)
            {
                EXPECT_FALSE(Ticking());
            }
        }
    }

    TEST_F(MediatorTest, ResultsOfAGoneMediatorAreIgnored)
    {
        EntitySpawnTicket ticket = NewTicket(WithTransform());
        Listener listener(ticket.GetId());
        m_mediator->Spawn(ticket);
        m_mediator->Despawn(ticket);
        // The requests are still queued here, so they complete only after their mediator is gone.
        // Their results must be dropped without touching it, and no assert may be raised.
        m_mediator.reset();
        Process();
        Tick();
        EXPECT_TRUE(listener.m_log.empty());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
