/*
 * Runs small Lua scripts through LuaMaterialFunctor and checks what they leave behind: globals,
 * shader state, functor status and recorded messages. A test gives a functor a script text or
 * asset, sends it through one of three helpers that wrap the fixture's properties and shaders in a
 * runtime, pipeline or editor context, and reads the results from the shared script context. What
 * a script writes shows up in those shared globals, while its own reads go to a separate
 * environment. The functor finds the script context through the TestScriptSystem, so that object
 * must exist before a call that should run a script.
 */
#include "LuaFunctorTestFixture.h"

#include <Lumora/RPI.Public/Material/LuaMaterialFunctor.h>
#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>

#include <Lumora/RPI.Public/Material/MaterialPipelineState.h>
#include <Lumora/RPI.Public/Material/MaterialPropertyCollection.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>

#include <Tests/Common/DecimalCommaLocale.h>
#include <Tests/Common/TestScriptSystem.h>
#include <Tests/Support/ScopedSettingsRegistry.h>
#include <Tests/RPI/MaterialPropertiesLayoutTester.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptSandbox.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <algorithm>
#include <memory>

namespace VQ::RPI
{
    //! What the material-type builder fills in, and the state the functor keeps to itself.
    class LuaMaterialFunctorTestAccess
    {
    public:
        // Copies the text byte for byte, so a script with zero bytes in it arrives whole. The
        // status is not touched, so the script has to be set before the first Process call: a
        // functor that has already failed would not pick up new text.
        static void SetBuiltInScript(LuaMaterialFunctor& functor, const std::string& script)
        {
            functor.m_scriptBuffer.assign(script.begin(), script.end());
        }
        static void SetScriptAsset(LuaMaterialFunctor& functor, const VQ::Data::Asset<VQ::ScriptAsset>& asset) { functor.m_scriptAsset = asset; }
        // Hands out a mutable reference, so a test can extend the name context in place before the
        // functor is saved.
        static MaterialNameContext& NameContext(LuaMaterialFunctor& functor) { return functor.m_materialNameContext; }
        // Uninitialized until a call finds a script context, then Ready or Failed. Ready survives
        // an error inside Process; Failed lasts until a call finds no script context.
        static LuaMaterialFunctor::ScriptStatus Status(const LuaMaterialFunctor& functor) { return functor.m_scriptStatus; }
    };
} // namespace VQ::RPI

namespace
{
    using namespace VQ::RPI;
    using Access = LuaMaterialFunctorTestAccess;
    using Status = LuaMaterialFunctor::ScriptStatus;
    using Calls = std::vector<std::string>;

    //! A reflected class outside the functor script API, as an engine bus or a file tool would be.
    struct OutsideTheApi
    {
        VQ_TYPE_INFO(OutsideTheApi, "{3C1F0A52-9D7E-4B68-A2E4-5F0D6C7B8A91}")
        static int Touch() { return 1; }
    };

