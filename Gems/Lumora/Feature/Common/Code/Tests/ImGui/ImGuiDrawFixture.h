/*
 * Brings up what an ImGui pass needs to render in a test and takes it down in the opposite order.
 * SetUp makes the shader findable first, then starts the image, buffer, dynamic-draw and pass
 * systems and last the ImGui component. A test then calls MakePass, which initialises a pass
 * against these systems and also keeps a reference to it. TearDown drops those references before
 * it stops anything the passes use.
 */
#pragma once
// ImGui passes that initialise completely: the ImGui shader built in memory
// and found by its product path, over a running test renderer with the image,
// buffer and dynamic-draw systems a pass draws with.

#include "ImGuiPassFixture.h"

#include <Tests/RPI/ShaderRuntimeTestFixture.h>

#include <Lumora/RPI.Public/DynamicDraw/DynamicDrawSystem.h>
#include <Lumora/RPI.Public/Image/ImageSystem.h>
#include <Lumora/RPI.Public/Shader/ShaderVariantAsyncLoader.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <RPI/RunningBufferSystem.h>

#include <memory>
#include <vector>

namespace ImGuiTest
{
    class ImGuiDrawTest : public RpiTest::ShaderRuntimeTest
    {
    protected:
        // Length of the shader's texture array. Slot 0 goes to the font atlas, which leaves 15 for
        // user textures.
        static constexpr uint32_t TextureCount = 16;

        void SetUp() override
        {
            // The shader system's loader waits this long between rounds, and once more before it shuts down.
            r_ShaderVariantAsyncLoader_ServiceLoopDelayOverride_ms = 5;
            ShaderRuntimeTest::SetUp();
            m_shaderAsset = ImGuiShader();
            // A pass finds its shader by this path, so the entry must be there before MakePass. A
            // test can register the same id under another path to make the lookup fail.
            m_catalog->AddAt(m_shaderAsset.GetId(), VQ::Render::ImGuiPass::ShaderPath, (m_folder / "imgui.vqshader").string(),
                VQ::RPI::ShaderAsset::RTTI_Type());
            VQ::RPI::ImageSystem::GetAssetHandlers(m_imageHandlers);
            m_images.Init({});
            m_buffers = std::make_unique<VqTest::Rpi::RunningBufferSystem>();
            VQ::RPI::DynamicDrawSystemDescriptor descriptor;
            // 65536 is enough for the short hand-made lists; a test that uploads more has to
            // restart this system with a bigger pool.
            descriptor.m_dynamicBufferPoolSize = 1 << 16;
            m_dynamicDraw.Init(descriptor);
            m_passSystem.Init();
            m_system.Activate();
            // Drops what start-up reported, so that tests can compare the trace with exactly what
            // the pass reports.
            m_trace.Clear();
        }
        void TearDown() override
        {
            // Pointers held in a test's body are gone by now, so this releases the remaining
            // references while the systems still run.
            m_passes.clear();
            m_system.Deactivate();
            m_passSystem.Shutdown();
            ImGui::SetCurrentContext(nullptr);
            m_dynamicDraw.Shutdown();
            m_buffers.reset();
            m_images.Shutdown();
            for (auto& handler : m_imageHandlers)
            {
                // The manager knows the handlers by raw pointer, so they are unregistered before
                // the vector that owns them is cleared.
                VQ::Data::AssetManager::Instance().UnregisterHandler(handler.get());
            }
            m_imageHandlers.clear();
            m_shaderAsset.Reset();
            ShaderRuntimeTest::TearDown();
            r_ShaderVariantAsyncLoader_ServiceLoopDelayOverride_ms = 0;
        }

        //! The ImGui shader's one supervariant: its pass group at binding slot 4 holds the texture array and the projection.
        VQ::Data::Asset<VQ::RPI::ShaderAsset> ImGuiShader()
        {
            using namespace VQ::RHI;
            auto layout = ShaderResourceGroupLayout::Create();
            layout->SetName(VQ::Name("ImGuiPassSrg"));
            layout->SetBindingSlot(4);
            layout->AddShaderInput(
                ShaderInputImageDescriptor(VQ::Name("m_textures"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, TextureCount, 0, 0));
            // 64 bytes are a 4 by 4 matrix of floats.
            layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("m_projectionMatrix"), 0, 64, 1, 0));
            VQ::RPI::ShaderAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetName(VQ::Name("imgui"));
            creator.SetDrawListName(VQ::Name("imgui"));
            const VQ::RPI::ShaderOptionGroup::LayoutPtr options = Layout({});
            // The layout comes as a pointer to const, while the creator takes a mutable one, hence
            // the cast.
            creator.SetShaderOptionGroupLayout(
                VQStd::intrusive_ptr<VQ::RPI::ShaderOptionGroupLayout>(const_cast<VQ::RPI::ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
            AddSupervariant(creator, "", { layout }, { ShaderStage::Vertex, ShaderStage::Fragment });
            EXPECT_TRUE(creator.EndAPI());
            VQ::Data::Asset<VQ::RPI::ShaderAsset> asset;
            EXPECT_TRUE(creator.End(asset));
            return asset;
        }

        // The stored reference keeps the pass alive after the caller drops its own; a test that
        // wants the pass gone must clear m_passes too.
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> MakePass(const char* name)
        {
            VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = CreateImGuiPass(name, false);
            BuildAndInitialize(*pass, m_passSystem);
            m_passes.push_back(pass);
            return pass;
        }

        VQ::Data::Asset<VQ::RPI::ShaderAsset> m_shaderAsset;
        VQStd::vector<std::unique_ptr<VQ::Data::AssetHandler>> m_imageHandlers;
        VQ::RPI::ImageSystem m_images;
        std::unique_ptr<VqTest::Rpi::RunningBufferSystem> m_buffers;
        VQ::RPI::DynamicDrawSystem m_dynamicDraw;
        VQ::RPI::PassSystem m_passSystem;
        VQ::Render::ImGuiSystemComponent m_system;
        std::vector<VQ::RPI::Ptr<VQ::Render::ImGuiPass>> m_passes;
    };
} // namespace ImGuiTest
