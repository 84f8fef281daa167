// Play-in-editor on the editor's ownership service: the level is converted to
// the in-memory spawnable "Root" and spawned as game entities while the
// editor's own entities rest, and a stop puts everything back.

#include "Entity/PrefabFocusStandIn.h"
#include "Prefab/Spawnable/SpawnableConversionFixture.h"

#include <Common/PoisonFreedMemory.h>

#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipService.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>

#include <VqFramework/Entity/GameEntityContextBus.h>
#include <VqFramework/Spawnable/RootSpawnableInterface.h>
#include <VqFramework/Spawnable/SpawnableEntitiesManager.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/EntityBus.h>
#include <VqCore/IO/ByteContainerStream.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace VqTest
{
    using VqToolsFramework::GameModeState;
    using VqToolsFramework::PrefabEditorEntityOwnershipService;

    //! Drives one spawnable entities manager as the root spawnable system would.
    class RootSpawnableStandIn : public VqFramework::RootSpawnableDefinition
    {
    public:
        // Registered for its whole life. A test that unregisters it to hold back the queue has to
        // register it again before the end, because the destructor unregisters it once more.
        RootSpawnableStandIn() { VqFramework::RootSpawnableInterface::Register(this); }
        ~RootSpawnableStandIn() override { VqFramework::RootSpawnableInterface::Unregister(this); }
        VQ::u64 AssignRootSpawnable(VQ::Data::Asset<VqFramework::Spawnable>) override { return 0; }
        void ReleaseRootSpawnable() override {}
        void ProcessSpawnableQueue() override
        {
            using Priority = VqFramework::SpawnableEntitiesManager::CommandQueuePriority;
            // The priorities are bit flags, so they are joined as bytes and one call serves both
            // queues.
            m_manager.ProcessQueue(static_cast<Priority>(static_cast<VQ::u8>(Priority::High) | static_cast<VQ::u8>(Priority::Regular)));
        }
        void ProcessSpawnableQueueUntilEmpty() override { ProcessSpawnableQueue(); }
        VqFramework::SpawnableEntitiesManager m_manager;
    };

    //! Records, in one log, everything play-in-editor tells the rest of the
    //! editor, and keeps the game entities it is handed.
    class PlayRecorder
        : public VqFramework::GameEntityContextEventBus::Handler
        , public VqFramework::GameEntityContextRequestBus::Handler
        , public VqFramework::RootSpawnableNotificationBus::Handler
        , public VQ::Data::AssetCatalogRequestBus::Handler
        , public VQ::EntitySystemBus::Handler
    {
    public:
        // The handler is built here but connected by the fixture through the service. It writes
        // "Started" and "Stopped", which share the prefix "St" that the tests use to pick out just
        // the game mode changes.
        PlayRecorder()
            : m_gameMode([this](GameModeState state) { m_log.push_back(state == GameModeState::Started ? "Started" : "Stopped"); })
        {
            // Each base class brings its own BusConnect, so the calls name their base; an
            // unqualified call would be ambiguous.
            VqFramework::GameEntityContextEventBus::Handler::BusConnect();
            VqFramework::GameEntityContextRequestBus::Handler::BusConnect();
            VqFramework::RootSpawnableNotificationBus::Handler::BusConnect();
            VQ::Data::AssetCatalogRequestBus::Handler::BusConnect();
            VQ::EntitySystemBus::Handler::BusConnect();
        }
        ~PlayRecorder() override
        {
            VQ::EntitySystemBus::Handler::BusDisconnect();
            VQ::Data::AssetCatalogRequestBus::Handler::BusDisconnect();
            VqFramework::RootSpawnableNotificationBus::Handler::BusDisconnect();
            VqFramework::GameEntityContextRequestBus::Handler::BusDisconnect();
            VqFramework::GameEntityContextEventBus::Handler::BusDisconnect();
        }

        void OnPreGameEntitiesStarted() override { m_log.push_back("pre-game"); }
        void OnGameEntitiesStarted() override
        {
            m_log.push_back("game started");
            // The hook runs after its entry is written. If it starts or stops a game from inside
            // the notice, the entries that causes come later in the log, in true order.
            if (m_onGameStarted)
            {
                m_onGameStarted();
            }
        }
        void OnGameEntitiesReset() override
        {
            m_log.push_back("game reset");
            if (m_onGameReset)
            {
                m_onGameReset();
            }
        }
        void OnRootSpawnableReady(VQ::Data::Asset<VqFramework::Spawnable> root, VQ::u32 generation) override
        {
            // The entry goes under "ready" with its generation, while the asset id is kept apart
            // so a test can compare it with the service's own record.
            m_log.push_back("ready " + std::to_string(generation));
            m_readyId = root.GetId();
        }
        // Keeps the order of the calls, since a test compares the list element by element with the
        // assets the service held.
        void UnregisterAsset(const VQ::Data::AssetId& id) override { m_unregistered.push_back(id); }
        void OnEntityActivated(const VQ::EntityId& id) override
        {
            m_log.push_back("activate " + Name(id));
            if (m_onActivated)
            {
                m_onActivated(id);
            }
        }
        void OnEntityDeactivated(const VQ::EntityId& id) override
        {
            m_log.push_back("deactivate " + Name(id));
            if (m_onDeactivated)
            {
                m_onDeactivated();
            }
        }
        // An entity that is destroyed disappears from the registry at once, so a lookup during a
        // stop finds nothing instead of a dangling pointer.
        void OnEntityDestruction(const VQ::EntityId& id) override { m_registered.erase(id); }

        // Of the game context requests, the ones that add and destroy entities have an effect
        // here; the rest give neutral answers.
        VqFramework::EntityContextId GetGameContextId() override { return {}; }
        VqFramework::EntityContext* GetGameContext() override { return nullptr; }
        VQ::Entity* CreateGameEntity(const char*) override { return nullptr; }
        VqFramework::BehaviorEntity CreateGameEntityForBehaviorContext(const char*) override { return {}; }
        // Takes ownership, as the game context would. The size of m_game is therefore the number
        // of game entities alive at that moment.
        void AddGameEntity(VQ::Entity* entity) override { m_game.emplace(entity->GetId(), std::unique_ptr<VQ::Entity>(entity)); }
        // Erasing the entry frees the entity. An id that is not there is ignored.
        void DestroyGameEntity(const VQ::EntityId& id) override { m_game.erase(id); }
        void DestroyGameEntityAndDescendants(const VQ::EntityId& id) override { m_game.erase(id); }
        void ActivateGameEntity(const VQ::EntityId&) override {}
        void DeactivateGameEntity(const VQ::EntityId&) override {}
        bool LoadFromStream(VQ::IO::GenericStream&, bool) override { return false; }
        void ResetGameContext() override {}
        VQStd::string GetEntityName(const VQ::EntityId&) override { return {}; }

        std::string Name(const VQ::EntityId& id) const
        {
            // Ids that LoadActiveLevel did not name come out as "?", so they cannot be mistaken
            // for one of the level's entities.
            const auto found = m_names.find(id);
            return found != m_names.end() ? found->second : "?";
        }
        //! The entries that start with the prefix, in order.
        std::vector<std::string> Only(const std::string& prefix) const
        {
            std::vector<std::string> picked;
            for (const auto& line : m_log)
            {
                // Searching backwards from position 0 can match only at the start of the line, so
                // "St" picks "Started" and "Stopped" but not "game started".
                if (line.rfind(prefix, 0) == 0)
                {
                    picked.push_back(line);
                }
            }
            return picked;
        }
        // Gives the index of the first equal entry. A line that is not in the log gives
        // m_log.size(), which is greater than the index of any entry.
        std::size_t IndexOf(const std::string& line) const
        {
            return static_cast<std::size_t>(std::find(m_log.begin(), m_log.end(), line) - m_log.begin());
        }

        VqToolsFramework::GameModeEvent::Handler m_gameMode;
        std::vector<std::string> m_log;
        std::vector<VQ::Data::AssetId> m_unregistered;
        // Names stay here after their entity is destroyed, so the log and the tests can still
        // refer to an entity that is gone.
        std::map<VQ::EntityId, std::string> m_names;
        std::map<VQ::EntityId, std::unique_ptr<VQ::Entity>> m_game;
        VQ::Data::AssetId m_readyId;
        //! The level's initialised entities, as the application registry holds them.
        std::map<VQ::EntityId, VQ::Entity*> m_registered;
        //! Runs after each activation is logged, as a listener of the entity would.
        std::function<void(const VQ::EntityId&)> m_onActivated;
        //! Runs after each deactivation is logged.
        std::function<void()> m_onDeactivated;
        //! Run after the start and reset notices are logged, as listeners of the game context would.
        std::function<void()> m_onGameStarted;
        std::function<void()> m_onGameReset;
    };

    // Runs the service against a working conversion stack, with the recorder as game context,
    // asset catalog and listener at once. Most tests load a level, start and stop games, and then
    // read the recorder's log and the states of the editor entities.
    class PlayInEditorTest : public SpawnableConversionFixture
    {
    protected:
        void SetUp() override
        {
            SpawnableConversionFixture::SetUp();
            // Sets up the "PlayInEditor" stack that the service looks up by this key. The fixture
            // further down leaves this step out and gets the error for a missing stack.
            CatchmentProfile("PlayInEditor");
            m_service = std::make_unique<PrefabEditorEntityOwnershipService>(m_contextId, nullptr);
            // The added and removed reports are not looked at in these tests, so the callbacks do
            // nothing.
            m_service->SetEntitiesAddedCallback([](const VqFramework::EntityList&) {});
            m_service->SetEntitiesRemovedCallback([](const VqFramework::EntityIdList&) {});
            m_service->Initialize();
            ASSERT_TRUE(m_service->IsInitialized());
            // The connection belongs to this service's event and ends with it. A test that
            // replaces the service has to connect the recorder again if it wants to hear the new
            // one.
            m_service->ConnectGameModeEventHandler(m_recorder.m_gameMode);
            // The application finds the level's entities from their initialisation until their destruction.
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                const auto found = m_recorder.m_registered.find(id);
                return found != m_recorder.m_registered.end() ? found->second : nullptr;
            };
        }
        void TearDown() override
        {
            // The lookup captures the fixture and reads the recorder, so it is taken out before
            // the base fixture, which holds m_app, goes down.
            m_app.m_findEntity = nullptr;
            // A test may end without a service: the DestroyTheService endings leave m_service
            // null.
            if (m_service)
            {
                m_service->Destroy();
                m_service.reset();
            }
            // Ready notices are queued and not every test executes them. The rest are dropped here
            // so that they do not reach the next test.
            VqFramework::RootSpawnableNotificationBus::ClearQueuedEvents();
            SpawnableConversionFixture::TearDown();
        }

        //! Loads a level of three entities and activates all but "resting", which
        //! stays initialised only, as one that failed to activate would.
        void LoadActiveLevel()
        {
            using namespace VqToolsFramework::Prefab;
            // This instance exists just to produce the prefab text. It goes at the end of the
            // function together with its entities, which are not the ones the tests look at.
            Instance level;
            level.AddEntity(MakeEntity("lamp", VQ::EntityId(), 1), "Entity_lamp");
            level.AddEntity(MakeEntity("door", VQ::EntityId(), 2), "Entity_door");
            level.AddEntity(MakeEntity("resting", VQ::EntityId(), 3), "Entity_resting");
            PrefabDom dom;
            ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(level, dom));
            VQStd::string text = PrefabDomUtils::PrefabDomValueToString(dom);
            VQ::IO::BasicByteContainerStream<VQStd::string> input(&text);
            ASSERT_TRUE(m_service->LoadFromStream(input, "Levels/Town.prefab"));
            // The template is what is played; the root instance holds the editor's
            // own objects, added here as an editor would have instantiated them.
            VqToolsFramework::Prefab::Instance& root = m_service->GetRootPrefabInstance()->get();
            // The root is filled by hand only if the load has not created the entities itself, so
            // they do not end up in it twice.
            if (root.GetEntityAliasCount() == 0)
            {
                root.AddEntity(MakeEntity("lamp", VQ::EntityId(), 1), "Entity_lamp");
                root.AddEntity(MakeEntity("door", VQ::EntityId(), 2), "Entity_door");
                root.AddEntity(MakeEntity("resting", VQ::EntityId(), 3), "Entity_resting");
            }
            VqFramework::EntityList all;
            ASSERT_TRUE(m_service->GetAllEntities(all));
            // Three entities and the root's container make four, the number the later counts build
            // on.
            ASSERT_EQ(all.size(), 4u);
            for (VQ::Entity* entity : all)
            {
                m_recorder.m_names[entity->GetId()] = entity->GetName().c_str();
                // An entity that is past construction must not be initialised again, and the
                // container may already be.
                if (entity->GetState() == VQ::Entity::State::Constructed)
                {
                    entity->Init();
                }
                // Entered after Init and before Activate, so a lookup made during the activation
                // already finds the entity.
                m_recorder.m_registered[entity->GetId()] = entity;
                // Leaves three of the four active: the container, "lamp" and "door". That is where
                // the 3 in the tests' activation counts comes from.
                if (entity->GetName() != "resting")
                {
                    entity->Activate();
                }
            }
            m_editorEntities = all;
            // Drops the activations made while setting up, so the log a test reads starts with its
            // own actions. A caller that still needs older entries has to save them first.
            m_recorder.m_log.clear();
        }

        // Builds the expected wake-up order from the recorded rest order. "deactivate lamp",
        // "deactivate door" becomes "activate door", "activate lamp". Every line must begin with
        // the prefix given as from, because that many characters are replaced without a check.
        std::vector<std::string> Reversed(std::vector<std::string> lines, const char* from, const char* to)
        {
            std::reverse(lines.begin(), lines.end());
            for (auto& line : lines)
            {
                line.replace(0, std::string(from).size(), to);
            }
            return lines;
        }

        VQ::Uuid m_contextId = VQ::Uuid::CreateRandom();
        FocusStandIn m_focus;
        // Declared before the recorder and the service, so the spawn queue outlives both.
        RootSpawnableStandIn m_root;
        PlayRecorder m_recorder;
        std::unique_ptr<PrefabEditorEntityOwnershipService> m_service;
        // Plain pointers to entities that the root instance owns. They hold until the level is
        // replaced or destroyed; LoadActiveLevel fills the list anew.
        VqFramework::EntityList m_editorEntities;
    };

    TEST_F(PlayInEditorTest, StartSpawnsTheRootSpawnableAndRestsTheActiveEditorEntities)
    {
        LoadActiveLevel();
        m_service->StartPlayInEditor();

        const auto& assets = m_service->GetPlayInEditorAssetData();
        // The level becomes a single record, under the name "Root", that stays for as long as the
        // game runs.
        ASSERT_EQ(assets.size(), 1u);
        ASSERT_TRUE(assets.contains("Root"));
        const VQ::Data::AssetId rootId = assets.at("Root").m_assetId;
        EXPECT_TRUE(rootId.IsValid());

        // The three active editor entities rest; the one that never activated is left alone.
        const auto deactivated = m_recorder.Only("deactivate ");
        // The container, "lamp" and "door" were active. Had "resting" been deactivated too, the
        // stop would later wake an entity that was not awake before.
        EXPECT_EQ(deactivated.size(), 3u);
        EXPECT_EQ(std::count(deactivated.begin(), deactivated.end(), "deactivate resting"), 0);
        for (VQ::Entity* entity : m_editorEntities)
        {
            EXPECT_NE(entity->GetState(), VQ::Entity::State::Active) << entity->GetName().c_str();
        }
        EXPECT_EQ(m_recorder.Only("pre-game").size(), 1u);
        // The start speaks in a fixed order: the notice before the game, then the mode change,
        // then the notice that the game has started.
        EXPECT_LT(m_recorder.IndexOf("pre-game"), m_recorder.IndexOf("Started"));
        EXPECT_LT(m_recorder.IndexOf("Started"), m_recorder.IndexOf("game started"));

        // Spawning completes where the manager processes its queue, and announces the root spawnable there.
        m_root.ProcessSpawnableQueue();
        // The ready notice is queued on its bus and reaches the recorder only when the queue is
        // executed.
        VqFramework::RootSpawnableNotificationBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_recorder.Only("ready ").size(), 1u);
        EXPECT_EQ(m_recorder.m_readyId, rootId);
        // All four entities are spawned, "resting" included: the game is made from the template,
        // so the state of the editor's own entity does not matter.
        EXPECT_EQ(m_recorder.m_game.size(), 4u);
    }

    TEST_F(PlayInEditorTest, StopDespawnsReactivatesInReverseAndForgetsTheAssets)
    {
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        m_root.ProcessSpawnableQueue();
        VqFramework::RootSpawnableNotificationBus::ExecuteQueuedEvents();
        ASSERT_FALSE(m_recorder.m_game.empty());
        // The ids are copied out before the stop because the stop empties the records they come
        // from.
        std::vector<VQ::Data::AssetId> playAssets;
        for (const auto& [name, record] : m_service->GetPlayInEditorAssetData())
        {
            for (const auto& asset : record.m_assets)
            {
                playAssets.push_back(asset.GetId());
            }
        }
        ASSERT_FALSE(playAssets.empty());
        // Saved before the log is cleared, since the expected order of the wake-ups is derived
        // from it.
        const auto deactivated = m_recorder.Only("deactivate ");
        m_recorder.m_log.clear();

        m_service->StopPlayInEditor();

        EXPECT_TRUE(m_recorder.m_game.empty());
        EXPECT_TRUE(m_service->GetPlayInEditorAssetData().empty());
        // Compares order as well as content: each asset of the game is unregistered once, in the
        // order of the records.
        EXPECT_EQ(m_recorder.m_unregistered, playAssets);
        // Last to rest is first to wake, so entities return in the opposite order to the one in
        // which they were put to rest.
        EXPECT_EQ(m_recorder.Only("activate "), Reversed(deactivated, "deactivate ", "activate "));
        for (VQ::Entity* entity : m_editorEntities)
        {
            // Compares two truth values: an entity must be active exactly when it is not
            // "resting".
            EXPECT_EQ(entity->GetState() == VQ::Entity::State::Active, entity->GetName() != "resting") << entity->GetName().c_str();
        }
        // Reactivation, then the reset notice, then Stopped.
        ASSERT_EQ(m_recorder.Only("Stopped").size(), 1u);
        // "deactivate " has 11 characters, so "deactivate lamp" leaves "lamp". The last one put to
        // rest is the first to wake and the first one is the last, so the two checks together
        // enclose all the wake-ups.
        EXPECT_LT(m_recorder.IndexOf("activate " + deactivated.back().substr(11)), m_recorder.IndexOf("game reset"));
        EXPECT_LT(m_recorder.IndexOf("activate " + deactivated.front().substr(11)), m_recorder.IndexOf("game reset"));
        EXPECT_LT(m_recorder.IndexOf("game reset"), m_recorder.IndexOf("Stopped"));
    }

    TEST_F(PlayInEditorTest, AReactivationListenerMayDestroyAnEntityStillToBeReactivated)
    {
        // Stands first so that it covers everything the test body frees. Use of an entity that is
        // already destroyed then shows instead of passing by luck.
        const VqTest::ScopedFreedMemoryPoison poison;
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        m_root.ProcessSpawnableQueue();
        VqFramework::RootSpawnableNotificationBus::ExecuteQueuedEvents();
        const std::vector<std::string> deactivated = m_recorder.Only("deactivate ");
        ASSERT_EQ(deactivated.size(), 3u);

        // Reactivation runs in reverse: the first one back destroys the last one still to come back.
        const std::string first = deactivated.back().substr(11);
        const std::string doomedName = deactivated.front().substr(11);
        VQ::EntityId doomed;
        // The map leads from id to name, so finding the id for a name means walking it.
        for (const auto& [id, name] : m_recorder.m_names)
        {
            if (name == doomedName)
            {
                doomed = id;
            }
        }
        m_recorder.m_onActivated = [&](const VQ::EntityId& id)
        {
            // The lookup keeps the destruction to a single time: once the entity is gone it is no
            // longer registered.
            if (m_recorder.Name(id) == first && m_app.m_findEntity(doomed))
            {
                // This runs inside the stop's own pass over the entities, so the stop must look
                // each one up again and not rely on pointers gathered earlier.
                m_service->DestroyEntityById(doomed);
            }
        };
        m_recorder.m_log.clear();
        m_service->StopPlayInEditor();
        // The hook refers to locals of this test, so it is removed before they go out of scope.
        m_recorder.m_onActivated = nullptr;

        EXPECT_EQ(m_app.m_findEntity(doomed), nullptr);
        // Of the three put to rest, the last wakes first, the middle one follows, and the first is
        // missing because it was destroyed before its turn.
        EXPECT_EQ(m_recorder.Only("activate "), (std::vector<std::string>{ "activate " + first, "activate " + deactivated[1].substr(11) }));
        EXPECT_EQ(m_recorder.Only("Stopped").size(), 1u);
    }

    TEST_F(PlayInEditorTest, NotificationsOnlyWhenThereIsNothingToStartOrStop)
    {
        LoadActiveLevel();
        // Not playing: a stop says nothing.
        m_service->StopPlayInEditor();
        // Without a game there is no reset notice and no "Stopped", so listeners are not told of
        // an end that had no beginning.
        EXPECT_TRUE(m_recorder.m_log.empty());

        m_service->StartPlayInEditor();
        m_recorder.m_log.clear();
        // Already playing: the two notices again and nothing else.
        m_service->StartPlayInEditor();
        // Comparing the whole log also shows what must not happen: no entity is put to rest a
        // second time and "game started" does not come again.
        EXPECT_EQ(m_recorder.m_log, (std::vector<std::string>{ "pre-game", "Started" }));
        EXPECT_EQ(m_service->GetPlayInEditorAssetData().size(), 1u);
    }

    TEST_F(PlayInEditorTest, ASecondPlayAfterAStopWorksAgain)
    {
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        // The spawn queue was not processed since the start, so this stop ends a game whose
        // entities may still be waiting to be spawned.
        m_service->StopPlayInEditor();
        m_recorder.m_log.clear();

        m_service->StartPlayInEditor();
        // The record of the first game is gone, so there is again exactly one and not two. The
        // counts that follow show that the first stop woke everything the second start puts to
        // rest.
        EXPECT_EQ(m_service->GetPlayInEditorAssetData().size(), 1u);
        EXPECT_EQ(m_recorder.Only("deactivate ").size(), 3u);
        m_service->StopPlayInEditor();
        EXPECT_EQ(m_recorder.Only("activate ").size(), 3u);
        EXPECT_EQ(m_recorder.Only("Stopped").size(), 1u);
        EXPECT_TRUE(m_service->GetPlayInEditorAssetData().empty());
    }

    // The same setup without the "PlayInEditor" stack, so that a start fails when it looks the
    // stack up.
    class PlayInEditorWithoutStackTest : public PlayInEditorTest
    {
    protected:
        void SetUp() override
        {
            // Calls the conversion fixture directly and passes over PlayInEditorTest::SetUp, which
            // would have set up the stack. The inherited TearDown still fits what is built here.
            SpawnableConversionFixture::SetUp();
            m_service = std::make_unique<PrefabEditorEntityOwnershipService>(m_contextId, nullptr);
            m_service->SetEntitiesAddedCallback([](const VqFramework::EntityList&) {});
            m_service->SetEntitiesRemovedCallback([](const VqFramework::EntityIdList&) {});
            m_service->Initialize();
            m_service->ConnectGameModeEventHandler(m_recorder.m_gameMode);
        }
    };

    TEST_F(PlayInEditorWithoutStackTest, WithoutItsProcessingStackNothingPlays)
    {
        LoadActiveLevel();
        m_trace.Clear();
        m_service->StartPlayInEditor();
        // Compares the complete list: this message and no second one following from it.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: Failed to create a prefab processing stack from key 'PlayInEditor'." });
        // The game mode it announced is ended at once: its listeners (prefab propagation) would wait for it for good.
        EXPECT_EQ(m_recorder.m_log, (std::vector<std::string>{ "pre-game", "Started", "Stopped" }));
        EXPECT_TRUE(m_service->GetPlayInEditorAssetData().empty());
        // Never started, so a stop says nothing.
        m_service->StopPlayInEditor();
        // The log still holds the three entries of the failed start, so the stop added nothing.
        EXPECT_EQ(m_recorder.m_log.size(), 3u);
    }

    TEST_F(PlayInEditorTest, ALevelThatCannotBeConvertedIsReportedAndNothingPlays)
    {
        using namespace VqToolsFramework::Prefab;
        Instance level;
        auto broken = std::make_unique<VQ::Entity>("Broken");
        // The component depends on a service that no other component of the entity offers, which
        // makes the conversion fail.
        broken->AddComponent(new NeedsMissingServiceComponent());
        level.AddEntity(std::move(broken), "Entity_Broken");
        PrefabDom dom;
        // Storing and loading such an entity both succeed. The failure comes only when the level
        // is converted for play.
        ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(level, dom));
        VQStd::string text = PrefabDomUtils::PrefabDomValueToString(dom);
        VQ::IO::BasicByteContainerStream<VQStd::string> input(&text);
        ASSERT_TRUE(m_service->LoadFromStream(input, "Levels/Broken.prefab"));
        // Cleared after the load, so that the log and the trace hold just what the start produces.
        m_recorder.m_log.clear();
        m_trace.Clear();

        m_service->StartPlayInEditor();
        const std::string expected = "Prefab: Failed to create the root spawnable due to the error: 'Failed to convert the prefab into assets. Please "
                                     "confirm that the 'PlayInEditor' prefab processor stack is capable of producing a usable product asset.'";
        const auto errors = m_trace.Errors();
        // Looks for this one message among the errors, since the conversion may report its own
        // reasons beside it.
        EXPECT_NE(std::find(errors.begin(), errors.end(), expected), errors.end());
        // The failure comes after "Started" has gone out, so "Stopped" has to follow. No entity
        // was put to rest, and none is woken.
        EXPECT_EQ(m_recorder.m_log, (std::vector<std::string>{ "pre-game", "Started", "Stopped" }));
        EXPECT_TRUE(m_service->GetPlayInEditorAssetData().empty());
        m_service->StopPlayInEditor();
        EXPECT_EQ(m_recorder.m_log.size(), 3u) << "never started, so the stop says nothing";
    }

    TEST_F(PlayInEditorTest, AStopThatNoRootSpawnableDefinitionDrivesFinishesWhenTheServiceGoesAndNotAgainLater)
    {
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        const auto deactivated = m_recorder.Only("deactivate ");
        ASSERT_EQ(deactivated.size(), 3u);
        m_recorder.m_log.clear();

        // Nobody processes the spawn queue inside the stop: the stop waits there.
        VqFramework::RootSpawnableInterface::Unregister(&m_root);
        m_service->StopPlayInEditor();
        // The editor entities must not wake while the game's own are still there, so everything
        // after the despawn waits with it.
        EXPECT_TRUE(m_recorder.Only("activate ").empty());
        EXPECT_TRUE(m_recorder.Only("Stopped").empty());

        // The service goes first; the editor entities it owned come back before they go with it.
        m_service->Destroy();
        // Destroy completes the pending stop itself: it wakes the entities in the usual order,
        // announces the end and unregisters the assets, all while the root still owns the
        // entities.
        EXPECT_EQ(m_recorder.Only("activate "), Reversed(deactivated, "deactivate ", "activate "));
        EXPECT_EQ(m_recorder.Only("Stopped").size(), 1u);
        EXPECT_FALSE(m_recorder.m_unregistered.empty());
        m_service.reset();

        // The queue is processed later: the callback finds nothing left to do.
        m_recorder.m_log.clear();
        // The manager still holds the command of the stop, whose callback was made by a service
        // that no longer exists. It has to notice this and do nothing.
        m_root.ProcessSpawnableQueue();
        VqFramework::RootSpawnableNotificationBus::ExecuteQueuedEvents();
        EXPECT_TRUE(m_recorder.Only("activate ").empty());
        EXPECT_TRUE(m_recorder.Only("Stopped").empty());
        VqFramework::RootSpawnableInterface::Register(&m_root);
        m_service = std::make_unique<PrefabEditorEntityOwnershipService>(m_contextId, nullptr);
    }

    TEST_F(PlayInEditorTest, ADeferredStopStillFinishesWhenTheQueueIsProcessedWhileTheServiceLives)
    {
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        m_recorder.m_log.clear();
        VqFramework::RootSpawnableInterface::Unregister(&m_root);
        m_service->StopPlayInEditor();
        VqFramework::RootSpawnableInterface::Register(&m_root);
        EXPECT_TRUE(m_recorder.Only("Stopped").empty());

        // Now the callback runs while the service is alive, and the rest of the stop follows at
        // once.
        m_root.ProcessSpawnableQueue();
        EXPECT_EQ(m_recorder.Only("activate ").size(), 3u);
        EXPECT_EQ(m_recorder.Only("Stopped").size(), 1u);
        m_service->Destroy();
        // The count is still 1: Destroy finishes a stop only if it is still pending.
        EXPECT_EQ(m_recorder.Only("Stopped").size(), 1u) << "a finished stop is not finished again";
    }

    TEST_F(PlayInEditorTest, LoadingALevelWhilePlayingEndsTheGameBeforeTheOldEntitiesGo)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        const auto deactivated = m_recorder.Only("deactivate ");
        m_recorder.m_log.clear();
        // A level with nothing but its container, so none of the old entities has a counterpart in
        // the new one.
        VQStd::string text(R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Saved"}})");
        VQ::IO::BasicByteContainerStream<VQStd::string> input(&text);
        // Loading replaces the root, and with it the entities that rest for the game. The game is
        // therefore ended first, while they still exist and can be woken.
        ASSERT_TRUE(m_service->LoadFromStream(input, "Levels/Other.prefab"));
        EXPECT_EQ(m_recorder.Only("activate "), Reversed(deactivated, "deactivate ", "activate "));
        EXPECT_EQ(m_recorder.Only("Stopped").size(), 1u);
        EXPECT_TRUE(m_service->GetPlayInEditorAssetData().empty());

        m_recorder.m_log.clear();
        // The load has already ended the game, so this stop must find the service idle.
        m_service->StopPlayInEditor();
        EXPECT_TRUE(m_recorder.m_log.empty()) << "nothing is left to stop";
    }

    TEST_F(PlayInEditorTest, AStartBeforeADeferredStopFinishedKeepsTheEditorEntitiesRestingWhileItPlays)
    {
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        VqFramework::RootSpawnableInterface::Unregister(&m_root);
        // With no definition registered, this stop stays pending and its callback remains in the
        // spawn queue.
        m_service->StopPlayInEditor();
        VqFramework::RootSpawnableInterface::Register(&m_root);

        m_recorder.m_log.clear();
        // A new game begins while the old one's callback is still queued. When that callback runs
        // below, it must not wake the entities that rest for the new game.
        m_service->StartPlayInEditor();
        // The spawn queue runs as it would on the next tick of the second game.
        m_root.ProcessSpawnableQueue();
        VqFramework::RootSpawnableNotificationBus::ExecuteQueuedEvents();
        for (VQ::Entity* entity : m_editorEntities)
        {
            if (entity->GetName() != "resting" && m_recorder.m_registered.count(entity->GetId()) != 0)
            {
                EXPECT_NE(entity->GetState(), VQ::Entity::State::Active) << entity->GetName().c_str() << " woke up in the middle of a game";
            }
        }
        const std::vector<std::string> modes = m_recorder.Only("St");
        ASSERT_FALSE(modes.empty());
        // Looks at the last change alone. A "Stopped" for the first game may come before it, but
        // not after the second game's "Started".
        EXPECT_EQ(modes.back(), "Started") << "the game still running was announced as stopped";

        m_recorder.m_log.clear();
        m_service->StopPlayInEditor();
        // The number is still three: the overlap has neither lost an entity that has to wake nor
        // counted one twice.
        EXPECT_EQ(m_recorder.Only("activate ").size(), 3u);
        EXPECT_EQ(m_recorder.Only("Stopped").size(), 1u);
    }
} // namespace VqTest

