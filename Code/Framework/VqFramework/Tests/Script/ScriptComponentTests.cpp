/*
 * Runs Lua scripts on entities through the script component and checks how its entity table is
 * built, rebuilt on a reload, and released. The fixture brings up an application, the asset
 * manager and the script system; tests make an asset with Script, start an entity with Run, and
 * read the globals the script wrote through Global. Those globals live in the one default context,
 * so counts add up over all entities of a test. Two checks recur: a table reference of -2, Lua's
 * LUA_NOREF, means no entity table, and a Lua stack top of 0 means nothing was left behind.
 */
#include <Common/DumpedLuaChunk.h>
#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ScriptAssets.h>

#include <VqFramework/Script/ConsoleBus.h>
#include <VqFramework/Script/ScriptCompile.h>
#include <VqFramework/Script/ScriptComponent.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptSandbox.h>
#include <VqCore/Script/ScriptSystemComponent.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    //! Names every asset after the script the test asks for.
    struct NamingCatalog : VQ::Data::AssetCatalogRequestBus::Handler
    {
        // Connected for its own lifetime, so a test that wants asset names in its messages just
        // declares one.
        NamingCatalog() { BusConnect(); }
        ~NamingCatalog() override { BusDisconnect(); }
        // Whatever the id, the path is the same, so messages that name the asset can be compared
        // as whole strings.
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override
        {
            VQ::Data::AssetInfo info;
            info.m_assetId = id;
            info.m_relativePath = "Scripts/MyScript.luac";
            return info;
        }
    };

    class ScriptComponentTest : public ::testing::Test
    {
    protected:
        ScriptComponentTest()
        {
            VQ::ComponentApplication::StartupParameters parameters;
            parameters.m_withSettingsRegistry = false;
            parameters.m_withDynamicModules = false;
            m_application.Create(VQ::ComponentApplication::Descriptor(), parameters);
            m_descriptor = VqFramework::ScriptComponent::CreateDescriptor();
            // The pointer is kept because the destructor has to unregister and release this same
            // descriptor.
            m_application.RegisterComponentDescriptor(m_descriptor);
            VqFramework::ScriptComponent::Reflect(m_application.GetSerializeContext());
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            // Activating the system makes the default context, so the error hook can be set only
            // after this.
            m_system.Activate();
            Default().SetErrorHook([this](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { m_scriptErrors.push_back(message); });
        }

        ~ScriptComponentTest() override
        {
            // Entities go first: one that is still active runs its script's OnDeactivate, which
            // needs the context, the assets and the system.
            m_entities.clear();
            // The script system is the handler that destroys its assets: they go before it does.
            m_assets.clear();
            m_system.Deactivate();
            VQ::Data::AssetManager::Destroy();
            m_application.UnregisterComponentDescriptor(m_descriptor);
            m_descriptor->ReleaseDescriptor();
            m_application.Destroy();
            // Whether these buses queue functions is state that outlives the fixture, so it is set
            // back for the tests that run after it.
            VQ::TickBus::AllowFunctionQueuing(true);
            VQ::SystemTickBus::AllowFunctionQueuing(true);
        }

        // Looked up at each call rather than stored, because a test may take the script system
        // down and up again, which replaces the context.
        VQ::ScriptContext& Default() { return *m_system.GetContext(VQ::DefaultScriptContextId); }

        //! A script asset compiled from the source; `compiled` false keeps the bare text, with no name.
        VQ::Data::Asset<VQ::ScriptAsset> Script(const std::string& source, bool compiled = true)
        {
            // The name given here comes back in script errors as '@myscript.lua'.
            VQ::Data::Asset<VQ::ScriptAsset> asset = VqTest::MakeScriptAsset(source, compiled, "myscript.lua");
            // Holds a reference until the teardown, so the asset lasts even when a test drops its
            // own.
            m_assets.push_back(asset);
            return asset;
        }

        //! An initialised entity running the script, with the given root properties.
        VqFramework::ScriptComponent* Run(const VQ::Data::Asset<VQ::ScriptAsset>& script, std::vector<VQ::ScriptProperty*> properties = {})
        {
            // The new entity becomes m_entities.back(), which is how the tests reach the entity
            // they ran last.
            m_entities.push_back(std::make_unique<VQ::Entity>("scripted"));
            VQ::Entity& entity = *m_entities.back();
            // The entity takes the component over, so the pointer returned is good only as long as
            // the entity is.
            auto* component = new VqFramework::ScriptComponent();
            component->SetScript(script);
            // Script and properties have to be in place before Activate, which builds the entity
            // table from them.
            component->GetProperties().m_properties.assign(properties.begin(), properties.end());
            EXPECT_TRUE(entity.AddComponent(component));
            entity.Init();
            entity.Activate();
            return component;
        }

        template<class T>
        bool Global(const char* name, T& value)
        {
            VQ::ScriptDataContext dc;
            const bool found = Default().FindGlobal(name, dc) && dc.ReadValue(0, value);
            dc.Reset();
            return found;
        }

        // Declared first, so it records from before the application is built until after it is
        // gone.
        VqTest::RecordingTrace m_trace;
        VQ::ComponentApplication m_application;
        VQ::ScriptSystemComponent m_system;
        VQ::ComponentDescriptor* m_descriptor = nullptr;
        std::vector<VQ::Data::Asset<VQ::ScriptAsset>> m_assets;
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
        std::vector<std::string> m_scriptErrors;
    };

    // Reports what it sees through globals. `or 0` starts the counts, since an unset global is
    // nil. Reading `missing` goes past the root property table on purpose and raises a warning.
    // `ownHelper` is true when the entity has a helper table other than the script's, yet still
    // reads 3 through it.
    constexpr const char* Counter = R"(
        local Counter = { Properties = { speed = 5 }, helper = { count = 3 } }
        function Counter:OnActivate()
            activations = (activations or 0) + 1
            speed = self.Properties.speed
            missing = self.Properties.missing == nil
            ownHelper = self.helper ~= Counter.helper and self.helper.count == 3
            hasId = self.entityId ~= nil
        end
        function Counter:OnDeactivate() deactivations = (deactivations or 0) + 1 end
        return Counter
    )";
} // namespace

