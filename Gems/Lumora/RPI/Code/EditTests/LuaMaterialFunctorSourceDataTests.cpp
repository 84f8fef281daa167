/*
 * Creates material functors from Lua scripts and checks what the scripts declare, which names
 * result, and how failures are reported. A test builds a source, passes it to Create, and compares
 * the functor's property flags and the source's option list with the expected ones. CreateFunctor
 * runs the script in the fixture's script context, which is shared by the creations of a test, so
 * several tests create more than once to show that nothing carries over. Failures appear in two
 * places: m_trace holds the errors raised by the functor source, m_scriptErrors those that come
 * through the script context's hook.
 */
#include <Lumora/RPI.Edit/Material/LuaMaterialFunctorSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceDataRegistration.h>
#include <Lumora/RPI.Public/Material/LuaMaterialFunctor.h>

#include <MaterialJsonFixture.h>
#include <Tests/Common/TestScriptSystem.h>
#include <Tests/Support/ScopedSettingsRegistry.h>
#include <Tests/RPI/MaterialPropertiesLayoutTester.h>

#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptSandbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using Calls = std::vector<std::string>;

    // Supplies what a creation needs: reflected types, the registered "Lua" functor type, a script
    // context reachable over the bus, and a small property layout.
    class LuaFunctorSourceTest : public RpiEditTest::MaterialJsonTest
    {
    protected:
        // The property order in the layout fixes the flag bits the tests expect: p_scale is 0,
        // p_tint is 1 and group.scale is 2. Adding a property anywhere but at the end shifts those
        // numbers.
        LuaFunctorSourceTest()
        {
            MaterialFunctor::Reflect(&m_serialize);
            MaterialFunctorSourceData::Reflect(&m_serialize);
            MaterialFunctorSourceDataHolder::Reflect(&m_serialize);
            MaterialFunctorSourceDataHolder::Reflect(&m_registration);
            LuaMaterialFunctorSourceData::Reflect(&m_serialize);
            m_registry.Init();
            // Entries in the JSON name their functor type by this string, so "type": "Lua"
            // resolves to the source class.
            m_registry.RegisterMaterialFunctor("Lua", VQ::VqTypeInfo<LuaMaterialFunctorSourceData>::Uuid());
            // The hook collects script errors so that a test can look at the interpreter's own
            // reason, which the errors in m_trace do not contain.
            m_script.SetErrorHook([this](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { m_scriptErrors.emplace_back(message); });
            m_layout = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("p_scale", MaterialPropertyDataType::Float),
                MakeDescriptor("p_tint", MaterialPropertyDataType::Color), MakeDescriptor("group.scale", MaterialPropertyDataType::Float) });
        }
        // While remove-reflection is enabled, the same Reflect call takes the holder's
        // registration out again. The mode is switched off afterwards, so the context is back to
        // normal before it is destroyed.
        ~LuaFunctorSourceTest() override
        {
            m_registry.Shutdown();
            m_registration.EnableRemoveReflection();
            MaterialFunctorSourceDataHolder::Reflect(&m_registration);
            m_registration.DisableRemoveReflection();
        }

        // Builds a source with an inline script and a different prefix per kind of name, so that a
        // mixed-up prefix shows in the result. Tests that want a script file set m_luaSourceFile
        // afterwards.
        static LuaMaterialFunctorSourceData Source(const std::string& script)
        {
            LuaMaterialFunctorSourceData source;
            source.m_builtInScript = script;
            source.m_propertyNamePrefix = "p_";
            source.m_srgNamePrefix = "s_";
            source.m_optionsNamePrefix = "o_";
            return source;
        }

        // Without a name context an empty one is passed, and then the source's own prefixes apply.
        // The local object lives until CreateFunctor has returned, which covers the pointer handed
        // over here.
        MaterialFunctorSourceData::FunctorResult Create(const LuaMaterialFunctorSourceData& source, const MaterialNameContext* nameContext = nullptr)
        {
            const MaterialNameContext none;
            return source.CreateFunctor(
                MaterialFunctorSourceData::RuntimeContext("materials/test.materialtype", m_layout.get(), nameContext ? nameContext : &none));
        }

        MaterialFunctorSourceDataRegistration m_registry;
        VQ::ScriptContext m_script;
        // Has to be declared after m_script, whose address it takes. Members are destroyed in
        // reverse order, so this object is gone before the context it points to.
        VqTest::TestScriptSystem m_scriptSystem{ &m_script };
        std::vector<std::string> m_scriptErrors;
        VQStd::intrusive_ptr<MaterialPropertiesLayout> m_layout;
    };

    TEST_F(LuaFunctorSourceTest, AnEntrysArgsNameTheFileAndThePrefixes)
    {
        MaterialFunctorSourceDataHolder holder;
        Load(holder,
            R"({"type": "Lua", "args": {"file": "scale.lua", "propertyNamePrefix": "p_", "srgNamePrefix": "s_", "optionsNamePrefix": "o_"}})");
        // The holder exposes the base type, so the cast also proves that the "type" string
        // selected the Lua source.
        const auto* source = VQ::RttiCast<const LuaMaterialFunctorSourceData>(holder.GetActualSourceData().get());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->m_luaSourceFile, "scale.lua");
        EXPECT_EQ(source->m_propertyNamePrefix, "p_");
        EXPECT_EQ(source->m_srgNamePrefix, "s_");
        EXPECT_EQ(source->m_optionsNamePrefix, "o_");
        EXPECT_TRUE(source->m_builtInScript.empty());

        // A script file makes the material type depend on the job that compiles it. A built-in
        // script is part of the source itself and yields no dependency, as the last check shows.
        const auto dependencies = source->GetAssetDependencies();
        ASSERT_EQ(dependencies.size(), 1u);
        EXPECT_EQ(dependencies[0].m_sourceFilePath, "scale.lua");
        EXPECT_EQ(dependencies[0].m_jobKey, "Lua Compile");
        EXPECT_TRUE(Source("x = 1").GetAssetDependencies().empty());

        const std::string stored = Store(holder);
        EXPECT_NE(stored.find(R"("file":"scale.lua")"), std::string::npos) << stored;
        EXPECT_NE(stored.find(R"("optionsNamePrefix":"o_")"), std::string::npos) << stored;
    }

    TEST_F(LuaFunctorSourceTest, TheScriptDeclaresTheFunctorsPropertiesAndOptions)
    {
        // Script names go without prefix: 'tint' is looked up as p_tint (bit 1) and 'scale' as
        // p_scale (bit 0). The unknown 'missing' matches nothing, and the creation still succeeds.
        LuaMaterialFunctorSourceData source = Source("function GetMaterialPropertyDependencies() return { 'tint', 'missing', 'scale' } end\n"
                                                     "function GetShaderOptionDependencies() return { 'enableX', 'mode' } end");
        source.m_shaderParameters.emplace_back("m_scaled", "float", 4u);
        const auto created = Create(source);
        ASSERT_TRUE(created.IsSuccess());
        const auto* functor = VQ::RttiCast<const LuaMaterialFunctor>(created.GetValue().get());
        ASSERT_NE(functor, nullptr);
        MaterialPropertyFlags expected;
        expected.set(0);
        expected.set(1);
        EXPECT_EQ(functor->GetMaterialPropertyDependencies(), expected);
        // The options are gathered while the script runs, so they can be read from the source only
        // after Create. They get the o_ prefix and keep the order of the script's table.
        EXPECT_EQ(source.GetShaderOptionDependencies(), (VQStd::vector<VQ::Name>{ VQ::Name("o_enableX"), VQ::Name("o_mode") }));
        ASSERT_EQ(functor->GetMaterialFunctorShaderParameters().size(), 1u);
        // The prefix s_ is not put in front of shader parameters; without a name context the name
        // stays as it was given.
        EXPECT_EQ(functor->GetMaterialFunctorShaderParameters()[0].m_name, "m_scaled");
        EXPECT_STREQ(functor->GetScriptDescription(), "<built-in functor script>");
        // Undeclared properties are skipped without a word.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors()[0];

        // Without "GetShaderOptionDependencies" the option list is empty, and a later run replaces the earlier one.
        const auto noOptions = Create(Source("function GetMaterialPropertyDependencies() return { 'scale' } end"));
        ASSERT_TRUE(noOptions.IsSuccess());
        EXPECT_TRUE(Source("").GetShaderOptionDependencies().empty());
        // This copy is taken after source has run and gathered two options, so an empty list at
        // the end shows that the new run replaced the old result instead of adding to it.
        LuaMaterialFunctorSourceData reused = source;
        reused.m_builtInScript = "function GetMaterialPropertyDependencies() return { 'scale' } end";
        ASSERT_TRUE(Create(reused).IsSuccess());
        EXPECT_TRUE(reused.GetShaderOptionDependencies().empty());
    }

    TEST_F(LuaFunctorSourceTest, InsideAGroupTheGroupsNameContextAppliesInsteadOfThePrefixes)
    {
        MaterialNameContext group;
        group.ExtendPropertyIdContext("group");
        group.ExtendSrgInputContext("group_");
        // Inside the group 'scale' becomes group.scale, bit 2. Had the prefix p_ been applied, it
        // would have been p_scale, bit 0, which is in the layout too, so a mistake would give a
        // wrong flag and not a failed lookup.
        LuaMaterialFunctorSourceData source = Source("function GetMaterialPropertyDependencies() return { 'scale' } end");
        source.m_shaderParameters.emplace_back("m_scaled", "float", 4u);
        const auto created = Create(source, &group);
        ASSERT_TRUE(created.IsSuccess());
        MaterialPropertyFlags expected;
        expected.set(2);
        EXPECT_EQ(created.GetValue()->GetMaterialPropertyDependencies(), expected);
        // Here the parameter name does change: the context puts "group_" in front of m_scaled.
        EXPECT_EQ(created.GetValue()->GetMaterialFunctorShaderParameters()[0].m_name, "group_m_scaled");
    }

    TEST_F(LuaFunctorSourceTest, ScriptsThatDoNotAnswerAsExpectedFailTheCreation)
    {
        const std::string declared = "function GetMaterialPropertyDependencies() return { 'scale' } end\n";
        struct Case
        {
            const char* m_name;
            std::string m_builtIn;
            std::string m_file;
            // Left empty for a script that must succeed; the loop derives the expected outcome
            // from it.
            Calls m_errors;
        };
        // A missing property function counts as an empty list and ends in "at least one material
        // property", whereas a function that returns nothing, a string or two tables breaks the
        // rule of exactly one table. Bad elements are reported one by one with Lua's index from 1:
        // in { 'scale', 5, 'tint', true, name = 7 } those are 2 and 4, while the named field is
        // not looked at. The options function may be absent, but once present it must return a
        // table too.
        const Case cases[] = {
            { "both sources", declared, "scale.lua", { "LuaMaterialFunctor: Lua material functor has both a built-in script and an external script file." } },
            { "no source", "", "", { "LuaMaterialFunctor: Lua material functor has no script data." } },
            { "syntax error", "function GetMaterialPropertyDependencies()", "",
                { std::string("LuaMaterialFunctorSourceData: Error initializing script '") + VQ::Data::Asset<VQ::ScriptAsset>().ToString().c_str() +
                  "'." } },
            // A valid script first, so the next case shows that its functions were removed.
            { "valid", declared, "", {} },
            { "no property function", "x = 1", "", { "LuaMaterialFunctorSourceData: Material functor must use at least one material property." } },
            { "empty table", "function GetMaterialPropertyDependencies() return {} end", "",
                { "LuaMaterialFunctorSourceData: Material functor must use at least one material property." } },
            { "a string", "function GetMaterialPropertyDependencies() return 'scale' end", "",
                { "LuaMaterialFunctorSourceData: GetMaterialPropertyDependencies() must return a table." } },
            { "two tables", "function GetMaterialPropertyDependencies() return { 'scale' }, { 'tint' } end", "",
                { "LuaMaterialFunctorSourceData: GetMaterialPropertyDependencies() must return a table." } },
            { "no result", "function GetMaterialPropertyDependencies() end", "",
                { "LuaMaterialFunctorSourceData: GetMaterialPropertyDependencies() must return a table." } },
            { "bad elements", "function GetMaterialPropertyDependencies() return { 'scale', 5, 'tint', true, name = 7 } end", "",
                { "LuaMaterialFunctorSourceData: GetMaterialPropertyDependencies() returned invalid table: element[2] is not a string",
                    "LuaMaterialFunctorSourceData: GetMaterialPropertyDependencies() returned invalid table: element[4] is not a string" } },
            { "raises", "function GetMaterialPropertyDependencies() error('no') end", "",
                { "LuaMaterialFunctorSourceData: Failed calling GetMaterialPropertyDependencies()." } },
            { "bad options", declared + "function GetShaderOptionDependencies() return 3 end", "",
                { "LuaMaterialFunctorSourceData: GetShaderOptionDependencies() must return a table." } },
        };
        for (const Case& c : cases)
        {
            // The trace belongs to the fixture and keeps growing, so it is emptied for each case
            // to compare only that case's errors.
            m_trace.Clear();
            LuaMaterialFunctorSourceData source = Source(c.m_builtIn);
            source.m_luaSourceFile = c.m_file;
            const auto created = Create(source);
            EXPECT_EQ(created.IsSuccess(), c.m_errors.empty()) << c.m_name;
            EXPECT_EQ(m_trace.Errors(), c.m_errors) << c.m_name;
        }
    }

    TEST_F(LuaFunctorSourceTest, AScriptSeesNoGlobalsOfTheScriptsCreatedBeforeIt)
    {
        // Leaves behind both kinds of global that could leak: a variable and an options function.
        // If the variable survived, the second script would declare 'tint' (bit 1); if the
        // function did, the second source would report o_enableX.
        const auto first = Create(Source("function GetMaterialPropertyDependencies() return { 'scale' } end\nuseTint = true\n"
                                         "function GetShaderOptionDependencies() return { 'enableX' } end"));
        ASSERT_TRUE(first.IsSuccess());
        // Reads a global it never sets: nil, whichever script ran before, so it declares 'scale' (index 0).
        LuaMaterialFunctorSourceData second = Source("local tint = useTint\nfunction GetMaterialPropertyDependencies() return { tint and 'tint' or 'scale' } end");
        const auto created = Create(second);
        ASSERT_TRUE(created.IsSuccess());
        MaterialPropertyFlags expected;
        expected.set(0);
        EXPECT_EQ(created.GetValue()->GetMaterialPropertyDependencies(), expected);
        EXPECT_TRUE(second.GetShaderOptionDependencies().empty());
        EXPECT_EQ(m_trace.Errors(), Calls{});
    }

    TEST_F(LuaFunctorSourceTest, AScriptFileThatCannotBeLoadedFailsTheCreation)
    {
        LuaMaterialFunctorSourceData source = Source("");
        source.m_luaSourceFile = "scale.lua";
        EXPECT_FALSE(Create(source).IsSuccess());
        ASSERT_FALSE(m_trace.Errors().empty());
        // Only the last error is compared, so the loading step may report errors of its own before
        // it.
        EXPECT_EQ(m_trace.Errors().back(), "LuaMaterialFunctorSourceData: Could not load script file 'scale.lua'");
    }

    TEST_F(LuaFunctorSourceTest, WithoutADefaultScriptContextEveryCreationFailsAndTheFirstIsReported)
    {
        // The report is made once per process; this is the only test that creates without a context.
        m_scriptSystem.BusDisconnect();
        const LuaMaterialFunctorSourceData source = Source("function GetMaterialPropertyDependencies() return { 'scale' } end");
        EXPECT_FALSE(Create(source).IsSuccess());
        // The second attempt fails as well but adds no message, so the trace still holds a single
        // entry.
        EXPECT_FALSE(Create(source).IsSuccess());
        EXPECT_EQ(m_trace.Errors(), Calls{ "LuaMaterialFunctorSourceData: Global script context is not available. Cannot execute script" });
        // Connecting again shows that the failure is not remembered: the same source now succeeds.
        // It also puts the fixture's bus connection back.
        m_scriptSystem.BusConnect();
        EXPECT_TRUE(Create(source).IsSuccess());
    }

    TEST_F(LuaFunctorSourceTest, TheScriptRunsConfinedAndWithinTheLimits)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // The limit is set before the first creation. It has to leave room for the short scripts
        // here while stopping an endless loop quickly, and its value appears in the message
        // checked below.
        registry->Set(VQ::ScriptLimits::InstructionLimitKey, VQ::u64(100000));

        // The libraries outside its environment are nil: 'scale' (index 2) is declared, not 'tint'.
        const auto confined = Create(Source("function GetMaterialPropertyDependencies() return { (io == nil and os == nil) and 'scale' or 'tint' } end"));
        ASSERT_TRUE(confined.IsSuccess());
        MaterialPropertyFlags expected;
        expected.set(0);
        EXPECT_EQ(confined.GetValue()->GetMaterialPropertyDependencies(), expected);

        struct Case
        {
            const char* m_name;
            std::string m_script;
            Calls m_errors;
        };
        // The limit has to hold in both phases: while the script body runs at load time, and while
        // its declared function is called later. Each phase has its own error text.
        const Case cases[] = {
            { "endless top level", "while true do end",
                { std::string("LuaMaterialFunctorSourceData: Error initializing script '") + VQ::Data::Asset<VQ::ScriptAsset>().ToString().c_str() +
                  "'." } },
            { "endless declaration", "function GetMaterialPropertyDependencies() while true do end end",
                { "LuaMaterialFunctorSourceData: Failed calling GetMaterialPropertyDependencies()." } },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            // Both logs are emptied, since each is compared per case and the script error must be
            // the only one.
            m_scriptErrors.clear();
            EXPECT_FALSE(Create(Source(c.m_script)).IsSuccess()) << c.m_name;
            EXPECT_EQ(m_trace.Errors(), c.m_errors) << c.m_name;
            ASSERT_EQ(m_scriptErrors.size(), 1u) << c.m_name;
            // Just the part with the script's description and the limit is searched for, so text
            // around it may vary.
            EXPECT_NE(m_scriptErrors[0].find("Script '<built-in functor script>' stopped: it ran past the limit of 100000 instructions"),
                std::string::npos)
                << m_scriptErrors[0];
        }
        // The caller goes on: the next creation works.
        EXPECT_TRUE(Create(Source("function GetMaterialPropertyDependencies() return { 'scale' } end")).IsSuccess());
    }
} // namespace