namespace VqTest
{
    //! What a listener of the game mode does when it hears of the end of a game.
    struct OnStoppedCase
    {
        // Becomes the suffix of the test's name, so it must consist of letters and digits.
        const char* m_name;
        bool m_startAgain; //!< a "play again" listener; otherwise one that stops once more
    };

    // Uses WithParamInterface because PlayInEditorTest already derives from the test base class;
    // TestWithParam would bring in a second one.
    class PlayInEditorOnStoppedTest
        : public PlayInEditorTest
        , public ::testing::WithParamInterface<OnStoppedCase>
    {
    };

    TEST_P(PlayInEditorOnStoppedTest, AGameModeListenerMayStartOrStopAgainFromTheStoppedSignal)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        m_trace.Clear();
        m_recorder.m_log.clear();

        // Lets the listener act once. Otherwise a listener that plays again would start a new game
        // after every stop.
        bool acted = false;
        VqToolsFramework::GameModeEvent::Handler listener(
            [&](GameModeState state)
            {
                if (state != GameModeState::Stopped || acted)
                {
                    return;
                }
                acted = true;
                if (GetParam().m_startAgain)
                {
                    m_service->StartPlayInEditor();
                }
                else
                {
                    m_service->StopPlayInEditor();
                }
            });
        // Connected after the start, so the first change it hears is the end of this game.
        m_service->ConnectGameModeEventHandler(listener);
        // The listener calls back into the service from inside this call, so the service must have
        // finished its own bookkeeping before it signals "Stopped".
        m_service->StopPlayInEditor();
        ASSERT_TRUE(acted);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        // The nested stop finds nothing running and stays silent, so even then there is only one
        // "Stopped".
        EXPECT_EQ(m_recorder.Only("Stopped").size(), 1u);