TEST_F(ScriptComponentTest, ActivationBuildsTheEntityTableFromTheScriptAndItsProperties)
{
    // The entity's 7 competes with the script's own default of 5 for the same name.
    auto* component = Run(Script(Counter), { new VQ::ScriptPropertyNumber("speed", 7.0) });
    EXPECT_NE(component->GetEntityTableReference(), -2);
    int activations = 0;
    double speed = 0.0;
    bool missing = false;
    bool ownHelper = false;
    ASSERT_TRUE(Global("activations", activations));
    EXPECT_EQ(activations, 1);
    ASSERT_TRUE(Global("speed", speed));
    EXPECT_EQ(speed, 7.0) << "the entity's own property value, not the script's default";
    ASSERT_TRUE(Global("missing", missing));
    EXPECT_TRUE(missing);
    ASSERT_TRUE(Global("ownHelper", ownHelper));
    EXPECT_TRUE(ownHelper) << "each sub-table of the script gets a fresh table chained to it";
    // rfind from position 0 tests for a prefix: the message may go on after the part compared.
    const auto warned = std::find_if(m_scriptErrors.begin(), m_scriptErrors.end(), [](const std::string& message) {
        return message.rfind("Property missing not found in entity table. Please push this property to your slice", 0) == 0;
    });
    EXPECT_NE(warned, m_scriptErrors.end()) << "a miss in the root property table is reported";
    EXPECT_EQ(component->GetScriptProperty("speed")->m_name, "speed");
    EXPECT_EQ(component->GetScriptProperty("Speed"), nullptr) << "names match exactly";

    m_entities.back()->Deactivate();
    int deactivations = 0;
    ASSERT_TRUE(Global("deactivations", deactivations));
    EXPECT_EQ(deactivations, 1);
    EXPECT_EQ(component->GetEntityTableReference(), -2);
    // A second run on the same component has to build a new table, or OnDeactivate would have no
    // table to run on and the count would stay at 1.
    m_entities.back()->Activate();
    m_entities.back()->Deactivate();
    ASSERT_TRUE(Global("deactivations", deactivations));
    EXPECT_EQ(deactivations, 2);
    EXPECT_EQ(lua_gettop(Default().NativeContext()), 0);
}

// Lua raises an error when nil or NaN is used as a key in a write, though a read with either just
// gives nil. `unset` is nil and 0 / 0 is NaN, so the fallback behind the property table has to
// answer both without raising.
TEST_F(ScriptComponentTest, PropertyReadsUnderKeysNoTableCanHoldGiveNil)
{
    Run(Script(R"(
        local Keys = { Properties = { speed = 5 } }
        function Keys:OnActivate()
            local unset
            nilKey = self.Properties[unset] == nil
            nanKey = self.Properties[0 / 0] == nil
            stillSpeed = self.Properties.speed
        end
        return Keys
    )"), { new VQ::ScriptPropertyNumber("speed", 7.0) });
    bool nilKey = false;
    bool nanKey = false;
    double stillSpeed = 0.0;
    // A script error in OnActivate would leave the global unset, so the last error is shown as the
    // likely cause.
    EXPECT_TRUE(Global("nilKey", nilKey) && nilKey) << (m_scriptErrors.empty() ? "" : m_scriptErrors.back());
    EXPECT_TRUE(Global("nanKey", nanKey) && nanKey);
    EXPECT_TRUE(Global("stillSpeed", stillSpeed));
    EXPECT_EQ(stillSpeed, 7.0) << "the script ran on past both reads";
}

TEST_F(ScriptComponentTest, AContextChangeWhileActiveIsRefusedSoTheTableIsReleasedWhereItLives)
{
    auto* component = Run(Script(Counter));
    // Kept from before the refused change, to show that there is a table to release.
    const int table = component->GetEntityTableReference();
    ASSERT_NE(table, -2);
    // Leaves just the asserts of the next call in the trace, so the whole list can be compared.
    m_trace.Clear();
    component->SetScriptContext(nullptr);
    EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "You can't change the context while the entity is active" }));
    m_entities.back()->Deactivate();
    int deactivations = 0;
    // OnDeactivate writes this global into the original context, so finding it there shows that
    // the component had not let go of that context.
    ASSERT_TRUE(Global("deactivations", deactivations)) << "the table of the running script was never released";
    EXPECT_EQ(deactivations, 1);
    EXPECT_EQ(component->GetEntityTableReference(), -2);
}

