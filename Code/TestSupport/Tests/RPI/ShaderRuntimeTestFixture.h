#pragma once
// Shader assets built in memory over a running test renderer with one device
// and a pipeline-state cache, and a shader system whose instance databases
// serve the runtime shaders, resource groups and pools under test.

#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RPI.Public/Shader/ShaderSystem.h>

#include <RHI/TestRhiEnvironment.h>

#include <memory>

namespace RpiTest
{
    class ShaderRuntimeTest : public ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            m_rhi = std::make_unique<VqTest::Rhi::TestRhiEnvironment>(1);
            m_rhi->System().SetPipelineStateCache(VQ::RHI::PipelineStateCache::Create(1));
            // Made here, after the fixture's members: a test's own variant finder registers before the system's loader.
            m_system = std::make_unique<ShaderSystem>();
            m_system->Init();
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_system.reset();
            m_rhi.reset();
            ShaderAssetTest::TearDown();
        }

        //! The compute shader with which attachment readbacks decompose multisampled images, built in memory;
        //! a readback finds it once the catalog knows it under "shaders/decomposemsimage.vqshader".
        //! Under a fresh id unless one is given (a listener may wait at the id before the asset exists).
        VQ::Data::Asset<ShaderAsset> ReadbackDecomposeShader(const VQ::Data::AssetId& id = VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0))
        {
            auto layout = VQ::RHI::ShaderResourceGroupLayout::Create();
            layout->SetName(VQ::Name("DecomposeSrg"));
            layout->SetBindingSlot(1);
            layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
                VQ::Name("m_msImage"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2DMultisample, 1, 0, 1));
            layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
                VQ::Name("m_outputImage"), VQ::RHI::ShaderInputImageAccess::ReadWrite, VQ::RHI::ShaderInputImageType::Image2DArray, 1, 1, 1));
            return OneGroupShader(id, "DecomposeMsImage", Layout({ Bool("o_unused", 0, 0) }), layout, { VQ::RHI::ShaderStage::Compute });
        }

        //! The shader with which the attachment preview pass draws, built in memory: a pass group at slot 4 with the
        //! single- and multisampled image inputs and the colour range, and the option choosing between them. The pass
        //! finds it once the catalog knows it under "shaders/imagepreview.vqshader".
        VQ::Data::Asset<ShaderAsset> ImagePreviewShader()
        {
            auto layout = VQ::RHI::ShaderResourceGroupLayout::Create();
            layout->SetName(VQ::Name("PreviewSrg"));
            layout->SetBindingSlot(4);
            layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
                VQ::Name("m_image"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 1, 0, 1));
            layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
                VQ::Name("m_msImage"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2DMultisample, 1, 1, 1));
            layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_colorRangeMinMax"), 0, 8, 0, 0));
            return OneGroupShader(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), "ImagePreview",
                Layout({ Enum("o_imageType", 0, 0, { "ImageType::Image2d", "ImageType::Image2dMs" }) }), layout,
                { VQ::RHI::ShaderStage::Vertex, VQ::RHI::ShaderStage::Fragment });
        }

        //! A ready shader for the test back end with one supervariant holding the one group, over the stages.
        VQ::Data::Asset<ShaderAsset> OneGroupShader(const VQ::Data::AssetId& id, const char* name, const ShaderOptionGroup::LayoutPtr& options,
            const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& group, std::initializer_list<VQ::RHI::ShaderStage> stages)
        {
            ShaderAssetCreator creator;
            creator.Begin(id);
            creator.SetName(VQ::Name(name));
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
            AddSupervariant(creator, "", { group }, stages);
            EXPECT_TRUE(creator.EndAPI());
            VQ::Data::Asset<ShaderAsset> shader;
            EXPECT_TRUE(creator.End(shader));
            return shader;
        }

        std::unique_ptr<VqTest::Rhi::TestRhiEnvironment> m_rhi;
        std::unique_ptr<ShaderSystem> m_system;
    };
} // namespace RpiTest