    //! A compiled script product that is ready without a load.
    class ReadyScriptAsset : public VQ::ScriptAsset
    {
    public:
        ReadyScriptAsset(const std::string& script)
            : VQ::ScriptAsset(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 1))
        {
            // The text has to be in place before the status says Ready, because Ready is what lets
            // a functor take its script from the asset.
            m_data.m_script.assign(script.begin(), script.end());
            ExchangeStatus(VQ::Data::AssetStatus::Ready);
        }
    };

    // Adds what a functor call needs: a default script context, shaders, and one float property
    // "scale" holding 0.5. The functors here do not declare "scale" as a dependency, so a script
    // that reads it gets 0.5 and also leaves an error in m_trace. Tests that read it either expect
    // that message or look at m_scriptErrors instead.
    class LuaFunctorProcessTest : public RpiTest::LuaFunctorTest
    {
    protected:
        void SetUp() override
        {
            LuaFunctorTest::SetUp();
            // Script products made in memory go back to this handler, which deletes them, when released.
            VQ::Data::AssetManager::Instance().RegisterHandler(
                new VQ::RPI::AssetHandler<VQ::ScriptAsset>("Lua Script", "Script", "luac"), VQ::ScriptAsset::RTTI_Type());
            LuaMaterialFunctor::ReflectScriptContext(&m_behavior);
            Bind();
            // Makes m_script the default context that functors look up when they are processed.
            // The test for a missing context resets this member and creates it again.
            m_scriptSystem = std::make_unique<VqTest::TestScriptSystem>(m_script.get());
            auto layout = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("scale", MaterialPropertyDataType::Float) });
            // A fatal failure here leaves SetUp early and GoogleTest then skips the test body, so
            // no test runs on properties without values. The value list matches the layout: one
            // descriptor, one value.
            ASSERT_TRUE(m_properties.Init(MaterialPropertyCollection::LayoutPtr(layout.get()), { 0.5f }));
            Shaders();
        }
        void TearDown() override
        {
            // Goes first because it was given the raw pointer from m_script.get() and should not
            // outlive the context behind it.
            m_scriptSystem.reset();
            // Assigning an empty collection lets go of the layout before the base fixture shuts
            // down.
            m_properties = MaterialPropertyCollection();
            LuaFunctorTest::TearDown();
        }

        // The functor comes back Uninitialized: the text is stored but not parsed until the first
        // Process call, so a broken script shows no error here.
        VQStd::intrusive_ptr<LuaMaterialFunctor> BuiltIn(const std::string& script)
        {
            VQStd::intrusive_ptr<LuaMaterialFunctor> functor(new LuaMaterialFunctor());
            Access::SetBuiltInScript(*functor, script);
            return functor;
        }

        void ProcessRuntime(LuaMaterialFunctor& functor)
        {
            // The dependency flags come from the functor itself, so reads are checked against what
            // it declared. m_pipelines stays empty in these tests, which leaves m_shaders as the
            // shaders a script can reach.
            MaterialFunctorAPI::RuntimeContext context(m_properties, &functor.GetMaterialPropertyDependencies(), MaterialPropertyPsoHandling::Allowed,
                nullptr, &m_shaders, &m_pipelines);
            functor.Process(context);
        }
        void ProcessPipeline(LuaMaterialFunctor& functor)
        {
            // The context type picks the Process overload. This one takes no pipeline map, but on
            // the script side the same Lua function Process runs for both kinds of context.
            MaterialFunctorAPI::PipelineRuntimeContext context(
                m_properties, &functor.GetMaterialPropertyDependencies(), MaterialPropertyPsoHandling::Allowed, &m_shaders);
            functor.Process(context);
        }
        void ProcessEditor(LuaMaterialFunctor& functor)
        {
            // These containers are empty and live for one call, so the editor context has no
            // metadata to change. The helper serves to show whether the Lua function ProcessEditor
            // is found and run.
            MaterialFunctorAPI::EditorContext::PropertyMetadataMap metadata;
            MaterialFunctorAPI::EditorContext::GroupMetadataMap groups;
            MaterialFunctorAPI::EditorContext::NameSet updated;
            MaterialFunctorAPI::EditorContext::NameSet updatedGroups;
            MaterialFunctorAPI::EditorContext context(m_properties, metadata, groups, updated, updatedGroups, &functor.GetMaterialPropertyDependencies());
            functor.Process(context);
        }

        // Turns a missing global into the text "nil", so a test can compare without a separate
        // check. A script that stores the string "nil" gives the same answer as one that stores
        // nothing.
        std::string Text(const char* global)
        {
            return IsNil(global) ? std::string("nil") : std::string(Global<const char*>(global));
        }

        std::unique_ptr<VqTest::TestScriptSystem> m_scriptSystem;
        MaterialPropertyCollection m_properties;
        MaterialPipelineStateMap m_pipelines;
    };

    TEST_F(LuaFunctorProcessTest, EveryCallLoadsTheScriptAndRunsItsFunctionOnTheContextItself)
    {
        // A script reads only its own globals, so the loads and runs are counted here: each call clears the
        // marks the script leaves in the shared globals and finds them set again.
        auto functor = BuiltIn("loaded = true\n"
                               "function Process(context) ran = true\n"
                               "  context:GetShader(0):SetEnabled(false)\n"
                               "  seen = context:GetMaterialPropertyValue_float('scale') end");
        EXPECT_STREQ(functor->GetScriptDescription(), "<built-in functor script>");
        EXPECT_EQ(Access::Status(*functor), Status::Uninitialized);
        int loads = 0;
        int runs = 0;
        // Adds the marks to the counts and then removes them. Without the removal, a mark from an
        // earlier call would be counted again and a call that loaded nothing would look like a
        // load.
        const auto count = [&]()
        {
            loads += IsNil("loaded") ? 0 : 1;
            runs += IsNil("ran") ? 0 : 1;
            m_script->RemoveGlobal("loaded");
            m_script->RemoveGlobal("ran");
        };
        ProcessRuntime(*functor);
        count();
        ProcessPipeline(*functor);
        count();
        EXPECT_EQ(Access::Status(*functor), Status::Ready);
        // Ready does not mean that the loaded script is reused: two calls on one functor give two
        // loads.
        EXPECT_EQ(loads, 2);
        EXPECT_EQ(runs, 2);
        // The script's SetEnabled reached the fixture's own shader and not a copy of it.
        EXPECT_FALSE(m_shaders[0].IsEnabled());
        EXPECT_FLOAT_EQ(Global<float>("seen"), 0.5f);

        // No "ProcessEditor": the editor call loads the script and calls nothing, silently.
        ProcessEditor(*functor);
        count();
        EXPECT_EQ(loads, 3);
        EXPECT_EQ(runs, 2);
        EXPECT_TRUE(m_scriptErrors.empty()) << FirstScriptError();
        // The functor never declared "scale": the functor context says so, the script carries on.
        EXPECT_EQ(m_trace.Errors(), (Calls{ "MaterialFunctor: Material functor accessing an unregistered material property 'scale'.",
                                        "MaterialFunctor: Material functor accessing an unregistered material property 'scale'." }));
    }

    TEST_F(LuaFunctorProcessTest, FunctorsCalledInTurnEachRunTheirOwnFunctions)
    {
        auto first = BuiltIn("function Process(context) last = 'first' end\nfunction ProcessEditor(context) edited = 'first' end");
        auto second = BuiltIn("function Process(context) last = 'second' end");
        ProcessRuntime(*first);
        EXPECT_EQ(Text("last"), "first");
        ProcessRuntime(*second);
        EXPECT_EQ(Text("last"), "second");
        // Going back to the first functor would expose a function left over from the other script:
        // both define the name Process, and a stale one would answer 'second' here.
        ProcessRuntime(*first);
        EXPECT_EQ(Text("last"), "first");
        // The first functor's "ProcessEditor" is gone once the second one loads.
        ProcessEditor(*second);
        // 'edited' is still unset because the first functor has had runtime calls only, and the
        // second script has no ProcessEditor to run.
        EXPECT_EQ(Text("edited"), "nil");
        ProcessEditor(*first);
        EXPECT_EQ(Text("edited"), "first");
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // Two material types whose scripts use the same global name: each reads its own value, whatever ran before
    // it, and a name only another script defined reads nil.
    TEST_F(LuaFunctorProcessTest, AScriptReadsOnlyTheGlobalsItDefinedItself)
    {
        // The top level defines factor and helper, names that the second script reads without
        // defining them. The function copies what it sees into firstSaw, because factor in the
        // shared globals is also written by the second script and would prove nothing.
        auto first = BuiltIn("factor = 2\nhelper = 'first'\nfunction Process(context) firstSaw = factor end");
        // factor is set to 3 after it has been read. If the environment survived between calls,
        // the second run would therefore give 'nil 3' instead of 'nil nil'.
        auto second = BuiltIn("function Process(context) secondSaw = tostring(helper) .. ' ' .. tostring(factor)\n"
                              "  factor = 3 end");
        ProcessRuntime(*first);
        EXPECT_EQ(Global<int>("firstSaw"), 2);
        ProcessRuntime(*second);
        EXPECT_EQ(Text("secondSaw"), "nil nil");
        ProcessRuntime(*first);
        EXPECT_EQ(Global<int>("firstSaw"), 2) << "the second script's factor must not reach the first";
        ProcessRuntime(*second);
        EXPECT_EQ(Text("secondSaw"), "nil nil") << "nor its own from an earlier call";
        EXPECT_TRUE(m_scriptErrors.empty()) << FirstScriptError();
    }

    TEST_F(LuaFunctorProcessTest, AScriptThatFailsToLoadIsReportedOnceAndNotRunAgain)
    {
        struct Case
        {
            const char* m_name;
            std::string m_script;
        };
        // The first script lacks its closing end and fails to parse. The second parses and defines
        // Process, then raises an error while its top level runs. Both must count as a failed
        // load, so having defined Process is not enough for it to be called.
        const Case cases[] = {
            { "syntax error", "function Process(context) runs = 1" },
            { "error at top level", "function Process(context) runs = 1 end\nerror('refused')" },
        };
        for (const Case& c : cases)
        {
            // The expected counts are per script, and both cases share one fixture, so the
            // recorders start empty for each.
            m_trace.Clear();
            m_scriptErrors.clear();
            auto functor = BuiltIn(c.m_script);
            // Three calls, one message: the first sets Failed and the other two do not try the
            // script again, so a broken script does not fill the log while its material stays in
            // use.
            for (int call = 0; call < 3; ++call)
            {
                ProcessRuntime(*functor);
            }
            EXPECT_EQ(Access::Status(*functor), Status::Failed) << c.m_name;
            // The functor has no asset, so the message names the script by the text of an empty
            // asset reference. Building that part with ToString keeps the test independent of its
            // format.
            EXPECT_EQ(m_trace.Errors(), Calls{ std::string("LuaScriptUtilities: Error initializing script '") + VQ::Data::Asset<VQ::ScriptAsset>().ToString().c_str() + "'." })
                << c.m_name;
            EXPECT_EQ(m_scriptErrors.size(), 1u) << c.m_name;
            EXPECT_TRUE(IsNil("runs")) << c.m_name;
        }
    }

    TEST_F(LuaFunctorProcessTest, AnErrorInsideProcessIsTheScriptContextsToReportAndTheScriptStaysLoaded)
    {
        auto functor = BuiltIn("function Process(context) ran = true\n  context:NoSuchOperation() end");
        for (int call = 0; call < 2; ++call)
        {
            // Cleared first, so that the mark proves this call and not the one before it.
            m_script->RemoveGlobal("ran");
            ProcessRuntime(*functor);
            EXPECT_FALSE(IsNil("ran")) << call;
        }
        EXPECT_EQ(Access::Status(*functor), Status::Ready);
        // This is Lua's own wording for calling a missing method. Two calls give a count of 2:
        // errors inside Process are reported every time, unlike load failures, which are reported
        // once.
        const auto raised = std::count_if(m_scriptErrors.begin(), m_scriptErrors.end(),
            [](const std::string& error) { return error.find("attempt to call a nil value (method 'NoSuchOperation')") != std::string::npos; });
        EXPECT_EQ(raised, 2);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(LuaFunctorProcessTest, WithoutADefaultContextNothingRunsAndTheFirstTimeIsReported)
    {
        // The report is made once per process; this is the only test that calls without a context.
        m_scriptSystem.reset();
        // rawget finds no 'runs' in the script's own globals and 'or 0' starts the count, so a
        // single run leaves 0 + 1 = 1.
        auto good = BuiltIn("function Process(context) runs = (rawget(_G, 'runs') or 0) + 1 end");
        auto broken = BuiltIn("function Process(context)");
        m_scriptSystem = std::make_unique<VqTest::TestScriptSystem>(m_script.get());
        // Puts the broken functor into Failed while a context exists, so that the part below can
        // show this state being taken back.
        ProcessRuntime(*broken);
        EXPECT_EQ(Access::Status(*broken), Status::Failed);
        m_scriptSystem.reset();
        m_trace.Clear();

        ProcessRuntime(*good);
        ProcessRuntime(*broken);
        ProcessEditor(*good);
        // Three calls on two functors, over the runtime and the editor path, share this one
        // message.
        EXPECT_EQ(m_trace.Errors(), Calls{ "LuaScriptUtilities: Global script context is not available. Cannot initialize scripts" });
        EXPECT_EQ(Access::Status(*good), Status::Uninitialized);
        // A missing context resets a failed functor, which then tries its script again.
        EXPECT_EQ(Access::Status(*broken), Status::Uninitialized);
        EXPECT_TRUE(IsNil("runs"));

        m_scriptSystem = std::make_unique<VqTest::TestScriptSystem>(m_script.get());
        m_trace.Clear();
        ProcessRuntime(*good);
        ProcessRuntime(*broken);
        // A value of 1 shows that the earlier calls without a context were dropped and not queued.
        // The single error checked below comes from the broken script, whose load was tried again.
        EXPECT_EQ(Global<int>("runs"), 1);
        EXPECT_EQ(Access::Status(*good), Status::Ready);
        EXPECT_EQ(Access::Status(*broken), Status::Failed);
        EXPECT_EQ(m_trace.Errors().size(), 1u);
    }

    TEST_F(LuaFunctorProcessTest, TheScriptComesFromTheBuiltInCopyFirstThenFromAReadyAsset)
    {
        VQ::Data::Asset<VQ::ScriptAsset> asset(new ReadyScriptAsset("function Process(context) last = 'asset' end"), VQ::Data::AssetLoadBehavior::Default);
        // The hint is what GetScriptDescription returns for a functor with a ready asset and no
        // built-in script.
        asset.SetHint("materials/scale.lua");

        LuaMaterialFunctor fromAsset;
        Access::SetScriptAsset(fromAsset, asset);
        EXPECT_STREQ(fromAsset.GetScriptDescription(), "materials/scale.lua");
        ProcessRuntime(fromAsset);
        EXPECT_EQ(Text("last"), "asset");
        EXPECT_TRUE(m_trace.Warnings().empty());

        // Both: the built-in script wins, and the asset's presence is pointed out at every load.
        LuaMaterialFunctor both;
        Access::SetScriptAsset(both, asset);
        Access::SetBuiltInScript(both, "function Process(context) last = 'built-in' end");
        ProcessRuntime(both);
        ProcessRuntime(both);
        EXPECT_EQ(Text("last"), "built-in");
        const std::string warning =
            "LuaMaterialFunctor: LuaMaterialFunctor has both a built-in script and an external script asset. The external script will be ignored.";
        // Two calls mean two loads, so the warning appears twice. It is not held back after the
        // first time, as a failed load is.
        EXPECT_EQ(m_trace.Warnings(), (Calls{ warning, warning }));

        // An asset that is not ready gives no script: reported, and the functor fails without running anything.
        m_trace.Clear();
        LuaMaterialFunctor none;
        // This reference has an id and a type but no data behind it, and nothing in the test loads
        // it.
        Access::SetScriptAsset(none, VQ::Data::Asset<VQ::ScriptAsset>(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 1), VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid()));
        EXPECT_STREQ(none.GetScriptDescription(), "<none>");
        m_trace.Clear();
        ProcessRuntime(none);
        ProcessRuntime(none);
        EXPECT_EQ(Access::Status(none), Status::Failed);
        // Both errors belong to the first call: one says that no text was found, the other that
        // initialization failed. The second call finds the functor Failed and adds nothing.
        ASSERT_EQ(m_trace.Errors().size(), 2u);
        EXPECT_EQ(m_trace.Errors()[0], "LuaMaterialFunctor: LuaMaterialFunctor has no script data.");
        // rfind with position 0 is a starts-with check. The id is random, so the text after this
        // prefix differs from run to run.
        EXPECT_EQ(m_trace.Errors()[1].rfind("LuaScriptUtilities: Error initializing script '[AssetId=", 0), 0u) << m_trace.Errors()[1];
        EXPECT_EQ(Text("last"), "built-in");
    }

    TEST_F(LuaFunctorProcessTest, TheStoredFormKeepsTheScriptAssetAndNameContextOnly)
    {
        VQ::SerializeContext& context = Context();
        MaterialNameContext::Reflect(&context);
        LuaMaterialFunctor::Reflect(&context);
        LuaMaterialFunctor functor;
        Access::SetBuiltInScript(functor, "function Process(context) secret = 1 end");
        const VQ::Data::AssetId scriptId(VQ::Uuid::CreateRandom(), 1);
        Access::SetScriptAsset(functor, VQ::Data::Asset<VQ::ScriptAsset>(scriptId, VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid(), "materials/scale.lua"));
        Access::NameContext(functor).ExtendPropertyIdContext("general");
        // Runs once before saving, so that the load below can show that the status does not travel
        // with the stored form.
        ProcessRuntime(functor);

        const std::string stored = Save(functor);
        EXPECT_NE(stored.find("scriptAsset"), std::string::npos);
        EXPECT_NE(stored.find("materialNameContext"), std::string::npos);
        EXPECT_NE(stored.find("general."), std::string::npos);
        // 'secret' occurs in the built-in script text and nowhere else in the functor, so its
        // absence shows that the text was not stored.
        EXPECT_EQ(stored.find("secret"), std::string::npos);

        VQ::IO::ByteContainerStream::Container data(stored.begin(), stored.end());
        VQ::IO::ByteContainerStream in(&data);
        LuaMaterialFunctor loaded;
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<LuaMaterialFunctor>::Uuid(), &loaded));
        EXPECT_EQ(Access::Status(loaded), Status::Uninitialized);
        // The prefix came through the stream and is put in front of the name again: "scale"
        // becomes "general.scale".
        EXPECT_EQ(Access::NameContext(loaded).GetContextualizedProperty(VQ::Name("scale")), VQ::Name("general.scale"));
        // No built-in text was stored and the asset reference is not ready, so the description is
        // the one for a functor without a script.
        EXPECT_STREQ(loaded.GetScriptDescription(), "<none>");
        EXPECT_STREQ(LuaMaterialFunctor::RTTI_TypeName(), "VQ::RPI::LuaMaterialFunctor");
        EXPECT_TRUE(loaded.RTTI_IsTypeOf(MaterialFunctor::RTTI_Type()));
    }
} // namespace