// The running table was built from the current script, which names its reports and whose reloads the
// component hears: a script change while active would leave the table of one script under the name and
// the reload subscription of another. It is refused, like a context change.
TEST_F(ScriptComponentTest, AScriptChangeWhileActiveIsRefusedSoTheTableKeepsItsScript)
{
    VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
    ASSERT_NE(registry, nullptr);
    // The setting counts at the moment of activation. It is on only around Run, so this component
    // listens, and turning it off afterwards does not disconnect it.
    registry->Set("/ZENO/VqFramework/Script/HotReloadEnabled", true);
    auto running = Script(Counter);
    auto* component = Run(running);
    registry->Set("/ZENO/VqFramework/Script/HotReloadEnabled", false);
    ASSERT_NE(component->GetEntityTableReference(), -2);
    auto other = Script("local Other = {} function Other:OnActivate() other = true end return Other");
    m_trace.Clear();
    component->SetScript(other);
    EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "You can't change the script while the entity is active" }));
    // The assert alone would not show that the old script was kept, so the id is compared too.
    EXPECT_EQ(component->GetScript().GetId(), running.GetId());
    // The reload the component still hears is the running script's, and it rebuilds that script.
    VQ::Data::AssetBus::Event(running.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, VQ::Data::Asset<VQ::Data::AssetData>(running));
    // A reload only marks the rebuild; the tick carries it out. The count goes from 1 at Run to 2
    // here.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    int activations = 0;
    ASSERT_TRUE(Global("activations", activations));
    EXPECT_EQ(activations, 2);
    bool otherRan = false;
    EXPECT_FALSE(Global("other", otherRan)) << "the refused script ran";

    // Once inactive, the change is taken.
    m_entities.back()->Deactivate();
    m_trace.Clear();
    component->SetScript(other);
    EXPECT_TRUE(m_trace.Asserts().empty());
    m_entities.back()->Activate();
    // `other` is set by the second script's OnActivate, so it is there only if the accepted script
    // really ran.
    ASSERT_TRUE(Global("other", otherRan));
    EXPECT_TRUE(otherRan);
}

TEST_F(ScriptComponentTest, ScriptTablesThatHoldThemselvesOrNestDeepAreCopiedOnceAndOnAStackThatGrows)
{
    struct Case
    {
        const char* m_script;
        const char* m_check; //!< run by OnActivate with the entity table as `self`
    };
    // In the first case the script table is reached again through itself and through its helper;
    // the helper is copied, while a link back to the root still gives M itself. The second chains
    // 1000 tables, more than a Lua stack holds without being grown.
    const Case cases[] = {
        { "local M = { helper = { n = 1 } } M.self = M M.helper.back = M", "self.helper.n == 1 and self.helper ~= M.helper and self.self == M" },
        { "local M = {} local c = M for i = 1, 1000 do c.next = { depth = i } c = c.next end", "self.next.depth == 1 and self.next ~= M.next" },
    };
    for (const Case& c : cases)
    {
        const std::string script = std::string(c.m_script) + " function M:OnActivate() checked = " + c.m_check + " end return M";
        // Cleared before each case, so a script that fails to run cannot pass on the result of the
        // one before.
        ASSERT_TRUE(Default().Execute("checked = nil"));
        auto* component = Run(Script(script));
        EXPECT_NE(component->GetEntityTableReference(), -2) << c.m_script;
        bool checked = false;
        EXPECT_TRUE(Global("checked", checked)) << c.m_script << (m_scriptErrors.empty() ? "" : m_scriptErrors.back());
        EXPECT_TRUE(checked) << c.m_script;
        EXPECT_EQ(lua_gettop(Default().NativeContext()), 0) << c.m_script;
    }
}

TEST_F(ScriptComponentTest, ThePropertyFallbackWalksPartnerTablesNestedDeepOnAStackThatGrows)
{
    // A script may chain its own tables to the fallback of its property table: the walk to the partner of the
    // table read goes one level per nested table, each level holding the iteration and the partner on the stack.
    struct Case
    {
        int m_depth;
        const char* m_expected; //!< what reading the key through the fallback yields
    };
    // At 60 levels the partner is found and its 42 returned. At 20000 the read has to end in nil,
    // not in an error or an overrun stack.
    const Case cases[] = { { 60, "42" }, { 20000, "nil" } };
    for (const Case& c : cases)
    {
        // M and M2 get matching chains of `k` tables; at the end M's holds t and M2's holds { x =
        // 42 }. M2 is M's metatable and M is t's. Reading t.x misses in t, so M's __index, the
        // property fallback, runs: it looks for t inside M while it follows M2 in step, and takes
        // x from the partner table it ends at.
        const std::string script = "local S = { Properties = {} }\n"
                                   "function S:OnActivate()\n"
                                   "  local t, M, M2 = {}, { __index = rawget(S.Properties, '__index') }, {}\n"
                                   "  local a, b = M, M2\n"
                                   "  for i = 1, " + std::to_string(c.m_depth) + " do a.k = {} b.k = {} a = a.k b = b.k end\n"
                                   "  a.k = t b.k = { x = 42 }\n"
                                   "  setmetatable(M, M2) setmetatable(t, M)\n"
                                   "  found = tostring(t.x)\n"
                                   "end\nreturn S";
        ASSERT_TRUE(Default().Execute("found = nil"));
        Run(Script(script));
        const char* found = nullptr;
        // The script stores tostring(t.x), so a read that gave nil arrives as the text "nil" and
        // differs from a script that stopped before it.
        ASSERT_TRUE(Global("found", found)) << c.m_depth << (m_scriptErrors.empty() ? "" : m_scriptErrors.back());
        EXPECT_STREQ(found, c.m_expected) << c.m_depth;
        EXPECT_EQ(lua_gettop(Default().NativeContext()), 0) << c.m_depth;
    }
}