        if (GetParam().m_startAgain)
        {
            // The game started from the listener runs: its level is converted and the editor entities rest again.
            const std::vector<std::string> modes = m_recorder.Only("St");
            // The nested start must survive the rest of the outer stop, which goes on after the
            // listener returns.
            EXPECT_EQ(modes.back(), "Started");
            EXPECT_EQ(m_service->GetPlayInEditorAssetData().size(), 1u);
            for (VQ::Entity* entity : m_editorEntities)
            {
                if (entity->GetName() != "resting" && m_recorder.m_registered.count(entity->GetId()) != 0)
                {
                    EXPECT_NE(entity->GetState(), VQ::Entity::State::Active) << entity->GetName().c_str();
                }
            }
            // And it can be stopped like any other.
            listener.Disconnect();
            m_recorder.m_log.clear();
            m_service->StopPlayInEditor();
            // The second game put the same three entities to rest, so its stop wakes three again.
            EXPECT_EQ(m_recorder.Only("activate ").size(), 3u);
            EXPECT_EQ(m_recorder.Only("Stopped").size(), 1u);
            EXPECT_TRUE(m_service->GetPlayInEditorAssetData().empty());
        }
        else
        {
            EXPECT_EQ(m_recorder.Only("activate ").size(), 3u);
            EXPECT_TRUE(m_service->GetPlayInEditorAssetData().empty());
        }
    }

    // Runs the test once for each listener and names the runs after the case instead of a number.
    INSTANTIATE_TEST_SUITE_P(Listeners, PlayInEditorOnStoppedTest,
        ::testing::Values(OnStoppedCase{ "StartAgain", true }, OnStoppedCase{ "StopAgain", false }),
        [](const ::testing::TestParamInfo<OnStoppedCase>& info) { return std::string(info.param.m_name); });
} // namespace VqTest

