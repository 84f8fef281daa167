/*
 * Checks the free helper functions of PipelineUtils: shader lookup by path or id, thread group
 * sizes from shader attributes, view formats for depth and stencil, and pipeline descriptors read
 * from generic assets. The fixture enters shaders built in memory in the asset catalog, which the
 * lookups then search. Much of the checking concerns failure: which message is reported or
 * returned, and what the output parameters hold afterwards.
 */
#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/PipelineUtils.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    class PipelineUtilsTest : public RpiTest::ShaderAssetTest
    {
    protected:
        // The lookups search by the product path, so it has to be the same text that the test
        // passes to them later. The caller keeps the returned reference for as long as it needs
        // the shader.
        VQ::Data::Asset<ShaderAsset> ShaderAt(const char* productPath)
        {
            VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Bool("o_fog", 0, 0) }));
            m_catalog->AddAt(shader.GetId(), productPath, (m_folder / "shader.vqshader").string(), ShaderAsset::RTTI_Type());
            return shader;
        }
    };

    TEST_F(PipelineUtilsTest, WithoutAPipelineSystemOrManagerTheDefaultsAreEmpty)
    {
        // This fixture starts no pipeline system, so each helper has to cope with finding none
        // instead of reading through a null pointer.
        EXPECT_EQ(GetDefaultViewportContext(), nullptr);
        EXPECT_EQ(GetDefaultWindowContext(), nullptr);
        EXPECT_FALSE(IsNullRenderer());
    }

    TEST_F(PipelineUtilsTest, ShaderIdsAreFoundByPathAndUnknownPathsReported)
    {
        const VQ::Data::Asset<ShaderAsset> shader = ShaderAt("shaders/known.vqshader");
        // Drops anything reported while the shader was built, as the successful lookups below are
        // expected to add no error.
        m_trace.Clear();
        for (bool critical : { false, true })
        {
            EXPECT_EQ(GetShaderAssetId("shaders/known.vqshader", critical), shader.GetId());
        }
        EXPECT_TRUE(m_trace.Errors().empty());
        // Comparing the data pointers shows that the lookup hands out the asset already in memory
        // and not a second one.
        EXPECT_EQ(FindShaderAsset("shaders/known.vqshader").Get(), shader.Get());
        EXPECT_EQ(FindCriticalShaderAsset("shaders/known.vqshader").Get(), shader.Get());

        EXPECT_FALSE(GetShaderAssetId("shaders/unknown.vqshader").IsValid());
        EXPECT_EQ(m_trace.Errors().back(), "RPI Utils: Failed to get asset id for shader [shaders/unknown.vqshader]");
        m_trace.Clear();
        EXPECT_FALSE(GetShaderAssetId("shaders/unknown.vqshader", true).IsValid());
        const std::vector<std::string> errors = m_trace.Errors();
        // The next line reads element size() - 2. With a single error that unsigned subtraction
        // would wrap round to a huge index, so the test has to stop here.
        ASSERT_GE(errors.size(), 2u);
        // The critical flag adds a message of its own ahead of the usual one; it does not replace
        // it.
        EXPECT_EQ(errors[errors.size() - 2], "RPI Utils: Could not load critical shader [shaders/unknown.vqshader]");
        EXPECT_EQ(errors.back(), "RPI Utils: Failed to get asset id for shader [shaders/unknown.vqshader]");

        m_trace.Clear();
        // The path passed beside the id does not start a search of its own, and it is not reported
        // either.
        EXPECT_FALSE(FindShaderAsset(VQ::Data::AssetId(), "shaders/none.vqshader").GetData());
        EXPECT_EQ(LoadShader(VQ::Data::AssetId(), "shaders/none.vqshader"), nullptr);
        EXPECT_TRUE(m_trace.Errors().empty()) << "an invalid id is silent";
    }

    TEST_F(PipelineUtilsTest, ComputeThreadCountsComeFromTheNumThreadsAttribute)
    {
        // The fixture's compute stage declares numthreads(8, 4).
        const VQ::Data::Asset<ShaderAsset> shader = ShaderAt("shaders/compute.vqshader");
        uint16_t x = 0;
        uint16_t y = 0;
        uint16_t z = 0;
        // Three outputs are asked for but the attribute has two arguments. The call fails, yet 8
        // and 4 have been written by then, and z keeps the 1 that outputs are reset to.
        NumThreadsOutcome outcome = GetComputeShaderNumThreads(shader, &x, &y, &z);
        ASSERT_FALSE(outcome.IsSuccess());
        EXPECT_EQ(outcome.GetError(), VQStd::string::format("Was expecting at least '3' arguments in attribute 'numthreads' from shader asset '%s'",
                                          shader.GetHint().c_str()));
        EXPECT_EQ(x, 8u);
        EXPECT_EQ(y, 4u);
        EXPECT_EQ(z, 1u);

        // A null pointer lowers the number of arguments required: with x and y alone, the two that
        // are declared suffice.
        EXPECT_TRUE(GetComputeShaderNumThreads(shader, &x, &y, nullptr).IsSuccess()) << "no z asked for";
        VQ::RHI::DispatchDirect dispatch;
        // The dispatch overload asks for all three counts, so it fails on the same attribute and
        // leaves 8 and 1 in the dispatch.
        EXPECT_FALSE(GetComputeShaderNumThreads(shader, dispatch).IsSuccess());
        EXPECT_EQ(dispatch.m_threadsPerGroupX, 8u);
        EXPECT_EQ(dispatch.m_threadsPerGroupZ, 1u);

        // x still holds 8 from the calls above, so the 1 found below can only come from this call.
        outcome = GetComputeShaderNumThreads(shader, VQ::Name("groupsize"), &x, nullptr, nullptr);
        ASSERT_FALSE(outcome.IsSuccess());
        EXPECT_EQ(outcome.GetError(), VQStd::string::format("Couldn't find attribute 'groupsize' in shader asset '%s'", shader.GetHint().c_str()));
        EXPECT_EQ(x, 1u) << "reset before the lookup";
    }

    // Cut to 16 bits, 65537 threads would become a group of 1 and -1 one of 65535: such a count is refused.
    TEST_F(PipelineUtilsTest, AThreadCountThatDoesNotFitSixteenBitsIsRefused)
    {
        const VQ::Data::Asset<ShaderAsset> shader = ShaderAt("shaders/compute.vqshader");
        struct Case
        {
            const char* m_attribute;
            size_t m_badIndex;
            uint16_t m_x;
        };
        // Arguments are handled in order. In the wide case argument 0 is good and x becomes 8
        // before argument 1 is refused; in the negative case argument 0 is itself refused, and x
        // stays at its reset value 1.
        const Case cases[] = { { "numthreads_wide", 1, 8 }, { "numthreads_negative", 0, 1 } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_attribute);
            // Starting from 0 makes the reset visible: a 1 afterwards was written by the call.
            uint16_t x = 0;
            uint16_t y = 0;
            const NumThreadsOutcome outcome = GetComputeShaderNumThreads(shader, VQ::Name(c.m_attribute), &x, &y, nullptr);
            ASSERT_FALSE(outcome.IsSuccess());
            EXPECT_EQ(outcome.GetError(),
                VQStd::string::format("Was expecting argument '%zu' in attribute '%s' to fit an unsigned 16-bit count from shader asset '%s'",
                    c.m_badIndex, c.m_attribute, shader.GetHint().c_str()));
            EXPECT_EQ(x, c.m_x);
            EXPECT_EQ(y, 1u) << "the refused count is not written";
        }
    }

    // A group of 0 threads fits 16 bits but is no group: the number of groups of a dispatch is its threads divided by it.
    TEST_F(PipelineUtilsTest, AThreadCountOfZeroIsRefused)
    {
        const VQ::Data::Asset<ShaderAsset> shader = ShaderAt("shaders/compute.vqshader");
        VQ::RHI::DispatchDirect dispatch;
        // The outputs point straight into the dispatch. After the refusal it holds 8 from argument
        // 0 and the reset value 1 for argument 1, so neither field is a zero divisor.
        const NumThreadsOutcome outcome = GetComputeShaderNumThreads(shader, VQ::Name("numthreads_zero"), &dispatch.m_threadsPerGroupX,
            &dispatch.m_threadsPerGroupY, nullptr);
        ASSERT_FALSE(outcome.IsSuccess());
        EXPECT_EQ(outcome.GetError(),
            VQStd::string::format("Was expecting argument '1' in attribute 'numthreads_zero' to be at least 1 from shader asset '%s'",
                shader.GetHint().c_str()));
        EXPECT_EQ(dispatch.m_threadsPerGroupX, 8u);
        EXPECT_EQ(dispatch.m_threadsPerGroupY, 1u) << "the refused count is not written";
    }

    TEST_F(PipelineUtilsTest, ADepthOrStencilAspectHasItsOwnViewFormat)
    {
        using VQ::RHI::Format;
        using VQ::RHI::ImageAspect;
        struct Case
        {
            Format m_format;
            ImageAspect m_aspect;
            Format m_expected;
        };
        // The first four rows ask a combined format for its depth or stencil part and get a format
        // for that part alone. The last three return unchanged: a colour aspect, a format with
        // depth only, and one with neither.
        const Case cases[] = {
            { Format::D24_UNORM_S8_UINT, ImageAspect::Depth, Format::R32_UINT },
            { Format::D32_FLOAT_S8X24_UINT, ImageAspect::Depth, Format::R32_FLOAT },
            { Format::D16_UNORM_S8_UINT, ImageAspect::Depth, Format::R16_UNORM },
            { Format::D32_FLOAT_S8X24_UINT, ImageAspect::Stencil, Format::R8_UINT },
            { Format::D24_UNORM_S8_UINT, ImageAspect::Color, Format::D24_UNORM_S8_UINT },
            { Format::D32_FLOAT, ImageAspect::Depth, Format::D32_FLOAT },
            { Format::R8G8B8A8_UNORM, ImageAspect::Stencil, Format::R8G8B8A8_UNORM },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(FindFormatForAspect(c.m_format, c.m_aspect), c.m_expected) << static_cast<int>(c.m_format);
        }
    }

    TEST_F(PipelineUtilsTest, APipelineDescriptorIsReadFromAGenericAssetWithANameSuffix)
    {
        // Leaves the asset manager when it goes.
        auto anyHandler = std::make_unique<AnyAssetHandler>();
        // Both the handler and the catalog are registered for the type before the first asset of
        // that type is created.
        VQ::Data::AssetManager::Instance().RegisterHandler(anyHandler.get(), AnyAsset::RTTI_Type());
        VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, AnyAsset::RTTI_Type());
        RenderPipelineDescriptor stored;
        stored.m_name = "MainPipeline";
        stored.m_rootPassTemplate = "MainPipelineTemplate";
        VQ::Data::Asset<AnyAsset> asset;
        ASSERT_TRUE(AnyAssetCreator::CreateAnyAsset(VQStd::any(stored), VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), asset));
        // The asset is made in memory and never loaded, so it has to be marked ready by hand
        // before it is looked up by id.
        asset->SetReady();
        const std::optional<RenderPipelineDescriptor> loaded = GetRenderPipelineDescriptorFromAsset(asset.GetId(), "_XR");
        ASSERT_TRUE(loaded.has_value());
        // The suffix is appended to the stored name, "MainPipeline" plus "_XR", while the other
        // fields come through as stored.
        EXPECT_EQ(loaded->m_name, "MainPipeline_XR");
        EXPECT_EQ(loaded->m_rootPassTemplate, "MainPipelineTemplate");

        VQ::Data::Asset<AnyAsset> other;
        // A generic asset can hold any type; this one holds an int, so it is found but cannot be
        // read as a descriptor.
        ASSERT_TRUE(AnyAssetCreator::CreateAnyAsset(VQStd::any(7), VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), other));
        other->SetReady();
        m_trace.Clear();
        EXPECT_FALSE(GetRenderPipelineDescriptorFromAsset(other.GetId()).has_value());
        EXPECT_EQ(m_trace.Errors().back(), "RPIUtils: Invalid render pipeline descriptor from asset " + std::string(other.GetId().ToString().c_str()));
        EXPECT_FALSE(GetRenderPipelineDescriptorFromAsset(VQStd::string("pipelines/unknown.vqasset")).has_value());
        // Both assets are let go while the handler for their type is still registered.
        asset = {};
        other = {};
    }
} // namespace