TEST_F(ScriptComponentTest, PropertyGroupsOfComponentDataNestedDeepAreAllBuilt)
{
    // Component data, read from a file, may nest its groups deeper than the script's own tables do.
    m_entities.push_back(std::make_unique<VQ::Entity>("scripted"));
    // Built by hand because Run takes root properties only, and this test needs nested groups.
    auto* component = new VqFramework::ScriptComponent();
    // The script reads with rawget, so a group or number that was not built cannot be supplied by
    // the property fallback. It stops at the first gap, and `depth` then tells how many levels
    // were right.
    component->SetScript(Script(R"(
        local M = { Properties = {} }
        function M:OnActivate()
            local group = self.Properties
            depth = 0
            for i = 0, 99 do
                group = rawget(group, 'g' .. i)
                if not group or rawget(group, 'n') ~= i then break end
                depth = i + 1
            end
        end
        return M
    )"));
    // Starts at the root group, the one the script sees as self.Properties.
    VqFramework::ScriptPropertyGroup* group = &component->GetProperties();
    for (int i = 0; i < 100; ++i)
    {
        // Every group gets one child, so no later insertion into the same container moves the
        // group this pointer refers to.
        group = &group->m_groups.emplace_back();
        group->m_name = "g" + std::to_string(i);
        group->m_properties.push_back(new VQ::ScriptPropertyNumber("n", i));
    }
    ASSERT_TRUE(m_entities.back()->AddComponent(component));
    m_entities.back()->Init();
    m_entities.back()->Activate();
    int depth = 0;
    ASSERT_TRUE(Global("depth", depth)) << (m_scriptErrors.empty() ? "" : m_scriptErrors.back());
    // The last good pass has i = 99 and sets depth to 99 + 1.
    EXPECT_EQ(depth, 100);
    EXPECT_EQ(lua_gettop(Default().NativeContext()), 0);
}

TEST_F(ScriptComponentTest, ScriptsThatReturnNoTableOrAreNotCompiledMakeNoEntityTable)
{
    NamingCatalog catalog;
    // Every entity running the script is told, not only the first to load it.
    auto numberScript = Script("return 5");
    // The second pass runs a script that is already loaded, so an error raised only on loading
    // would be missing from it.
    for (int user = 0; user < 2; ++user)
    {
        // Emptied first, so the error found afterwards belongs to this user of the script.
        m_scriptErrors.clear();
        auto* number = Run(numberScript);
        EXPECT_EQ(number->GetEntityTableReference(), -2);
        ASSERT_FALSE(m_scriptErrors.empty()) << user;
        EXPECT_EQ(m_scriptErrors.back(), "Script Scripts/MyScript.luac is setup incorrectly. Scripts must now return a table (for example, you may "
                                         "need to add \"return myscript\" to the end of the file).");
        EXPECT_EQ(lua_gettop(Default().NativeContext()), 0);
    }

    // Lua runs bytecode unverified: a product holding a compiled chunk, as the compile helpers once wrote, is refused.
    auto dumped = Script("return {}");
    // Swaps only the script bytes. The debug name stays, which is why the refusal can still name
    // '@myscript.lua'.
    dumped.Get()->m_data.m_script = VqTest::DumpedLuaChunk("return {}");
    m_scriptErrors.clear();
    auto* refused = Run(dumped);
    EXPECT_EQ(refused->GetEntityTableReference(), -2);
    EXPECT_NE(std::find(m_scriptErrors.begin(), m_scriptErrors.end(),
                  "Script '@myscript.lua' is a compiled chunk; a script from data runs only from its text."),
        m_scriptErrors.end());

    m_trace.Clear();
    // A wrong Properties value is reported but not fatal: the entity table is still made.
    auto* numeric = Run(Script("return { Properties = 3 }"));
    EXPECT_NE(numeric->GetEntityTableReference(), -2);
    EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Script: We should have the Properties table for properties!" }));
    EXPECT_EQ(lua_gettop(Default().NativeContext()), 0);
}

TEST_F(ScriptComponentTest, EndlessActivationAndDeactivationStopAtTheLimitOfScriptsFromData)
{
    // The application's registry, which lives as long as the test.
    VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
    ASSERT_NE(registry, nullptr);
    // Set before Run, so the limit already holds for the activation. It is low enough to end the
    // loops quickly.
    registry->Set(VQ::ScriptLimits::InstructionLimitKey, VQ::u64(100000));
    Run(Script("local S = {}\nfunction S:OnActivate() while true do end end\nfunction S:OnDeactivate() while true do end end\nreturn S"));
    // Counts the stops so far; it reads the list anew at each call, so it can be asked again after
    // Deactivate.
    const auto stops = [this]() {
        return std::count_if(m_scriptErrors.begin(), m_scriptErrors.end(), [](const std::string& message) {
            return message.find("Script '@myscript.lua' stopped: it ran past the limit of 100000 instructions") != std::string::npos;
        });
    };
    EXPECT_EQ(stops(), 1);
    m_entities.back()->Deactivate();
    // The second stop comes from OnDeactivate: an activation cut short still leaves a table to
    // deactivate.
    EXPECT_EQ(stops(), 2);
    EXPECT_EQ(lua_gettop(Default().NativeContext()), 0);
    bool after = false;
    // The context has to stay usable for other code once a script was stopped in it.
    ASSERT_TRUE(Default().Execute("after = true"));
    EXPECT_TRUE(Global("after", after) && after);
}

TEST_F(ScriptComponentTest, AReloadedScriptRebuildsTheTableOnTheNextTickOnce)
{
    auto script = Script(Counter);
    auto* component = Run(script);
    // Called directly, since hot reload is off here and the component is not on the asset bus.
    component->OnAssetReloaded(script);
    int activations = 0;
    int deactivations = 0;
    ASSERT_TRUE(Global("deactivations", deactivations));
    // The old table is let go at once, during the reload, while the new one waits for the tick.
    // Between the two the component has no table.
    EXPECT_EQ(deactivations, 1);
    EXPECT_EQ(component->GetEntityTableReference(), -2);
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    // The second tick shows that the component stopped waiting after the first.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    ASSERT_TRUE(Global("activations", activations));
    EXPECT_EQ(activations, 2) << "one rebuild, on the first tick only";
    EXPECT_NE(component->GetEntityTableReference(), -2);
}

TEST_F(ScriptComponentTest, AnActivationWhileAReloadWaitsForTheTickLeavesTheRebuildToTheTick)
{
    auto script = Script(Counter);
    auto* component = Run(script);
    component->OnAssetReloaded(script);
    // The component has no table at this point, so without regard to the waiting reload this call
    // would build one and the tick another.
    component->Activate();
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    int activations = 0;
    int deactivations = 0;
    ASSERT_TRUE(Global("activations", activations));
    ASSERT_TRUE(Global("deactivations", deactivations));
    // One activation at Run, one deactivation at the reload, one activation at the tick: 2 - 1 =
    // 1. Had Activate built a table as well, it would be 3 - 1 = 2.
    EXPECT_EQ(activations - deactivations, 1) << "two tables live at once, one of them unreachable";
    m_entities.back()->Deactivate();
    ASSERT_TRUE(Global("activations", activations));
    ASSERT_TRUE(Global("deactivations", deactivations));
    // One deactivation must settle the account, whatever built the table.
    EXPECT_EQ(activations - deactivations, 0);
}

TEST_F(ScriptComponentTest, WithHotReloadOnTheComponentHearsItsScriptReloaded)
{
    auto script = Script(Counter);
    auto* quiet = Run(script);
    EXPECT_FALSE(quiet->VQ::Data::AssetBus::Handler::BusIsConnected()) << "hot reload is off without the setting";

    VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
    ASSERT_NE(registry, nullptr);
    registry->Set("/ZENO/VqFramework/Script/HotReloadEnabled", true);
    // A second entity on the same script, activated while the setting is on; the first one stays
    // without a subscription.
    auto* listening = Run(script);
    registry->Set("/ZENO/VqFramework/Script/HotReloadEnabled", false);
    EXPECT_TRUE(listening->VQ::Data::AssetBus::Handler::BusIsConnected());

    int activations = 0;
    // Two entities have run by now, so this starts at 2. The reload must bring it to 3; it would
    // be 4 if the quiet entity heard it too.
    ASSERT_TRUE(Global("activations", activations));
    VQ::Data::AssetBus::Event(script.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, VQ::Data::Asset<VQ::Data::AssetData>(script));
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    int after = 0;
    ASSERT_TRUE(Global("activations", after));
    EXPECT_EQ(after, activations + 1) << "only the listening entity rebuilds its table";
    // back() is the listening entity, as it was run last.
    m_entities.back()->Deactivate();
    EXPECT_FALSE(listening->VQ::Data::AssetBus::Handler::BusIsConnected());
}

// A script being written is often broken on its first load: with hot reload on, the fixed script that the
// asset processor then delivers must take effect as it does when a later reload is broken.
TEST_F(ScriptComponentTest, WithHotReloadOnAScriptBrokenOnActivationIsRebuiltWhenItsFixIsReloaded)
{
    NamingCatalog catalog;
    VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
    ASSERT_NE(registry, nullptr);
    const auto fixed = Script(Counter);
    // The first runs but returns no table, the second raises an error while it runs. Both leave
    // the entity without a table, by different routes.
    for (const char* broken : { "return 5", "error('not written yet')" })
    {
        SCOPED_TRACE(broken);
        int before = 0;
        // On the first pass the global does not exist yet and `before` stays 0; on the second it
        // holds the count left by the first.
        Global("activations", before);
        auto script = Script(broken);
        registry->Set("/ZENO/VqFramework/Script/HotReloadEnabled", true);
        auto* component = Run(script);
        registry->Set("/ZENO/VqFramework/Script/HotReloadEnabled", false);
        ASSERT_EQ(component->GetEntityTableReference(), -2);
        EXPECT_TRUE(component->VQ::Data::AssetBus::Handler::BusIsConnected()) << "the fix would go unheard";

        // The repaired data goes into the same asset. Its id stays, and the id is the address the
        // component listens on.
        script.Get()->m_data = fixed.Get()->m_data;
        VQ::Data::AssetBus::Event(script.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, VQ::Data::Asset<VQ::Data::AssetData>(script));
        // There is no old table to let go this time, yet the rebuild still waits for the tick.
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
        int activations = 0;
        ASSERT_TRUE(Global("activations", activations));
        EXPECT_EQ(activations, before + 1);
        EXPECT_NE(component->GetEntityTableReference(), -2);
        m_entities.back()->Deactivate();
        // Deactivation has to end the subscription, even though it began with an activation that
        // failed.
        EXPECT_FALSE(component->VQ::Data::AssetBus::Handler::BusIsConnected());
        EXPECT_EQ(lua_gettop(Default().NativeContext()), 0);
    }
}

TEST_F(ScriptComponentTest, ComponentDataKeepsItsPropertiesAndGroupsThroughAnObjectStream)
{
    // Not added to any entity: the stream concerns the component's data, not a running script.
    VqFramework::ScriptComponent source;
    source.GetProperties().m_properties = { new VQ::ScriptPropertyNumber("speed", 2.0), new VQ::ScriptPropertyString("label", "x") };
    VqFramework::ScriptPropertyGroup nested;
    nested.m_name = "Limits";
    nested.m_properties = { new VQ::ScriptPropertyBoolean("clamp", true) };
    source.GetProperties().m_groups.push_back(std::move(nested));

    VQ::SerializeContext* serialize = m_application.GetSerializeContext();
    VQ::IO::ByteContainerStream::Container bytes;
    VQ::IO::ByteContainerStream out(&bytes);
    ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &source, source.RTTI_GetType(), serialize));
    VQ::IO::MemoryStream in(bytes.data(), bytes.size());
    // The load returns an untyped pointer that the caller owns; the cast gives it back its type
    // before the unique_ptr takes it.
    std::unique_ptr<VqFramework::ScriptComponent> loaded(static_cast<VqFramework::ScriptComponent*>(VQ::Utils::LoadObjectFromStream(in, serialize)));
    ASSERT_NE(loaded, nullptr);
    VqFramework::ScriptPropertyGroup& root = loaded->GetProperties();
    // The root group's name was not set above, so this is the one the component gave it.
    EXPECT_EQ(root.m_name, "Properties");
    ASSERT_NE(root.GetProperty("speed"), nullptr);
    EXPECT_EQ(static_cast<VQ::ScriptPropertyNumber*>(root.GetProperty("speed"))->m_value, 2.0);
    ASSERT_NE(root.GetGroup("Limits"), nullptr);
    ASSERT_NE(root.GetGroup("Limits")->GetProperty("clamp"), nullptr);
    EXPECT_EQ(root.GetGroup("Missing"), nullptr);

    VqFramework::ScriptPropertyGroup other;
    other.m_name = "Other";
    // Neither side is emptied: `root` ends up with the name "Other" and the contents `other` had
    // before.
    other = std::move(root);
    EXPECT_EQ(other.m_name, "Properties");
    EXPECT_EQ(root.m_name, "Other") << "a move exchanges the contents";
    // Clear drops the properties and groups but keeps the name, so the group can be filled again
    // under it.
    other.Clear();
    EXPECT_TRUE(other.m_properties.empty());
    EXPECT_TRUE(other.m_groups.empty());
    EXPECT_EQ(other.m_name, "Properties");
}

