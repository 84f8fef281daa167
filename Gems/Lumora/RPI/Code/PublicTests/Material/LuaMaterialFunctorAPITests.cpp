/*
 * Each test writes a small Lua body, runs it as Process(context) against a native functor context,
 * and checks three things: the globals the script left behind, the native material state, and the
 * messages in the trace. The fixture builds that state once per test, and the contexts are made
 * anew for each call, so whatever lasts between two calls lives in the fixture or in Lua globals.
 * Refusals by the script API land in m_trace, while faults of the Lua code land in m_scriptErrors.
 * The tests cover the runtime, pipeline and editor contexts in turn.
 */
#include "LuaFunctorTestFixture.h"

#include <Lumora/RPI.Public/Material/LuaMaterialFunctor.h>
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorAPI.h>
#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>
#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>

#include <Lumora/RPI.Public/Material/MaterialPipelineState.h>
#include <Lumora/RPI.Public/Material/MaterialPropertyCollection.h>
#include <Lumora/RPI.Public/Material/MaterialShaderParameter.h>

#include <Tests/RPI/MaterialPropertiesLayoutTester.h>

#include <VqCore/RTTI/BehaviorClass.h>

namespace
{
    using namespace VQ::RPI;
    using Calls = std::vector<std::string>;
    using Type = MaterialPropertyDataType;

    // Prefix of messages reported by the script layer. Messages from the native functor contexts
    // start with "MaterialFunctor: " instead, so an expected text also tells which layer refused
    // the call.
    const std::string ScriptError = "LuaScriptUtilities: Lua script: ";

    //! A runtime image with nothing behind it: scripts only pass image pointers along.
    class PlainImage final : public Image
    {
    };

    //! A material inside the property group "general": its properties, general shaders, one pipeline with an
    //! internal property "scale", and the shader parameter "general_scale".
    class LuaContextTest : public RpiTest::LuaFunctorTest
    {
    protected:
        // Reflection comes first, then Bind, then the material data. The trace is cleared at the
        // end so that a test sees only its own messages.
        void SetUp() override
        {
            LuaFunctorTest::SetUp();
            LuaMaterialFunctor::ReflectScriptContext(&m_behavior);
            ReflectMaterialDynamicMetadata(&m_behavior);
            Bind();

            // The position in this list is the property's index, which tests use directly: flag is
            // 0, scale is 4 and map is 9. A new descriptor belongs at the end, or those numbers
            // and the value list below have to change with it.
            m_layout = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("general.flag", Type::Bool), MakeDescriptor("general.count", Type::Int),
                MakeDescriptor("general.mask", Type::UInt), MakeDescriptor("general.mode", Type::Enum, { "A", "B" }),
                MakeDescriptor("general.scale", Type::Float), MakeDescriptor("general.offset", Type::Vector2),
                MakeDescriptor("general.axis", Type::Vector3), MakeDescriptor("general.plane", Type::Vector4),
                MakeDescriptor("general.tint", Type::Color), MakeDescriptor("general.map", Type::Image) });
            // One value per descriptor, in the same order and of the matching type. The enum is
            // held as uint32_t, so 1 means "B", and the image starts out empty.
            const VQStd::vector<MaterialPropertyValue> values = { true, int32_t(-3), uint32_t(7), uint32_t(1), 0.25f, VQ::Vector2(1.0f, 2.0f),
                VQ::Vector3(1.0f, 2.0f, 3.0f), VQ::Vector4(1.0f, 2.0f, 3.0f, 4.0f), VQ::Color(0.5f, 0.25f, 0.125f, 1.0f),
                VQ::Data::Instance<Image>() };
            ASSERT_TRUE(m_properties.Init(MaterialPropertyCollection::LayoutPtr(m_layout.get()), values));
            for (uint32_t index = 0; index < values.size(); ++index)
            {
                // Bit n stands for property index n. By default the functor depends on each
                // property; the render state test narrows this to two.
                m_dependencies.set(index);
            }

