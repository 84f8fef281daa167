/*
 * Checks how a ShaderVariant binds to a shader asset and then fills pipeline state descriptors.
 * The tests build a shader asset through the fixture, call Init with a variant asset of the
 * default supervariant, run ConfigurePipelineState and compare the descriptor's functions, layout
 * and specialization constants with what the assets hold. Reports go to m_trace, which keeps them
 * until it is cleared, so a step whose reports are compared exactly needs a trace that is empty or
 * has been cleared. The last two tests cover variants that have no shader asset and an Init that
 * is refused.
 */
#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/Shader/ShaderVariant.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::RHI::ShaderStage;

    class ShaderVariantTest : public RpiTest::ShaderAssetTest
    {
    protected:
        //! Options in layout order with specialization ids 5 and 2, and one that is never specialized.
        ShaderOptionGroup::LayoutPtr SpecializedLayout()
        {
            // An enumeration value reaches the constants as its position in this list: Red is 0,
            // Green 1 and Blue 2. The default Green therefore shows up as value 1 in the expected
            // constants, and the final argument as id 2.
            ShaderOptionDescriptor colour(VQ::Name("o_colour"), ShaderOptionType::Enumeration, 1, 1, CreateEnumShaderOptionValues({ "Red", "Green", "Blue" }),
                VQ::Name("Green"), 1, 2);
            // Id 5 comes before id 2 here, so constants sorted by id would differ from constants
            // in layout order and the tests can tell the two apart. o_count is given no id and
            // must not appear among the constants.
            return Layout({ Bool("o_fog", 0, 0, 5), colour, Range("o_count", 3, 2, 0, 3) });
        }

        using Constants = std::vector<std::tuple<std::string, uint32_t, uint32_t, uint32_t>>;
        // Turns the descriptor's constants into tuples of name, id, value and type, which compare
        // and print as plain values. The order of the entries is kept, so a comparison also checks
        // the order in which the variant wrote them.
        static Constants ConstantsOf(const VQ::RHI::PipelineStateDescriptor& descriptor)
        {
            Constants constants;
            for (const VQ::RHI::SpecializationConstant& constant : descriptor.m_specializationData)
            {
                constants.emplace_back(constant.m_name.GetCStr(), constant.m_id, constant.m_value, constant.m_type);
            }
            return constants;
        }
    };

    TEST_F(ShaderVariantTest, ADrawVariantFillsTheDrawDescriptorAndOnlyReportsOtherKinds)
    {
        VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Bool("o_fog", 0, 0) }));
        // The lines below go through the shader pointer, so the test has to stop here when
        // creation fails.
        ASSERT_TRUE(shader);
        const VQ::Data::Asset<ShaderVariantAsset> root = shader->GetRootVariantAsset(DefaultSupervariantIndex);
        ShaderVariant variant;
        ASSERT_TRUE(variant.Init(shader, root, DefaultSupervariantIndex));
        EXPECT_EQ(variant.GetStableId(), RootShaderVariantStableId);
        EXPECT_EQ(variant.GetPipelineStateType(), shader->GetPipelineStateType());

        VQ::RHI::PipelineStateDescriptorForDraw draw;
        // A marker entry that the variant did not write. If it is still there afterwards, the call
        // left the specialization data alone.
        draw.m_specializationData.push_back({ VQ::Name("kept"), 9, 9, 0 });
        // Option values are passed although o_fog has no specialization id in this layout, so even
        // this overload has nothing to write.
        variant.ConfigurePipelineState(draw, ShaderOptionGroup(ShaderOptionGroup::LayoutPtr(shader->GetShaderOptionGroupLayout())));
        EXPECT_EQ(draw.m_pipelineLayoutDescriptor.get(), shader->GetPipelineLayoutDescriptor(DefaultSupervariantIndex));
        EXPECT_EQ(draw.m_vertexFunction.get(), root->GetShaderStageFunction(ShaderStage::Vertex));
        // The comparison above would also hold if both sides were null, so this line makes sure
        // that there is a vertex function at all.
        EXPECT_NE(draw.m_vertexFunction, nullptr);
        EXPECT_EQ(draw.m_geometryFunction, nullptr);
        EXPECT_EQ(draw.m_fragmentFunction, nullptr);
        EXPECT_TRUE(draw.m_renderStates == shader->GetRenderStates(DefaultSupervariantIndex));
        // Without specialization the descriptor's own constants stay.
        EXPECT_EQ(ConstantsOf(draw), (Constants{ { "kept", 9, 9, 0 } }));
        // The draw descriptor must be accepted without a report; the loop below checks the kinds
        // that are reported.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});

        struct Case
        {
            // Held as the base type, so one loop can pass both descriptor kinds to the same
            // overload.
            VQ::RHI::PipelineStateDescriptor* m_descriptor;
            const char* m_report;
        };
        VQ::RHI::PipelineStateDescriptorForDispatch dispatch;
        VQ::RHI::PipelineStateDescriptorForRayTracing rayTracing;
        // Both slots start with a function that is not null. The null found after the loop
        // therefore proves that the call overwrote them and did not merely skip them.
        dispatch.m_computeFunction = draw.m_vertexFunction;
        rayTracing.m_rayTracingFunction = draw.m_vertexFunction;
        for (const Case& c : { Case{ &dispatch, "ShaderVariant is not intended for the compute pipeline." },
                 Case{ &rayTracing, "ShaderVariant is not intended for the ray tracing pipeline." } })
        {
            m_trace.Clear();
            variant.ConfigurePipelineState(*c.m_descriptor);
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ c.m_report });
            // The pipeline layout is filled in even for a kind that is reported as not intended.
            EXPECT_EQ(c.m_descriptor->m_pipelineLayoutDescriptor.get(), shader->GetPipelineLayoutDescriptor(DefaultSupervariantIndex));
        }
        // The slots still take the variant's functions for those stages, which it has not.
        EXPECT_EQ(dispatch.m_computeFunction, nullptr);
        EXPECT_EQ(rayTracing.m_rayTracingFunction, nullptr);
    }

    TEST_F(ShaderVariantTest, SpecializationConstantsFollowTheLayoutOrderWithDefaultsForUnsetOptions)
    {
        VQ::Data::Asset<ShaderAsset> shader = Shader(SpecializedLayout(), { "" }, true);
        ASSERT_TRUE(shader);
        ShaderVariant variant;
        variant.Init(shader, shader->GetRootVariantAsset(DefaultSupervariantIndex), DefaultSupervariantIndex);
        // The cases below depend on this: without specialization the descriptor would keep its own
        // constants, as the previous test shows.
        EXPECT_TRUE(variant.UseSpecializationConstants());
        // Taken from the shader itself, because a group on a separately built layout is reported,
        // as the end of this test shows.
        const ShaderOptionGroup::LayoutPtr layout(shader->GetShaderOptionGroupLayout());

        struct Case
        {
            const char* m_what;
            std::vector<std::pair<const char*, const char*>> m_values;
            Constants m_expected;
        };
        // Expected tuples are name, id, value and type. In "both specified", True gives o_fog the
        // value 1 and Blue gives o_colour the value 2. In "one specified", Red gives 0 while
        // o_fog, which is not set, takes its default 0.
        const Case cases[] = {
            { "nothing specified", {}, { { "o_fog", 5, 0, 1 }, { "o_colour", 2, 1, 0 } } },
            { "both specified", { { "o_fog", "True" }, { "o_colour", "Blue" } }, { { "o_fog", 5, 1, 1 }, { "o_colour", 2, 2, 0 } } },
            { "one specified", { { "o_colour", "Red" } }, { { "o_fog", 5, 0, 1 }, { "o_colour", 2, 0, 0 } } },
        };
        for (const Case& c : cases)
        {
            ShaderOptionGroup options(layout);
            for (const auto& [name, value] : c.m_values)
            {
                // A value that was refused would leave the option on its default and the case
                // would test something else, so the test stops here.
                ASSERT_TRUE(options.SetValue(VQ::Name(name), VQ::Name(value))) << name;
            }
            VQ::RHI::PipelineStateDescriptorForDraw draw;
            // The variant must replace the list, not append to it: a stale entry left behind would
            // make three constants where two are expected.
            draw.m_specializationData.push_back({ VQ::Name("stale"), 1, 1, 0 });
            variant.ConfigurePipelineState(draw, options);
            EXPECT_EQ(ConstantsOf(draw), c.m_expected) << c.m_what;

            VQ::RHI::PipelineStateDescriptorForDraw byId;
            // The overload that takes a variant id must give the same constants as the option
            // group the id came from, options that were not set included.
            variant.ConfigurePipelineState(byId, options.GetShaderVariantId());
            EXPECT_EQ(ConstantsOf(byId), c.m_expected) << c.m_what;
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        // Unset options inside a given group take their defaults without a report. The trace must
        // also be empty here, because the errors compared below are the complete list.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});

        // Without option values every specializable option is reported once, then takes its default.
        VQ::RHI::PipelineStateDescriptorForDraw plain;
        variant.ConfigurePipelineState(plain);
        EXPECT_EQ(ConstantsOf(plain), cases[0].m_expected);
        // The run of spaces is part of the reported text, and the comparison is exact.
        const std::string tail = ".                         Call ConfigurePipelineState with specialization data. Default value will be used.";
        // The errors come in layout order. o_count is missing from them because it is never
        // specialized.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
                                        "ConfigurePipelineState: Configuring PipelineStateDescriptor without specializing option o_fog" + tail,
                                        "ConfigurePipelineState: Configuring PipelineStateDescriptor without specializing option o_colour" + tail,
                                    }));

        // A group on another layout is reported and still specializes.
        m_trace.Clear();
        VQ::RHI::PipelineStateDescriptorForDraw foreign;
        // This layout lists the same options as the shader's but is a new object, and that is
        // enough for the report.
        variant.ConfigurePipelineState(foreign, ShaderOptionGroup(SpecializedLayout()));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "OptionGroup for specialization is different to the one in the ShaderAsset" });
        EXPECT_EQ(ConstantsOf(foreign).size(), 2u);
    }

    TEST_F(ShaderVariantTest, TheKeyFallbackIsUsedOnlyForVariantsThatAreNeitherBakedNorSpecialized)
    {
        VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Bool("o_fog", 0, 0) }));
        ASSERT_TRUE(shader);
        ShaderVariant root;
        root.Init(shader, shader->GetRootVariantAsset(DefaultSupervariantIndex), DefaultSupervariantIndex);
        EXPECT_FALSE(root.IsFullySpecialized());
        EXPECT_TRUE(root.UseKeyFallback());

        ShaderVariantAssetCreator creator;
        // Stable id 7 tells this variant asset apart from the shader's root variant in the checks
        // below.
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 1), ShaderVariantId(), ShaderVariantStableId(7), true);
        creator.SetShaderFunction(ShaderStage::Vertex, new VqTest::Rhi::TestShaderStageFunction(ShaderStage::Vertex, 1));
        VQ::Data::Asset<ShaderVariantAsset> baked;
        // End hands the finished asset out through its argument, so it has to succeed before the
        // variant can be initialised with it.
        ASSERT_TRUE(creator.End(baked));
        ShaderVariant bakedVariant;
        bakedVariant.Init(shader, baked, DefaultSupervariantIndex);
        EXPECT_FALSE(bakedVariant.UseKeyFallback());
        EXPECT_EQ(bakedVariant.GetStableId(), ShaderVariantStableId(7));

        // Copies share the assets and the layout.
        const ShaderVariant copy = bakedVariant;
        EXPECT_EQ(copy.GetShaderVariantAsset().Get(), baked.Get());
        VQ::RHI::PipelineStateDescriptorForDraw draw;
        copy.ConfigurePipelineState(draw);
        // The function comes from the baked variant asset that the copy shares, not from the
        // shader's root variant.
        EXPECT_EQ(draw.m_vertexFunction.get(), baked->GetShaderStageFunction(ShaderStage::Vertex));
    }
    TEST_F(ShaderVariantTest, AFailedVariantAnswersEveryQueryAndConfiguresNothing)
    {
        // A shader announces a baked variant that failed to load as a variant in its default state; a listener
        // that asks it anything must get an answer, not a read through the missing shader asset.
        const ShaderVariant failed;
        EXPECT_FALSE(failed.IsFullySpecialized());
        EXPECT_FALSE(failed.UseSpecializationConstants());
        EXPECT_FALSE(failed.UseKeyFallback());
        EXPECT_FALSE(failed.GetStableId().IsValid());

        VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Bool("o_fog", 0, 0) }));
        ASSERT_TRUE(shader);
        // The options belong to a shader that loaded, so the arguments are sound and the variant
        // is the only thing without data.
        const ShaderOptionGroup options(ShaderOptionGroup::LayoutPtr(shader->GetShaderOptionGroupLayout()));
        // One entry for each overload of ConfigurePipelineState, so all three are held to the same
        // result.
        const std::function<void(VQ::RHI::PipelineStateDescriptorForDraw&)> configurations[] = {
            [&](VQ::RHI::PipelineStateDescriptorForDraw& draw) { failed.ConfigurePipelineState(draw); },
            [&](VQ::RHI::PipelineStateDescriptorForDraw& draw) { failed.ConfigurePipelineState(draw, options); },
            [&](VQ::RHI::PipelineStateDescriptorForDraw& draw) { failed.ConfigurePipelineState(draw, options.GetShaderVariantId()); },
        };
        for (std::size_t c = 0; c < std::size(configurations); ++c)
        {
            m_trace.Clear();
            VQ::RHI::PipelineStateDescriptorForDraw draw;
            draw.m_specializationData.push_back({ VQ::Name("kept"), 9, 9, 0 });
            draw.m_vertexFunction = new VqTest::Rhi::TestShaderStageFunction(ShaderStage::Vertex, 1);
            // Remembers which object was in the slot, so the check below notices a replacement as
            // well as a null.
            const VQ::RHI::ShaderStageFunction* vertex = draw.m_vertexFunction.get();
            configurations[c](draw);
            EXPECT_EQ(draw.m_vertexFunction.get(), vertex) << c;
            EXPECT_EQ(ConstantsOf(draw), (Constants{ { "kept", 9, 9, 0 } })) << c;
            // Exactly one error per call, whichever overload was used; this is why the trace is
            // cleared on each pass of the loop.
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ShaderVariant: A variant without a shader asset configures no pipeline state" }) << c;
        }
    }

    // A shader whose asset failed to load has no data to take a layout, render states or a type from: the variant
    // refuses it and stays what it was, so a variant initialised before still configures as before.
    TEST_F(ShaderVariantTest, InitWithoutShaderDataIsRefusedAndLeavesTheVariantAsItWas)
    {
        VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Bool("o_fog", 0, 0) }));
        ASSERT_TRUE(shader);
        const VQ::Data::Asset<ShaderVariantAsset> root = shader->GetRootVariantAsset(DefaultSupervariantIndex);
        ShaderVariant fresh;
        ShaderVariant initialised;
        ASSERT_TRUE(initialised.Init(shader, root, DefaultSupervariantIndex));
        // Both variants get the same refused call; only what they held before differs.
        for (ShaderVariant* variant : { &fresh, &initialised })
        {
            const bool wasInitialised = variant == &initialised;
            SCOPED_TRACE(wasInitialised ? "initialised before" : "fresh");
            m_trace.Clear();
            // The shader handle is empty while the variant asset is valid, so the refusal can only
            // come from the shader.
            EXPECT_FALSE(variant->Init(VQ::Data::Asset<ShaderAsset>(), root, DefaultSupervariantIndex));
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ShaderVariant: A variant needs a loaded shader asset" });
            EXPECT_EQ(variant->GetStableId().IsValid(), wasInitialised);
            VQ::RHI::PipelineStateDescriptorForDraw draw;
            variant->ConfigurePipelineState(draw);
            // The initialised variant still gives the root's vertex function, and the fresh one
            // leaves the slot null. The fresh one's own error comes after the comparison of errors
            // above, and the next pass clears the trace.
            EXPECT_EQ(draw.m_vertexFunction.get(), wasInitialised ? root->GetShaderStageFunction(ShaderStage::Vertex) : nullptr);
        }
    }
} // namespace