TEST_F(ScriptComponentTest, AnEngineEventIntoAnEndlessHandlerOfTheScriptStopsAtTheLimitAndTheTickGoesOn)
{
    // Makes the tick bus visible to scripts in the context, which the script needs in order to
    // connect.
    VQ::ScriptSystemComponent::Reflect(m_application.GetBehaviorContext());
    ASSERT_TRUE(Default().ExistsGlobal("TickBus"));
    VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
    ASSERT_NE(registry, nullptr);
    registry->Set(VQ::ScriptLimits::InstructionLimitKey, VQ::u64(100000));
    // The script connects its own entity table to the tick bus and keeps the handler in self.tick,
    // so that OnDeactivate can disconnect it. OnTick counts before it loops, so the count shows
    // that it was entered even though it does not finish.
    Run(Script("local S = {}\nfunction S:OnActivate() self.tick = TickBus.Connect(self) end\n"
               "function S:OnTick() ticks = (ticks or 0) + 1 while true do end end\n"
               "function S:OnDeactivate() self.tick:Disconnect() end\nreturn S"));
    m_scriptErrors.clear();
    // The event reaches the handler after activation is over, with no sandbox of its own around it.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    // A second tick shows that the handler stays connected after being stopped, and that the first
    // stop did not use up its allowance.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    const auto stops = std::count_if(m_scriptErrors.begin(), m_scriptErrors.end(), [](const std::string& message) {
        return message.find("Script '@myscript.lua' stopped: it ran past the limit of 100000 instructions") != std::string::npos;
    });
    EXPECT_EQ(stops, 2) << "each call has limits of its own";
    int ticks = 0;
    EXPECT_TRUE(Global("ticks", ticks));
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(lua_gettop(Default().NativeContext()), 0);
    // Disconnects the script's handler while the context is still up.
    m_entities.back()->Deactivate();
}