namespace
{
    TEST_F(LuaFunctorProcessTest, WhatAScriptKeepsFromACallIsRefusedInLaterCalls)
    {
        // Keeps three kinds of object, the context, a shader item and its render states override,
        // so that they can be tried after the call has ended.
        auto keeper = BuiltIn("function Process(context) kept = context\n keptItem = context:GetShader(0)\n"
                              " keptStates = keptItem:GetRenderStatesOverride() end");
        ProcessRuntime(*keeper);
        // The shaders the kept objects pointed to are gone; a later call of another functor tries them.
        m_shaders = ShaderCollection();
        // A new shader takes the place of the old ones, so m_shaders[0] can show whether a stale
        // object still acts on anything.
        Shaders(1);
        // Another functor's script cannot reach what the first kept: its globals are its own.
        auto user = BuiltIn("function Process(context) sawKept = tostring(keptItem) .. ' ' .. tostring(keptStates)\n"
                            " fresh = context:GetShaderCount() end");
        ProcessRuntime(*user);
        EXPECT_EQ(Text("sawKept"), "nil nil");
        EXPECT_EQ(Global<int>("fresh"), 1);
        EXPECT_TRUE(m_trace.Errors().empty());
        // Code that sees the shared globals (a console) can: the kept objects refuse to act.
        ASSERT_TRUE(Run("keptItem:SetEnabled(false)\nkeptStates:SetCullMode(0)")) << FirstScriptError();
        const std::string stale = "() was called on an object kept from an earlier call. Objects a script receives are valid only during that call.";
        // A refusal is a recorded error and not a Lua error: the chunk ran to its end, so the
        // second statement was reached and left its own message.
        EXPECT_EQ(m_trace.Errors(), (Calls{ "LuaScriptUtilities: Lua script: SetEnabled" + stale, "LuaScriptUtilities: Lua script: SetCullMode" + stale }));
        EXPECT_TRUE(m_shaders[0].IsEnabled());
        EXPECT_EQ(*m_shaders[0].GetRenderStatesOverlay(), VQ::RHI::GetInvalidRenderStates());

        // The kept context itself, once no call is running. (During a later call it may be that call's own
        // context, in the same place: then it is live and acts on that call.)
        m_trace.Clear();
        ASSERT_TRUE(Run("late = kept:GetShaderCount()\nlateValue = kept:GetMaterialPropertyValue_float('scale')")) << FirstScriptError();
        // The message names the method without the _float suffix that the script used.
        EXPECT_EQ(m_trace.Errors(), (Calls{ "LuaScriptUtilities: Lua script: GetShaderCount" + stale,
                                        "LuaScriptUtilities: Lua script: GetMaterialPropertyValue" + stale }));
        // Refused reads answer with zero, although one shader exists and "scale" holds 0.5.
        EXPECT_EQ(Global<int>("late"), 0);
        EXPECT_EQ(Global<float>("lateValue"), 0.0f);
        // The scratch states are reached through the type and not through an object, so they
        // outlive this test. Putting default values back keeps later tests from seeing anything
        // written there.
        LuaMaterialFunctorAPI::RenderStates::GetScratchRenderStates() = VQ::RHI::RenderStates();
    }
} // namespace

