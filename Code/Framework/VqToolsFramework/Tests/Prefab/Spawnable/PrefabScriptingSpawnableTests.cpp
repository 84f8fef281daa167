/*
 * Drives creation, lookup and removal of in-memory spawnables through the prefab request bus, the
 * way scripts reach them, and checks results and exact error texts. The fixture registers a level
 * document as a template; static helpers broadcast each request and hand back the handler's
 * answer. Creation depends on a processing stack in the settings registry, so the tests add or
 * remove that profile around the calls to show when the converter activates, stays active or is
 * dropped. The last test needs no fixture, because it looks just at what is reflected to scripts.
 */
#include "SpawnableConversionFixture.h"

#include <VqToolsFramework/Prefab/PrefabPublicRequestHandler.h>

#include <VqCore/RTTI/BehaviorContext.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using CreateResult = PrefabPublicRequests::CreateSpawnableResult;
    using RemoveResult = PrefabPublicRequests::RemoveSpawnableResult;

    constexpr const char* LevelPath = "Prefabs/Level.prefab";
    // The last segment must equal the name given to CatchmentProfile, since Profile nests the
    // stack under Vantor/Tools/Prefab/Processing/Stack/<name>. If the two differ, the Remove calls
    // below find nothing to remove.
    constexpr const char* ScriptProfileKey = "/Vantor/Tools/Prefab/Processing/Stack/IntegrationTests";

    class PrefabScriptingSpawnableTest : public VqTest::SpawnableConversionFixture
    {
    protected:
        void SetUp() override
        {
            // The base runs first: it sets up the reflection and the asset manager that the level
            // document and its spawnables rely on.
            SpawnableConversionFixture::SetUp();
            ASSERT_NE(m_system.AddTemplate(VQ::IO::Path(LevelPath), MakeLevelDom()), InvalidTemplateId);
        }

        static CreateResult Create(const char* path, const char* name)
        {
            // BroadcastResult writes the result when a handler answers, so this preset survives on
            // a bus without handlers and tells that case apart from an error returned by the
            // handler.
            CreateResult result = CreateResult::Failure(VQStd::string("not handled"));
            PrefabPublicRequestBus::BroadcastResult(result, &PrefabPublicRequests::CreateInMemorySpawnableAsset, path, name);
            return result;
        }
        static std::string ErrorOf(const CreateResult& result)
        {
            return result.IsSuccess() ? "<success>" : result.GetError().c_str();
        }
        static bool Has(const char* name)
        {
            // False stands both for an unknown name and for a bus without handlers, so a test that
            // cares about the difference must check HasHandlers as well.
            bool has = false;
            PrefabPublicRequestBus::BroadcastResult(has, &PrefabPublicRequests::HasInMemorySpawnableAsset, name);
            return has;
        }
        static RemoveResult Remove(const char* name)
        {
            RemoveResult result = RemoveResult::Failure(VQStd::string("not handled"));
            PrefabPublicRequestBus::BroadcastResult(result, &PrefabPublicRequests::RemoveInMemorySpawnableAsset, name);
            return result;
        }
    };

    TEST_F(PrefabScriptingSpawnableTest, ScriptsMakeFindAndRemoveInMemorySpawnablesByName)
    {
        // The system component's request handler serves the bus.
        EXPECT_EQ(ErrorOf(Create(LevelPath, "Level")), "Failed to activate Spawnable Asset Container") << "no stack for scripts yet";

        // The failure above is not remembered: once the stack exists, the next creation tries the
        // activation again and succeeds.
        CatchmentProfile("IntegrationTests");
        VqTest::RecordingTrace trace;
        const CreateResult level = Create(LevelPath, "Level");
        ASSERT_TRUE(level.IsSuccess()) << ErrorOf(level);
        EXPECT_TRUE(level.GetValue().IsValid());
        ASSERT_TRUE(Create(LevelPath, "Car").IsSuccess());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{}) << "the second request does not activate again";
        EXPECT_EQ(ErrorOf(Create(LevelPath, "Level")), "In-memory Spawnable 'Level' already exists.");
        EXPECT_EQ(ErrorOf(Create("Prefabs/None.prefab", "None")), "Template with source path 'Prefabs/None.prefab' is not found.");

        EXPECT_TRUE(Has("Level"));
        VQ::Data::AssetId levelId;
        PrefabPublicRequestBus::BroadcastResult(levelId, &PrefabPublicRequests::GetInMemorySpawnableAssetId, "Level");
        EXPECT_EQ(levelId, level.GetValue());
        // levelId still holds the valid id of Level here, so an invalid id afterwards shows that
        // the handler answered for the unknown name and did not leave the variable alone.
        PrefabPublicRequestBus::BroadcastResult(levelId, &PrefabPublicRequests::GetInMemorySpawnableAssetId, "None");
        EXPECT_FALSE(levelId.IsValid());

        EXPECT_TRUE(Remove("Car").IsSuccess());
        EXPECT_FALSE(Has("Car"));
        const RemoveResult again = Remove("Car");
        // An assertion that stops the test, because GetError on the next line needs a failed
        // result.
        ASSERT_FALSE(again.IsSuccess());
        EXPECT_EQ(again.GetError(), "In-memory Spawnable 'Car' doesn't exists.");

        PrefabPublicRequestBus::Broadcast(&PrefabPublicRequests::RemoveAllInMemorySpawnableAssets);
        EXPECT_FALSE(Has("Level"));
    }

    TEST_F(PrefabScriptingSpawnableTest, DeactivatingDropsTheSpawnablesAndTheConverterUntilTheNextCreation)
    {
        CatchmentProfile("IntegrationTests");
        ASSERT_TRUE(Create(LevelPath, "Level").IsSuccess());
        m_system.Deactivate();
        EXPECT_FALSE(PrefabPublicRequestBus::HasHandlers());

        // Inactive after reactivating: the next creation loads the stack again and sees it gone.
        m_system.Activate();
        // The handler is connected again at this point, so false means the spawnable was really
        // dropped and not merely out of reach.
        EXPECT_FALSE(Has("Level"));
        // With the profile gone, creation can succeed only through a converter that stayed active
        // across Deactivate. The failure expected next therefore proves that it was dropped too.
        ASSERT_TRUE(m_settings.Registry().Remove(ScriptProfileKey));
        EXPECT_EQ(ErrorOf(Create(LevelPath, "Level")), "Failed to activate Spawnable Asset Container");
    }

    TEST_F(PrefabScriptingSpawnableTest, TheConverterActivatesOnlyWithTheScriptsStack)
    {
        // Not connected: activation needs no bus, and the system's handler keeps the bus.
        PrefabPublicRequestHandler requests;
        EXPECT_FALSE(requests.TryActivateSpawnableAssetContainer());
        CatchmentProfile("IntegrationTests");
        EXPECT_TRUE(requests.TryActivateSpawnableAssetContainer());
        // Removing the stack after a successful activation separates the two paths: an inactive
        // converter would fail here, as in the first check of this test, while an active one
        // returns true without needing the profile.
        ASSERT_TRUE(m_settings.Registry().Remove(ScriptProfileKey));
        EXPECT_TRUE(requests.TryActivateSpawnableAssetContainer()) << "already active";
    }

    TEST(PrefabScriptingSpawnableReflection, ScriptsSeeTheInMemorySpawnableRequests)
    {
        VQ::BehaviorContext behavior;
        PrefabPublicRequestHandler::Reflect(&behavior);
        const VQ::BehaviorEBus* requests = behavior.FindEBusByReflectedName("PrefabPublicRequestBus");
        ASSERT_NE(requests, nullptr);
        for (const char* event : { "CreateInMemorySpawnableAsset", "RemoveInMemorySpawnableAsset", "HasInMemorySpawnableAsset",
                 "GetInMemorySpawnableAssetId", "RemoveAllInMemorySpawnableAssets" })
        {
            // Looks up the reflected names as scripts spell them, so renaming an event in the
            // reflection fails here even if the C++ method keeps its name.
            EXPECT_EQ(requests->m_events.count(event), 1u) << event;
        }
    }
} // namespace
