#include "PassSystemTestFixture.h"
#include "../TestPipelineSystem.h"
#include "../TestWindow.h"

#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/SwapChainPass.h>
#include <Lumora/RPI.Public/WindowContext.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>

#include <RHI/TestDevice.h>

namespace RpiTest
{
    namespace
    {
        //! A 640 x 480 window with its context, and swap-chain passes made from a template with the "PipelineOutput" slot.
        class SwapChainPassTest : public PassSystemTest
        {
        protected:
            void SetUp() override
            {
                PassSystemTest::SetUp();
                m_context = std::make_shared<WindowContext>();
                m_context->Initialize(m_rhi.Device(0), m_handle);
            }
            void TearDown() override
            {
                m_context->Shutdown();
                PassSystemTest::TearDown();
            }

            Ptr<SwapChainPass> MakeSwapChainPass(PassSlotType slotType = PassSlotType::InputOutput)
            {
                auto passTemplate = MakeTemplate("SwapChainTemplate", "ParentPass");
                passTemplate->m_slots = { MakeSlot("PipelineOutput", slotType) };
                Ptr<SwapChainPass> pass = new SwapChainPass(MakeDescriptor("Window", passTemplate), m_context.get(), ViewType::Default);
                m_passSystem.GetRootPass()->AddChild(Ptr<Pass>(pass.get()));
                BuildAndInitialize(*pass);
                return pass;
            }

            TestPipelineSystem m_pipelineSystem;
            int m_windowObject = 0;
            VqFramework::NativeWindowHandle m_handle = &m_windowObject;
            TestWindow m_window{ m_handle };
            std::shared_ptr<WindowContext> m_context;
        };

        class DatabaseBuilder final : public VQ::RHI::FrameGraphBuilder
        {
        public:
            VQ::RHI::FrameGraphAttachmentDatabase& GetAttachmentDatabase() override { return m_database; }
            VQ::RHI::ResultCode ImportScopeProducer(VQ::RHI::ScopeProducer&) override { return VQ::RHI::ResultCode::Success; }

            VQ::RHI::FrameGraphAttachmentDatabase m_database;
        };
    } // namespace

    TEST_F(SwapChainPassTest, EachFrameImportsTheSwapChainUnlessTheWindowIsMinimised)
    {
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        const VQ::Name id = m_context->GetSwapChainAttachmentId();
        {
            DatabaseBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            pass->FrameEnd();
            EXPECT_TRUE(builder.m_database.IsAttachmentValid(id));
        }
        pass->OnWindowMinimized();
        {
            DatabaseBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            pass->FrameEnd();
            EXPECT_FALSE(builder.m_database.IsAttachmentValid(id));
        }
    }

    TEST_F(SwapChainPassTest, AtTheWindowsResolutionThePipelineRendersStraightIntoTheSwapChain)
    {
        auto passTemplate = MakeTemplate("Unbuilt", "ParentPass");
        Ptr<SwapChainPass> unbuilt = new SwapChainPass(MakeDescriptor("Unbuilt", passTemplate), m_context.get(), ViewType::Default);
        EXPECT_EQ(unbuilt->GetSwapChainFormat(), VQ::RHI::Format::Unknown);

        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        const PassAttachmentBinding* output = pass->FindAttachmentBinding(VQ::Name("PipelineOutput"));
        ASSERT_NE(output, nullptr);
        ASSERT_NE(output->m_attachment, nullptr);
        EXPECT_EQ(output->m_attachment->GetAttachmentId(), m_context->GetSwapChainAttachmentId());
        EXPECT_EQ(output->m_attachment->m_descriptor.m_imageDescriptor.m_size.m_width, 640u);
        EXPECT_EQ(pass->GetSwapChainFormat(), VQ::RHI::Format::R8G8B8A8_UNORM);
        EXPECT_EQ(pass->FindAttachmentBinding(VQ::Name("SwapChainOutput")), nullptr);
        EXPECT_EQ(pass->GetScissor().m_maxX, 640);
        EXPECT_EQ(pass->GetViewport().m_maxY, 480.0f);
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    TEST_F(SwapChainPassTest, ALowerRenderResolutionGetsItsOwnOutputAndAsksForTheCopyPass)
    {
        m_window.SetRenderResolution(VqFramework::WindowSize{ 320, 240 });
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        const PassAttachmentBinding* output = pass->FindAttachmentBinding(VQ::Name("PipelineOutput"));
        const PassAttachmentBinding* swapChain = pass->FindAttachmentBinding(VQ::Name("SwapChainOutput"));
        ASSERT_NE(output, nullptr);
        ASSERT_NE(swapChain, nullptr);
        ASSERT_NE(output->m_attachment, nullptr);
        ASSERT_NE(swapChain->m_attachment, nullptr);
        EXPECT_EQ(output->m_attachment->m_descriptor.m_imageDescriptor.m_size.m_width, 320u);
        EXPECT_EQ(output->m_attachment->m_lifetime, VQ::RHI::AttachmentLifetimeType::Transient);
        EXPECT_EQ(output->m_attachment->GetAttachmentId(), VQ::Name("Root.Window.PipelineOutput"));
        EXPECT_EQ(swapChain->m_attachment->m_descriptor.m_imageDescriptor.m_size.m_width, 640u);
        EXPECT_EQ(swapChain->m_slotType, PassSlotType::Output);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "SwapChainPass: Render pipeline requires 'CopyToSwapChain' pass with 'Output' slot to support swapchain resize" });
    }

    TEST_F(SwapChainPassTest, ATemplateWithoutAnInputOutputPipelineOutputIsReported)
    {
        MakeSwapChainPass(PassSlotType::Output);
        const std::vector<std::string> asserts = m_trace.Asserts();
        ASSERT_FALSE(asserts.empty());
        EXPECT_EQ(asserts[0], "PassTemplate used to create SwapChainPass must have an InputOutput called PipelineOutput");
    }

    TEST_F(SwapChainPassTest, APassSystemFindsAWindowsSwapChainPassOnlyDirectlyUnderTheRoot)
    {
        EXPECT_EQ(m_passSystem.FindSwapChainPass(m_handle), nullptr);
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        EXPECT_EQ(m_passSystem.FindSwapChainPass(m_handle), pass.get());
        int otherWindow = 0;
        EXPECT_EQ(m_passSystem.FindSwapChainPass(&otherWindow), nullptr);
        pass->RemoveFromParent();
        EXPECT_EQ(m_passSystem.FindSwapChainPass(m_handle), nullptr);
    }

    TEST_F(SwapChainPassTest, AMinimisedWindowIgnoresResizesUntilRestored)
    {
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        pass->OnWindowMinimized();
        pass->OnWindowResized(800, 600);
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::NoQueue);
        pass->OnWindowRestored();
        pass->OnWindowResized(800, 600);
        EXPECT_NE(pass->GetQueueState(), PassQueueState::NoQueue);
    }
} // namespace RpiTest