namespace
{
    TEST_F(LuaFunctorProcessTest, AScriptIsConfinedToItsOwnEnvironmentAndHeldToTheLimits)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // Low enough to end the endless loops quickly, and still enough for the probe script below
        // to finish.
        registry->Set(VQ::ScriptLimits::InstructionLimitKey, VQ::u64(100000));
        const std::string stopped = "Script '<built-in functor script>' stopped: it ran past the limit of 100000 instructions";
        const auto reported = [this](const std::string& text) {
            return std::any_of(m_scriptErrors.begin(), m_scriptErrors.end(), [&](const std::string& error) { return error.find(text) != std::string::npos; });
        };

        // An endless "Process" ends at the limit; the functor stays loaded and the caller goes on.
        auto endless = BuiltIn("function Process(context) while true do end end");
        ProcessRuntime(*endless);
        // The load had succeeded, so being stopped inside Process leaves the status as it was,
        // like other errors raised there.
        EXPECT_EQ(Access::Status(*endless), Status::Ready);
        EXPECT_TRUE(reported(stopped)) << FirstScriptError();

        // An endless top level fails the load like any other fault.
        m_scriptErrors.clear();
        auto endlessLoad = BuiltIn("while true do end");
        ProcessRuntime(*endlessLoad);
        EXPECT_EQ(Access::Status(*endlessLoad), Status::Failed);
        // Both endless loops produce the same text, so this check counts only because the recorded
        // errors were cleared before the second load.
        EXPECT_TRUE(reported(stopped)) << FirstScriptError();

