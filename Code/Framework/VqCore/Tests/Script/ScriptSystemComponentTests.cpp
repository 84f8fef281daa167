#include "ScriptApplicationFixture.h"

#include <Common/DumpedLuaChunk.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Script/ScriptAsset.h>
#include <VqCore/Script/ScriptContextDebug.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptPropertySerializer.h>
#include <VqCore/Script/ScriptSandbox.h>
#include <VqCore/Script/ScriptSystemComponent.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include <string>
#include <vector>

namespace
{
    using Status = VQ::NativeLoadResult::Status;

    //! A class reflected after the script system started.
    struct Later
    {
        VQ_TYPE_INFO(Later, "{0C7D7B0E-51B6-4E3A-8F57-2D7F1B7A9E11}")
    };

    class ScriptSystemComponentTest : public VqScriptTest::ScriptApplicationTest
    {
    protected:
        ScriptSystemComponentTest()
        {
            VQ::ScriptSystemComponent::Reflect(m_application.GetSerializeContext());
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            m_system.Activate();
        }

        ~ScriptSystemComponentTest() override
        {
            // The component is the handler that destroys its assets: they go before it does.
            m_assets.clear();
            m_system.Deactivate();
            VQ::Data::AssetManager::Destroy();
        }

        //! A script asset held by the test, holding the source text as the compile helpers write it, or a
        //! precompiled chunk of it when `dumped`.
        VQ::Data::Asset<VQ::ScriptAsset> Script(const char* name, const char* source, bool dumped = false)
        {
            VQ::Data::Asset<VQ::ScriptAsset> asset = VQ::Data::AssetManager::Instance().CreateAsset(
                VQ::Data::AssetId(VQ::Uuid::CreateName(name), 0), VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid(), VQ::Data::AssetLoadBehavior::Default);
            EXPECT_NE(asset.Get(), nullptr);
            asset.Get()->m_data.m_debugName = std::string("@") + name;
            if (dumped)
            {
                asset.Get()->m_data.m_script = VqTest::DumpedLuaChunk(source);
            }
            else
            {
                asset.Get()->m_data.m_script.assign(source, source + std::strlen(source));
            }
            m_assets.push_back(asset);
            return asset;
        }

        VQ::ScriptContext& Default() { return *m_system.GetContext(VQ::DefaultScriptContextId); }

        template<class T>
        T Global(VQ::ScriptContext& context, const char* name)
        {
            T value{};
            EXPECT_TRUE(VqScriptTest::ReadGlobal(context, name, value)) << name;
            return value;
        }

        VQ::ScriptSystemComponent m_system;
        std::vector<VQ::Data::Asset<VQ::ScriptAsset>> m_assets;
    };
} // namespace

TEST_F(ScriptSystemComponentTest, ContextsAreKeptByIdAndOnlyIdOneStaysUnbound)
{
    ASSERT_NE(m_system.GetContext(VQ::DefaultScriptContextId), nullptr);
    EXPECT_TRUE(Default().ExistsGlobal("Gauge")) << "the default context is bound to the application's behavior context";

    VQ::ScriptContext* seven = nullptr;
    VQ::ScriptSystemRequestBus::BroadcastResult(seven, &VQ::ScriptSystemRequests::AddContextWithId, 7u);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->GetId(), 7u);
    EXPECT_EQ(m_system.AddContextWithId(7), nullptr) << "an id is taken once";
    VQ::ScriptContext* unbound = m_system.AddContextWithId(VQ::UnboundScriptContextId);
    ASSERT_NE(unbound, nullptr);
    EXPECT_FALSE(unbound->ExistsGlobal("Gauge"));

    m_trace.Clear();
    EXPECT_EQ(m_system.AddContextWithId(VQ::DefaultScriptContextId), nullptr);
    EXPECT_FALSE(m_system.RemoveContextWithId(VQ::DefaultScriptContextId));
    EXPECT_EQ(m_trace.Asserts(),
              (std::vector<std::string>{ "Default script context ID is reserved! Please provide a Unique context ID for you ScriptContext!",
                                         "Default script context ID is reserved! The system will remove the context automatically on shutdown!" }));

    EXPECT_TRUE(m_system.RemoveContextWithId(7));
    EXPECT_EQ(m_system.GetContext(7), nullptr);
    EXPECT_FALSE(m_system.RemoveContext(nullptr));

    auto handed = std::make_unique<VQ::ScriptContext>(9);
    EXPECT_EQ(m_system.AddContext(handed.get(), 0), handed.get());
    EXPECT_EQ(m_system.GetContextContainer(9)->m_garbageCollectorSteps, 2) << "steps below 1 take the default";
    EXPECT_TRUE(handed->ExistsGlobal("Gauge"));
    m_system.Deactivate();
    EXPECT_TRUE(handed->Execute("alive = true")) << "a context handed in outlives the component";
    EXPECT_EQ(m_system.GetContext(9), nullptr);
    m_system.Activate();
}