namespace VqTest
{
    TEST_F(PlayInEditorTest, AListenerOfTheGameResetMayDestroyTheServiceThatIsStopping)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        m_recorder.m_log.clear();
        // The editor closes the level's owner the moment the game is reset, from inside the stop.
        m_recorder.m_onGameReset = [this]()
        {
            m_recorder.m_onGameReset = nullptr;
            m_service->Destroy();
            m_service.reset();
        };
        // The call goes through a plain pointer because m_service becomes null while the call is
        // still running.
        PrefabEditorEntityOwnershipService* stopping = m_service.get();
        stopping->StopPlayInEditor();

        EXPECT_EQ(m_service, nullptr);
        // The entities wake before the reset notice goes out, so all three have returned by the
        // time the listener destroys the service. After that notice the stop must not touch its
        // own members.
        EXPECT_EQ(m_recorder.Only("activate ").size(), 3u);
        EXPECT_EQ(m_recorder.Only("game reset").size(), 1u);
        // Its game-mode event went with it: nobody is left to hear the end.
        EXPECT_TRUE(m_recorder.Only("Stopped").empty());
        m_service = std::make_unique<PrefabEditorEntityOwnershipService>(m_contextId, nullptr);
    }
} // namespace VqTest

namespace VqTest
{
    TEST_F(PlayInEditorTest, AStartAskedForWhileTheEditorEntitiesComeBackPlaysOnceTheStopHasEnded)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        m_recorder.m_log.clear();
        // The first editor entity back asks for another game ("play again" bound to the entity waking up).
        m_recorder.m_onActivated = [this](const VQ::EntityId&)
        {
            m_recorder.m_onActivated = nullptr;
            m_service->StartPlayInEditor();
        };
        // The request to play arrives in the middle of the wake-ups. Carried out there, it would
        // put entities to rest that the stop goes on to wake.
        m_service->StopPlayInEditor();

