/*
 * Drives a real spawnable system component through activation, root assignment, settings changes,
 * deactivation and destruction, with fakes for the asset catalog and the game. Assigning or
 * releasing a root queues commands, and a tick or a drain carries them out; the tests then compare
 * the entities in the fake game with the logged root events. Most of the difficulty lies in
 * lifetime: spawnables need a registered handler to be destroyed, and tickets or queued commands
 * can hold their last reference. Several tests therefore end the component in the middle of a pass
 * or while a load is pending. The fixture's m_active flag must follow what a test does to the
 * component, because teardown relies on it.
 */
#include <VqFramework/Spawnable/SpawnableAssetHandler.h>
#include <VqFramework/Spawnable/SpawnableSystemComponent.h>

#include <Spawnable/SpawnableManagerFixture.h>

#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/ComponentApplicationLifecycle.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>

namespace
{
    using namespace VqSpawnTest;
    using VqFramework::RootSpawnableNotificationBus;
    using VqFramework::SpawnableSystemComponent;

    //! Answers product paths it knows and records what the component enables.
    class Catalog : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        // Connected for the whole life of the object, so it has to exist before the component
        // activates for the activation calls to be logged.
        Catalog() { BusConnect(); }
        ~Catalog() override { BusDisconnect(); }
        void EnableCatalogForAsset(const VQ::Data::AssetType& type) override
        {
            // Logs in the order of the calls; a type other than the spawnable gets a different
            // entry, so an unexpected one shows in the comparison.
            m_log.push_back(type == VQ::VqTypeInfo<Spawnable>::Uuid() ? "enable spawnable" : "enable other");
        }
        void AddExtension(const char* extension) override { m_log.push_back(std::string("extension ") + extension); }
        // Paths are matched exactly against m_paths, and an unknown one gives a
        // default-constructed id, which is how a missing root is simulated. A lookup that asks for
        // automatic registration fails the test, as it could give an id to a path that has no
        // asset.
        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType&, bool autoRegister) override
        {
            EXPECT_FALSE(autoRegister);
            const auto found = m_paths.find(path);
            return found != m_paths.end() ? found->second : VQ::Data::AssetId();
        }
        std::vector<std::string> m_log;
        std::map<std::string, VQ::Data::AssetId> m_paths;
    };

    // Turns root notifications into text, so that one comparison checks their kind, root,
    // generation and order: a root hinted "level" with generation 1 gives "assigned level 1" and
    // then "ready level 1".
    class RootEvents : public RootSpawnableNotificationBus::Handler
    {
    public:
        RootEvents() { BusConnect(); }
        ~RootEvents() override { BusDisconnect(); }
        void OnRootSpawnableAssigned(VQ::Data::Asset<Spawnable> root, VQ::u32 generation) override
        {
            // Logged before the callback runs, so the entry is there even when the callback
            // destroys the component.
            m_log.push_back("assigned " + std::string(root.GetHint().c_str()) + " " + std::to_string(generation));
            if (m_onAssigned)
            {
                m_onAssigned();
            }
        }
        void OnRootSpawnableReady(VQ::Data::Asset<Spawnable> root, VQ::u32 generation) override
        {
            m_log.push_back("ready " + std::string(root.GetHint().c_str()) + " " + std::to_string(generation));
        }
        // Carries a generation but no asset, so the entry has no name: releasing generation 2
        // gives "released 2".
        void OnRootSpawnableReleased(VQ::u32 generation) override { m_log.push_back("released " + std::to_string(generation)); }
        std::vector<std::string> m_log;
        //! Run after each assignment is logged, from inside the processing that announces it.
        std::function<void()> m_onAssigned;
    };

    // Gives each test an activated component with its own asset manager, settings registry and
    // catalog. Tests that deactivate or destroy the component themselves have to clear m_active.
    class SpawnableSystemComponentTest : public ::testing::Test
    {
    protected:
        // The order matters: the asset manager has to exist before Activate, which registers a
        // spawnable handler with it, and the lifecycle event is registered before the component
        // that reacts to it starts.
        SpawnableSystemComponentTest()
        {
            VQ::Entity::Reflect(&m_application.Serialize());
            SpawnableSystemComponent::Reflect(&m_application.Serialize());
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            VQ::ComponentApplicationLifecycle::RegisterEvent(*m_settings.operator->(), "CriticalAssetsCompiled");
            m_component = std::make_unique<SpawnableSystemComponent>();
            m_component->Activate();
        }

        // Takes things down in the reverse direction: the component first, then the entities it
        // spawned, then queued notifications, and the asset manager last, so that nothing from the
        // test is left to use a manager that is gone.
        ~SpawnableSystemComponentTest() override
        {
            // A test that resets m_component must also clear the flag, or this would call through
            // a null pointer.
            if (m_active)
            {
                m_component->Deactivate();
            }
            m_component.reset();
            m_game.m_entities.clear();
            // Root notifications take an asset as an argument, so those still queued are dropped
            // while the asset manager exists.
            RootSpawnableNotificationBus::ClearQueuedEvents();
            VQ::Data::AssetManager::Destroy();
        }

        //! A ready spawnable the asset manager knows, named by its hint.
        VQ::Data::Asset<Spawnable> Root(const char* hint, std::vector<std::string> names)
        {
            // A random id makes each call a different asset, even for an equal hint. The Ready
            // status lets the spawn commands run without a load.
            auto* data = new Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Data::AssetStatus::Ready);
            for (const std::string& name : names)
            {
                data->GetEntities().push_back(std::make_unique<VQ::Entity>(name));
            }
            VQ::Data::Asset<Spawnable> asset(data, VQ::Data::AssetLoadBehavior::Default);
            asset.SetHint(hint);
            // Makes the asset known under its id, so a test can put that id in the catalog and
            // have the component find the same data.
            VQ::Data::AssetManager::Instance().AssignAssetData(asset);
            return asset;
        }

        // Runs one processing pass of the component, which joins this bus when it activates.
        // Assignments and releases show no effect in the game until this is called or the queues
        // are drained.
        void Tick() { VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.016f, VQ::ScriptTimePoint()); }

        // Raises the lifecycle event registered in the constructor; the component reads the root's
        // settings key when it arrives.
        void Signal() { VQ::ComponentApplicationLifecycle::SignalEvent(*m_settings.operator->(), "CriticalAssetsCompiled", "{}"); }

        // Sorted by name, so that expectations do not depend on the entity ids or on the order of
        // spawning. Duplicate names are kept, so a double spawn shows up.
        std::vector<std::string> GameNames() const
        {
            std::vector<std::string> names;
            for (const auto& [id, entity] : m_game.m_entities)
            {
                names.push_back(entity->GetName().c_str());
            }
            std::sort(names.begin(), names.end());
            return names;
        }

        // Declared first, so it is constructed before the other members and destroyed after them.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        VqFrameworkTest::ScopedSettingsRegistry m_settings;
        // Already connected when the constructor body activates the component, since members are
        // built before the body runs.
        Catalog m_catalog;
        FakeGame m_game;
        RootEvents m_events;
        std::unique_ptr<SpawnableSystemComponent> m_component;
        // True while teardown still has to deactivate the component; kept up to date by hand in
        // each test that changes its state.
        bool m_active = true;
    };

    // Covers what activation registers and what deactivation takes back. The component hands out
    // its own entities manager through the interface, so a caller of that interface reaches the
    // queues this component processes.
    TEST_F(SpawnableSystemComponentTest, ActivationMakesSpawnablesLoadableAndJoinsTheTickOnly)
    {
        EXPECT_EQ(m_catalog.m_log, (std::vector<std::string>{ "enable spawnable", "extension spawnable" }));
        EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<Spawnable>::Uuid()), nullptr);
        EXPECT_EQ(VqFramework::RootSpawnableInterface::Get(), m_component.get());
        EXPECT_EQ(VqFramework::SpawnableEntitiesInterface::Get(), &m_component->GetEntitiesManager());
        EXPECT_EQ(m_component->GetTickOrder(), 80);
        EXPECT_TRUE(m_component->VQ::TickBus::Handler::BusIsConnected());
        // Joining both buses would give the component a second source of ticks, so the absence of
        // the other connection is checked as well.
        EXPECT_FALSE(m_component->VQ::SystemTickBus::Handler::BusIsConnected());

        VQ::ComponentDescriptor::DependencyArrayType services;
        SpawnableSystemComponent::GetProvidedServices(services);
        ASSERT_EQ(services.size(), 1u);
        EXPECT_EQ(services[0], VQ::Crc32(0x968C1127u));

        m_component->Deactivate();
        // Cleared at once, so teardown does not deactivate the component a second time.
        m_active = false;
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<Spawnable>::Uuid()), nullptr);
        EXPECT_FALSE(m_component->VQ::TickBus::Handler::BusIsConnected());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // The asset manager deletes the handlers still registered when it goes: an application ending it while the
    // component is active had it free the component's own handler. The component works on with the next manager.
    TEST_F(SpawnableSystemComponentTest, AnAssetManagerDestroyedWhileActiveLeavesTheComponentUsable)
    {
        const VQ::Data::AssetType type = VQ::VqTypeInfo<Spawnable>::Uuid();
        // From here until the Create below there is no asset manager, so Deactivate has to cope
        // with a handler that is no longer registered and no longer its to remove.
        VQ::Data::AssetManager::Destroy();
        m_component->Deactivate();
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        m_component->Activate();
        // A handler has to be registered with the new manager, which shows that the component did
        // not take the earlier registration for a current one.
        EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(type), nullptr);
        m_component->Deactivate();
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(type), nullptr);
        m_active = false;
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // A repeated call must do nothing: a second registration for the same type would clash with
    // the first, and a second deactivation has nothing left to take back. The final Activate shows
    // that the doubled Deactivate left the component able to start again.
    TEST_F(SpawnableSystemComponentTest, ActivatingOrDeactivatingTwiceIsOneActivationOrDeactivation)
    {
        m_component->Activate(); // a second time: the active component keeps what it registered
        EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<Spawnable>::Uuid()), nullptr);
        EXPECT_EQ(m_catalog.m_log, (std::vector<std::string>{ "enable spawnable", "extension spawnable" })) << "the catalog was told twice";
        m_component->Deactivate();
        m_component->Deactivate();
        m_active = false;
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<Spawnable>::Uuid()), nullptr);
        EXPECT_FALSE(m_component->VQ::TickBus::Handler::BusIsConnected());
        m_component->Activate();
        m_active = true;
        EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<Spawnable>::Uuid()), nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{}) << "nothing from the second activation or deactivation";
    }

    // Hands the component's lifecycle to the shared matrix as four functions: make, start, stop
    // and state.
    TEST_F(SpawnableSystemComponentTest, ActivateAndDeactivateInEveryOrderLeaveOneRegistrationOrNone)
    {
        // The fixture's own component has to go first, as its handler and root interface would
        // otherwise appear in the states seen by the matrix.
        m_component->Deactivate();
        m_component.reset();
        m_active = false;

        VqTest::LifecycleCalls<SpawnableSystemComponent> calls;
        calls.make = [] { return std::make_unique<SpawnableSystemComponent>(); };
        calls.start = [](SpawnableSystemComponent& component)
        {
            component.Activate();
            // Activate returns nothing here, so a registered handler is taken as the sign that the
            // start worked.
            return VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<Spawnable>::Uuid()) != nullptr;
        };
        calls.stop = [](SpawnableSystemComponent& component) { component.Deactivate(); };
        // Sums up the visible registrations as text, for example "a handler, tick joined, root
        // interface this" for an active component. The interface is compared by address, so one
        // held by another component, or by none, reads as "other".
        calls.state = [](SpawnableSystemComponent& component)
        {
            const bool handler = VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<Spawnable>::Uuid()) != nullptr;
            return std::string(handler ? "a handler" : "no handler") + ", tick " +
                (component.VQ::TickBus::Handler::BusIsConnected() ? "joined" : "not joined") + ", root interface " +
                (VqFramework::RootSpawnableInterface::Get() == &component ? "this" : "other");
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // Follows the generation through the calls: the first root gets 1, the same asset again keeps
    // 1, another root gets 2, a release reports 2, and the first asset gets 3 when it comes back.
    // A number therefore names an assignment and not an asset.
    TEST_F(SpawnableSystemComponentTest, EachAssignmentIsANewGenerationSpawnedOnTheNextTick)
    {
        const VQ::Data::Asset<Spawnable> level = Root("level", { "ground", "sky" });
        EXPECT_EQ(m_component->AssignRootSpawnable(level), 1u);
        EXPECT_TRUE(m_game.m_entities.empty()) << "nothing runs before the tick";
        Tick();
        EXPECT_EQ(GameNames(), (std::vector<std::string>{ "ground", "sky" }));
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "assigned level 1", "ready level 1" })) << "both within one tick";

        // Returns the current generation and queues nothing new, so the log at the end has a
        // single pair of entries for generation 1.
        EXPECT_EQ(m_component->AssignRootSpawnable(level), 1u) << "the same asset again";
        EXPECT_NE(m_trace.Printed().find("Root spawnable wasn't updated because it's already assigned to the requested asset."), std::string::npos);

        EXPECT_EQ(m_component->AssignRootSpawnable(Root("menu", { "button" })), 2u);
        Tick();
        EXPECT_EQ(GameNames(), std::vector<std::string>{ "button" }) << "the earlier root's entities are gone";
        m_component->ReleaseRootSpawnable();
        Tick();
        EXPECT_TRUE(m_game.m_entities.empty());
        EXPECT_EQ(m_component->AssignRootSpawnable(level), 3u);
        Tick();
        // Replacing "level" by "menu" leaves no release entry: only the explicit
        // ReleaseRootSpawnable is logged as one.
        EXPECT_EQ(m_events.m_log, (std::vector<std::string>{ "assigned level 1", "ready level 1", "assigned menu 2", "ready menu 2", "released 2",
                                      "assigned level 3", "ready level 3" }));
    }

    // Zero stands for failure, so real generations start at 1. The failed assignment must be
    // turned down before the current root is released, or "ground" would be gone after the tick.
    TEST_F(SpawnableSystemComponentTest, ARootThatCannotBeQueuedLeavesThePreviousOneInPlace)
    {
        VQ::Data::Asset<Spawnable> invalid;
        invalid.SetHint("nowhere");
        EXPECT_EQ(m_component->AssignRootSpawnable(invalid), 0u) << "with no root yet, an invalid id is not the root already";
        m_component->AssignRootSpawnable(Root("level", { "ground" }));
        EXPECT_EQ(m_component->AssignRootSpawnable(invalid), 0u);
        const std::string error = "Spawnables: Unable to queue root spawnable 'nowhere' for loading.";
        // One error for each of the two failed attempts, with and without a root in place.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ error, error }));
        Tick();
        EXPECT_EQ(GameNames(), std::vector<std::string>{ "ground" });
    }

    // Walks the settings key through its cases in order: set before activation, read at the
    // lifecycle event, written again later, given a value of the wrong type and given an unknown
    // path.
    TEST_F(SpawnableSystemComponentTest, TheSettingsKeyChoosesTheRootFromTheLifecycleEventOn)
    {
        const VQ::Data::Asset<Spawnable> level = Root("", { "ground" });
        // The setting holds a product path while assets are found by id, so the catalog has to
        // link the two for the component to reach this asset.
        m_catalog.m_paths["levels/level.spawnable"] = level.GetId();
        // The fixture has already activated the component, so it is stopped to have the key in
        // place before an activation.
        m_component->Deactivate();
        m_settings->Set(SpawnableSystemComponent::RootSpawanableRegistryKey, "levels/level.spawnable");
        m_component->Activate();
        // Empties the queues instead of ticking, so a root queued by the activation would
        // certainly have been spawned by the next check.
        m_component->ProcessSpawnableQueueUntilEmpty();
        EXPECT_TRUE(m_game.m_entities.empty()) << "activation loads nothing by itself";

        Signal();
        Tick();
        EXPECT_EQ(GameNames(), std::vector<std::string>{ "ground" });
        m_component->ReleaseRootSpawnable();
        Tick();
        // The path is the same as before, yet writing it is enough to bring back the root that was
        // just released.
        m_settings->Set(SpawnableSystemComponent::RootSpawanableRegistryKey, "levels/level.spawnable");
        Tick();
        EXPECT_EQ(GameNames(), std::vector<std::string>{ "ground" }) << "a change of the key after activation";

        m_settings->Set(SpawnableSystemComponent::RootSpawanableRegistryKey, true);
        Tick();
        EXPECT_EQ(GameNames(), std::vector<std::string>{ "ground" }) << "a boolean changes nothing";

        // Unlike the boolean, an unknown path does replace the choice: the current root is
        // released, and the warning names the path.
        m_settings->Set(SpawnableSystemComponent::RootSpawanableRegistryKey, "levels/missing.spawnable");
        Tick();
        EXPECT_TRUE(m_game.m_entities.empty());
        // The only warning of the whole test, so the boolean above was passed over without one.
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "Spawnables: Root spawnable with name 'levels/missing.spawnable' wasn't found in the asset catalog." });
    }

    // In each of the three cases a root assigned by hand is in place first, so an empty game
    // afterwards means that it was released. The settings decide over a root assigned from code.
    TEST_F(SpawnableSystemComponentTest, AnAbsentKeyAnUnreadableObjectAndALongerKeyReleaseTheRoot)
    {
        const VQ::Data::Asset<Spawnable> level = Root("level", { "ground" });
        m_component->AssignRootSpawnable(level);
        // The key was not set in this test, and the lifecycle event treats its absence as a
        // request for no root.
        Signal();
        Tick();
        EXPECT_TRUE(m_game.m_entities.empty()) << "no key at the lifecycle event";

        m_component->AssignRootSpawnable(level);
        Tick();
        // Puts an object under the key itself, with a field that does not describe an asset, so
        // reading it as a root fails with a warning and the current root goes.
        m_settings->MergeSettings(
            R"({ "unknown": 1 })", VQ::SettingsRegistryInterface::Format::JsonMergePatch, SpawnableSystemComponent::RootSpawanableRegistryKey);
        Tick();
        EXPECT_TRUE(m_game.m_entities.empty());
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Spawnables: Root spawnable couldn't be queued for loading" });

        m_component->AssignRootSpawnable(level);
        Tick();
        // Makes sure that the root came back after the failed read; without it, the last check
        // could pass on a game that was empty all along.
        ASSERT_FALSE(m_game.m_entities.empty());
        // The object merged above is still stored under the root key. Writing the longer key makes
        // the component read the root key again, which fails as before and releases the root.
        m_settings->Set("/Vantor/VqCore/Bootstrap/RootSpawnableTwo", VQ::s64{ 1 });
        Tick();
        EXPECT_TRUE(m_game.m_entities.empty()) << "the longer key reloads, and the object there cannot be read";
    }

    TEST_F(SpawnableSystemComponentTest, AHandlerMayDestroyTheComponentFromInsideTheTicksProcessing)
    {
        // A game that shuts down on its root's arrival: the manager and the root's ticket go while the command
        // that announced it still runs, and nothing of either is touched afterwards (valgrind shows the rest).
        // The announcement still holds the root when the component goes, and the asset manager leaks data let go of
        // with no handler of its type registered: the runtime that follows takes spawnables over at once, as a
        // game's next one would, so that the root is destroyed when the announcement lets go of it.
        VqFramework::SpawnableAssetHandler successor;
        // Captures the local handler by reference, so the callback must be cleared before the test
        // returns.
        m_events.m_onAssigned = [this, &successor]
        {
            // Destroys the component while its own tick processing is further up the call stack.
            m_component.reset();
            m_active = false;
            VQ::Data::AssetManager::Instance().RegisterHandler(&successor, VQ::VqTypeInfo<Spawnable>::Uuid());
        };
        EXPECT_EQ(m_component->AssignRootSpawnable(Root("first", { "a", "b" })), 1u);
        Tick();
        // The handler is a local variable, so it is unregistered before it goes out of scope; the
        // asset manager deletes handlers still registered when it is destroyed.
        VQ::Data::AssetManager::Instance().UnregisterHandler(&successor);
        EXPECT_EQ(m_component, nullptr);
        // The entry "ready first 1" is missing because the commands that would have led to it were
        // still queued in the manager.
        EXPECT_EQ(m_events.m_log, std::vector<std::string>{ "assigned first 1" }) << "the commands after it went with the manager";
        EXPECT_TRUE(GameNames().empty()) << "nothing was spawned";
        m_events.m_onAssigned = nullptr;
    }

    TEST_F(SpawnableSystemComponentTest, AHandlerMayDeactivateTheComponentFromInsideTheTicksProcessing)
    {
        // A game that stops on its root's arrival, and one that restarts at once: the pass under way runs the root's
        // despawn and destroys its ticket, and the spawnable it lets go of still has a handler to destroy it.
        for (const bool activatedAgain : { false, true })
        {
            SCOPED_TRACE(activatedAgain ? "deactivated and activated again" : "deactivated");
            if (!m_active)
            {
                m_component->Activate();
                m_active = true;
            }
            m_trace.Clear();
            VQ::Data::Asset<Spawnable> root = Root("first", { "a", "b" });
            // Kept apart, since the asset reference is emptied before the lookup that needs the
            // id.
            const VQ::Data::AssetId rootId = root.GetId();
            m_events.m_onAssigned = [this, activatedAgain]
            {
                m_component->Deactivate();
                if (activatedAgain)
                {
                    m_component->Activate();
                }
                // Set inside the callback, so the flag is right for the rest of the test and for
                // teardown.
                m_active = activatedAgain;
            };
            ASSERT_NE(m_component->AssignRootSpawnable(root), 0u);
            // With the test's reference gone, the lookup below can tell whether the component let
            // go of the spawnable.
            root = {}; // the root's ticket holds the last reference
            Tick();
            // The callback would otherwise run again for the second root and stop the component
            // once more.
            m_events.m_onAssigned = nullptr;
            EXPECT_TRUE(m_game.m_entities.empty()) << "the released root was despawned";
            // The id no longer leads to an asset, so the data was destroyed and not merely taken
            // out of the game.
            EXPECT_FALSE(VQ::Data::AssetManager::Instance().FindAsset(rootId, VQ::Data::AssetLoadBehavior::Default))
                << "the spawnable was destroyed";
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<Spawnable>::Uuid()) != nullptr, activatedAgain)
                << "a deactivated component keeps no handler once the pass has ended";
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
            if (!m_active)
            {
                m_component->Activate();
                m_active = true;
            }
            // A second root in the same pass of the loop checks that the interrupted tick left no
            // state behind that blocks later commands.
            m_component->AssignRootSpawnable(Root("second", { "c" }));
            Tick();
            EXPECT_EQ(GameNames(), std::vector<std::string>{ "c" }) << "the component works afterwards";
            m_component->ReleaseRootSpawnable();
            Tick();
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        }
    }

    // No tick follows the deactivation, so the empty game shows that Deactivate itself ran the
    // queued despawn. Without that drain, the entities would stay behind, as a deactivated
    // component is no longer ticked.
    TEST_F(SpawnableSystemComponentTest, DeactivationDrainsTheQueuesOnlyWithARootAssigned)
    {
        m_component->AssignRootSpawnable(Root("level", { "ground", "sky" }));
        Tick();
        ASSERT_EQ(m_game.m_entities.size(), 2u);
        m_component->Deactivate();
        m_active = false;
        EXPECT_TRUE(m_game.m_entities.empty()) << "every despawn ran before Deactivate returned";
        EXPECT_EQ(VqFramework::RootSpawnableInterface::Get(), m_component.get()) << "the interface stays until destruction";
    }

    // The spawn of the other user shares the manager's queues with the root's despawn.
    // Deactivation has to wait for the root's commands alone; waiting for empty queues would not
    // end here, as the pending load is not finished by anyone.
    TEST_F(SpawnableSystemComponentTest, DeactivationDoesNotWaitForAnotherUsersSpawnableThatNeverLoads)
    {
        m_component->AssignRootSpawnable(Root("level", { "ground" }));
        Tick();
        ASSERT_EQ(GameNames(), std::vector<std::string>{ "ground" });

        // Someone else's spawn, waiting for a load that no one finishes.
        auto* data = new Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Data::AssetStatus::Loading);
        data->GetEntities().push_back(std::make_unique<VQ::Entity>("pending"));
        VqFramework::SpawnableEntitiesContainer other(VQ::Data::Asset<Spawnable>(data, VQ::Data::AssetLoadBehavior::Default));
        other.SpawnAllEntities();
        // Gives the pending spawn one pass, so it has already been tried and put off when the
        // deactivation starts.
        Tick();
        {
            // The block limits the deadline to the deactivation, the one call that could hang.
            const VqTest::Deadline deadline("Deactivate with another user's spawn still waiting for its load", std::chrono::seconds(10));
            m_component->Deactivate();
        }
        m_active = false;
        EXPECT_TRUE(m_game.m_entities.empty()) << "the root's despawn ran before Deactivate returned";
    }
} // namespace