// A context handed in outlives the component. A require hook the component gave it calls into the
// component: once the component has let the context go (deactivated, or destroyed), a require there
// must no longer reach it.
TEST_F(ScriptSystemComponentTest, AHandedInContextRequiresNothingOfTheComponentOnceItLetGo)
{
    m_system.Deactivate();
    const struct
    {
        const char* m_row;
        std::function<void(VQ::ScriptSystemComponent&)> m_install;
        bool m_destroy;
    } rows[] = {
        { "the in-memory hook, deactivated", [](VQ::ScriptSystemComponent& system) { system.UseInMemoryRequireHook({}, 9); }, false },
        { "the in-memory hook, destroyed", [](VQ::ScriptSystemComponent& system) { system.UseInMemoryRequireHook({}, 9); }, true },
        { "the default hook, deactivated", [](VQ::ScriptSystemComponent& system) { system.RestoreDefaultRequireHook(9); }, false },
        { "the default hook, destroyed", [](VQ::ScriptSystemComponent& system) { system.RestoreDefaultRequireHook(9); }, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.m_row);
        VQ::ScriptContext handed(9);
        auto system = std::make_unique<VQ::ScriptSystemComponent>();
        system->Activate();
        ASSERT_EQ(system->AddContext(&handed, 0), &handed);
        row.m_install(*system);
        system->Deactivate();
        if (row.m_destroy)
        {
            system.reset();
        }
        ASSERT_TRUE(handed.Execute("ok, message = pcall(require, 'lib.util')"));
        VQ::ScriptDataContext dc;
        const char* message = nullptr;
        ASSERT_TRUE(handed.FindGlobal("message", dc) && dc.ReadValue(0, message));
        const std::string text = message ? message : "";
        dc.Reset();
        EXPECT_EQ(text.find("failed to load form in memory assets"), std::string::npos) << text;
        EXPECT_EQ(text.find("has not been registered with the Asset Database"), std::string::npos) << text;
        EXPECT_NE(text.find("lib.util"), std::string::npos) << text;
    }
    m_system.Activate();
}

// Destroyed while active, the component lets go as its deactivation does: the contexts it
// made are closed, and the asset manager no longer hands script assets to it.
TEST_F(ScriptSystemComponentTest, DestroyedWhileActiveItClosesItsContextsAndLeavesTheAssetManager)
{
    m_system.Deactivate();
    static int s_closed = 0;
    s_closed = 0;
    const VQ::Uuid scriptType = VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid();
    {
        auto system = std::make_unique<VQ::ScriptSystemComponent>();
        system->Activate();
        VQ::ScriptContext* made = system->AddContextWithId(7);
        ASSERT_NE(made, nullptr);
        for (VQ::ScriptContext* context : { system->GetContext(VQ::DefaultScriptContextId), made })
        {
            // A value whose finaliser runs when its context is closed.
            lua_State* lua = context->NativeContext();
            lua_newuserdatauv(lua, 1, 0);
            lua_newtable(lua);
            lua_pushcfunction(lua, [](lua_State*) -> int {
                ++s_closed;
                return 0;
            });
            lua_setfield(lua, -2, "__gc");
            lua_setmetatable(lua, -2);
            lua_setglobal(lua, "closeWatch");
        }
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(scriptType), system.get());
    }
    EXPECT_EQ(s_closed, 2) << "the contexts the component made were never closed";
    EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(scriptType), nullptr) << "the asset manager still holds the destroyed component";
    m_system.Activate();
}

// An application may end the asset manager before the script system: the component, which is its own
// handler of script assets, outlives that manager, unregistered, and serves the next one.
TEST_F(ScriptSystemComponentTest, AnAssetManagerDestroyedWhileActiveLeavesTheComponentUsable)
{
    const VQ::Uuid scriptType = VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid();
    VqTest::RecordingTrace trace;
    VQ::Data::AssetManager::Destroy();
    EXPECT_EQ(m_system.GetHandledTypeCount(), 0);
    m_system.Deactivate();

    VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
    m_system.Activate();
    EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(scriptType), &m_system);
    VQ::Data::Asset<VQ::ScriptAsset> asset = Script("after", "return 5");
    EXPECT_TRUE(m_system.Load(asset, "t", VQ::DefaultScriptContextId));
    EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
}