        m_scriptErrors.clear();
        // type() of a missing name gives 'nil', so six missing names join to 'nil' six times. The
        // second line shows that ordinary work still functions: 0.5 * 2 is formatted as '1.0'.
        auto probe = BuiltIn("function Process(context) reach = type(io) .. type(os) .. type(package) .. type(debug) .. type(load) .. type(dofile)\n"
                             "  scaled = string.format('%.1f', context:GetMaterialPropertyValue_float('scale') * 2) end");
        ProcessRuntime(*probe);
        EXPECT_EQ(Access::Status(*probe), Status::Ready);
        EXPECT_EQ(Text("reach"), "nilnilnilnilnilnil");
        EXPECT_EQ(Text("scaled"), "1.0");
        EXPECT_TRUE(m_scriptErrors.empty()) << FirstScriptError();

        // A compiled chunk is refused: the functor runs text only.
        auto compiled = BuiltIn(std::string("\x1bLua\x54\x00", 6));
        // The script was built with an explicit length of 6 because its last byte is zero; a plain
        // literal would have stopped one byte short.
        ProcessRuntime(*compiled);
        EXPECT_EQ(Access::Status(*compiled), Status::Failed);
        EXPECT_TRUE(reported("Script '<built-in functor script>' is a compiled chunk")) << FirstScriptError();
    }

    TEST_F(LuaFunctorProcessTest, ScriptNumbersKeepADecimalPointUnderACommaLocale)
    {
        // The property read holds a locale scope of its own; the text made after it must not change.
        auto probe = BuiltIn("function Process(context) local scale = context:GetMaterialPropertyValue_float('scale')\n"
                             "  text = tostring(scale * 3) .. ' ' .. string.format('%.2f', scale) .. ' ' .. (tonumber('0,5') or 'none') end");
        VqTest::ScopedDecimalCommaLocale comma;
        // With a decimal point in the locale the checks below would pass without testing anything,
        // so a missing comma locale fails the test and says why.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        ProcessRuntime(*probe);
        EXPECT_EQ(Access::Status(*probe), Status::Ready);
        // 0.5 * 3 gives 1.5 and '%.2f' gives 0.50, both with a point. tonumber('0,5') returns nil,
        // so a comma is not accepted on input either and the script falls back to 'none'.
        EXPECT_EQ(Text("text"), "1.5 0.50 none");
        EXPECT_TRUE(m_scriptErrors.empty()) << FirstScriptError();
    }

    TEST_F(LuaFunctorProcessTest, AScriptSeesOfTheEngineOnlyTheFunctorScriptApi)
    {
        // Added to the behavior context by this test and not by ReflectScriptContext, which makes
        // it a reflected name that is no part of the functor script API.
        m_behavior.Class<OutsideTheApi>("OutsideTheApi")->Method("Touch", &OutsideTheApi::Touch);
        ASSERT_TRUE(m_script->ExistsGlobal("OutsideTheApi")) << "the console sees every reflected name";
        auto probe = BuiltIn("function Process(context)\n"
                             "  outside = type(OutsideTheApi) .. type(rawget(_G, 'OutsideTheApi'))\n"
                             "  api = type(Error) .. type(Warning) .. type(Print) .. type(Image)\n"
                             "end");
        ProcessRuntime(*probe);
        EXPECT_EQ(Access::Status(*probe), Status::Ready);
        // rawget bypasses metatables, so the second 'nil' shows that the name is absent from the
        // script's global table itself and not merely hidden from normal lookup.
        EXPECT_EQ(Text("outside"), "nilnil");
        // The API names do resolve, three as functions and one as a table, so the two nils above
        // are not the result of an empty environment.
        EXPECT_EQ(Text("api"), "functionfunctionfunctiontable");
        EXPECT_TRUE(m_scriptErrors.empty()) << FirstScriptError();
    }
} // namespace
