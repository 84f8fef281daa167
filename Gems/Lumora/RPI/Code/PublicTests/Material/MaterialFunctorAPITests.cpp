/*
 * Checks the contexts through which a material functor reads properties, sets shader options,
 * enables shaders, overlays render states and edits metadata. A test fills shader collections and
 * pipeline states by hand, wraps them in a context, calls it and then inspects the same
 * collections, since the contexts act on the caller's objects. Names that cannot be resolved give
 * a false or null result, in several cases with a recorded error, so the checks look at return
 * values and at m_trace. Messages pile up there until it is cleared, which makes the order of
 * calls matter.
 */
#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>

#include <Tests/RPI/MaterialPropertiesLayoutTester.h>
#include <Tests/RPI/ShaderCollectionTester.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using namespace VQ::RPI::MaterialFunctorAPI;
    using Messages = std::vector<std::string>;

    // Holds three shader assets that differ in their options: o_a alone, o_b alone, or both.
    // Combined, they give collections where an option is present, absent, owned or not owned. The
    // property layout has roughness at index 0 and tint at index 1, and the tests use these
    // indices directly, so the descriptor order must stay.
    class MaterialFunctorAPITest : public RpiTest::ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            m_withA = Shader(Layout({ Bool("o_a", 0, 0) }));
            // o_a is listed second here and first in m_withA, so an option position taken from one
            // shader does not fit the other.
            m_withAB = Shader(Layout({ Bool("o_b", 0, 0), Bool("o_a", 1, 1) }));
            m_withB = Shader(Layout({ Bool("o_b", 0, 0) }));
            m_layout = MaterialPropertiesLayoutTester::Make(
                { MakeDescriptor("roughness", MaterialPropertyDataType::Float), MakeDescriptor("tint", MaterialPropertyDataType::Color) });
            // The values follow the order of the descriptors: 0.25 for roughness, red for tint.
            EXPECT_TRUE(m_properties.Init(m_layout.get(), { MaterialPropertyValue(0.25f), MaterialPropertyValue(VQ::Color(1, 0, 0, 1)) }));
            // Drops anything recorded while the assets were built, because the tests compare the
            // complete list of messages.
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_withA.Reset();
            m_withAB.Reset();
            m_withB.Reset();
            ShaderAssetTest::TearDown();
        }

        static uint32_t ValueOf(const ShaderCollection::Item& item, const char* option)
        {
            // Looks the option up by name, so it works for shaders that list it at different
            // positions. The shader has to have the option.
            return item.GetShaderOptionGroup()->GetValue(VQ::Name(option)).GetIndex();
        }

        //! A pipeline's shaders, and an internal property "depthBias" when asked.
        MaterialPipelineState Pipeline(const VQ::Data::Asset<ShaderAsset>& shader, const char* tag, bool withInternalProperty)
        {
            MaterialPipelineState state;
            // Both options are listed as owned, whatever the shader has. A refusal in one of these
            // pipelines therefore means that the shader lacks the option, not that the material
            // does not own it.
            ShaderCollectionTester::Add(state.m_shaderCollectionCopy, shader, tag, { "o_a", "o_b" });
            const auto layout = MaterialPropertiesLayoutTester::Make(
                withInternalProperty ? std::vector<MaterialPropertyDescriptor>{ MakeDescriptor("depthBias", MaterialPropertyDataType::Float) }
                                     : std::vector<MaterialPropertyDescriptor>{});
            // The value list has as many entries as the layout: one zero for "depthBias", or none.
            EXPECT_TRUE(state.m_materialProperties.Init(
                layout.get(), withInternalProperty ? VQStd::vector<MaterialPropertyValue>{ MaterialPropertyValue(0.0f) } : VQStd::vector<MaterialPropertyValue>{}));
            return state;
        }

        VQ::Data::Asset<ShaderAsset> m_withA;
        VQ::Data::Asset<ShaderAsset> m_withAB;
        VQ::Data::Asset<ShaderAsset> m_withB;
        VQStd::intrusive_ptr<MaterialPropertiesLayout> m_layout;
        MaterialPropertyCollection m_properties;
    };

    TEST_F(MaterialFunctorAPITest, AFunctorRunsOnlyWhenOneOfItsPropertiesIsDirty)
    {
        struct Probe : MaterialFunctor
        {
            // Writes the inherited flags directly, so NeedsProcess can be tested without any
            // functor logic.
            explicit Probe(MaterialPropertyFlags dependencies) { m_materialPropertyDependencies = dependencies; }
        };
        const Probe reads3(MaterialPropertyFlags().set(3));
        // Bits 2 and 511 are dirty and bit 3 is not, so nothing overlaps.
        EXPECT_FALSE(reads3.NeedsProcess(MaterialPropertyFlags().set(2).set(511)));
        EXPECT_TRUE(reads3.NeedsProcess(MaterialPropertyFlags().set(3)));
        // Even with every bit dirty, a functor without dependencies overlaps with nothing and is
        // not run.
        EXPECT_FALSE(Probe(MaterialPropertyFlags()).NeedsProcess(MaterialPropertyFlags().set()));
    }

    TEST_F(MaterialFunctorAPITest, ReadingAnUndeclaredPropertyIsReportedButAnswered)
    {
        // Declares roughness (index 0) and leaves out tint (index 1). The reader receives the
        // address of these flags, so they have to outlive it.
        const MaterialPropertyFlags readsRoughness = MaterialPropertyFlags().set(0);
        const ReadMaterialPropertyValues reader(m_properties, &readsRoughness);
        EXPECT_EQ(reader.GetMaterialPropertyValue<float>(VQ::Name("roughness")), 0.25f);
        EXPECT_TRUE(m_trace.Errors().empty());

        // The typed read by index and the untyped read by name go through the same check. Repeats
        // are not merged: two reads give two messages, and both still return the value.
        EXPECT_EQ(reader.GetMaterialPropertyValue<VQ::Color>(MaterialPropertyIndex(1)), VQ::Color(1, 0, 0, 1));
        EXPECT_EQ(reader.GetMaterialPropertyValue(VQ::Name("tint")), MaterialPropertyValue(VQ::Color(1, 0, 0, 1)));
        EXPECT_EQ(m_trace.Errors(), (Messages{ "MaterialFunctor: Material functor accessing an unregistered material property 'tint'.",
                                       "MaterialFunctor: Material functor accessing an unregistered material property 'tint'." }));
        EXPECT_EQ(reader.GetMaterialPropertiesLayout(), m_layout.get());

        // Reading a property as another type is the caller's fault: asserted, answered with the type's default.
        EXPECT_EQ(reader.GetMaterialPropertyValue<int32_t>(MaterialPropertyIndex(0)), 0);
        // roughness is a declared property, so this one assert is about the type and not about
        // access.
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
    }

    TEST_F(MaterialFunctorAPITest, OptionsAreSetInEveryOwningShaderAndRefusedElsewhere)
    {
        ShaderCollection shaders;
        ShaderCollectionTester::Add(shaders, m_withA, "a", { "o_a" });
        // This shader has no o_a and sits in the middle on purpose: it must be passed over without
        // an error, and the walk must go on to index 2.
        ShaderCollectionTester::Add(shaders, m_withB, "b", { "o_b" });
        ShaderCollectionTester::Add(shaders, m_withAB, "ab", { "o_a", "o_b" });
        ConfigureShaders configure(&shaders);

        EXPECT_TRUE(configure.SetShaderOptionValue(VQ::Name("o_a"), ShaderOptionValue(1)));
        EXPECT_EQ(ValueOf(shaders[0], "o_a"), 1u);
        EXPECT_EQ(ValueOf(shaders[2], "o_a"), 1u);
        EXPECT_TRUE(m_trace.Errors().empty());

        // No shader has this option. The result is false, with one error for the whole collection
        // and not one per shader.
        EXPECT_FALSE(configure.SetShaderOptionValue(VQ::Name("o_fog"), ShaderOptionValue(1)));
        EXPECT_EQ(m_trace.Errors(), Messages{ "MaterialFunctor: Shader option 'o_fog' not found." });

        // The first shader owns the option, the second has it without owning it.
        m_trace.Clear();
        ShaderCollection mixed;
        ShaderCollectionTester::Add(mixed, m_withA, "a", { "o_a" });
        ShaderCollectionTester::Add(mixed, m_withAB, "ab", { "o_b" });
        // Owns o_a and would take the value if it were reached. It stands behind the inconsistent
        // shader to show where the walk stops.
        ShaderCollectionTester::Add(mixed, m_withA, "last", { "o_a" });
        // True, because the first shader had taken the value before the walk stopped at the
        // second. A true result therefore does not promise that all shaders were set.
        EXPECT_TRUE(ConfigureShaders(&mixed).SetShaderOptionValue(VQ::Name("o_a"), ShaderOptionValue(1)));
        EXPECT_EQ(ValueOf(mixed[0], "o_a"), 1u);
        EXPECT_NE(ValueOf(mixed[2], "o_a"), 1u);
        EXPECT_EQ(m_trace.Errors(), Messages{ "MaterialFunctor: Shader option 'o_a' is not owned by this material." });
        // The assert depends on an earlier shader having accepted the option. The collection
        // below, where none did, gives the same error without it.
        EXPECT_EQ(m_trace.Asserts(),
            Messages{ "The material build pipeline should have ensured that MaterialOwnsShaderOption is consistent across all shaders." });

        m_trace.Clear();
        ShaderCollection notOwned;
        // Without a list of owned options, the shader has o_a but the material does not own it.
        ShaderCollectionTester::Add(notOwned, m_withA, "a");
        // Uses the overload that takes the value by name; the ownership check applies there too.
        EXPECT_FALSE(ConfigureShaders(&notOwned).SetShaderOptionValue(VQ::Name("o_a"), VQ::Name("True")));
        EXPECT_EQ(m_trace.Errors(), Messages{ "MaterialFunctor: Shader option 'o_a' is not owned by this material." });
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(MaterialFunctorAPITest, ARuntimeContextReachesTheGeneralShadersAndEveryPipeline)
    {
        ShaderCollection general;
        ShaderCollectionTester::Add(general, m_withB, "b");
        ShaderCollectionTester::Add(general, m_withA, "a", { "o_a" });
        MaterialPipelineStateMap pipelines;
        // The pipeline tags differ from the general tags "a" and "b", and the walks below rely on
        // that to tell the two groups apart.
        pipelines.emplace(VQ::Name("forward"), Pipeline(m_withAB, "forwardAB", true));
        pipelines.emplace(VQ::Name("deferred"), Pipeline(m_withA, "deferredA", true));
        pipelines.emplace(VQ::Name("shadow"), Pipeline(m_withB, "shadowB", false));
        // Two contexts receive its address, so it has to live until the end of the test.
        const MaterialPropertyFlags none;
        RuntimeContext context(m_properties, &none, MaterialPropertyPsoHandling::Warning, nullptr, &general, &pipelines);

        // The general shader "b" lacks the option and is skipped; both pipelines with it take it.
        EXPECT_TRUE(context.SetShaderOptionValue(VQ::Name("o_a"), ShaderOptionValue(1)));
        EXPECT_EQ(ValueOf(general[1], "o_a"), 1u);
        EXPECT_EQ(ValueOf(pipelines[VQ::Name("forward")].m_shaderCollectionCopy[0], "o_a"), 1u);
        EXPECT_EQ(ValueOf(pipelines[VQ::Name("deferred")].m_shaderCollectionCopy[0], "o_a"), 1u);

        // A false during the general walk ends only that walk.
        std::vector<std::string> visited;
        // The callback gives false for "b", which comes first in the general collection, so "a" is
        // not visited. The three pipelines follow with one shader each: 1 + 3 = 4.
        context.ForAllShaderItems(
            [&](ShaderCollection::Item& item)
            {
                visited.push_back(item.GetShaderTag().GetCStr());
                return item.GetShaderTag() != VQ::Name("b");
            });
        EXPECT_EQ(visited.size(), 4u);
        EXPECT_EQ(visited[0], "b");
        visited.clear();
        // Both general shaders give true and the first pipeline shader gives false, which also
        // ends the walk over the remaining pipelines: 2 + 1 = 3. Checking the count and not the
        // tags keeps the test independent of the order of the pipeline map.
        context.ForAllShaderItems(
            [&](ShaderCollection::Item& item)
            {
                visited.push_back(item.GetShaderTag().GetCStr());
                return general.HasShaderTag(item.GetShaderTag());
            });
        EXPECT_EQ(visited.size(), 3u);

        // Internal properties go to every pipeline that has them.
        EXPECT_TRUE(context.SetInternalMaterialPropertyValue(VQ::Name("depthBias"), MaterialPropertyValue(2.0f)));
        EXPECT_EQ(pipelines[VQ::Name("forward")].m_materialProperties.GetPropertyValue(MaterialPropertyIndex(0)), MaterialPropertyValue(2.0f));
        EXPECT_EQ(pipelines[VQ::Name("deferred")].m_materialProperties.GetPropertyValue(MaterialPropertyIndex(0)), MaterialPropertyValue(2.0f));
        // Both pipelines already hold 2, so nothing changes and the result is false. An unknown
        // name gives false too, and neither case records an error, so false alone does not tell
        // them apart.
        EXPECT_FALSE(context.SetInternalMaterialPropertyValue(VQ::Name("depthBias"), MaterialPropertyValue(2.0f)));
        EXPECT_FALSE(context.SetInternalMaterialPropertyValue(VQ::Name("missing"), MaterialPropertyValue(2.0f)));
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_EQ(context.GetMaterialPropertyPsoHandling(), MaterialPropertyPsoHandling::Warning);

        // A pipeline context reaches its own pipeline only.
        MaterialPipelineState& shadow = pipelines[VQ::Name("shadow")];
        PipelineRuntimeContext pipeline(shadow.m_materialProperties, &none, MaterialPropertyPsoHandling::Allowed, &shadow.m_shaderCollectionCopy);
        EXPECT_TRUE(pipeline.SetShaderOptionValue(VQ::Name("o_b"), ShaderOptionValue(1)));
        // The shadow shader lacks o_a, while general and other pipeline shaders have it. A true
        // result would mean that the context had reached beyond its own collection.
        EXPECT_FALSE(pipeline.SetShaderOptionValue(VQ::Name("o_a"), ShaderOptionValue(1)));
    }

    TEST_F(MaterialFunctorAPITest, ShadersAreEnabledTaggedAndOverlaidByIndexOrTag)
    {
        ShaderCollection shaders;
        ShaderCollectionTester::Add(shaders, m_withA, "a");
        ShaderCollectionTester::Add(shaders, m_withB, "b");
        ConfigureShaders configure(&shaders);
        EXPECT_EQ(configure.GetShaderCount(), 2u);
        configure.SetShaderEnabled(VQ::Name("b"), false);
        // The cast selects the overload that takes an index; a bare 0 is also a null pointer
        // constant.
        configure.SetShaderEnabled(std::size_t(0), false);
        EXPECT_FALSE(shaders[0].IsEnabled());
        EXPECT_FALSE(shaders[1].IsEnabled());

        // Starts from invalid states, in which an untouched field means no override, and then sets
        // a single field.
        VQ::RHI::RenderStates depthOnly = VQ::RHI::GetInvalidRenderStates();
        depthOnly.m_depthStencilState.m_depth.m_enable = 0;
        configure.ApplyShaderRenderStateOverlay(std::size_t(1), depthOnly);
        VQ::RHI::RenderStates blendOnly = VQ::RHI::GetInvalidRenderStates();
        blendOnly.m_blendState.m_targets[0].m_enable = 1;
        // Reaches the same shader as before, now by tag. The overlay is merged into the earlier
        // one: blend enable becomes 1 and the depth enable of 0 stays.
        configure.ApplyShaderRenderStateOverlay(VQ::Name("b"), blendOnly);
        const VQ::RHI::RenderStates& overlay = *shaders[1].GetRenderStatesOverlay();
        EXPECT_EQ(overlay.m_blendState.m_targets[0].m_enable, 1u);
        EXPECT_EQ(overlay.m_depthStencilState.m_depth.m_enable, 0u);
        // Neither overlay set the raster state, so it is still invalid.
        EXPECT_EQ(overlay.m_rasterState, VQ::RHI::GetInvalidRenderStates().m_rasterState);
        EXPECT_EQ(*shaders[0].GetRenderStatesOverlay(), VQ::RHI::GetInvalidRenderStates());
    }

    TEST_F(MaterialFunctorAPITest, EditorSettersRecordOnlyRealChanges)
    {
        // Default metadata has visibility Enabled, which the first call below relies on. The keys
        // match the names in the property layout, so setters that take an index arrive at the same
        // entries.
        EditorContext::PropertyMetadataMap propertyMetadata{ { VQ::Name("roughness"), {} }, { VQ::Name("tint"), {} } };
        EditorContext::GroupMetadataMap groupMetadata{ { VQ::Name("base"), {} } };
        EditorContext::NameSet updatedProperties;
        EditorContext::NameSet updatedGroups;
        const MaterialPropertyFlags none;
        EditorContext editor(m_properties, propertyMetadata, groupMetadata, updatedProperties, updatedGroups, &none);

        EXPECT_TRUE(editor.SetMaterialPropertyVisibility(VQ::Name("roughness"), MaterialPropertyVisibility::Enabled));
        // Setting the value that is already there succeeds but is not recorded. True means that
        // the metadata was found, not that it changed.
        EXPECT_TRUE(updatedProperties.empty());
        EXPECT_TRUE(editor.SetMaterialPropertyVisibility(VQ::Name("roughness"), MaterialPropertyVisibility::Hidden));
        EXPECT_TRUE(editor.SetMaterialPropertyVisibility(MaterialPropertyIndex(0), MaterialPropertyVisibility::Disabled));
        // Two changes, one by name and one by index 0, leave a single entry because the set holds
        // names.
        EXPECT_EQ(updatedProperties, EditorContext::NameSet{ VQ::Name("roughness") });
        EXPECT_EQ(editor.GetMaterialPropertyMetadata(MaterialPropertyIndex(0))->m_visibility, MaterialPropertyVisibility::Disabled);

        EXPECT_TRUE(editor.SetMaterialPropertyDescription(MaterialPropertyIndex(1), "How red"));
        EXPECT_TRUE(editor.SetMaterialPropertySoftMaxValue(VQ::Name("tint"), MaterialPropertyValue(0.5f)));
        EXPECT_TRUE(editor.SetMaterialPropertyMinValue(VQ::Name("tint"), MaterialPropertyValue()));
        EXPECT_EQ(propertyMetadata[VQ::Name("tint")].m_propertyRange.m_softMax, MaterialPropertyValue(0.5f));
        EXPECT_EQ(propertyMetadata[VQ::Name("tint")].m_description, "How red");
        // roughness and tint: the three calls on tint add its name once.
        EXPECT_EQ(updatedProperties.size(), 2u);

        EXPECT_TRUE(editor.SetMaterialPropertyGroupVisibility(VQ::Name("base"), MaterialPropertyGroupVisibility::Hidden));
        EXPECT_EQ(updatedGroups, EditorContext::NameSet{ VQ::Name("base") });
        EXPECT_TRUE(m_trace.Errors().empty());

        EXPECT_FALSE(editor.SetMaterialPropertyVisibility(VQ::Name("metallic"), MaterialPropertyVisibility::Hidden));
        // The lookup returns null and records the error itself. The setter after it fails on the
        // same group and records the message again, which is why "detail" appears twice below.
        EXPECT_EQ(editor.GetMaterialPropertyGroupMetadata(VQ::Name("detail")), nullptr);
        EXPECT_FALSE(editor.SetMaterialPropertyGroupVisibility(VQ::Name("detail"), MaterialPropertyGroupVisibility::Hidden));
        EXPECT_EQ(m_trace.Errors(), (Messages{ "MaterialFunctor: Couldn't find metadata for material property: metallic.",
                                       "MaterialFunctor: Couldn't find metadata for material property group: detail.",
                                       "MaterialFunctor: Couldn't find metadata for material property group: detail." }));
    }
} // namespace