// Binding every reflected class to Lua is most of a tool's start-up: the
// default context is bound when something first uses it, not on activation,
// and what was reflected in between is bound with the rest.
TEST_F(ScriptSystemComponentTest, TheDefaultContextIsBoundWhenFirstUsed)
{
    VQ::ScriptContext* context = m_system.GetContext(VQ::DefaultScriptContextId);
    ASSERT_NE(context, nullptr);
    m_system.OnSystemTick();
    m_system.GarbageCollect();
    EXPECT_EQ(context->GetImplementation()->m_context, nullptr) << "handing out, ticks and collection do not bind";

    m_application.GetBehaviorContext()->Class<Later>("Later");
    EXPECT_TRUE(context->Execute("found = Gauge ~= nil and Later ~= nil"));
    EXPECT_TRUE(Global<bool>(*context, "found"));
    EXPECT_EQ(context->GetImplementation()->m_context, m_application.GetBehaviorContext());
    EXPECT_EQ(context->GetBoundContext(), m_application.GetBehaviorContext());

    // Every other way into the state binds it as well.
    VQ::ScriptContext* other = m_system.AddContextWithId(7);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetImplementation()->m_context, m_application.GetBehaviorContext()) << "contexts added later bind at once";
    m_system.Deactivate();
    m_system.Activate();
    context = m_system.GetContext(VQ::DefaultScriptContextId);
    EXPECT_NE(context->NativeContext(), nullptr);
    EXPECT_EQ(context->GetImplementation()->m_context, m_application.GetBehaviorContext());
    m_system.Deactivate();
    m_system.Activate();
    context = m_system.GetContext(VQ::DefaultScriptContextId);
    context->EnableDebug();
    EXPECT_EQ(context->GetImplementation()->m_context, m_application.GetBehaviorContext());
    context->DisableDebug();
}

TEST_F(ScriptSystemComponentTest, LoadsRunAChunkOnceAndServeItsTableFromTheCache)
{
    auto counted = Script("counted", "runs = (runs or 0) + 1; return { answer = 42 }");
    lua_State* l = Default().NativeContext();
    const VQ::NativeLoadResult first = m_system.LoadAndGetNativeContext(counted, "b", VQ::DefaultScriptContextId);
    EXPECT_EQ(first.m_status, Status::Loaded);
    EXPECT_EQ(first.m_nativeContext, l);
    ASSERT_TRUE(lua_istable(l, -1));
    lua_getfield(l, -1, "answer");
    EXPECT_EQ(lua_tointeger(l, -1), 42);
    lua_settop(l, 0);
    EXPECT_EQ(m_system.LoadAndGetNativeContext(counted, "b", VQ::DefaultScriptContextId).m_status, Status::Cached);
    lua_settop(l, 0);
    EXPECT_EQ(Global<int>(Default(), "runs"), 1);

    // A chunk that returns no table loads the same way each time; its users check what they got.
    auto number = Script("number", "return 5");
    for (Status expected : { Status::Loaded, Status::Cached, Status::Cached })
    {
        lua_settop(l, 0);
        EXPECT_EQ(m_system.LoadAndGetNativeContext(number, "b", VQ::DefaultScriptContextId).m_status, expected);
        ASSERT_EQ(lua_gettop(l), 1);
        EXPECT_EQ(lua_tointeger(l, -1), 5);
    }
    lua_settop(l, 0);

    // Lua runs bytecode unverified: a product holding a compiled chunk is refused, whatever mode is asked.
    auto dumped = Script("dumped", "dumpedRan = true; return {}", true);
    VqScriptTest::ErrorLog errors(Default());
    for (const char* mode : { "b", "t", "bt" })
    {
        errors.clear();
        EXPECT_FALSE(m_system.Load(dumped, mode, VQ::DefaultScriptContextId)) << mode;
        EXPECT_TRUE(errors.Has("Script '@dumped' is a compiled chunk; a script from data runs only from its text.")) << errors.First();
        EXPECT_EQ(lua_gettop(l), 0);
    }
    bool dumpedRan = false;
    EXPECT_FALSE(VqScriptTest::ReadGlobal(Default(), "dumpedRan", dumpedRan));
    EXPECT_EQ(m_system.LoadAndGetNativeContext(counted, "b", 42).m_status, Status::Failed) << "no such context";
    EXPECT_FALSE(m_system.Load(VQ::Data::Asset<VQ::ScriptAsset>(), "b", VQ::DefaultScriptContextId));
}

TEST_F(ScriptSystemComponentTest, AnEndlessTopLevelStopsAtTheLimitOfScriptsFromData)
{
    // The application's registry, which lives as long as the test.
    VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
    ASSERT_NE(registry, nullptr);
    registry->Set(VQ::ScriptLimits::InstructionLimitKey, VQ::u64(100000));
    lua_State* l = Default().NativeContext();
    VqScriptTest::ErrorLog errors(Default());
    EXPECT_FALSE(m_system.Load(Script("endless", "while true do end"), "b", VQ::DefaultScriptContextId));
    EXPECT_TRUE(errors.Has("Script '@endless' stopped: it ran past the limit of 100000 instructions")) << errors.First();
    EXPECT_EQ(lua_gettop(l), 0);
    EXPECT_TRUE(m_system.Load(Script("after", "return { ok = true }"), "b", VQ::DefaultScriptContextId)) << errors.First();
    lua_settop(l, 0);
}

