#pragma once
// A pass system over the test hardware interface, an active ImGui system
// component, and ImGui passes made from a template with ImGui pass data,
// optionally inside a render pipeline of a scene. The shader products are
// not there, so passes initialise without their shader resource group.

#include <ImGui/ImGuiPass.h>
#include <ImGui/ImGuiSystemComponent.h>

#include <Lumora/RPI.Public/Pass/PassSystem.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>

namespace ImGuiTest
{
    //! A pass made from a template whose ImGui pass data asks, or not, for a default pass.
    inline VQ::RPI::Ptr<VQ::Render::ImGuiPass> CreateImGuiPass(const char* name, bool isDefault)
    {
        auto passTemplate = std::make_shared<VQ::RPI::PassTemplate>();
        passTemplate->m_name = VQ::Name("ImGuiTemplate");
        passTemplate->m_passClass = VQ::Name("ImGuiPass");
        auto data = std::make_shared<VQ::Render::ImGuiPassData>();
        data->m_isDefaultPass = isDefault;
        passTemplate->m_passData = data;
        return VQ::Render::ImGuiPass::Create(VQ::RPI::PassDescriptor(VQ::Name(name), passTemplate, nullptr));
    }

    inline void BuildAndInitialize(VQ::Render::ImGuiPass& pass, VQ::RPI::PassSystem& passSystem)
    {
        pass.ManualPipelineBuildAndInitialize();
        // The pass queued itself for building when it was made; the queue holds it until processed.
        passSystem.ProcessQueuedChanges();
    }

    class ImGuiPassTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_passSystem.Init();
            m_system.Activate();
        }
        void TearDown() override
        {
            m_passes.clear();
            if (m_scene)
            {
                m_scene->Deactivate();
                m_scene = nullptr;
            }
            m_pipeline = nullptr;
            m_system.Deactivate();
            m_passSystem.Shutdown();
            ImGui::SetCurrentContext(nullptr);
        }

        //! A built and initialised pass; in a pipeline of an active scene when asked.
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> MakePass(const char* name, bool isDefault, bool inScene = false)
        {
            VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = CreateImGuiPass(name, isDefault);
            if (inScene)
            {
                if (!m_pipeline)
                {
                    VQ::RPI::RenderPipelineDescriptor descriptor;
                    descriptor.m_name = "ImGuiPipeline";
                    m_pipeline = VQ::RPI::RenderPipeline::CreateRenderPipeline(descriptor);
                    m_scene = VQ::RPI::Scene::CreateScene({});
                    m_scene->AddRenderPipeline(m_pipeline);
                    m_scene->Activate();
                }
                m_pipeline->GetRootPass()->AddChild(VQ::RPI::Ptr<VQ::RPI::Pass>(pass.get()), true);
            }
            BuildAndInitialize(*pass, m_passSystem);
            m_passes.push_back(pass);
            return pass;
        }

        VqTest::Rhi::TestRhiEnvironment m_rhi;
        VqTest::RecordingTrace m_trace;
        VQ::RPI::PassSystem m_passSystem;
        VQ::Render::ImGuiSystemComponent m_system;
        VQ::RPI::RenderPipelinePtr m_pipeline;
        VQ::RPI::ScenePtr m_scene;
        std::vector<VQ::RPI::Ptr<VQ::Render::ImGuiPass>> m_passes;
    };
} // namespace ImGuiTest