        // The stop ends completely, then the new game starts: it is the last word, and every editor entity rests in it.
        const std::vector<std::string> modes = m_recorder.Only("St");
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes.back(), "Started");
        // The log was cleared after the first start, so this "pre-game" belongs to the second game
        // and shows that it began only after the stop had got past its reset notice.
        EXPECT_LT(m_recorder.IndexOf("game reset"), m_recorder.IndexOf("pre-game"));
        EXPECT_EQ(m_service->GetPlayInEditorAssetData().size(), 1u);
        for (VQ::Entity* entity : m_editorEntities)
        {
            if (m_recorder.m_registered.count(entity->GetId()) != 0)
            {
                // Holds for "resting" as well, which was not active to begin with.
                EXPECT_NE(entity->GetState(), VQ::Entity::State::Active) << entity->GetName().c_str() << " is awake during the game";
            }
        }
        m_recorder.m_log.clear();
        m_service->StopPlayInEditor();
        // A request that is put off must still leave a normal game behind, one that stops and
        // wakes its three entities.
        EXPECT_EQ(m_recorder.Only("activate ").size(), 3u);
        EXPECT_EQ(m_recorder.Only("Stopped").size(), 1u);
    }
} // namespace VqTest

namespace VqTest
{
    //! What a listener of the game's start, or of the first editor entity going to rest for it, does at once.
    struct OnGameStartedCase
    {
        enum class Ending
        {
            Stop,
            Destroy, //!< lets go of the level and its root instance
            Reset, //!< empties the level
            StopAndPlayAgain, //!< a game of the same level replaces this one
            DestroyAndPlayAgain, //!< a game of a new level replaces this one
            DestroyTheService,
        };
        const char* m_name;
        Ending m_ending;
        // Defaults to the game's start, so the cases that mean that moment can leave the value
        // out.
        bool m_asAnEntityRests = false; //!< heard from the first deactivation instead of the game's start
    };