TEST_F(ScriptSystemComponentTest, AReloadedAssetRunsAgainInTheContextsThatUseIt)
{
    auto counted = Script("reloaded", "runs = (runs or 0) + 1; return {}");
    lua_State* l = Default().NativeContext();
    ASSERT_TRUE(m_system.Load(counted, "b", VQ::DefaultScriptContextId));
    lua_settop(l, 0);
    m_system.OnAssetReloaded(counted);
    EXPECT_EQ(Global<int>(Default(), "runs"), 2);
    EXPECT_EQ(lua_gettop(l), 0);
    EXPECT_EQ(m_system.LoadAndGetNativeContext(counted, "b", VQ::DefaultScriptContextId).m_status, Status::Cached);
    lua_settop(l, 0);
    m_system.GarbageCollect();
    m_system.GarbageCollectStep(1);
    m_system.OnSystemTick();
    EXPECT_EQ(lua_gettop(l), 0);
}

TEST_F(ScriptSystemComponentTest, RequireFindsInMemoryModulesUnderEveryNameAndForgetsThemWhenCleared)
{
    auto util = Script("util", "loads = (loads or 0) + 1; return { value = 'util' }");
    m_system.UseInMemoryRequireHook({ { "lib/util", util } }, VQ::DefaultScriptContextId);
    VQ::ScriptContext& context = Default();
    ASSERT_TRUE(context.Execute(R"(
        a = require('lib.util'); b = require('lib/util')
        same = a.value == 'util' and rawequal(a, b)
        ok, message = pcall(require, 'missing.mod')
    )"));
    EXPECT_TRUE(Global<bool>(context, "same"));
    EXPECT_EQ(Global<int>(context, "loads"), 1) << "two names of one asset run the chunk once";
    const char* message = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(context, "message", message));
    EXPECT_NE(std::string(message).find("Module \"missing/mod\" failed to load form in memory assets."), std::string::npos) << message;

    const auto* info = &m_system.GetContextContainer(VQ::DefaultScriptContextId)->m_loadedScripts.at(util.GetId().m_guid);
    EXPECT_EQ(info->m_moduleNames.size(), 2u);
    m_system.ClearAssetReferences(util.GetId());
    bool cleared = false;
    ASSERT_TRUE(context.Execute("cleared = package.loaded['lib.util'] == nil and package.loaded['lib/util'] == nil; require('lib.util')"));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(context, "cleared", cleared));
    EXPECT_TRUE(cleared);
    EXPECT_EQ(Global<int>(context, "loads"), 2);

    m_system.RestoreDefaultRequireHook(VQ::DefaultScriptContextId);
    ASSERT_TRUE(context.Execute("ok, message = pcall(require, 'a.b')"));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(context, "message", message));
    EXPECT_NE(std::string(message).find("Module \"a/b.luac\" has not been registered with the Asset Database."), std::string::npos) << message;
}

// Assets without an id cannot be told apart: each one's chunk runs and gives its own value, never the value another
// one left in the cache.
TEST_F(ScriptSystemComponentTest, AssetsWithoutAnIdAreLoadedEachForItself)
{
    lua_State* l = Default().NativeContext();
    for (const char* value : { "one", "two", "two" })
    {
        auto* data = new VQ::ScriptAsset();
        const std::string source = std::string("return { value = '") + value + "' }";
        data->m_data.m_script.assign(source.begin(), source.end());
        const VQ::Data::Asset<VQ::ScriptAsset> asset(data, VQ::Data::AssetLoadBehavior::Default);
        ASSERT_FALSE(asset.GetId().IsValid());
        EXPECT_EQ(m_system.LoadAndGetNativeContext(asset, "t", VQ::DefaultScriptContextId).m_status, Status::Loaded) << value;
        ASSERT_TRUE(lua_istable(l, -1)) << value;
        lua_getfield(l, -1, "value");
        EXPECT_STREQ(lua_tostring(l, -1), value);
        lua_settop(l, 0);
    }
    EXPECT_TRUE(m_system.GetContextContainer(VQ::DefaultScriptContextId)->m_loadedScripts.empty());
    EXPECT_TRUE(m_system.GetContextContainer(VQ::DefaultScriptContextId)->m_assetsInUse.empty());
}

// Each context keeps the in-memory modules it was given: another context's list, or its return to the default
// hook, must not change what a require in this one finds.
TEST_F(ScriptSystemComponentTest, InMemoryModulesBelongToTheContextThatWasGivenThem)
{
    auto first = Script("first", "return { value = 'first' }");
    auto second = Script("second", "return { value = 'second' }");
    VQ::ScriptContext* other = m_system.AddContextWithId(5);
    ASSERT_NE(other, nullptr);
    m_system.UseInMemoryRequireHook({ { "lib/first", first } }, VQ::DefaultScriptContextId);
    m_system.UseInMemoryRequireHook({ { "lib/second", second } }, 5);
    const char* require = "ok, module = pcall(require, 'lib.first'); found = ok and module.value or tostring(module)";
    ASSERT_TRUE(Default().Execute(require));
    const char* found = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(Default(), "found", found));
    EXPECT_STREQ(found, "first") << "after another context got a list of its own";
    ASSERT_TRUE(other->Execute("ok, module = pcall(require, 'lib.second'); found = ok and module.value or tostring(module)"));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(*other, "found", found));
    EXPECT_STREQ(found, "second");

    m_system.RestoreDefaultRequireHook(5);
    m_system.ClearAssetReferences(first.GetId());
    ASSERT_TRUE(Default().Execute(require));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(Default(), "found", found));
    EXPECT_STREQ(found, "first") << "after another context went back to the default hook";
    EXPECT_TRUE(m_system.RemoveContextWithId(5));
}