TEST_F(ScriptComponentTest, AScriptReachesNoEngineBusOutsideWhatScriptsAreGiven)
{
    // The console bus runs commands that change variables and settings: not a script asset's to use.
    VqFramework::ConsoleRequests::Reflect(m_application.GetBehaviorContext());
    ASSERT_TRUE(Default().ExistsGlobal("ConsoleRequestBus")) << "the console keeps every reflected bus";
    // Tries the name in two ways: as a plain global and by rawget on _G, which passes by any
    // metatable. Two missing values give "nil" twice, hence "nilnil". The call itself runs under
    // pcall, so its failure becomes a value to check rather than the end of OnActivate.
    Run(Script("local S = {}\nfunction S:OnActivate()\n"
               "  consoleBus = type(ConsoleRequestBus) .. type(rawget(_G, 'ConsoleRequestBus'))\n"
               "  reached = pcall(function() ConsoleRequestBus.Broadcast.ExecuteConsoleCommand('quit') end)\n"
               "  ConsoleRequestBus = 'mine'\n"
               "  own = ConsoleRequestBus\n"
               "end\nreturn S"));
    const char* consoleBus = nullptr;
    ASSERT_TRUE(Global("consoleBus", consoleBus));
    EXPECT_STREQ(consoleBus, "nilnil");
    // Starts as true, the wrong answer, so the check cannot pass on a value that was not read.
    bool reached = true;
    ASSERT_TRUE(Global("reached", reached));
    EXPECT_FALSE(reached);
    // Assigning the name only shadows it for the script: the context's bus stays.
    const char* own = nullptr;
    ASSERT_TRUE(Global("own", own));
    EXPECT_STREQ(own, "mine");
    // Runs directly in the context, as a console would, and so still sees the bus table rather
    // than the string the script assigned.
    ASSERT_TRUE(Default().Execute("consoleType = type(ConsoleRequestBus)"));
    const char* consoleType = nullptr;
    ASSERT_TRUE(Global("consoleType", consoleType));
    EXPECT_STREQ(consoleType, "table");
}