    // Runs one listener body against six endings of the game. The ending and the moment it happens
    // come from the parameter.
    class PlayInEditorOnGameStartedTest
        : public PlayInEditorTest
        , public ::testing::WithParamInterface<OnGameStartedCase>
    {
    };

    TEST_P(PlayInEditorOnGameStartedTest, AListenerOfTheGameStartMayEndItAtOnce)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        LoadActiveLevel();
        // A game refusing to run in this level, an editor closing or emptying the level (or going away) as the
        // game starts, or "play" bound to the end of a game.
        const auto endIt = [this]()
        {
            m_recorder.m_onGameStarted = nullptr;
            m_recorder.m_onDeactivated = nullptr;
            switch (GetParam().m_ending)
            {
            case OnGameStartedCase::Ending::Stop:
                m_service->StopPlayInEditor();
                break;
            case OnGameStartedCase::Ending::Destroy:
                // Still inside StartPlayInEditor: when this returns, the start goes on in a
                // service whose root and entities are gone, and it has to notice that.
                m_service->Destroy();
                break;
            case OnGameStartedCase::Ending::Reset:
                m_service->Reset();
                break;
            case OnGameStartedCase::Ending::StopAndPlayAgain:
                m_service->StopPlayInEditor();
                m_service->StartPlayInEditor();
                break;
            case OnGameStartedCase::Ending::DestroyAndPlayAgain:
            {
                // The service object stays and takes a new level, so the start further up the
                // stack cannot tell from the object alone that its own game is over.
                m_service->Destroy();
                m_service->Initialize();
                // LoadActiveLevel clears the log at its end. The entries so far are saved and put
                // back, so that the sequence of starts and stops can be checked across both games.
                const std::vector<std::string> heard = m_recorder.m_log;
                LoadActiveLevel();
                m_recorder.m_log = heard;
                m_service->StartPlayInEditor();
                break;
            }
            case OnGameStartedCase::Ending::DestroyTheService:
                // No Destroy is called first: the destructor alone must cope with a service that
                // is still starting a game.
                m_service.reset();
                break;
            }
        };
        (GetParam().m_asAnEntityRests ? m_recorder.m_onDeactivated : m_recorder.m_onGameStarted) = endIt;
        m_service->StartPlayInEditor();
        // Runs whatever the ended game left in the queue, so entities spawned too late or a stale
        // callback would show in the checks below.
        m_root.ProcessSpawnableQueue();