// The in-memory modules serve contexts that a deactivation closes, and the component stops being the handler
// that destroys script assets: it lets go of them first, so that one no one else holds is destroyed then,
// instead of being held past the handler and never destroyed.
TEST_F(ScriptSystemComponentTest, DeactivationLetsGoOfTheInMemoryModules)
{
    const VQ::Data::AssetId utilId = Script("util", "return { value = 'util' }").GetId();
    m_system.UseInMemoryRequireHook({ { "lib/util", m_assets.back() } }, VQ::DefaultScriptContextId);
    ASSERT_TRUE(Default().Execute("require('lib.util')"));
    m_assets.clear();
    m_system.Deactivate();
    EXPECT_FALSE(VQ::Data::AssetManager::Instance().FindAsset(utilId, VQ::Data::AssetLoadBehavior::Default))
        << "the module's asset outlived the component that destroys it";
    m_system.Activate();
}

TEST_F(ScriptSystemComponentTest, HandlesScriptAssetsAndDescribesTheirType)
{
    const VQ::Uuid scriptType = VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid();
    const char* name = nullptr;
    VQ::AssetTypeInfoBus::EventResult(name, scriptType, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
    EXPECT_STREQ(name, "Lua Script");
    VQStd::vector<VQStd::string> extensions;
    VQ::AssetTypeInfoBus::Event(scriptType, &VQ::AssetTypeInfo::GetAssetTypeExtensions, extensions);
    EXPECT_EQ(extensions, (VQStd::vector<VQStd::string>{ "luac" }));

    VQ::LuaScriptData stored;
    stored.m_debugName = "@stored.lua";
    const char* text = "return {}";
    stored.m_script.assign(text, text + std::strlen(text));
    VQ::IO::ByteContainerStream::Container bytes;
    VQ::IO::ByteContainerStream out(&bytes);
    ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamBinary, &stored, VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(),
                                              m_application.GetSerializeContext()));
    auto asset = Script("stored", "return nil");
    asset.Get()->m_data = VQ::LuaScriptData();
    auto stream = std::make_shared<VQ::Data::AssetDataStream>();
    stream->Open(VQStd::vector<VQ::u8>(bytes.begin(), bytes.end()));
    EXPECT_EQ(m_system.LoadAssetData(asset, stream, {}), VQ::Data::AssetHandler::LoadResult::LoadComplete);
    EXPECT_STREQ(asset.Get()->m_data.GetDebugName(), "@stored.lua");
    EXPECT_EQ(asset.Get()->m_data.m_script, stored.m_script);

    VQ::JsonRegistrationContext json;
    VQ::ScriptSystemComponent::Reflect(&json);
    EXPECT_NE(json.GetSerializerForType(VQ::VqTypeInfo<VQ::DynamicSerializableField>::Uuid()), nullptr);
}

TEST(ScriptSystemReflection, ScriptsSeeThePlatformAndTheTickOrders)
{
    VqTest::RecordingTrace trace;
    VQ::BehaviorContext behavior;
    VQ::ScriptSystemComponent::Reflect(&behavior);
    VQ::ScriptContext context;
    VqScriptTest::ErrorLog errors(context);
    context.BindTo(&behavior);
    ASSERT_TRUE(context.Execute(R"(
        seen = Platform.Linux == 1 and Platform.Current == 1 and Platform.Android64 == 4
            and TickOrder.UI == 2000 and TickOrder.Last == 100000 and Platform.GetName(Platform.Current) == 'Linux'
    )")) << errors.First() << (trace.Errors().empty() ? "" : trace.Errors().front());
    bool seen = false;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(context, "seen", seen));
    EXPECT_TRUE(seen) << errors.First();

    VQ::TickBus::AllowFunctionQueuing(true);
    ASSERT_TRUE(context.Execute(R"(
        handler = TickBus.Connect({ OnTick = function(self, dt) ticked = dt end })
        TickBus.QueueFunction(function() queued = true end)
        delta = TickRequestBus.Broadcast.GetTickDeltaTime()
    )")) << errors.First();
    VQ::TickBus::ExecuteQueuedEvents();
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.5f, VQ::ScriptTimePoint());
    double ticked = 0.0;
    bool queued = false;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(context, "ticked", ticked));
    EXPECT_EQ(ticked, 0.5);
    ASSERT_TRUE(VqScriptTest::ReadGlobal(context, "queued", queued));
    EXPECT_TRUE(queued);
    ASSERT_TRUE(context.Execute("handler:Disconnect()"));
    context.BindTo(nullptr);
}