namespace
{
    // Nothing of a root that is still loading has been spawned, so there is nothing for a deactivation to wait for:
    // draining until the load ends hangs for as long as the load takes, for good when it never ends. Its ticket must
    // not outlive the deactivation either, or it lets go of the spawnable once no handler is left to destroy it.
    TEST_F(SpawnableSystemComponentTest, DeactivationEndsARootStillLoadingWithoutWaitingForIt)
    {
        // The second variant puts a ready root in the place of the loading one, so the
        // deactivation has one root to despawn and the commands of an earlier one that still wait.
        for (const bool replaced : { false, true })
        {
            SCOPED_TRACE(replaced ? "a root replaced while loading" : "the root itself");
            if (!m_active)
            {
                m_component->Activate();
                m_active = true;
            }
            m_events.m_log.clear();
            auto* data = new Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Data::AssetStatus::Loading);
            data->GetEntities().push_back(std::make_unique<VQ::Entity>("late"));
            // The test's own reference keeps the data alive, so the raw pointer can be used for
            // the use counts below.
            VQ::Data::Asset<Spawnable> loading(data, VQ::Data::AssetLoadBehavior::Default);
            loading.SetHint("loading");
            ASSERT_NE(m_component->AssignRootSpawnable(loading), 0u);
            Tick();
            // More than one means that someone besides the test holds the spawnable; otherwise the
            // later count of 1 would prove nothing.
            ASSERT_GT(data->GetUseCount(), 1) << "the root's ticket holds the spawnable";
            if (replaced)
            {
                m_component->AssignRootSpawnable(Root("level", { "ground" }));
                Tick();
                EXPECT_EQ(GameNames(), std::vector<std::string>{ "ground" });
            }

            // On a thread of its own, so that a deactivation that waits can be let go of by finishing the load.
            std::future<void> deactivated = std::async(std::launch::async, [this] { m_component->Deactivate(); });
            // Five seconds is a limit for failure, not an expected duration: the wait ends as soon
            // as Deactivate returns.
            const bool returned = deactivated.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            EXPECT_TRUE(returned) << "Deactivate waited for the load";
            if (!returned)
            {
                // Finishes the load by handing the data to the asset manager, so that a failing
                // test ends instead of blocking in get().
                VQ::Data::AssetManager::Instance().AssignAssetData(loading);
            }
            // Joins the other thread before the test reads state that Deactivate changes.
            deactivated.get();
            m_active = false;
            EXPECT_TRUE(m_game.m_entities.empty());
            // The one remaining reference is the test's own, so the ticket and its waiting
            // commands have gone.
            EXPECT_EQ(data->GetUseCount(), 1) << "the root's ticket still holds the spawnable past the handler";
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});

            // The test's own reference goes while a handler can destroy it.
            m_component->Activate();
            m_active = true;
            loading = {};
            // Looks for the hint anywhere in an entry, so both "assigned loading" and "ready
            // loading" would be caught, while the entries for "level" pass.
            for (const std::string& event : m_events.m_log)
            {
                EXPECT_EQ(event.find("loading"), std::string::npos) << "a root released before it loaded is neither assigned nor ready";
            }
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace

namespace
{
    // A root still loading released from inside a spawn callback, while the pass that runs it is under way: its
    // commands, which wait for the load, go once the pass ends, as they do outside a pass. Kept, they would hold
    // the spawnable until a load that may never end, and a later deactivation would drain the queue until it does.
    TEST_F(SpawnableSystemComponentTest, ARootStillLoadingReleasedFromASpawnCallbackDoesNotWaitForItsLoad)
    {
        auto* data = new Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Data::AssetStatus::Loading);
        data->GetEntities().push_back(std::make_unique<VQ::Entity>("late"));
        VQ::Data::Asset<Spawnable> loading(data, VQ::Data::AssetLoadBehavior::Default);
        loading.SetHint("loading");
        ASSERT_NE(m_component->AssignRootSpawnable(loading), 0u);
        // Lets the root's commands be tried once, so they are waiting for the load when the
        // callback releases the root.
        Tick();
        ASSERT_GT(data->GetUseCount(), 1) << "the root's ticket holds the spawnable";

        // A separate ticket on a ready spawnable, so its callback runs in a pass that also has the
        // loading root's commands queued.
        VqFramework::EntitySpawnTicket other(Root("other", { "crate" }));
        bool released = false;
        // The first argument in the braces is left at its default; the callback is the second and
        // runs inside the pass, which is the only way here to release the root in the middle of
        // one.
        VqFramework::SpawnableEntitiesInterface::Get()->SpawnAllEntities(other,
            { {}, [this, &released](VqFramework::EntitySpawnTicket::Id, auto)
                {
                    m_component->ReleaseRootSpawnable();
                    released = true;
                } });
        Tick();
        // Without this check, a callback that did not run would look like a root that is still
        // held.
        ASSERT_TRUE(released);
        Tick();
        // Only the test's reference is left, although the load was not finished.
        EXPECT_EQ(data->GetUseCount(), 1) << "the released root's commands still wait for its load";