// Activate and Deactivate called on the component in every order: a second Activate must not build a second entity
// table over the first (whose registry reference would be lost and whose OnDeactivate would never run), a failed
// load leaves nothing behind, and the script sees as many deactivations as activations.
// An entity initialised while the script system was not up yet (its context not made, say) runs its
// script once the system is there: the context the component could not find is asked for again.
TEST_F(ScriptComponentTest, AComponentInitialisedBeforeTheScriptSystemRunsOnceTheSystemIsUp)
{
    // The fixture brought the system up; it is taken down to make the component initialise with no
    // context to find.
    m_system.Deactivate();
    // Kept out of m_entities, so it is gone at the end of the test, before the fixture's teardown.
    VQ::Entity entity("early");
    auto* component = new VqFramework::ScriptComponent();
    ASSERT_TRUE(entity.AddComponent(component));
    // Calls the component's own Init, as the entity is not initialised or activated in this test.
    component->Init();
    EXPECT_TRUE(m_trace.HasAssert("We must have a valid script context!"));

    m_system.Activate();
    // The system came up with a new context, which knows nothing of the hook set in the fixture.
    Default().SetErrorHook([this](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { m_scriptErrors.push_back(message); });
    // Made only now, because the script system that handles script assets has to be up.
    component->SetScript(Script(Counter));
    component->Activate();
    EXPECT_NE(component->GetEntityTableReference(), -2) << "the entity table is built in the context now up";
    int activations = 0;
    EXPECT_TRUE(Global("activations", activations));
    EXPECT_EQ(activations, 1);
    component->Deactivate();
    EXPECT_EQ(component->GetEntityTableReference(), -2);
}

// Hands a set of small calls to the lifecycle matrix, which puts them in different orders. After
// any of them, the component's table reference and the script's own counts must tell the same
// story.
TEST_F(ScriptComponentTest, ActivateAndDeactivateInEveryOrderLeaveOneEntityTableOrNone)
{
    // The entity owns the component; the pointer beside it is there so the calls can reach the
    // component directly.
    struct Scripted
    {
        VQ::Entity m_entity{ "scripted" };
        VqFramework::ScriptComponent* m_component = nullptr;
    };
    const auto counter = Script(Counter);
    const auto noTable = Script("return 5");
    VqTest::LifecycleCalls<Scripted> calls;
    calls.make = [&counter]
    {
        auto scripted = std::make_unique<Scripted>();
        scripted->m_component = new VqFramework::ScriptComponent();
        scripted->m_component->SetScript(counter);
        EXPECT_TRUE(scripted->m_entity.AddComponent(scripted->m_component));
        // Only the component is initialised; the entity stays out of it, so its own state cannot
        // refuse an order under test.
        scripted->m_component->Init();
        return scripted;
    };
    calls.start = [](Scripted& scripted)
    {
        scripted.m_component->Activate();
        // A start counts as successful when there is a table afterwards, whether this call built
        // it or an earlier one did.
        return scripted.m_component->GetEntityTableReference() != -2;
    };
    calls.stop = [](Scripted& scripted) { scripted.m_component->Deactivate(); };
    calls.state = [this](Scripted& scripted)
    {
        // Zero stands for a global that does not exist yet, as before the first activation.
        int activations = 0;
        int deactivations = 0;
        Global("activations", activations);
        Global("deactivations", deactivations);
        // Every row ends its object's run, so what is live is the difference.
        const int live = activations - deactivations;
        // Puts table, live count and stack in one string, so a single comparison covers all three.
        // A running component reads "a table, 1 live in the script, stack 0", a stopped one "no
        // table, 0 live in the script, stack 0".
        return std::string(scripted.m_component->GetEntityTableReference() != -2 ? "a table" : "no table") + ", " + std::to_string(live) +
            " live in the script, stack " + std::to_string(lua_gettop(Default().NativeContext()));
    };
    calls.failingStart = [&noTable, &counter](Scripted& scripted)
    {
        // On a component that is already running, this change is refused and the counter's table
        // stays.
        scripted.m_component->SetScript(noTable);
        scripted.m_component->Activate();
        // Puts the working script back, so that a start after the failed one has something to run.
        scripted.m_component->SetScript(counter);
        return scripted.m_component->GetEntityTableReference() != -2;
    };
    VqTest::RunLifecycleMatrix(calls);
}

// A script may end its own entity from its OnDeactivate (a "destroy me" call to the game): the
// component goes with the entity while the script still runs, and the deactivation under way
// must neither touch the component again nor run OnDeactivate a second time from its destructor.
TEST_F(ScriptComponentTest, AScriptThatDestroysItsEntityFromOnDeactivateIsDeactivatedOnce)
{
    VqFramework::ScriptComponent* component = Run(Script(R"(
        local S = {}
        function S:OnDeactivate()
            deactivations = (deactivations or 0) + 1
            self.destroyOwnEntity()
        end
        return S
    )"));
    // Static because a Lua C function is a plain function pointer: the lambda can capture nothing,
    // so it finds the entity this way.
    static std::unique_ptr<VQ::Entity>* s_entity = nullptr;
    s_entity = &m_entities.back();
    lua_State* l = Default().NativeContext();
    lua_pushcfunction(l, [](lua_State*) -> int {
        if (s_entity && *s_entity)
        {
            // Moves the entity out of its slot before destroying it. Should the destructor run the
            // script again, the slot is already empty and the function does nothing, instead of
            // deleting twice.
            std::unique_ptr<VQ::Entity> gone = std::move(*s_entity);
            gone.reset();
        }
        return 0;
    });
    // Given to the running script through its own entity table: the scripts see no outside globals.
    lua_rawgeti(l, LUA_REGISTRYINDEX, component->GetEntityTableReference());
    // The stack goes from function, table to table, function. setfield then takes the function off
    // as the value, and the pop removes the table, which leaves the stack empty.
    lua_insert(l, -2);
    lua_setfield(l, -2, "destroyOwnEntity");
    lua_pop(l, 1);
    // Makes a later touch of the freed component or entity show up, where stale memory might still
    // look valid.
    const VqTest::ScopedFreedMemoryPoison poison;
    // A plain pointer, as the unique_ptr is emptied in the middle of the call below.
    VQ::Entity* entity = m_entities.back().get();
    entity->Deactivate();
    // The static outlives the test, so it must not go on pointing into this fixture's vector.
    s_entity = nullptr;
    // An empty slot shows that the script's call did destroy the entity; the count below means
    // little without it.
    EXPECT_FALSE(m_entities.back());
    int deactivations = 0;
    ASSERT_TRUE(Global("deactivations", deactivations));
    EXPECT_EQ(deactivations, 1);
    EXPECT_EQ(lua_gettop(l), 0);
}

// The same "destroy me" call heard while a reloaded script's old table is let go: the component goes
// inside the reload notification, which must then neither keep the new script nor wait for a tick.
TEST_F(ScriptComponentTest, AScriptThatDestroysItsEntityFromOnDeactivateOnAReloadLeavesNoTickBehind)
{
    VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
    ASSERT_NE(registry, nullptr);
    // On only while the component activates, so that it subscribes and the reload can reach it
    // over the bus.
    registry->Set("/ZENO/VqFramework/Script/HotReloadEnabled", true);
    const auto script = Script(R"(
        local S = {}
        function S:OnDeactivate()
            deactivations = (deactivations or 0) + 1
            self.destroyOwnEntity()
        end
        return S
    )");
    VqFramework::ScriptComponent* component = Run(script);
    registry->Set("/ZENO/VqFramework/Script/HotReloadEnabled", false);
    // Without the subscription the event below would reach nobody, and the checks after it would
    // not concern a reload.
    ASSERT_TRUE(component->VQ::Data::AssetBus::Handler::BusIsConnected());
    static std::unique_ptr<VQ::Entity>* s_entity = nullptr;
    s_entity = &m_entities.back();
    lua_State* l = Default().NativeContext();
    // Takes the entity out of its slot before destroying it, so a second call finds nothing to
    // destroy.
    lua_pushcfunction(l, [](lua_State*) -> int {
        if (s_entity && *s_entity)
        {
            std::unique_ptr<VQ::Entity> gone = std::move(*s_entity);
            gone.reset();
        }
        return 0;
    });
    lua_rawgeti(l, LUA_REGISTRYINDEX, component->GetEntityTableReference());
    // Same exchange as above: the function has to be on top for setfield, with the entity table
    // under it.
    lua_insert(l, -2);
    lua_setfield(l, -2, "destroyOwnEntity");
    lua_pop(l, 1);
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // The component is a handler of this bus and is destroyed while the event is being
        // delivered to it. Whatever the notification does after OnDeactivate returns must not use
        // the component's members.
        VQ::Data::AssetBus::Event(script.GetId(), &VQ::Data::AssetEvents::OnAssetReloaded, VQ::Data::Asset<VQ::Data::AssetData>(script));
    }
    s_entity = nullptr;
    EXPECT_FALSE(m_entities.back());
    EXPECT_FALSE(VQ::TickBus::HasHandlers()) << "a tick would rebuild the table of a component that is gone";
    // Ticks all the same: a rebuild left pending would run now, and the counts and the stack below
    // would show its traces.
    VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.1f, VQ::ScriptTimePoint());
    int deactivations = 0;
    ASSERT_TRUE(Global("deactivations", deactivations));
    // The reload ran OnDeactivate once; neither the component's destructor nor the tick may add to
    // it.
    EXPECT_EQ(deactivations, 1);
    EXPECT_EQ(lua_gettop(l), 0);
}