TEST_F(ScriptSystemComponentTest, EachTickRunsTheDebugCommandCallbackOfDebuggedContexts)
{
    int calls = 0;
    VQ::ScriptContextDebug* seen = nullptr;
    m_system.OnSystemTick();
    Default().EnableDebug();
    VQ::ScriptContextDebug* debug = Default().GetDebugContext();
    ASSERT_NE(debug, nullptr);
    m_system.OnSystemTick();
    debug->SetDebugCommandCallback([&](VQ::ScriptContextDebug* context) {
        ++calls;
        seen = context;
    });
    m_system.OnSystemTick();
    m_system.OnSystemTick();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, debug);
    // The callback may end debugging from inside the tick.
    debug->SetDebugCommandCallback([&](VQ::ScriptContextDebug*) {
        ++calls;
        Default().DisableDebug();
    });
    m_system.OnSystemTick();
    m_system.OnSystemTick();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Default().GetDebugContext(), nullptr);
}

// The debugger's command callback runs from inside the walk over the contexts; what it adds or
// removes there must neither be collected after it went nor move the walk off its list.
TEST_F(ScriptSystemComponentTest, ADebugCommandThatAddsOrRemovesContextsLeavesTheTickOnItsList)
{
    const struct
    {
        const char* m_row;
        std::function<void(VQ::ScriptSystemComponent&)> m_command;
        std::vector<VQ::ScriptContextId> m_left;
    } rows[] = {
        { "removes itself", [](VQ::ScriptSystemComponent& system) { system.RemoveContextWithId(7); }, { 0, 6, 8 } },
        { "removes the one before it", [](VQ::ScriptSystemComponent& system) { system.RemoveContextWithId(6); }, { 0, 7, 8 } },
        { "removes the one after it", [](VQ::ScriptSystemComponent& system) { system.RemoveContextWithId(8); }, { 0, 6, 7 } },
        { "adds many",
          [](VQ::ScriptSystemComponent& system)
          {
              for (VQ::ScriptContextId id = 100; id < 140; ++id)
              {
                  system.AddContextWithId(id);
              }
          },
          { 0, 6, 7, 8 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.m_row);
        for (VQ::ScriptContextId id : { 6u, 7u, 8u })
        {
            ASSERT_NE(m_system.AddContextWithId(id), nullptr);
        }
        VQ::ScriptContext* debugged = m_system.GetContext(7);
        debugged->EnableDebug();
        int calls = 0;
        debugged->GetDebugContext()->SetDebugCommandCallback(
            [&](VQ::ScriptContextDebug*)
            {
                if (calls++ == 0)
                {
                    row.m_command(m_system);
                }
            });
        m_system.OnSystemTick();
        m_system.OnSystemTick();
        EXPECT_EQ(calls, m_system.GetContext(7) ? 2 : 1);
        for (VQ::ScriptContextId id : row.m_left)
        {
            EXPECT_NE(m_system.GetContext(id), nullptr) << id;
        }
        for (VQ::ScriptContextId id = 6; id < 140; ++id)
        {
            m_system.RemoveContextWithId(id);
        }
    }
}

TEST_F(ScriptSystemComponentTest, AScriptAssetRunsConfinedAndSeesOnlyTheEngineNamesScriptsAreGiven)
{
    lua_State* l = Default().NativeContext();
    VqScriptTest::ErrorLog errors(Default());
    auto probe = Script("probe", "sharedByData = 'kept'\n"
                                 "return { io = type(io), os = type(os), load = type(load), dofile = type(dofile), package = type(package),\n"
                                 "         debug = type(debug), require = type(require), dump = type(string.dump), gauge = type(Gauge),\n"
                                 "         rawGauge = type(rawget(_G, 'Gauge')), typeid = type(typeid), math = type(math.floor) }");
    ASSERT_TRUE(m_system.Load(probe, "b", VQ::DefaultScriptContextId)) << errors.First();
    ASSERT_TRUE(lua_istable(l, -1));
    const std::pair<const char*, const char*> expected[] = {
        { "io", "nil" }, { "os", "nil" }, { "load", "nil" }, { "dofile", "nil" }, { "package", "nil" }, { "debug", "nil" },
        { "require", "nil" }, { "dump", "nil" },
        // A reflected class that scripts are not given is out of reach, however it is looked up.
        { "gauge", "nil" }, { "rawGauge", "nil" },
        { "typeid", "function" }, { "math", "function" },
    };
    for (const auto& [field, type] : expected)
    {
        lua_getfield(l, -1, field);
        EXPECT_STREQ(lua_tostring(l, -1), type) << field;
        lua_pop(l, 1);
    }
    lua_settop(l, 0);
    EXPECT_TRUE(Default().ExistsGlobal("Gauge")) << "the console keeps every reflected name";
    EXPECT_STREQ(Global<const char*>(Default(), "sharedByData"), "kept");

    // A later script from data reads what one before it defined, and the engine names scripts are given.
    auto reader = Script("reader", "return { shared = sharedByData, platform = type(Platform), tick = type(TickBus) }");
    ASSERT_TRUE(m_system.Load(reader, "b", VQ::DefaultScriptContextId)) << errors.First();
    lua_getfield(l, -1, "shared");
    EXPECT_STREQ(lua_tostring(l, -1), "kept");
    lua_pop(l, 1);
    for (const char* name : { "Platform", "TickBus" })
    {
        if (Default().ExistsGlobal(name))
        {
            lua_getfield(l, -1, std::strcmp(name, "Platform") == 0 ? "platform" : "tick");
            EXPECT_STREQ(lua_tostring(l, -1), "table") << name;
            lua_pop(l, 1);
        }
    }
    lua_settop(l, 0);
}

namespace
{
    //! The application and asset manager a script system needs, without one of its own: the matrices make theirs.
    class ScriptSystemMatrixTest : public VqScriptTest::ScriptApplicationTest
    {
    protected:
        ScriptSystemMatrixTest()
        {
            VQ::ScriptSystemComponent::Reflect(m_application.GetSerializeContext());
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        }
        ~ScriptSystemMatrixTest() override { VQ::Data::AssetManager::Destroy(); }
    };

    //! A script system whose debugged contexts are the subscribers of its tick: each runs its own debug command.
    struct TickedSystem
    {
        TickedSystem() { m_system.Activate(); }
        ~TickedSystem() { *m_alive = false; }
        VQ::ScriptSystemComponent m_system;
        VQ::ScriptContextId m_nextId = 10;
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };
} // namespace

// Activation is the script system's start and deactivation its stop; the use adds a context and runs a script in
// the default one. The state reads what it serves: its request and tick buses, its asset handler, its contexts and
// what a script left in the default context.
TEST_F(ScriptSystemMatrixTest, ActivatingAndDeactivatingInEveryOrderLeaveOneScriptSystemOrNone)
{
    VqTest::LifecycleCalls<VQ::ScriptSystemComponent> calls;
    calls.make = [] { return std::make_unique<VQ::ScriptSystemComponent>(); };
    calls.start = [](VQ::ScriptSystemComponent& system)
    {
        system.Activate();
        return system.GetContext(VQ::DefaultScriptContextId) != nullptr;
    };
    calls.stop = [](VQ::ScriptSystemComponent& system) { system.Deactivate(); };
    calls.state = [](VQ::ScriptSystemComponent& system)
    {
        std::string state = VQ::ScriptSystemRequestBus::HasHandlers() ? "serving" : "not serving";
        state += static_cast<VQ::SystemTickBus::Handler&>(system).BusIsConnected() ? ", ticked" : ", not ticked";
        state += VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid()) == &system ? ", handling scripts" : "";
        for (VQ::ScriptContextId id = 0; id < 8; ++id)
        {
            if (VQ::ScriptContext* context = system.GetContext(id))
            {
                int used = 0;
                state += ", context " + std::to_string(id) + (VqScriptTest::ReadGlobal(*context, "used", used) ? " used" : "");
            }
        }
        return state;
    };
    calls.use = [](VQ::ScriptSystemComponent& system)
    {
        EXPECT_NE(system.AddContextWithId(5), nullptr);
        EXPECT_TRUE(system.GetContext(VQ::DefaultScriptContextId)->Execute("used = 1"));
    };
    VqTest::RunLifecycleMatrix(calls);
}

