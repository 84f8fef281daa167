/*
 * Builds one shader with the option o_fog, a scene, and a pipeline whose raster pass takes the
 * shader's draw list tag, then takes them apart after the test. SetUp links them in order: the
 * shader's tag goes to the pass, the pass goes under the pipeline's root, and the pipeline goes
 * into the scene. Ready makes a context on its own, without a dynamic draw system, and reads the
 * shader and scene from the members, so it can be called only once SetUp has run.
 */
#pragma once
// The world of the dynamic draw tests: a shader with one option over the test
// renderer, and a scene whose one pipeline has a raster pass drawing the
// shader's draw list, so that contexts can be made ready against it.

#include <Tests/RPI/SceneTestSupport.h>
#include <Tests/RPI/ShaderRuntimeTestFixture.h>

#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawContext.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace RpiTest
{
    using namespace VQ::RPI;

    class DynamicDrawContextTest : public RpiTest::ShaderRuntimeTest
    {
    protected:
        void SetUp() override
        {
            ShaderRuntimeTest::SetUp();
            m_asset = Shader(Layout({ Bool("o_fog", 0, 0) }));
            m_shader = VQ::RPI::Shader::FindOrCreate(m_asset);
            ASSERT_TRUE(m_shader);
            // Made before the scene and released after it in TearDown, so it spans the scene's
            // whole life.
            m_factory = std::make_unique<RpiTest::TestFeatureProcessorFactory>();
            SceneDescriptor sceneDescriptor;
            sceneDescriptor.m_nameId = VQ::Name("Main");
            m_scene = Scene::CreateScene(sceneDescriptor);
            RenderPipelineDescriptor pipelineDescriptor;
            pipelineDescriptor.m_name = "Pipeline";
            pipelineDescriptor.m_materialPipelineTag = "Forward";
            m_pipeline = RenderPipeline::CreateRenderPipeline(pipelineDescriptor);
            m_raster = RasterPass::Create(PassDescriptor(VQ::Name("Forward")));
            m_raster->SetDrawListTag(m_shader->GetDrawListTag());
            m_raster->SetRenderAttachmentConfiguration({});
            m_pipeline->GetRootPass()->AddChild(m_raster.get());
            m_scene->AddRenderPipeline(m_pipeline);
            // Drops what the set-up itself traced, so that a test compares only the messages its
            // own calls cause.
            m_trace.Clear();
        }
        void TearDown() override
        {
            // Undoes SetUp backwards: the pipeline leaves the scene by its id while both still
            // exist, and the shader instance goes before the asset it was made from.
            m_scene->RemoveRenderPipeline(m_pipeline->GetId());
            m_raster = nullptr;
            m_pipeline.reset();
            m_scene.reset();
            m_factory.reset();
            m_shader = nullptr;
            m_asset.Reset();
            ShaderRuntimeTest::TearDown();
        }

        //! Initialised on the root variant, drawing into the scene, with the options given.
        VQStd::intrusive_ptr<DynamicDrawContext> Ready(DynamicDrawContext::DrawStateOptions options = DynamicDrawContext::DrawStateOptions{ 0 })
        {
            VQStd::intrusive_ptr<DynamicDrawContext> context(new DynamicDrawContext());
            context->InitShader(m_shader);
            context->InitVertexFormat({ { "POSITION", VQ::RHI::Format::R32G32B32_FLOAT }, { "COLOR", VQ::RHI::Format::R8G8B8A8_UNORM } });
            // Options have to be given before EndInit. The default of 0 asks for none.
            context->AddDrawStateOptions(options);
            context->SetOutputScope(m_scene.get());
            context->EndInit();
            EXPECT_TRUE(context->IsReady());
            return context;
        }

        int CountWarnings(const std::string& text) const
        {
            // Counts warnings equal to the whole text, final newline included; one that merely
            // contains the text does not count.
            const auto warnings = m_trace.Warnings();
            return static_cast<int>(std::count(warnings.begin(), warnings.end(), text));
        }

        VQ::Data::Asset<ShaderAsset> m_asset;
        VQ::Data::Instance<VQ::RPI::Shader> m_shader;
        std::unique_ptr<RpiTest::TestFeatureProcessorFactory> m_factory;
        ScenePtr m_scene;
        RenderPipelinePtr m_pipeline;
        Ptr<RasterPass> m_raster;
        RpiTest::RecordingVariantFinder m_finder;
    };

} // namespace RpiTest
