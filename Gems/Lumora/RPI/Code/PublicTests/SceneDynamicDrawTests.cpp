#include "DynamicDraw/DynamicDrawFixture.h"

#include <Lumora/RPI.Public/Buffer/BufferSystem.h>
#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawSystem.h>
#include <Lumora/RPI.Public/View.h>

#include <VqFramework/Scene/SceneSystemComponent.h>

#include <Tests/RPI/RunningBufferSystem.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using namespace VQ::RPI;

    struct Vertex
    {
        float m_position[3];
        uint8_t m_color[4];
    };
    const Vertex Triangle[3] = { { { 0, 0, 0 }, { 255, 0, 0, 255 } }, { { 1, 0, 0 }, { 0, 255, 0, 255 } }, { { 0, 1, 0 }, { 0, 0, 255, 255 } } };

    //! The scene of the dynamic draw fixture, with a running dynamic draw service and a camera on its pipeline.
    class SceneDynamicDrawTest : public RpiTest::DynamicDrawContextTest
    {
    protected:
        void SetUp() override
        {
            DynamicDrawContextTest::SetUp();
            // Its products go back to handlers that delete them.
            m_buffers = std::make_unique<VqTest::Rpi::RunningBufferSystem>();
            DynamicDrawSystemDescriptor descriptor;
            descriptor.m_dynamicBufferPoolSize = 4096;
            m_system.Init(descriptor);
            m_camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
            // The forward pass draws for the camera's tag from now on; applying that change makes the tag's views.
            m_raster->SetPipelineViewTag(VQ::Name("MainCamera"));
            m_pipeline->UpdatePasses();
            m_pipeline->SetPersistentView(VQ::Name("MainCamera"), m_camera);
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_scene->Deactivate();
            m_camera.reset();
            m_system.Shutdown();
            m_buffers.reset();
            DynamicDrawContextTest::TearDown();
        }

        std::unique_ptr<VqTest::Rpi::RunningBufferSystem> m_buffers;
        DynamicDrawSystem m_system;
        //! Culling asks the scene system for the scene's entity context, as every host has one.
        VqFramework::SceneSystemComponent m_sceneSystem;
        ViewPtr m_camera;
    };
} // namespace

TEST_F(SceneDynamicDrawTest, AnActivatedSceneHandsItsViewsToTheDynamicDrawServiceWhileItPreparesTheRender)
{
    VQ::RHI::Ptr<DynamicDrawContext> context = m_system.CreateDynamicDrawContext();
    context->InitShader(m_shader);
    context->InitVertexFormat({ { "POSITION", VQ::RHI::Format::R32G32B32_FLOAT }, { "COLOR", VQ::RHI::Format::R8G8B8A8_UNORM } });
    context->SetOutputScope(m_scene.get());
    context->EndInit();
    ASSERT_TRUE(context->IsReady());

    m_scene->Activate();
    context->DrawLinear(Triangle, 3, context->NewDrawSrg());
    m_scene->PrepareRender(VQ::RHI::JobPolicy::Serial, 0.0f);
    EXPECT_EQ(m_camera->GetDrawList(m_shader->GetDrawListTag()).size(), 1u) << "the context's draw reached the camera";

    EXPECT_TRUE(m_trace.Asserts().empty());
}