            // These names carry no group prefix. The indices are 0 for scale and 1 for map, and
            // both are read back by index in the tests.
            auto internalLayout = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("scale", Type::Float), MakeDescriptor("map", Type::Image) });
            // The subscript creates the "pipe" entry on first use, so later lookups by that name
            // reach this same collection.
            ASSERT_TRUE(m_pipelines[VQ::Name("pipe")].m_materialProperties.Init(
                MaterialPropertyCollection::LayoutPtr(internalLayout.get()), { 0.0f, VQ::Data::Instance<Image>() }));

            // Three separate prefixes for one short name: 'scale' becomes "general.scale" as a
            // property and "general_scale" as a shader parameter, while 'owned' becomes "o_owned"
            // as a shader option.
            m_nameContext.ExtendPropertyIdContext("general");
            m_nameContext.ExtendSrgInputContext("general_");
            m_nameContext.ExtendShaderOptionContext("o_");

            m_parameterLayout.AddMaterialParameter<int>("m_materialType", true);
            m_parameterLayout.AddMaterialParameter<int>("m_materialInstance", true);
            m_parameterLayout.AddMaterialParameter<float>("general_scale");
            // The layout is finalized before the parameter object is created from it.
            m_parameterLayout.FinalizeLayout();
            // The parameter is given the address of the fixture's layout, so the layout has to
            // outlive it; TearDown releases the parameter first.
            m_parameter = new MaterialShaderParameter(0, 0, &m_parameterLayout, nullptr);
            m_trace.Clear();
        }
        // The test's own objects are let go before the base fixture shuts down what they were
        // built on.
        void TearDown() override
        {
            m_parameter.reset();
            m_pipelines.clear();
            m_properties = MaterialPropertyCollection();
            m_layout.reset();
            LuaFunctorTest::TearDown();
        }

        //! Runs `body` as Process(context) on the runtime context over the material, with the given PSO handling.
        void ProcessRuntime(const std::string& body, MaterialPropertyPsoHandling handling = MaterialPropertyPsoHandling::Allowed)
        {
            // Both contexts live for one call only, which makes each ProcessRuntime a new
            // configuration: images read and reports made in an earlier call do not carry over.
            // The script context is built over the native one, so the native one is declared first
            // and destroyed last.
            MaterialFunctorAPI::RuntimeContext runtime(m_properties, &m_dependencies, handling, m_parameter.get(), &m_shaders, &m_pipelines);
            LuaMaterialFunctorAPI::RuntimeContext context(runtime, &m_dependencies, &m_nameContext);
            Process(context, body);
        }

        // Works for runtime, pipeline and editor contexts alike, since CallWith passes a pointer
        // to the object itself and the script acts on the caller's context. The chunk redefines
        // the global Process each time, but other globals keep their values, so results of an
        // earlier body stay readable.
        template<class Context>
        void Process(Context& context, const std::string& body)
        {
            m_scriptErrors.clear();
            // A failed ASSERT leaves only this helper, not the test that called it; the test goes
            // on with its own checks.
            ASSERT_TRUE(Run("function Process(context)\n" + body + "\nend")) << FirstScriptError();
            EXPECT_TRUE(CallWith("Process", context)) << FirstScriptError();
            // A refused API call is no Lua fault: it is reported to the trace and the script runs
            // on, so this holds for the misuse cases too.
            EXPECT_TRUE(m_scriptErrors.empty()) << FirstScriptError();
        }

        VQStd::intrusive_ptr<MaterialPropertiesLayout> m_layout;
        MaterialPropertyCollection m_properties;
        // Handed to the contexts by address, so a change made by a test counts from its next call.
        MaterialPropertyFlags m_dependencies;
        MaterialPipelineStateMap m_pipelines;
        MaterialNameContext m_nameContext;
        MaterialShaderParameterLayout m_parameterLayout;
        // Declared after the layout it points to, so it would also be destroyed before it.
        VQStd::intrusive_ptr<MaterialShaderParameter> m_parameter;
    };

    // Covers one successful read per type, then mismatched or unknown names, and last the values
    // such failed reads return.
    TEST_F(LuaContextTest, ReadsGiveTheValueOfTheirOwnTypeOnlyAndZeroOtherwise)
    {
        // Called for its effect on m_shaders, which ProcessRuntime hands to the context; it also
        // empties the trace.
        Shaders();
        ProcessRuntime("r_bool = context:GetMaterialPropertyValue_bool('flag')\n"
                       "r_int = context:GetMaterialPropertyValue_int('count')\n"
                       "r_uint = context:GetMaterialPropertyValue_uint('mask')\n"
                       "r_enum = context:GetMaterialPropertyValue_enum('mode')\n"
                       "r_float = context:GetMaterialPropertyValue_float('scale')\n"
                       "r_vec2 = context:GetMaterialPropertyValue_Vector2('offset')\n"
                       "r_vec3 = context:GetMaterialPropertyValue_Vector3('axis')\n"
                       "r_vec4 = context:GetMaterialPropertyValue_Vector4('plane')\n"
                       "r_color = context:GetMaterialPropertyValue_Color('tint')\n"
                       "r_image = context:GetMaterialPropertyValue_Image('map')\n"
                       "r_has = context:HasMaterialProperty('flag')\n"
                       "r_hasNot = context:HasMaterialProperty('missing')\n"
                       "r_hasFull = context:HasMaterialProperty('general.flag')");
        // The condition in the message keeps [0] from being evaluated on an empty list.
        EXPECT_TRUE(m_trace.Errors().empty()) << (m_trace.Errors().empty() ? "" : m_trace.Errors()[0]);
        EXPECT_TRUE(Global<bool>("r_bool"));
        EXPECT_EQ(Global<int32_t>("r_int"), -3);
        EXPECT_EQ(Global<uint32_t>("r_uint"), 7u);
        // An enum is read as its number, not its name: 1 is "B".
        EXPECT_EQ(Global<uint32_t>("r_enum"), 1u);
        EXPECT_FLOAT_EQ(Global<float>("r_float"), 0.25f);
        EXPECT_EQ(Global<VQ::Vector2>("r_vec2"), VQ::Vector2(1.0f, 2.0f));
        EXPECT_EQ(Global<VQ::Vector3>("r_vec3"), VQ::Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(Global<VQ::Vector4>("r_vec4"), VQ::Vector4(1.0f, 2.0f, 3.0f, 4.0f));
        EXPECT_EQ(Global<VQ::Color>("r_color"), VQ::Color(0.5f, 0.25f, 0.125f, 1.0f));
        // The property exists and has the right type but holds no image, which the script sees as
        // nil without an error.
        EXPECT_TRUE(IsNil("r_image"));
        EXPECT_TRUE(Global<bool>("r_has"));
        EXPECT_FALSE(Global<bool>("r_hasNot"));
        // The name is always a short one: the group's prefix goes in front of a full name too.
        EXPECT_FALSE(Global<bool>("r_hasFull"));

        struct Case
        {
            const char* m_read;
            const char* m_error;
        };
        // Types have to match exactly: an enum is not readable as int, nor an int as float. A type
        // error quotes the short name from the script, while a failed lookup quotes the full name
        // it searched for. A nil name counts as empty, which leaves just the prefix, "general.".
        const Case cases[] = {
            { "r = context:GetMaterialPropertyValue_int('mode')", "GetMaterialPropertyValue() accessed property 'mode' using the wrong data type." },
            { "r = context:GetMaterialPropertyValue_float('count')",
                "GetMaterialPropertyValue() accessed property 'count' using the wrong data type." },
            { "r = context:GetMaterialPropertyValue_uint('flag')", "GetMaterialPropertyValue() accessed property 'flag' using the wrong data type." },
            { "r = context:GetMaterialPropertyValue_Vector3('missing')", "GetMaterialPropertyValue() could not find property 'general.missing'" },
            { "r = context:GetMaterialPropertyValue_Image('scale')", "GetMaterialPropertyValue() accessed property 'scale' using the wrong data type." },
            { "r = context:GetMaterialPropertyValue_Color(nil)", "GetMaterialPropertyValue() could not find property 'general.'" },
        };
        for (const Case& c : cases)
        {
            // The trace collects across calls, so without this the second case would also see the
            // first one's error.
            m_trace.Clear();
            ProcessRuntime(c.m_read);
            EXPECT_EQ(m_trace.Errors(), Calls{ ScriptError + c.m_error }) << c.m_read;
        }
        // The first cases check the messages; this run checks the values: 0, a zero vector, false
        // and nil.
        ProcessRuntime("r1 = context:GetMaterialPropertyValue_int('mode')\nr2 = context:GetMaterialPropertyValue_Vector3('missing')\n"
                       "r3 = context:GetMaterialPropertyValue_bool('count')\nr4 = context:GetMaterialPropertyValue_Image('scale')");
        EXPECT_EQ(Global<int32_t>("r1"), 0);
        EXPECT_EQ(Global<VQ::Vector3>("r2"), VQ::Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_FALSE(Global<bool>("r3"));
        EXPECT_TRUE(IsNil("r4"));
    }

    // The same short name is used for a parameter, a shader constant and an internal property,
    // with different numbers, so a value that went to the wrong place would show.
    TEST_F(LuaContextTest, RuntimeScriptsSetOptionsParametersAndInternalPropertiesUnderTheirOwnPrefixes)
    {
        // Two shaders, because an option set on the context has to reach each shader that has it.
        // The reference is to m_shaders itself, so changes made by the script are visible through
        // it.
        ShaderCollection& shaders = Shaders(2);
        ProcessRuntime("r_owned = context:SetShaderOptionValue_bool('owned', true)\n"
                       "r_level = context:SetShaderOptionValue_uint('level', 6)\n"
                       "r_mode = context:SetShaderOptionValue_enum('mode', 'Mid')\n"
                       "r_param = context:SetShaderParameterValue_float('scale', 2.5)\n"
                       "r_constant = context:SetShaderConstant_float('scale', 3.5)\n"
                       "r_internal = context:SetInternalMaterialPropertyValue_float('scale', 4.5)\n"
                       "r_again = context:SetInternalMaterialPropertyValue_float('scale', 4.5)");
        EXPECT_TRUE(Global<bool>("r_owned"));
        EXPECT_TRUE(Global<bool>("r_level"));
        EXPECT_TRUE(Global<bool>("r_mode"));
        EXPECT_TRUE(Global<bool>("r_param"));
        EXPECT_TRUE(Global<bool>("r_constant"));
        EXPECT_TRUE(Global<bool>("r_internal"));
        // The setter answers whether the value changed. 4.5 was stored by the line before, so the
        // repeat gives false although nothing went wrong.
        EXPECT_FALSE(Global<bool>("r_again"));
        for (uint32_t index = 0; index < 2; ++index)
        {
            const ShaderOptionGroup& options = *shaders[index].GetShaderOptions();
            EXPECT_EQ(options.GetValue(VQ::Name("o_owned")).GetIndex(), 1u) << index;
            // The range of o_level starts at 0, so the value 6 has the index 6. In the line after,
            // 'Mid' is the second of Low, Mid and High and has index 1.
            EXPECT_EQ(options.GetValue(VQ::Name("o_level")).GetIndex(), 6u) << index;
            EXPECT_EQ(options.GetValue(VQ::Name("o_mode")).GetIndex(), 1u) << index;
        }
        // Internal properties take the name exactly as given: "scale", not "general.scale".
        const MaterialPropertyCollection& internal = m_pipelines[VQ::Name("pipe")].m_materialProperties;
        // Index 0 is "scale" in the internal layout, not in the material's own, where 0 is the
        // flag.
        EXPECT_FLOAT_EQ(internal.GetPropertyValue(MaterialPropertyIndex(0)).GetValue<float>(), 4.5f);
        EXPECT_TRUE(m_trace.Errors().empty()) << (m_trace.Errors().empty() ? "" : m_trace.Errors()[0]);

        // Misuse is reported by the functor context and answered with false; the script goes on.
        ProcessRuntime("r_free = context:SetShaderOptionValue_bool('free', true)\n"
                       "r_unknownParam = context:SetShaderParameterValue_float('missing', 1.0)\n"
                       "r_unknownInternal = context:SetInternalMaterialPropertyValue_float('missing', 1.0)\n"
                       "r_last = true");
        EXPECT_FALSE(Global<bool>("r_free"));
        EXPECT_FALSE(Global<bool>("r_unknownParam"));
        EXPECT_FALSE(Global<bool>("r_unknownInternal"));
        EXPECT_TRUE(Global<bool>("r_last"));
        // Exactly one error for three refused calls: the unowned option. The unknown parameter
        // shows up as an assert, checked next, and the unknown internal property adds no error,
        // only its false.
        EXPECT_EQ(m_trace.Errors(), Calls{ "MaterialFunctor: Shader option 'o_free' is not owned by this material." });
        EXPECT_TRUE(m_trace.HasAssert("Member index general_missing not found in MaterialShaderParameter"));
    }

    // Three calls: an image read and passed on at once, nil to clear the slot, and an image
    // remembered from the first call.
    TEST_F(LuaContextTest, ImagesPassOnlyWithinTheCallThatReadThem)
    {
        Shaders();
        // The test holds the image to the end, so keptImage still points to a live object in the
        // third call. The refusal therefore depends on which call read it, not on whether it still
        // exists.
        const VQ::Data::Instance<Image> image(new PlainImage());
        // Index 9 is "general.map", the last descriptor in SetUp.
        ASSERT_TRUE(m_properties.SetPropertyValue(MaterialPropertyIndex(9), MaterialPropertyValue(image)));
        const MaterialPropertyCollection& internal = m_pipelines[VQ::Name("pipe")].m_materialProperties;
        // Reads the slot afresh each time it is called; index 1 is "map" in the internal layout.
        const auto internalImage = [&internal]() { return internal.GetPropertyValue(MaterialPropertyIndex(1)).GetValue<VQ::Data::Instance<Image>>().get(); };

        // keptImage is a Lua global on purpose: a local would be gone before the later call can
        // try it.
        ProcessRuntime("keptImage = context:GetMaterialPropertyValue_Image('map')\n"
                       "r_set = context:SetInternalMaterialPropertyValue_Image('map', keptImage)");
        EXPECT_TRUE(Global<bool>("r_set"));
        EXPECT_EQ(internalImage(), image.get());
        EXPECT_TRUE(m_trace.Errors().empty());

        ProcessRuntime("r_cleared = context:SetInternalMaterialPropertyValue_Image('map', nil)");
        EXPECT_TRUE(Global<bool>("r_cleared"));
        // nil is a valid value and empties the slot. It counts as a change because the slot held
        // an image before.
        EXPECT_EQ(internalImage(), nullptr);

        // An image kept from an earlier call may be gone by now: refused.
        ProcessRuntime("r_kept = context:SetInternalMaterialPropertyValue_Image('map', keptImage)");
        EXPECT_FALSE(Global<bool>("r_kept"));
        EXPECT_EQ(internalImage(), nullptr);
        EXPECT_EQ(m_trace.Errors(), Calls{ ScriptError + "SetInternalMaterialPropertyValue_Image() was given an image that was not read in this call." });
    }

    TEST_F(LuaContextTest, ShadersAreFoundByIndexAndTagAndAFailedLookupGivesAnItemThatDoesNothing)
    {
        // The shaders are tagged "shader0" and "shader1", so index 1 and the tag 'shader0' address
        // different ones, and each change can be checked on its own shader.
        ShaderCollection& shaders = Shaders(2);
        // An item fetched from the context takes the full option name 'o_owned', unlike the
        // context's own setter, which adds the "o_" prefix to 'owned'.
        ProcessRuntime("r_count = context:GetShaderCount()\n"
                       "context:GetShader(1):SetEnabled(false)\n"
                       "context:GetShaderByTag('shader0'):SetShaderOptionValue_bool('o_owned', true)\n"
                       "r_has = context:HasShaderWithTag('shader1')\n"
                       "r_hasNot = context:HasShaderWithTag('nope')");
        EXPECT_EQ(Global<uint32_t>("r_count"), 2u);
        EXPECT_TRUE(shaders[0].IsEnabled());
        EXPECT_FALSE(shaders[1].IsEnabled());
        EXPECT_EQ(shaders[0].GetShaderOptions()->GetValue(VQ::Name("o_owned")).GetIndex(), 1u);
        EXPECT_TRUE(Global<bool>("r_has"));
        EXPECT_FALSE(Global<bool>("r_hasNot"));
        EXPECT_TRUE(m_trace.Errors().empty());

        const ShaderCollection before = shaders;
        // With two shaders, 2 is the first index out of range. The item that comes back accepts
        // calls and ignores them, so the script needs no nil check.
        ProcessRuntime("local missing = context:GetShader(2)\nmissing:SetEnabled(false)\nmissing:SetShaderOptionValue_bool('o_owned', false)\n"
                       "context:GetShaderByTag('nope'):SetEnabled(false)");
        // Only the two lookups report; the three calls made on the empty items add nothing.
        EXPECT_EQ(m_trace.Errors(), (Calls{ ScriptError + "GetShader(2) is invalid.",
                                        ScriptError + "GetShaderByTag('nope') is invalid: Could not find a shader with the tag 'nope'." }));
        EXPECT_TRUE(shaders[0].IsEnabled());
        EXPECT_EQ(shaders[0].GetShaderOptions()->GetValue(VQ::Name("o_owned")).GetIndex(), 1u);

        // No index at all: taken as 0, it would switch the first shader off.
        m_trace.Clear();
        // Lua numbers are floating point, so an index can be negative, infinite or too large for
        // an integer. 2^64 is one more than the largest 64-bit unsigned value, and the message
        // still prints it in full.
        ProcessRuntime("context:GetShader(-1):SetEnabled(false)\ncontext:GetShader(math.huge):SetEnabled(false)\n"
                       "context:GetShader(2^64):SetEnabled(false)");
        EXPECT_EQ(m_trace.Errors(), (Calls{ ScriptError + "GetShader(-1) is invalid.", ScriptError + "GetShader(inf) is invalid.",
                                        ScriptError + "GetShader(18446744073709551616) is invalid." }));
        EXPECT_TRUE(shaders[0].IsEnabled());
    }

    // Two requests in one script must give one report. Error handling also blocks the change,
    // while Warning handling lets it through.
    TEST_F(LuaContextTest, RenderStateRequestsFollowThePsoHandlingOncePerCall)
    {
        ShaderCollection& shaders = Shaders();
        // Narrowed to the indices 0 and 4, general.flag and general.scale, which are the names the
        // reports list.
        m_dependencies.reset();
        m_dependencies.set(0);
        m_dependencies.set(4);
        // The shader and its override are fetched anew for each setting, so the single report is
        // kept per call of the script and not per fetched object.
        const std::string twice = "context:GetShader(0):GetRenderStatesOverride():SetCullMode(0)\n"
                                  "context:GetShader(0):GetRenderStatesOverride():SetDepthBias(2)";
        ProcessRuntime(twice, MaterialPropertyPsoHandling::Error);
        EXPECT_EQ(m_trace.Errors(), Calls{ ScriptError + "The following material properties must not be changed at runtime because they impact "
                                                         "Pipeline State Objects: general.flag, general.scale" });
        // An overlay equal to the invalid states overrides nothing: neither the cull mode nor the
        // depth bias got through.
        EXPECT_EQ(*shaders[0].GetRenderStatesOverlay(), VQ::RHI::GetInvalidRenderStates());

        // A new call is a new configuration: the report comes again, once.
        m_trace.Clear();
        ProcessRuntime(twice, MaterialPropertyPsoHandling::Warning);
        EXPECT_EQ(m_trace.Warnings(), Calls{ ScriptError + "The following material properties should not be changed at runtime because they "
                                                           "impact Pipeline State Objects: general.flag, general.scale" });
        // Under Warning both settings are applied: 0 is CullMode::None, and the bias is 2.
        EXPECT_EQ(shaders[0].GetRenderStatesOverlay()->m_rasterState.m_cullMode, VQ::RHI::CullMode::None);
        EXPECT_EQ(shaders[0].GetRenderStatesOverlay()->m_rasterState.m_depthBias, 2);
        // The scratch states are reached without an object of this test, so they are set back to
        // defaults here to keep this test's values out of later ones.
        LuaMaterialFunctorAPI::RenderStates::GetScratchRenderStates() = VQ::RHI::RenderStates();
    }

    TEST_F(LuaContextTest, PipelineScriptsReadTheirPropertiesAndConfigureOnlyTheirShaders)
    {
        ShaderCollection& shaders = Shaders(2);
        ShaderCollection general = shaders;
        // This context gets the shader collection but neither a shader parameter nor the pipeline
        // map, which matches the setters missing from its script class below.
        MaterialFunctorAPI::PipelineRuntimeContext pipeline(
            m_properties, &m_dependencies, MaterialPropertyPsoHandling::Allowed, &shaders);
        LuaMaterialFunctorAPI::PipelineRuntimeContext context(pipeline, &m_dependencies, &m_nameContext);
        // Process is called directly because ProcessRuntime builds the runtime context. Names
        // still resolve through the same prefixes, so 'scale' reads general.scale, 0.25.
        Process(context, "r_count = context:GetShaderCount()\nr_scale = context:GetMaterialPropertyValue_float('scale')\n"
                         "r_set = context:SetShaderOptionValue_bool('owned', true)\ncontext:GetShader(0):SetEnabled(false)");
        EXPECT_EQ(Global<uint32_t>("r_count"), 2u);
        EXPECT_FLOAT_EQ(Global<float>("r_scale"), 0.25f);
        EXPECT_TRUE(Global<bool>("r_set"));
        EXPECT_FALSE(shaders[0].IsEnabled());
        VQ::BehaviorClass* pipelineClass = m_behavior.FindClassByTypeId(VQ::VqTypeInfo<LuaMaterialFunctorAPI::PipelineRuntimeContext>::Uuid());
        ASSERT_NE(pipelineClass, nullptr);
        EXPECT_EQ(pipelineClass->m_name, "PipelineRuntimeContext");
        // An exact count, so a method added to or removed from the script class fails here until
        // the number is updated. The runtime class below is pinned in the same way.
        EXPECT_EQ(pipelineClass->m_methods.size(), 18u);
        // Only the runtime context writes shader parameters and internal properties.
        EXPECT_EQ(pipelineClass->FindMethodByReflectedName("SetShaderParameterValue_float"), nullptr);
        EXPECT_EQ(pipelineClass->FindMethodByReflectedName("SetInternalMaterialPropertyValue_float"), nullptr);
        VQ::BehaviorClass* runtimeClass = m_behavior.FindClassByTypeId(VQ::VqTypeInfo<LuaMaterialFunctorAPI::RuntimeContext>::Uuid());
        ASSERT_NE(runtimeClass, nullptr);
        EXPECT_EQ(runtimeClass->m_methods.size(), 48u);
    }

    // The first script makes accepted changes; the second mixes an unknown property, a property
    // without metadata, and a nil description.
    TEST_F(LuaContextTest, EditorScriptsChangeMetadataOfTheirGroupsProperties)
    {
        MaterialFunctorAPI::EditorContext::PropertyMetadataMap metadata;
        // The subscript alone creates an entry with default metadata. Only flag and scale get one,
        // which leaves general.count as a property without metadata for the second script.
        metadata[VQ::Name("general.flag")];
        metadata[VQ::Name("general.scale")];
        MaterialFunctorAPI::EditorContext::GroupMetadataMap groups;
        groups[VQ::Name("general.details")];
        // The context enters the names it changes in these two sets, one for properties and one
        // for groups.
        MaterialFunctorAPI::EditorContext::NameSet updated;
        MaterialFunctorAPI::EditorContext::NameSet updatedGroups;
        MaterialFunctorAPI::EditorContext editor(m_properties, metadata, groups, updated, updatedGroups, &m_dependencies);
        LuaMaterialFunctorAPI::EditorContext context(editor, &m_nameContext);

        // Property and group names are both short here: 'flag' becomes general.flag and 'details'
        // becomes general.details.
        Process(context, "r_visible = context:SetMaterialPropertyVisibility('flag', MaterialPropertyVisibility_Hidden)\n"
                         "r_description = context:SetMaterialPropertyDescription('flag', 'A flag')\n"
                         "r_min = context:SetMaterialPropertyMinValue_float('scale', 0.5)\n"
                         "r_softMax = context:SetMaterialPropertySoftMaxValue_float('scale', 0.75)\n"
                         "r_group = context:SetMaterialPropertyGroupVisibility('details', MaterialPropertyGroupVisibility_Hidden)\n"
                         "r_read = context:GetMaterialPropertyValue_float('scale')");
        for (const char* result : { "r_visible", "r_description", "r_min", "r_softMax", "r_group" })
        {
            EXPECT_TRUE(Global<bool>(result)) << result;
        }
        EXPECT_FLOAT_EQ(Global<float>("r_read"), 0.25f);
        const MaterialPropertyDynamicMetadata& flag = metadata[VQ::Name("general.flag")];
        EXPECT_EQ(flag.m_visibility, MaterialPropertyVisibility::Hidden);
        EXPECT_EQ(flag.m_description, "A flag");
        const MaterialPropertyDynamicMetadata& scale = metadata[VQ::Name("general.scale")];
        EXPECT_FLOAT_EQ(scale.m_propertyRange.m_min.GetValue<float>(), 0.5f);
        EXPECT_FLOAT_EQ(scale.m_propertyRange.m_softMax.GetValue<float>(), 0.75f);
        // Setting the soft maximum leaves the hard maximum unset.
        EXPECT_FALSE(scale.m_propertyRange.m_max.IsValid());
        EXPECT_EQ(groups[VQ::Name("general.details")].m_visibility, MaterialPropertyGroupVisibility::Hidden);
        // Four property setters succeeded, but they touched only flag and scale, and a set holds
        // each name once.
        EXPECT_EQ(updated.size(), 2u);
        EXPECT_EQ(updatedGroups.size(), 1u);
        EXPECT_TRUE(m_trace.Errors().empty()) << (m_trace.Errors().empty() ? "" : m_trace.Errors()[0]);

        // The value setter fails because no such property exists, the visibility setter because
        // general.count has no metadata entry. A nil description is accepted and stored as an
        // empty text.
        Process(context, "r_unknown = context:SetMaterialPropertyMaxValue_int('missing', 3)\n"
                         "r_noMetadata = context:SetMaterialPropertyVisibility('count', MaterialPropertyVisibility_Disabled)\n"
                         "r_cleared = context:SetMaterialPropertyDescription('flag', nil)");
        EXPECT_FALSE(Global<bool>("r_unknown"));
        EXPECT_FALSE(Global<bool>("r_noMetadata"));
        EXPECT_TRUE(Global<bool>("r_cleared"));
        EXPECT_EQ(metadata[VQ::Name("general.flag")].m_description, "");
        // The first message comes from the script layer, the second from the native context, in
        // the order of the calls.
        EXPECT_EQ(m_trace.Errors(), (Calls{ ScriptError + "SetMaterialPropertyMaxValue() could not find property 'general.missing'",
                                        "MaterialFunctor: Couldn't find metadata for material property: general.count." }));
    }

    TEST_F(LuaContextTest, AVisibilityThatNamesNoVisibilityIsRefused)
    {
        MaterialFunctorAPI::EditorContext::PropertyMetadataMap metadata;
        // Both start values differ from Enabled, which is 0, so a refused call that stored a zero
        // would be noticed at the end.
        metadata[VQ::Name("general.flag")].m_visibility = MaterialPropertyVisibility::Disabled;
        MaterialFunctorAPI::EditorContext::GroupMetadataMap groups;
        groups[VQ::Name("general.details")].m_visibility = MaterialPropertyGroupVisibility::Hidden;
        MaterialFunctorAPI::EditorContext::NameSet updated;
        MaterialFunctorAPI::EditorContext::NameSet updatedGroups;
        MaterialFunctorAPI::EditorContext editor(m_properties, metadata, groups, updated, updatedGroups, &m_dependencies);
        LuaMaterialFunctorAPI::EditorContext context(editor, &m_nameContext);

        // Stored, such a number would reach the editor as a visibility it cannot show; the group visibilities have
        // no 1.
        const struct
        {
            const char* m_call;
            const char* m_error;
        } cases[] = {
            { "context:SetMaterialPropertyVisibility('flag', 3)", "SetMaterialPropertyVisibility() was given the visibility 3, which names no visibility." },
            { "context:SetMaterialPropertyVisibility('flag', 4294967295)",
                "SetMaterialPropertyVisibility() was given the visibility 4294967295, which names no visibility." },
            { "context:SetMaterialPropertyGroupVisibility('details', 1)",
                "SetMaterialPropertyGroupVisibility() was given the visibility 1, which names no visibility." },
            { "context:SetMaterialPropertyGroupVisibility('details', 7)",
                "SetMaterialPropertyGroupVisibility() was given the visibility 7, which names no visibility." },
        };
        for (const auto& c : cases)
        {
            // Each case expects exactly one error, so messages of the case before must not linger.
            m_trace.Clear();
            Process(context, std::string("r_result = ") + c.m_call);
            EXPECT_FALSE(Global<bool>("r_result")) << c.m_call;
            EXPECT_EQ(m_trace.Errors(), Calls{ ScriptError + c.m_error }) << c.m_call;
        }
        // Checked once after the loop: the values have to survive all four refused calls.
        EXPECT_EQ(metadata[VQ::Name("general.flag")].m_visibility, MaterialPropertyVisibility::Disabled);
        EXPECT_EQ(groups[VQ::Name("general.details")].m_visibility, MaterialPropertyGroupVisibility::Hidden);
        // A refused call must not list its property or group as updated either.
        EXPECT_TRUE(updated.empty());
        EXPECT_TRUE(updatedGroups.empty());
    }

    TEST_F(LuaContextTest, TheEditorContextOffersReadsAndMetadataButNoShaders)
    {
        // The class is looked up by type id, so its script name can be checked separately. That
        // name is qualified here, while the pipeline context goes by a bare one.
        VQ::BehaviorClass* editorClass = m_behavior.FindClassByTypeId(VQ::VqTypeInfo<LuaMaterialFunctorAPI::EditorContext>::Uuid());
        ASSERT_NE(editorClass, nullptr);
        EXPECT_EQ(editorClass->m_name, "LuaMaterialFunctorAPI::EditorContext");
        // Pinned like the counts of the other two contexts: changing the editor's script methods
        // means changing this number.
        EXPECT_EQ(editorClass->m_methods.size(), 26u);
        EXPECT_EQ(editorClass->FindMethodByReflectedName("GetShader"), nullptr);
        EXPECT_NE(editorClass->FindMethodByReflectedName("SetMaterialPropertySoftMinValue_uint"), nullptr);
        EXPECT_NE(editorClass->FindMethodByReflectedName("GetMaterialPropertyValue_Image"), nullptr);
    }

    TEST_F(LuaContextTest, VisibilitiesAreScriptConstants)
    {
        // No context is passed: the constants are globals as soon as the script context is bound.
        // They are copied into plain globals because that is what Global can read; a constant
        // missing from the binding would be nil and fail there.
        ASSERT_TRUE(Run("v = { MaterialPropertyVisibility_Enabled, MaterialPropertyVisibility_Disabled, MaterialPropertyVisibility_Hidden,"
                        " MaterialPropertyGroupVisibility_Enabled, MaterialPropertyGroupVisibility_Hidden }\n"
                        "a, b, c, d, e = v[1], v[2], v[3], v[4], v[5]"))
            << FirstScriptError();
        EXPECT_EQ(Global<uint32_t>("a"), 0u);
        EXPECT_EQ(Global<uint32_t>("b"), 1u);
        EXPECT_EQ(Global<uint32_t>("c"), 2u);
        EXPECT_EQ(Global<uint32_t>("d"), 0u);
        // The group's Hidden is 2, the same number as the property's Hidden, although groups have
        // no Disabled in between.
        EXPECT_EQ(Global<uint32_t>("e"), 2u);
    }
} // namespace