// What a debugged context's command may do from inside the tick that runs it: tick again, ask the system, remove
// its own or another's context, remove every context or destroy the system. The next tick runs each command once.
TEST_F(ScriptSystemMatrixTest, WhatADebugCommandDoesFromInsideTheTickLeavesTheSystemTicking)
{
    VqTest::CallbackCalls<TickedSystem> calls;
    calls.make = [] { return std::make_unique<TickedSystem>(); };
    calls.subscribe = [](TickedSystem& ticked, std::function<void()> callback) -> std::shared_ptr<void>
    {
        const VQ::ScriptContextId id = ticked.m_nextId++;
        VQ::ScriptContext* context = ticked.m_system.AddContextWithId(id);
        EXPECT_NE(context, nullptr);
        context->EnableDebug();
        context->GetDebugContext()->SetDebugCommandCallback([callback = std::move(callback)](VQ::ScriptContextDebug*) { callback(); });
        return VqTest::UnsubscribingToken(ticked.m_alive, [system = &ticked.m_system, id] { system->RemoveContextWithId(id); });
    };
    calls.trigger = [](TickedSystem& ticked) { ticked.m_system.OnSystemTick(); };
    calls.ask = [](TickedSystem& ticked) { EXPECT_NE(ticked.m_system.GetContext(VQ::DefaultScriptContextId), nullptr); };
    calls.clear = [](TickedSystem& ticked)
    {
        for (VQ::ScriptContextId id = 10; id < ticked.m_nextId; ++id)
        {
            ticked.m_system.RemoveContextWithId(id);
        }
    };
    VqTest::RunCallbackMatrix(calls);
}