namespace
{
    // Answers that only look like lists: only the array elements of the table itself are names, whatever its
    // metatable answers and whatever else it holds under keys no array index can be.
    TEST_F(LuaFunctorSourceTest, OnlyTheArrayElementsOfTheAnswerItselfAreNames)
    {
        struct Case
        {
            const char* m_name;
            std::string m_script;
            bool m_succeeds;
            // Number of flags expected in the functor. Together with the test of bit 0 in the
            // loop, a count of 1 means p_scale and nothing else.
            size_t m_propertyBits;
            Calls m_options;
        };
        // In the first case the table is empty and just its metatable would answer 'scale', so no
        // property is found. In the second, 4294967297 is 2^32 + 1, which cut to 32 bits would be
        // 1 and pass for the first element; 2.5 and -1 are no array indices either. Each stray key
        // holds 'tint', so reading one would set bit 1.
        const Case cases[] = {
            { "names only behind __index",
                "function GetMaterialPropertyDependencies() return setmetatable({}, { __index = function() return 'scale' end }) end", false, 0, {} },
            { "keys past an int's range",
                "function GetMaterialPropertyDependencies() return { 'scale', [4294967297] = 'tint', [2.5] = 'tint', [-1] = 'tint' } end", true, 1, {} },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            LuaMaterialFunctorSourceData source = Source(c.m_script);
            const auto created = Create(source);
            // Asserted, because the code below reads the created functor and may do so only when
            // the outcome matches.
            ASSERT_EQ(created.IsSuccess(), c.m_succeeds) << c.m_name;
            if (!c.m_succeeds)
            {
                EXPECT_EQ(m_trace.Errors(), Calls{ "LuaMaterialFunctorSourceData: Material functor must use at least one material property." })
                    << c.m_name;
                // A failed creation has no functor to inspect, so the remaining checks are left
                // out.
                continue;
            }
            EXPECT_EQ(created.GetValue()->GetMaterialPropertyDependencies().count(), c.m_propertyBits) << c.m_name;
            EXPECT_TRUE(created.GetValue()->GetMaterialPropertyDependencies().test(0)) << c.m_name;
            Calls options;
            for (const VQ::Name& option : source.GetShaderOptionDependencies())
            {
                options.emplace_back(option.GetCStr());
            }
            EXPECT_EQ(options, c.m_options) << c.m_name;
            EXPECT_EQ(m_trace.Errors(), Calls{}) << c.m_name;
        }
    }
} // namespace