        // A spawned root gives the deactivation something to drain, so leftover commands of the
        // earlier root would make it wait.
        m_component->AssignRootSpawnable(Root("level", { "ground" }));
        Tick();
        std::future<void> deactivated = std::async(std::launch::async, [this] { m_component->Deactivate(); });
        const bool returned = deactivated.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(returned) << "Deactivate waited for the load of a root released long before";
        if (!returned)
        {
            // Lets a stuck deactivation finish, so that get() below returns and the failure is
            // reported.
            VQ::Data::AssetManager::Instance().AssignAssetData(loading);
        }
        deactivated.get();
        m_active = false;
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        // The last reference to the loading spawnable goes next, and a registered handler is
        // needed to destroy it.
        m_component->Activate();
        m_active = true;
        loading = {};
    }
} // namespace

namespace
{
    //! Goes with the entity that carries it, and so with the spawnable whose template that entity is.
    class DestructionFlag : public VQ::Component
    {
    public:
        VQ_COMPONENT(DestructionFlag, "{C0E4A7D2-6B19-4F3E-8D5A-27F1B9E04C63}", VQ::Component)
        static void Reflect(VQ::ReflectContext*) {}
        ~DestructionFlag() override
        {
            // The pointer is null until a test sets it. What it points to must outlive the entity,
            // since it is written during destruction.
            if (m_destroyed)
            {
                *m_destroyed = true;
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        bool* m_destroyed = nullptr;
    };

    // Another user lets go of a spawn that still waits for a load no one finishes: the last reference to its spawnable
    // then lies in the manager's queue, which goes with the component after the deactivation has unregistered the
    // handler. The spawnable must still be destroyed then, not left behind with no handler to destroy it.
    TEST_F(SpawnableSystemComponentTest, ASpawnableAnotherUserLetGoOfWhileLoadingIsDestroyedWithTheComponent)
    {
        // The two variants differ in whether the handler is unregistered before the component is
        // destroyed or as part of it.
        for (const bool deactivatedFirst : { true, false })
        {
            SCOPED_TRACE(deactivatedFirst ? "let go of after the deactivation" : "let go of while active, destroyed active");
            m_trace.Clear();
            // The first pass destroys the component, so the second needs a new one. m_active stays
            // false, as this pass also ends with the component gone.
            if (!m_component)
            {
                m_component = std::make_unique<SpawnableSystemComponent>();
                m_component->Activate();
            }
            // Declared outside the block, because the flag is written when the component is reset,
            // after the block has ended.
            bool destroyed = false;
            {
                auto* data = new Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Data::AssetStatus::Loading);
                auto entity = std::make_unique<VQ::Entity>("pending");
                auto* flag = new DestructionFlag();
                flag->m_destroyed = &destroyed;
                // The component goes onto the template entity inside the spawnable, so its
                // destruction reports that of the spawnable.
                entity->AddComponent(flag);
                data->GetEntities().push_back(std::move(entity));
                // This container takes the only reference the test creates. When the block ends it
                // goes away, and what is left is held by the commands in the manager's queue.
                VqFramework::SpawnableEntitiesContainer other(VQ::Data::Asset<Spawnable>(data, VQ::Data::AssetLoadBehavior::Default));
                other.SpawnAllEntities();
                Tick();
                if (deactivatedFirst)
                {
                    m_component->Deactivate();
                }
            }
            // Shows that the queue still holds the spawnable; had it been destroyed already, the
            // check after the reset would prove nothing.
            EXPECT_FALSE(destroyed) << "the spawn still waits for the load";
            m_component.reset();
            // The second variant destroys the component without a Deactivate call, so teardown
            // must not try one either.
            m_active = false;
            EXPECT_TRUE(destroyed) << "the spawnable outlived the component that held its last reference";
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<Spawnable>::Uuid()), nullptr);
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        }
    }
} // namespace