// A script asset is read from a file anyone may have written: the stored form cut short at every length, with a
// byte changed at every place, and in the XML form cut short, is refused or read, never crashes, and a cut form
// that reads holds the whole chunk that was stored.
TEST_F(ScriptSystemComponentTest, AStoredScriptCutShortOrChangedIsRefusedOrReadWhole)
{
    VQ::LuaScriptData stored;
    stored.m_debugName = "@stored.lua";
    const char* text = "return { answer = 42 }";
    stored.m_script.assign(text, text + std::strlen(text));
    for (const VQ::DataStream::StreamType form : { VQ::DataStream::StreamBinary, VQ::DataStream::StreamXml })
    {
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, form, &stored, VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(), m_application.GetSerializeContext()));
        std::vector<std::vector<VQ::u8>> variants;
        for (std::size_t length = 0; length < bytes.size(); ++length)
        {
            variants.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        }
        if (form == VQ::DataStream::StreamBinary)
        {
            for (std::size_t at = 0; at < bytes.size(); ++at)
            {
                std::vector<VQ::u8> changed(bytes.begin(), bytes.end());
                changed[at] = static_cast<VQ::u8>(changed[at] ^ 0xFF);
                variants.push_back(std::move(changed));
            }
        }
        for (const std::vector<VQ::u8>& variant : variants)
        {
            auto asset = Script("hostile", "return nil");
            asset.Get()->m_data = VQ::LuaScriptData();
            auto stream = std::make_shared<VQ::Data::AssetDataStream>();
            stream->Open(VQStd::vector<VQ::u8>(variant.begin(), variant.end()));
            const auto result = m_system.LoadAssetData(asset, stream, {});
            ASSERT_TRUE(result == VQ::Data::AssetHandler::LoadResult::LoadComplete || result == VQ::Data::AssetHandler::LoadResult::Error)
                << variant.size();
            if (result == VQ::Data::AssetHandler::LoadResult::LoadComplete && variant.size() < bytes.size())
            {
                // Only a cut that left every field whole (the last end marker or line break gone) may read.
                EXPECT_EQ(asset.Get()->m_data.m_script, stored.m_script) << "cut to " << variant.size() << " of " << bytes.size();
                EXPECT_STREQ(asset.Get()->m_data.GetDebugName(), "@stored.lua") << "cut to " << variant.size();
            }
            m_assets.clear();
        }
    }
}

// A context handed in outlives the component, and Lua's require serves what the loaded-modules table holds
// before it asks any hook: the modules the component loaded there must go with the component, or the
// context, handed to a component again, serves the old values of modules that now name other assets.
TEST_F(ScriptSystemComponentTest, AHandedInContextHandedInAgainLoadsTheModulesItIsGivenNow)
{
    auto first = Script("first", "return { value = 'first' }");
    auto second = Script("second", "return { value = 'second' }");
    VQ::ScriptContext handed(9);
    const char* require = "ok, module = pcall(require, 'lib.util'); found = ok and module.value or tostring(module)";
    const struct
    {
        const char* m_row;
        bool m_destroy;
    } rows[] = { { "deactivated", false }, { "destroyed", true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.m_row);
        auto system = std::make_unique<VQ::ScriptSystemComponent>();
        ASSERT_EQ(system->AddContext(&handed, 0), &handed);
        system->UseInMemoryRequireHook({ { "lib/util", first } }, 9);
        ASSERT_TRUE(handed.Execute(require));
        const char* found = nullptr;
        ASSERT_TRUE(VqScriptTest::ReadGlobal(handed, "found", found));
        EXPECT_STREQ(found, "first");
        system->Deactivate();
        if (row.m_destroy)
        {
            system.reset();
        }
        ASSERT_TRUE(handed.Execute("left = package.loaded['lib.util'] ~= nil"));
        EXPECT_FALSE(Global<bool>(handed, "left")) << "the module's entry outlived the component that loaded it";

        ASSERT_EQ(m_system.AddContext(&handed, 0), &handed);
        m_system.UseInMemoryRequireHook({ { "lib/util", second } }, 9);
        ASSERT_TRUE(handed.Execute(require));
        ASSERT_TRUE(VqScriptTest::ReadGlobal(handed, "found", found));
        EXPECT_STREQ(found, "second") << "the module the first component loaded was served again";
        // Removing it would destroy what the test owns: the component lets go of it by deactivating.
        m_system.Deactivate();
        m_system.Activate();
    }
}