        const OnGameStartedCase::Ending ending = GetParam().m_ending;
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        if (ending == OnGameStartedCase::Ending::DestroyTheService)
        {
            // Gone without a stop, as a service destroyed while playing is.
            EXPECT_EQ(m_recorder.Only("St"), (std::vector<std::string>{ "Started" }));
            // No service is left to ask, and TearDown accepts a null m_service.
            return;
        }
        if (ending == OnGameStartedCase::Ending::StopAndPlayAgain || ending == OnGameStartedCase::Ending::DestroyAndPlayAgain)
        {
            // The second game owns the rest of every editor entity, the one the listener heard of included.
            EXPECT_EQ(m_recorder.Only("St"), (std::vector<std::string>{ "Started", "Stopped", "Started" }));
            EXPECT_EQ(m_service->GetPlayInEditorAssetData().size(), 1u);
            for (VQ::Entity* entity : m_editorEntities)
            {
                // Holds for all four entities: a deactivated entity goes back to the initialised
                // state, and "resting" had not left it.
                EXPECT_EQ(entity->GetState(), VQ::Entity::State::Init) << entity->GetName().c_str();
            }
            m_recorder.m_log.clear();
            m_service->StopPlayInEditor();
            // Covers the entity whose deactivation set the listener off. It has to belong to the
            // second game now, or it would not wake here.
            EXPECT_EQ(m_recorder.Only("activate ").size(), 3u);
            for (VQ::Entity* entity : m_editorEntities)
            {
                EXPECT_EQ(entity->GetState() == VQ::Entity::State::Active, entity->GetName() != "resting") << entity->GetName().c_str();
            }
            EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
            return;
        }
        const std::vector<std::string> modes = m_recorder.Only("St");
        EXPECT_EQ(modes, (std::vector<std::string>{ "Started", "Stopped" }));
        EXPECT_TRUE(m_service->GetPlayInEditorAssetData().empty());
        // The queue was processed above, so nothing of the ended game was spawned afterwards.
        EXPECT_TRUE(m_recorder.m_game.empty());
        // A plain stop leaves the level in place. The other endings that get this far lose it, and
        // m_editorEntities then points to entities that no longer exist.
        if (ending != OnGameStartedCase::Ending::Stop)
        {
            // The level is gone; the service takes a new one and plays it as usual.
            if (ending == OnGameStartedCase::Ending::Destroy)
            {
                // Needed after Destroy because there is no root left. Reset leaves an empty one,
                // ready for a load.
                m_service->Initialize();
            }
            LoadActiveLevel();
            m_service->StartPlayInEditor();
            EXPECT_EQ(m_service->GetPlayInEditorAssetData().size(), 1u);
            // Loading the level cleared the log, so these counts belong to the new game alone.
            EXPECT_EQ(m_recorder.Only("deactivate ").size(), 3u);
            EXPECT_EQ(m_recorder.Only("St"), (std::vector<std::string>{ "Started" }));
        }
        else
        {
            for (VQ::Entity* entity : m_editorEntities)
            {
                EXPECT_EQ(entity->GetState() == VQ::Entity::State::Active, entity->GetName() != "resting") << entity->GetName().c_str();
            }
            // Nothing is left to stop, and a new game plays as usual.
            m_recorder.m_log.clear();
            m_service->StopPlayInEditor();
            // Nothing is announced, so the game ended by the listener was not left half running.
            EXPECT_TRUE(m_recorder.m_log.empty());
            m_service->StartPlayInEditor();
            EXPECT_EQ(m_service->GetPlayInEditorAssetData().size(), 1u);
        }
    }

    // Four of the endings are tried at both moments. The two that play again are tried only from
    // the first deactivation, which makes ten cases.
    INSTANTIATE_TEST_SUITE_P(Listeners, PlayInEditorOnGameStartedTest,
        ::testing::Values(OnGameStartedCase{ "Stop", OnGameStartedCase::Ending::Stop },
            OnGameStartedCase{ "DestroyTheLevel", OnGameStartedCase::Ending::Destroy },
            OnGameStartedCase{ "ResetTheLevel", OnGameStartedCase::Ending::Reset },
            OnGameStartedCase{ "StopAsAnEntityRests", OnGameStartedCase::Ending::Stop, true },
            OnGameStartedCase{ "DestroyTheLevelAsAnEntityRests", OnGameStartedCase::Ending::Destroy, true },
            OnGameStartedCase{ "ResetTheLevelAsAnEntityRests", OnGameStartedCase::Ending::Reset, true },
            OnGameStartedCase{ "StopAndPlayAgainAsAnEntityRests", OnGameStartedCase::Ending::StopAndPlayAgain, true },
            OnGameStartedCase{ "DestroyAndPlayAgainAsAnEntityRests", OnGameStartedCase::Ending::DestroyAndPlayAgain, true },
            OnGameStartedCase{ "DestroyTheService", OnGameStartedCase::Ending::DestroyTheService },
            OnGameStartedCase{ "DestroyTheServiceAsAnEntityRests", OnGameStartedCase::Ending::DestroyTheService, true }),
        [](const ::testing::TestParamInfo<OnGameStartedCase>& info) { return std::string(info.param.m_name); });
} // namespace VqTest