namespace
{
    // Draining until empty waits for loads the asset manager carries out; a spawnable whose load no one carries out
    // would keep the caller there for good. The drain gives up with an error instead and keeps the commands, so that
    // they still run should the spawnable become ready.
    TEST_F(SpawnableSystemComponentTest, DrainingUntilEmptyGivesUpOnALoadNoOneCarriesOutAndKeepsItsCommands)
    {
        // A waiting root and a waiting spawn of another user must both lead to the same error,
        // since the drain covers the whole queue.
        for (const bool root : { true, false })
        {
            SCOPED_TRACE(root ? "the root still loading" : "another user's spawn still loading");
            m_trace.Clear();
            auto* data = new Spawnable(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Data::AssetStatus::Loading);
            data->GetEntities().push_back(std::make_unique<VQ::Entity>("late"));
            VQ::Data::Asset<Spawnable> loading(data, VQ::Data::AssetLoadBehavior::Default);
            loading.SetHint("loading");
            // Filled only in the second variant; being optional, it can be created inside the
            // branch and still live until the end of the pass.
            std::optional<VqFramework::SpawnableEntitiesContainer> other;
            if (root)
            {
                ASSERT_NE(m_component->AssignRootSpawnable(loading), 0u);
            }
            else
            {
                other.emplace(loading);
                other->SpawnAllEntities();
            }

            // On a thread of its own, so that a drain that waits can be let go of by finishing the load.
            std::future<void> drained = std::async(std::launch::async, [this] { m_component->ProcessSpawnableQueueUntilEmpty(); });
            const bool returned = drained.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            EXPECT_TRUE(returned) << "the drain waited for a load no one carries out";
            if (!returned)
            {
                // Makes the spawnable ready, so a drain that is still waiting can run its commands
                // and end.
                VQ::Data::AssetManager::Instance().AssignAssetData(loading);
            }
            drained.get();
            // Exactly one error for the drain, so giving up is not reported once per waiting
            // command or once per try.
            EXPECT_EQ(m_trace.Errors(),
                std::vector<std::string>{ "Spawnables: Spawnable queues not emptied: commands are waiting for spawnables that no load is under way for." });
            EXPECT_TRUE(m_game.m_entities.empty());
            using Priority = VqFramework::SpawnableEntitiesManager::CommandQueuePriority;
            // Processes both priorities once more: commands that were kept are put off again and
            // reported as left, while dropped ones would leave nothing to report.
            EXPECT_EQ(m_component->GetEntitiesManager().ProcessQueue(Priority::High | Priority::Regular),
                VqFramework::SpawnableEntitiesManager::CommandQueueStatus::HasCommandsLeft)
                << "the commands waiting for the load were dropped";
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
            if (root)
            {
                // Gives up the loading root, so the next pass starts without one; in the other
                // variant, the container goes at the end of the loop body.
                m_component->ReleaseRootSpawnable();
            }
        }
    }
} // namespace
