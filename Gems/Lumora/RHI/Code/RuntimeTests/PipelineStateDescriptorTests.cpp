/*
 * Checks how the draw, dispatch and ray tracing pipeline state descriptors hash and compare. The
 * draw test rebuilds the expected hash step by step through a local chaining helper, so it pins
 * the exact order in which the parts are folded in. The other tests vary one part of a copied
 * descriptor at a time and check equality, often beside the hash, because two descriptors may hash
 * alike and still have to compare unequal. A fixture supplies the finalized layout that hashing
 * requires.
 */
#include <Lumora/RHI/PipelineStateDescriptor.h>

#include <Common/CollidingNames.h>
#include <Common/RecordingTrace.h>
#include <RHI/TestPipelineState.h>

#include <VqCore/Utils/TypeHash.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestShaderStageFunction;

    // Hashes the bytes of one hash value with another as the seed, so order matters: Chain(b,
    // Chain(a, 0)) folds in a first, then b.
    VQ::HashValue64 Chain(VQ::HashValue64 value, VQ::HashValue64 seed)
    {
        return VQ::TypeHash64(reinterpret_cast<const VQ::u8*>(&value), sizeof(value), seed);
    }

    // Each call builds a separate object with the same content, which lets a test tell equal
    // hashes from equal pointers. The check is an EXPECT because gtest's fatal ASSERT macros need
    // a function returning void.
    Ptr<PipelineLayoutDescriptor> FinalizedLayout()
    {
        Ptr<PipelineLayoutDescriptor> layout = PipelineLayoutDescriptor::Create();
        EXPECT_EQ(layout->Finalize(), ResultCode::Success);
        return layout;
    }

    SpecializationConstant Constant(uint32_t id, uint32_t value)
    {
        SpecializationConstant constant;
        constant.m_id = id;
        constant.m_value = value;
        return constant;
    }

    class PipelineStateDescriptorTest : public ::testing::Test
    {
    protected:
        // gtest constructs a new fixture for each test, so these objects are not shared between
        // tests.
        Ptr<PipelineLayoutDescriptor> m_layout = FinalizedLayout();
        Ptr<ShaderStageFunction> m_fragment = new TestShaderStageFunction(ShaderStage::Fragment, 0xF00D);
    };

    TEST_F(PipelineStateDescriptorTest, DrawHashChainsOnlyTheFunctionsThatAreSet)
    {
        PipelineStateDescriptorForDraw draw;
        draw.m_pipelineLayoutDescriptor = m_layout;
        EXPECT_EQ(draw.GetType(), PipelineStateType::Draw);

        // No shader function is set, so the chain starts at the input stream layout with seed 0;
        // an empty function slot adds no step of its own.
        VQ::HashValue64 internal = Chain(draw.m_inputStreamLayout.GetHash(), 0);
        internal = Chain(draw.m_renderAttachmentConfiguration.GetHash(), internal);
        internal = draw.m_renderStates.GetHash(internal);
        // The layout hash, itself chained from 0, is the seed here and the internal hash is the
        // value; swapping them would give a different result.
        const VQ::HashValue64 expected = Chain(internal, Chain(m_layout->GetHash(), 0));
        EXPECT_EQ(draw.GetHash(), expected);

        draw.m_fragmentFunction = m_fragment;
        // The fragment function's hash, 0xF00D from the fixture, now comes first and its chained
        // result replaces the seed 0 used above.
        VQ::HashValue64 withFragment = Chain(draw.m_inputStreamLayout.GetHash(), Chain(0xF00D, 0));
        withFragment = Chain(draw.m_renderAttachmentConfiguration.GetHash(), withFragment);
        withFragment = draw.m_renderStates.GetHash(withFragment);
        EXPECT_EQ(draw.GetHash(), Chain(withFragment, Chain(m_layout->GetHash(), 0)));
        EXPECT_NE(draw.GetHash(), expected);
    }

    TEST_F(PipelineStateDescriptorTest, SpecializationOrderMattersToHashAndEquality)
    {
        PipelineStateDescriptorForDraw first;
        first.m_pipelineLayoutDescriptor = m_layout;
        first.m_specializationData = { Constant(1, 10), Constant(2, 20) };
        PipelineStateDescriptorForDraw second = first;
        EXPECT_TRUE(second == first);
        EXPECT_EQ(second.GetHash(), first.GetHash());

        second.m_specializationData = { Constant(2, 20), Constant(1, 10) };
        EXPECT_FALSE(second == first);
        EXPECT_NE(second.GetHash(), first.GetHash());
        // Leaves one constant against two, covering lists of different length.
        second.m_specializationData.pop_back();
        EXPECT_FALSE(second == first);
    }

    TEST_F(PipelineStateDescriptorTest, SpecializationConstantsWhoseNamesShareAHashDiffer)
    {
        const VqTest::CollidingNames names;
        SpecializationConstant firstConstant = Constant(1, 10);
        firstConstant.m_name = names.First();
        // Both constants keep id 1 and value 10, so only the name can make them unequal.
        SpecializationConstant secondConstant = firstConstant;
        secondConstant.m_name = names.Second();
        EXPECT_FALSE(secondConstant == firstConstant);
        EXPECT_TRUE(firstConstant == SpecializationConstant(firstConstant));

        PipelineStateDescriptorForDraw first;
        first.m_pipelineLayoutDescriptor = m_layout;
        first.m_specializationData = { firstConstant };
        PipelineStateDescriptorForDraw second = first;
        second.m_specializationData = { secondConstant };
        EXPECT_FALSE(second == first) << "a cache would hand one constant's pipeline state to the other";
    }

    TEST_F(PipelineStateDescriptorTest, LayoutsAndFunctionsCompareByIdentity)
    {
        const Ptr<PipelineLayoutDescriptor> equalLayout = FinalizedLayout();
        // Fatal on purpose: the equal descriptor hashes expected below depend on the two layouts
        // hashing alike.
        ASSERT_EQ(equalLayout->GetHash(), m_layout->GetHash());

        PipelineStateDescriptorForDispatch dispatch;
        dispatch.m_pipelineLayoutDescriptor = m_layout;
        dispatch.m_computeFunction = new TestShaderStageFunction(ShaderStage::Compute, 7);
        // The copy shares the compute function pointer, leaving the layout object as the only
        // difference.
        PipelineStateDescriptorForDispatch twin = dispatch;
        twin.m_pipelineLayoutDescriptor = equalLayout;
        EXPECT_EQ(twin.GetHash(), dispatch.GetHash());
        EXPECT_FALSE(twin == dispatch);
        // The base compares only the type and the constants.
        EXPECT_TRUE(static_cast<const PipelineStateDescriptor&>(twin) == static_cast<const PipelineStateDescriptor&>(dispatch));

        PipelineStateDescriptorForRayTracing rayTracing;
        rayTracing.m_pipelineLayoutDescriptor = m_layout;
        rayTracing.m_rayTracingFunction = new TestShaderStageFunction(ShaderStage::RayTracing, 7);
        PipelineStateDescriptorForRayTracing otherFunction = rayTracing;
        // Same stage and same value 7, but a new object, so the hash matches while equality fails.
        otherFunction.m_rayTracingFunction = new TestShaderStageFunction(ShaderStage::RayTracing, 7);
        EXPECT_EQ(otherFunction.GetHash(), rayTracing.GetHash());
        EXPECT_FALSE(otherFunction == rayTracing);
        EXPECT_TRUE(PipelineStateDescriptorForRayTracing(rayTracing) == rayTracing);
        // Neither descriptor has constants, so the pipeline type alone decides this.
        EXPECT_FALSE(static_cast<const PipelineStateDescriptor&>(rayTracing) == static_cast<const PipelineStateDescriptor&>(dispatch));

        PipelineStateDescriptorForDraw draw;
        draw.m_pipelineLayoutDescriptor = m_layout;
        PipelineStateDescriptorForDraw otherStates = draw;
        otherStates.m_renderStates.m_depthStencilState.m_depth.m_enable = 0;
        EXPECT_FALSE(otherStates == draw);
    }

    TEST_F(PipelineStateDescriptorTest, HashingWithoutLayoutOrComputeFunctionAsserts)
    {
        // Must exist before the GetHash calls so that it can record their asserts.
        VqTest::RecordingTrace trace;
        PipelineStateDescriptorForDispatch dispatch;
        // Layout and compute function are both null here, yet only the layout message is expected,
        // so the layout check has to end the call before the function is examined.
        dispatch.GetHash();
        dispatch.m_pipelineLayoutDescriptor = m_layout;
        dispatch.GetHash();
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Pipeline layout descriptor is null.", "Compute function is null." }));
    }
} // namespace