namespace VqTest
{
    //! Whether the stop's callback runs inside the stop, driven by the root spawnable system, or only later.
    class PlayInEditorReleaseTest
        : public PlayInEditorTest
        , public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P(PlayInEditorReleaseTest, AGameAskedForWhileTheLevelIsLetGoOfIsNotPlayed)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        LoadActiveLevel();
        m_service->StartPlayInEditor();
        // Spawns the game's entities before the level is closed, so there is something that has to
        // be despawned.
        m_root.ProcessSpawnableQueue();
        m_recorder.m_log.clear();
        // "Play again" bound to the end of every game, and the editor closing the level during a game.
        bool asked = false;
        // Asks for a new game at the first "Stopped", which here is raised by the service as it
        // gives up its level.
        VqToolsFramework::GameModeEvent::Handler playAgain(
            [&](GameModeState state)
            {
                if (state == GameModeState::Stopped && !asked)
                {
                    asked = true;
                    m_service->StartPlayInEditor();
                }
            });
        m_service->ConnectGameModeEventHandler(playAgain);
        // Without the registration, the stop inside Destroy cannot have its queue processed, and
        // the callback comes only after Destroy has returned.
        if (!GetParam())
        {
            VqFramework::RootSpawnableInterface::Unregister(&m_root);
        }
        // Ends the running game first, and so sets off the request to play again. The level is
        // about to go, so that request must be dropped and not kept for later.
        m_service->Destroy();
        if (!GetParam())
        {
            VqFramework::RootSpawnableInterface::Register(&m_root);
        }
        // In the "Later" case this is where the old callback runs, with the level already gone.
        m_root.ProcessSpawnableQueue();
        VqFramework::RootSpawnableNotificationBus::ExecuteQueuedEvents();

        // Makes sure the request was really made; without it the checks below would prove nothing.
        ASSERT_TRUE(asked);
        EXPECT_TRUE(m_service->GetPlayInEditorAssetData().empty());
        EXPECT_TRUE(m_recorder.m_game.empty()) << "a game of a level that is gone";
        const std::vector<std::string> modes = m_recorder.Only("St");
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes.back(), "Stopped");
        // Taken off before the last stop, so that the log shows the service's behaviour and not
        // the listener's.
        playAgain.Disconnect();
        m_recorder.m_log.clear();
        m_service->StopPlayInEditor();
        EXPECT_TRUE(m_recorder.m_log.empty()) << "nothing is left to stop";
    }

    // False and true in turn: false leaves the callback for later, true lets it run inside the
    // stop.
    INSTANTIATE_TEST_SUITE_P(StopCallback, PlayInEditorReleaseTest, ::testing::Bool(),
        [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "InsideTheStop" : "Later"); });

    //! Runs its call, once, when a game is about to start.
    class PreGameCloser : public VqFramework::GameEntityContextEventBus::Handler
    {
    public:
        explicit PreGameCloser(std::function<void()> call)
            : m_call(std::move(call))
        {
            // Connects in the body, after m_call is set, so a notice cannot find the call not yet
            // built. An empty call makes the object a silent listener.
            BusConnect();
        }
        ~PreGameCloser() override { BusDisconnect(); }
        void OnPreGameEntitiesStarted() override
        {
            if (m_call)
            {
                // The call is moved out before it runs. m_call is then already empty if the notice
                // comes again from inside, and the running function stays alive until it returns.
                std::exchange(m_call, nullptr)();
            }
        }

    private:
        std::function<void()> m_call;
    };

    // The editor may close the level's owner as soon as a game is announced, from a listener of the start or
    // of the game about to start: the start ends there. It went on reading the freed service (its running flag,
    // its root instance, and its event to announce a stop), which only a memory checker showed.
    TEST_F(PlayInEditorTest, AListenerOfTheStartMayDestroyTheServiceThatIsStarting)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const bool atStarted : { true, false })
        {
            SCOPED_TRACE(atStarted ? "Started" : "pre-game");
            // Needed in each round, because the service that held the previous level was
            // destroyed.
            LoadActiveLevel();
            m_recorder.m_log.clear();
            const auto close = [this]
            {
                m_service->Destroy();
                m_service.reset();
            };
            VQ::EventHandler<GameModeState> closer([&](GameModeState state) {
                // Connected in both rounds but acts only in the first. The test of m_service keeps
                // it from closing a service that is already gone.
                if (atStarted && state == GameModeState::Started && m_service)
                {
                    close();
                }
            });
            m_service->ConnectGameModeEventHandler(closer);
            // Both branches are made std::function so that the conditional has one type. In the
            // "Started" round the call is empty and the closer above does the work.
            PreGameCloser preGame(atStarted ? std::function<void()>() : std::function<void()>(close));
            // A plain pointer again, since m_service is reset while the start is still running.
            PrefabEditorEntityOwnershipService* starting = m_service.get();
            starting->StartPlayInEditor();
            EXPECT_EQ(m_service, nullptr);
            EXPECT_TRUE(m_recorder.Only("Stopped").empty()) << "no stop is announced by a service that is gone";
            // The start ends where the service was destroyed, so the later notice of a started
            // game must not follow.
            EXPECT_TRUE(m_recorder.Only("game started").empty());
            // The next round and TearDown need a complete service, so the steps of SetUp are
            // repeated, including the recorder's connection, which ended with the old service's
            // event.
            m_service = std::make_unique<PrefabEditorEntityOwnershipService>(m_contextId, nullptr);
            m_service->SetEntitiesAddedCallback([](const VqFramework::EntityList&) {});
            m_service->SetEntitiesRemovedCallback([](const VqFramework::EntityIdList&) {});
            m_service->Initialize();
            m_service->ConnectGameModeEventHandler(m_recorder.m_gameMode);
        }
    }
} // namespace VqTest
