/*
 * Follows a swap-chain pass as its window is resized, minimised, restored or loses its context,
 * and checks which image the pipeline renders into. The test window supplies size and render
 * resolution, the context supplies the swap chain, and the pass chooses between them when it is
 * built: straight into the swap chain, or into an output of its own plus a copy pass. A change
 * therefore takes three steps in order: set the window, notify the pass directly or over the
 * notification bus, then build. Simple cases hang a lone pass under the system's root, while cases
 * about the copy pass use a whole pipeline whose root is the swap-chain pass.
 */
#include "PassSystemTestFixture.h"
#include "RecordingReadback.h"
#include <RHI/TestFrameGraphBuilders.h>
#include "../TestPipelineSystem.h"
#include "../TestWindow.h"

#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/Pass/SwapChainPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/WindowContext.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>

#include <RHI/TestDevice.h>
#include <Tests/Common/PoisonFreedMemory.h>

namespace RpiTest
{
    namespace
    {
        //! A 640 x 480 window with its context, and swap-chain passes made from a template with the "PipelineOutput" slot.
        class SwapChainPassTest : public PassSystemTest
        {
        protected:
            // The base fixture is set up first because the context is initialised with its device;
            // TearDown goes the other way round, so the context is shut down before the base
            // fixture is.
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

            // Returns a pass that is already built and has nothing queued. The build looks at the
            // window's render resolution, so a test that wants another one must set it before
            // calling this.
            Ptr<SwapChainPass> MakeSwapChainPass(PassSlotType slotType = PassSlotType::InputOutput)
            {
                auto passTemplate = MakeTemplate("SwapChainTemplate", "ParentPass");
                passTemplate->m_slots = { MakeSlot("PipelineOutput", slotType) };
                Ptr<SwapChainPass> pass = new SwapChainPass(MakeDescriptor("Window", passTemplate), m_context.get(), ViewType::Default);
                // The pass joins the root before it is built, so that its path, and with it the
                // ids of the attachments it creates, start with "Root.Window".
                m_passSystem.GetRootPass()->AddChild(Ptr<Pass>(pass.get()));
                BuildAndInitialize(*pass);
                return pass;
            }

            TestPipelineSystem m_pipelineSystem;
            // Its address serves as the window handle; the value plays no part.
            int m_windowObject = 0;
            VqFramework::NativeWindowHandle m_handle = &m_windowObject;
            // Members are initialised in the order they are declared, so the handle has to stand
            // above the window that takes it.
            TestWindow m_window{ m_handle };
            std::shared_ptr<WindowContext> m_context;
        };

        using DatabaseBuilder = VqTest::Rhi::NullFrameGraphBuilder;
    } // namespace

    TEST_F(SwapChainPassTest, EachFrameImportsTheSwapChainUnlessTheWindowIsMinimised)
    {
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        const VQ::Name id = m_context->GetSwapChainAttachmentId();
        {
            // Each frame has a builder of its own and so starts with an empty database; an import
            // from the first frame cannot be mistaken for one in the second.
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
            // The frame still runs while the window is minimised, but the swap chain's attachment
            // is not brought into it.
            EXPECT_FALSE(builder.m_database.IsAttachmentValid(id));
        }
    }

    TEST_F(SwapChainPassTest, APassOutlivingItsWindowContextNoLongerReachesIt)
    {
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        // The recreated pass takes over the context of the first one without passing through
        // MakeSwapChainPass, so it has to learn of the context's end as well.
        Ptr<ParentPass> recreated = pass->Recreate();
        // The id is read while the context is still initialised, since the last check needs it
        // after the context is gone.
        const VQ::Name id = m_context->GetSwapChainAttachmentId();
        // Must be in place before the context is released: memory just freed often still holds its
        // old values, and a pass reading through a dangling pointer could pass the checks by luck.
        const VqTest::ScopedFreedMemoryPoison poison;
        m_context->Shutdown();
        // The assignment lets go of the old context. The new one is never initialised here, but
        // TearDown needs an object to shut down.
        m_context = std::make_shared<WindowContext>();
        for (SwapChainPass* outliving : { pass.get(), static_cast<SwapChainPass*>(recreated.get()) })
        {
            EXPECT_EQ(outliving->GetWindowContext(), nullptr);
            EXPECT_EQ(outliving->GetWindowHandle(), nullptr);
        }
        // The window still tells the pass of its changes; it rebuilds and frames with nothing to render into.
        m_window.SetRenderResolution(VqFramework::WindowSize{ 320, 240 });
        pass->OnWindowResized(320, 240);
        // Building without a context must work too, as a resize notice can still arrive after the
        // context has ended.
        BuildAndInitialize(*pass);
        DatabaseBuilder builder;
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        pass->FrameEnd();
        EXPECT_FALSE(builder.m_database.IsAttachmentValid(id));
    }

    TEST_F(SwapChainPassTest, AtTheWindowsResolutionThePipelineRendersStraightIntoTheSwapChain)
    {
        auto passTemplate = MakeTemplate("Unbuilt", "ParentPass");
        // This pass is neither added to the tree nor built. Its swap-chain format stays Unknown
        // until a build has bound the swap chain.
        Ptr<SwapChainPass> unbuilt = new SwapChainPass(MakeDescriptor("Unbuilt", passTemplate), m_context.get(), ViewType::Default);
        EXPECT_EQ(unbuilt->GetSwapChainFormat(), VQ::RHI::Format::Unknown);

        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        const PassAttachmentBinding* output = pass->FindAttachmentBinding(VQ::Name("PipelineOutput"));
        ASSERT_NE(output, nullptr);
        ASSERT_NE(output->m_attachment, nullptr);
        // Equal ids show that the slot is bound to the swap chain itself and not to an image of
        // the same size.
        EXPECT_EQ(output->m_attachment->GetAttachmentId(), m_context->GetSwapChainAttachmentId());
        EXPECT_EQ(output->m_attachment->m_descriptor.m_imageDescriptor.m_size.m_width, 640u);
        EXPECT_EQ(pass->GetSwapChainFormat(), VQ::RHI::Format::R8G8B8A8_UNORM);
        // The second slot exists only for a separate output, so it must be absent here.
        EXPECT_EQ(pass->FindAttachmentBinding(VQ::Name("SwapChainOutput")), nullptr);
        EXPECT_EQ(pass->GetScissor().m_maxX, 640);
        EXPECT_EQ(pass->GetViewport().m_maxY, 480.0f);
        EXPECT_TRUE(m_trace.Asserts().empty());
        // No copy is needed in this case, so the lack of a copy pass must not be reported.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    TEST_F(SwapChainPassTest, ALowerRenderResolutionGetsItsOwnOutputAndAsksForTheCopyPass)
    {
        // 320 x 240 differs from the 640 x 480 of the swap chain, so the build makes a separate
        // output. It is set before the pass is made, because that call builds it.
        m_window.SetRenderResolution(VqFramework::WindowSize{ 320, 240 });
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        const PassAttachmentBinding* output = pass->FindAttachmentBinding(VQ::Name("PipelineOutput"));
        const PassAttachmentBinding* swapChain = pass->FindAttachmentBinding(VQ::Name("SwapChainOutput"));
        ASSERT_NE(output, nullptr);
        ASSERT_NE(swapChain, nullptr);
        ASSERT_NE(output->m_attachment, nullptr);
        ASSERT_NE(swapChain->m_attachment, nullptr);
        EXPECT_EQ(output->m_attachment->m_descriptor.m_imageDescriptor.m_size.m_width, 320u);
        // The pass's own output is a transient image, named after its path and slot, while the
        // swap chain moves to the second slot.
        EXPECT_EQ(output->m_attachment->m_lifetime, VQ::RHI::AttachmentLifetimeType::Transient);
        EXPECT_EQ(output->m_attachment->GetAttachmentId(), VQ::Name("Root.Window.PipelineOutput"));
        EXPECT_EQ(swapChain->m_attachment->m_descriptor.m_imageDescriptor.m_size.m_width, 640u);
        // The template declares only PipelineOutput; the pass itself adds this slot.
        EXPECT_EQ(swapChain->m_slotType, PassSlotType::Output);
        // The pass belongs to no pipeline and so finds no copy pass. It reports this as an error
        // but still finishes the build with both outputs bound.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "SwapChainPass: Render pipeline requires 'CopyToSwapChain' pass with 'Output' slot to support swapchain resize" });
    }

    TEST_F(SwapChainPassTest, APassOutsideAnyPipelineLeavesAnotherPipelinesCopyPassAlone)
    {
        // The copy pass of another window's pipeline writes that window's swap chain: a pass of no pipeline has no
        // copy pass of its own, and must not take that one over.
        auto copyTemplate = MakeTemplate("CopyTemplate", "ParentPass");
        copyTemplate->m_slots = { MakeSlot("Output", PassSlotType::Output) };
        ASSERT_TRUE(m_passSystem.AddPassTemplate(copyTemplate->m_name, copyTemplate));
        auto rootTemplate = MakeTemplate("OtherRoot", "ParentPass");
        rootTemplate->m_passRequests = { MakeRequest("CopyToSwapChain", "CopyTemplate") };
        ASSERT_TRUE(m_passSystem.AddPassTemplate(rootTemplate->m_name, rootTemplate));
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Other";
        descriptor.m_rootPassTemplate = "OtherRoot";
        const RenderPipelinePtr other = RenderPipeline::CreateRenderPipeline(descriptor);
        ASSERT_TRUE(other);
        m_passSystem.AddRenderPipeline(other.get());
        // The other pipeline's tree has to be built before its copy pass can be found.
        other->GetPassTree().ProcessQueuedChanges();
        Pass* copy = m_passSystem.FindFirstPass(PassFilter::CreateWithPassName(VQ::Name("CopyToSwapChain"), other.get()));
        ASSERT_NE(copy, nullptr);
        // Switched off beforehand, so that a pass wrongly taking it over would give itself away by
        // switching it on.
        copy->SetEnabled(false);

        m_window.SetRenderResolution(VqFramework::WindowSize{ 320, 240 });
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        // This is the premise of the test: with no pipeline of its own, the pass has nowhere to
        // look for a copy pass.
        ASSERT_EQ(pass->GetRenderPipeline(), nullptr);
        const PassAttachmentBinding* copyOutput = copy->FindAttachmentBinding(VQ::Name("Output"));
        ASSERT_NE(copyOutput, nullptr);
        EXPECT_FALSE(copy->IsEnabled());
        // A copy pass that is taken over would have its output bound to the swap chain; an empty
        // binding shows it was left alone.
        EXPECT_EQ(copyOutput->m_attachment, nullptr);
        EXPECT_EQ(CountErrors("Render pipeline requires 'CopyToSwapChain' pass with 'Output' slot"), 1u);
        // The system was given a plain pointer, so the pipeline is taken out before the last
        // reference to it goes.
        m_passSystem.RemoveRenderPipeline(other.get());
    }

    // The copy pass serves only a pipeline that renders at a resolution of its own. Once the window's render
    // resolution is the swap chain's again the pipeline renders straight into the swap chain, and a copy the pass
    // switched on would go on running; one the template switches on stays on.
    TEST_F(SwapChainPassTest, ACopyPassSwitchedOnForALowerResolutionIsSwitchedOffWhenItIsNoLongerNeeded)
    {
        auto copyTemplate = MakeTemplate("CopyTemplate", "ParentPass");
        copyTemplate->m_slots = { MakeSlot("Output", PassSlotType::Output) };
        ASSERT_TRUE(m_passSystem.AddPassTemplate(copyTemplate->m_name, copyTemplate));
        for (const bool enabledByTemplate : { false, true })
        {
            // Both root templates stay registered, so each round needs a name of its own; the copy
            // template is shared and registered once above.
            const char* rootName = enabledByTemplate ? "CopyingRoot" : "WindowRoot";
            auto rootTemplate = MakeTemplate(rootName, "ParentPass");
            rootTemplate->m_slots = { MakeSlot("PipelineOutput", PassSlotType::InputOutput) };
            PassRequest copyRequest = MakeRequest("CopyToSwapChain", "CopyTemplate");
            // Decides who owns the switch: off in the template means the swap-chain pass turns the
            // copy on and must turn it off again, on means the copy is not the pass's to turn off.
            copyRequest.m_passEnabled = enabledByTemplate;
            rootTemplate->m_passRequests = { copyRequest };
            ASSERT_TRUE(m_passSystem.AddPassTemplate(rootTemplate->m_name, rootTemplate));
            RenderPipelineDescriptor descriptor;
            descriptor.m_name = rootName;
            descriptor.m_rootPassTemplate = rootName;

            m_window.SetRenderResolution(VqFramework::WindowSize{ 320, 240 });
            const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipelineForWindow(descriptor, *m_context);
            ASSERT_TRUE(pipeline);
            m_passSystem.AddRenderPipeline(pipeline.get());
            pipeline->GetPassTree().ProcessQueuedChanges();
            // Looks the copy pass up on each use, so that no pointer to it is carried across a
            // build.
            const auto copyPass = [&] { return m_passSystem.FindFirstPass(PassFilter::CreateWithPassName(VQ::Name("CopyToSwapChain"), pipeline.get())); };
            ASSERT_NE(copyPass(), nullptr);
            EXPECT_TRUE(copyPass()->IsEnabled()) << "a lower resolution needs the copy";

            struct Step
            {
                uint32_t m_width;
                uint32_t m_height;
                bool m_separate;
            };
            // Starting from the lower resolution, the steps go to the window's size, down again
            // and back. With the copy off in the template it is expected off, on, off; with it on
            // in the template it stays on throughout.
            for (const Step step : { Step{ 640, 480, false }, Step{ 320, 240, true }, Step{ 640, 480, false } })
            {
                // The window takes the new resolution before the notice goes out, so that the
                // build that follows finds the same size the notice named.
                m_window.SetRenderResolution(VqFramework::WindowSize{ step.m_width, step.m_height });
                VqFramework::WindowNotificationBus::Event(
                    m_handle, &VqFramework::WindowNotifications::OnResolutionChanged, step.m_width, step.m_height);
                pipeline->GetPassTree().ProcessQueuedChanges();
                ASSERT_NE(copyPass(), nullptr);
                EXPECT_EQ(copyPass()->IsEnabled(), step.m_separate || enabledByTemplate)
                    << "enabled by template " << enabledByTemplate << ", resolution " << step.m_width;
                // The extra slot comes and goes with the separate output: going back to 640 x 480
                // must remove it, not just leave it unused.
                EXPECT_EQ(pipeline->GetRootPass()->FindAttachmentBinding(VQ::Name("SwapChainOutput")) != nullptr, step.m_separate)
                    << step.m_width;
            }
            m_passSystem.RemoveRenderPipeline(pipeline.get());
        }
        // These pipelines contain a copy pass with an Output slot, so not one of the builds may
        // report it missing.
        EXPECT_EQ(CountErrors("Render pipeline requires 'CopyToSwapChain' pass"), 0u);
    }

    // The resolution goes back to the swap chain's while the window is minimised, and the build it asks for waits
    // for the restore: the copy switched on for the lower resolution goes off then, and the pipeline built again
    // switches it on again when the resolution drops once more.
    TEST_F(SwapChainPassTest, ACopyPassNoLongerNeededWhileMinimisedGoesOffAtTheRestoreAndThePipelinesRebuild)
    {
        auto copyTemplate = MakeTemplate("CopyTemplate", "ParentPass");
        copyTemplate->m_slots = { MakeSlot("Output", PassSlotType::Output) };
        ASSERT_TRUE(m_passSystem.AddPassTemplate(copyTemplate->m_name, copyTemplate));
        auto rootTemplate = MakeTemplate("WindowRoot", "ParentPass");
        rootTemplate->m_slots = { MakeSlot("PipelineOutput", PassSlotType::InputOutput) };
        PassRequest copyRequest = MakeRequest("CopyToSwapChain", "CopyTemplate");
        // Off in the template, so that whenever the copy is found on, the swap-chain pass has
        // switched it on.
        copyRequest.m_passEnabled = false;
        rootTemplate->m_passRequests = { copyRequest };
        ASSERT_TRUE(m_passSystem.AddPassTemplate(rootTemplate->m_name, rootTemplate));
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "WindowRoot";
        descriptor.m_rootPassTemplate = "WindowRoot";

        m_window.SetRenderResolution(VqFramework::WindowSize{ 320, 240 });
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipelineForWindow(descriptor, *m_context);
        ASSERT_TRUE(pipeline);
        m_passSystem.AddRenderPipeline(pipeline.get());
        pipeline->GetPassTree().ProcessQueuedChanges();
        // Googletest's ASSERT macros need a function returning void, so the lambda uses EXPECT and
        // then tests the pointer itself before using it.
        const auto copyOn = [&]
        {
            const Pass* copy = m_passSystem.FindFirstPass(PassFilter::CreateWithPassName(VQ::Name("CopyToSwapChain"), pipeline.get()));
            EXPECT_NE(copy, nullptr);
            return copy && copy->IsEnabled();
        };
        // One complete change of resolution: window, notice, then the queued builds. While the
        // window is minimised the last step leaves the pass as it was.
        const auto resolution = [&](uint32_t width, uint32_t height)
        {
            m_window.SetRenderResolution(VqFramework::WindowSize{ width, height });
            VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnResolutionChanged, width, height);
            pipeline->GetPassTree().ProcessQueuedChanges();
        };
        ASSERT_TRUE(copyOn());

        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowMinimized);
        // The lower resolution is no longer in force, but the build that would switch the copy off
        // is held back, so the copy stays on for now.
        resolution(640, 480);
        EXPECT_TRUE(copyOn()) << "nothing is built while minimised";
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowRestored);
        // The restore only queues the build that was held back; the copy goes off when the queue
        // is processed.
        pipeline->GetPassTree().ProcessQueuedChanges();
        EXPECT_FALSE(copyOn()) << "the copy stays on after the restore";
        EXPECT_EQ(pipeline->GetRootPass()->FindAttachmentBinding(VQ::Name("SwapChainOutput")), nullptr);

        // The whole tree made again from its template, the pass that switched the copy is a new one.
        const Pass* rootBefore = pipeline->GetRootPass().get();
        pipeline->MarkPipelinePassChanges(PipelinePassChangeBits::PassAssetHotReloaded);
        // The resolution drops before the frame starts, so the remade tree is built at 320 x 240
        // and its new root has to switch on a copy pass that the template again left off.
        resolution(320, 240);
        pipeline->OnStartFrame(0.0f);
        ASSERT_NE(pipeline->GetRootPass().get(), rootBefore) << "the tree was not made again";
        EXPECT_TRUE(copyOn());
        // The new root must know by itself that it switched the copy on; what the old root
        // remembered went with it.
        resolution(640, 480);
        EXPECT_FALSE(copyOn()) << "the remade pass leaves the copy on";
        m_passSystem.RemoveRenderPipeline(pipeline.get());
        EXPECT_EQ(CountErrors("Render pipeline requires 'CopyToSwapChain' pass"), 0u);
    }

    TEST_F(SwapChainPassTest, AnEmptyRenderResolutionRendersStraightIntoTheSwapChain)
    {
        // A window that knows no render resolution (yet) answers an empty one: an output of no texels is no output.
        for (const VqFramework::WindowSize resolution : { VqFramework::WindowSize{ 0, 0 }, VqFramework::WindowSize{ 320, 0 } })
        {
            // One empty side is enough. With 320 x 0 the width differs from the swap chain's 640,
            // so a plain comparison of sizes would have asked for a separate output without
            // texels.
            m_window.SetRenderResolution(resolution);
            Ptr<SwapChainPass> pass = MakeSwapChainPass();
            const PassAttachmentBinding* output = pass->FindAttachmentBinding(VQ::Name("PipelineOutput"));
            ASSERT_NE(output, nullptr);
            ASSERT_NE(output->m_attachment, nullptr);
            EXPECT_EQ(output->m_attachment->GetAttachmentId(), m_context->GetSwapChainAttachmentId()) << resolution.m_width;
            EXPECT_EQ(output->m_attachment->m_descriptor.m_imageDescriptor.m_size.m_width, 640u) << resolution.m_width;
            EXPECT_EQ(pass->FindAttachmentBinding(VQ::Name("SwapChainOutput")), nullptr) << resolution.m_width;
            // Takes the pass out again, so that the next round does not add a second one of the
            // same name under the root.
            m_passSystem.GetRootPass()->RemoveChild(Ptr<Pass>(pass.get()));
        }
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    TEST_F(SwapChainPassTest, ATemplateWithoutAnInputOutputPipelineOutputIsReported)
    {
        // The slot has the right name but the wrong type, which shows that the name alone does not
        // satisfy the pass.
        MakeSwapChainPass(PassSlotType::Output);
        const std::vector<std::string> asserts = m_trace.Asserts();
        ASSERT_FALSE(asserts.empty());
        // Only the first assert is compared, since the build that goes on without a proper slot
        // may raise others.
        EXPECT_EQ(asserts[0], "PassTemplate used to create SwapChainPass must have an InputOutput called PipelineOutput");
    }

    TEST_F(SwapChainPassTest, APassSystemFindsAWindowsSwapChainPassOnlyDirectlyUnderTheRoot)
    {
        EXPECT_EQ(m_passSystem.FindSwapChainPass(m_handle), nullptr);
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        EXPECT_EQ(m_passSystem.FindSwapChainPass(m_handle), pass.get());
        // Another variable gives another address and thus a handle that no pass was made for.
        int otherWindow = 0;
        EXPECT_EQ(m_passSystem.FindSwapChainPass(&otherWindow), nullptr);
        // The pass is still alive through the local pointer, so the search fails because it left
        // the root and not because it was destroyed.
        pass->RemoveFromParent();
        EXPECT_EQ(m_passSystem.FindSwapChainPass(m_handle), nullptr);
    }

    TEST_F(SwapChainPassTest, AMinimisedWindowIgnoresResizesUntilRestored)
    {
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        pass->OnWindowMinimized();
        pass->OnWindowResized(800, 600);
        // The resize queues nothing while the window is minimised; the notice is remembered for
        // the restore.
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::NoQueue);
        pass->OnWindowRestored();
        pass->OnWindowResized(800, 600);
        EXPECT_NE(pass->GetQueueState(), PassQueueState::NoQueue);
    }

    TEST_F(SwapChainPassTest, WhatAMinimisedWindowSkippedIsBuiltOnceItIsRestored)
    {
        // Nothing else would rebuild the pass after the restore: it would go on with what it had before the
        // window was minimised, or with the build it skipped.
        enum class Skipped { Resize, Resolution, Build };
        for (const Skipped skipped : { Skipped::Resize, Skipped::Resolution, Skipped::Build })
        {
            // The round before left the window at 800 x 600, so each one starts again from 640 x
            // 480. Otherwise the width of 800 checked at the end would prove nothing.
            m_window.SetSize(640, 480);
            Ptr<SwapChainPass> pass = MakeSwapChainPass();
            pass->OnWindowMinimized();
            // The size changes without a notice; each branch below then uses one of the three ways
            // in which a minimised pass can skip work.
            m_window.SetSize(800, 600);
            if (skipped == Skipped::Resize)
            {
                pass->OnWindowResized(800, 600);
            }
            else if (skipped == Skipped::Resolution)
            {
                pass->OnResolutionChanged(800, 600);
            }
            else
            {
                // What the tree's build batch does with a pass queued for building.
                pass->Reset();
                // No notice is sent in this branch: the build itself is asked for while minimised
                // and skipped, and that alone must make the restore queue another.
                BuildAndInitialize(*pass);
            }
            pass->OnWindowRestored();
            EXPECT_EQ(pass->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization) << static_cast<int>(skipped);
            // Reset and build stand in for processing the queue, and now that the window is
            // restored the build goes through.
            pass->Reset();
            BuildAndInitialize(*pass);
            const PassAttachmentBinding* output = pass->FindAttachmentBinding(VQ::Name("PipelineOutput"));
            ASSERT_NE(output, nullptr);
            ASSERT_NE(output->m_attachment, nullptr) << static_cast<int>(skipped);
            EXPECT_EQ(output->m_attachment->m_descriptor.m_imageDescriptor.m_size.m_width, 800u) << static_cast<int>(skipped);
            m_passSystem.GetRootPass()->RemoveChild(Ptr<Pass>(pass.get()));
        }
        // A restore after nothing was skipped asks for nothing.
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        // Nothing is resized or built between the two calls, so the restore has no work to catch
        // up on and must not cause a rebuild.
        pass->OnWindowMinimized();
        pass->OnWindowRestored();
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::NoQueue);
    }

    TEST_F(SwapChainPassTest, AnXREyesPassTellsTheXRSystemWhichViewEachFrameRendersInto)
    {
        TestXRSystem xr(2);
        // Registered before the context is initialised, because the context makes its swap chains
        // then. The three counted below are the default one and one for each of the two views.
        m_pipelineSystem.m_xrSystem = &xr;
        // The fixture's own context was initialised in SetUp, before there was an XR system, so
        // this test needs another one.
        auto context = std::make_shared<WindowContext>();
        context->Initialize(m_rhi.Device(0), m_handle);
        ASSERT_EQ(context->GetSwapChainsSize(), 3u);

        auto passTemplate = MakeTemplate("SwapChainTemplate", "ParentPass");
        passTemplate->m_slots = { MakeSlot("PipelineOutput", PassSlotType::InputOutput) };
        std::vector<Ptr<SwapChainPass>> passes;
        // The right eye comes before the left on purpose: the expected 1, 0 can then only be the
        // view's own index, not a count of the calls.
        for (ViewType viewType : { ViewType::Default, ViewType::XrRight, ViewType::XrLeft })
        {
            Ptr<SwapChainPass> pass = new SwapChainPass(MakeDescriptor("Eye", passTemplate), context.get(), viewType);
            m_passSystem.GetRootPass()->AddChild(Ptr<Pass>(pass.get()));
            BuildAndInitialize(*pass);
            DatabaseBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            pass->FrameEnd();
            // Each view has an attachment id of its own, so this also shows that the pass imported
            // its own view's image.
            EXPECT_TRUE(builder.m_database.IsAttachmentValid(context->GetSwapChainAttachmentId(viewType)));
            passes.push_back(pass);
        }
        // Three frames ran but two views were acquired: the default view does not involve the XR
        // system.
        EXPECT_EQ(xr.m_acquiredViews, (std::vector<uint32_t>{ 1, 0 }));
        for (const Ptr<SwapChainPass>& pass : passes)
        {
            // The passes leave the tree before the context they were made with is shut down.
            m_passSystem.GetRootPass()->RemoveChild(Ptr<Pass>(pass.get()));
        }
        context->Shutdown();
        // The XR system is a local of this test, while the pipeline system belongs to the fixture
        // and outlives it, so the pointer must not stay behind.
        m_pipelineSystem.m_xrSystem = nullptr;
    }

    TEST_F(SwapChainPassTest, ARebuildAfterAResizeGivesThePipelineTheNewViewportAndScissor)
    {
        auto rootTemplate = MakeTemplate("WindowRoot", "ParentPass");
        rootTemplate->m_slots = { MakeSlot("PipelineOutput", PassSlotType::InputOutput) };
        ASSERT_TRUE(m_passSystem.AddPassTemplate(rootTemplate->m_name, rootTemplate));
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Window";
        descriptor.m_rootPassTemplate = "WindowRoot";
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipelineForWindow(descriptor, *m_context);
        ASSERT_TRUE(pipeline);
        m_passSystem.AddRenderPipeline(pipeline.get());
        // The viewport is already right before the test processes any queued change, which gives
        // the 640 that the resize has to replace.
        EXPECT_EQ(pipeline->GetViewport().m_maxX, 640.0f);

        m_window.SetSize(800, 600);
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 800u, 600u);
        // The notice only queues the rebuild; the pipeline gets its new viewport and scissor when
        // the tree processes it.
        ASSERT_EQ(pipeline->GetRootPass()->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);
        EXPECT_TRUE(pipeline->GetPassTree().ProcessQueuedChanges());
        EXPECT_EQ(pipeline->GetViewport().m_maxX, 800.0f);
        EXPECT_EQ(pipeline->GetScissor().m_maxY, 600);
        m_passSystem.RemoveRenderPipeline(pipeline.get());
    }

    TEST_F(SwapChainPassTest, ASwapChainReadbackJoinsTheFramesOtherReadbacksAndARefusedOneIsNotKept)
    {
        Ptr<SwapChainPass> pass = MakeSwapChainPass();
        auto slot = std::make_shared<RecordingReadback>();
        auto swapChain = std::make_shared<RecordingReadback>();
        // Made with false, this readback turns the request down when it is asked.
        auto refused = std::make_shared<RecordingReadback>(false);
        ASSERT_TRUE(pass->ReadbackAttachment(slot, 0, VQ::Name("PipelineOutput")));
        // This request goes to the same frame as the slot readback above, so it has to be added to
        // the pending ones and not take their place.
        pass->ReadbackSwapChain(swapChain);
        pass->ReadbackSwapChain(refused);
        // The name follows the same pattern as for other readbacks: the attachment's id, an
        // underscore and the name of the pass, "Window".
        EXPECT_EQ(swapChain->m_name, std::string(m_context->GetSwapChainAttachmentId().GetCStr()) + "_Window");
        EXPECT_FALSE(swapChain->m_hadMips);
        // Two frames are run so that a count of 1 says two things: the readback was started, and
        // it was not started again in the second frame.
        for (int frame = 0; frame < 2; ++frame)
        {
            DatabaseBuilder builder;
            pass->FrameBegin(Pass::FramePrepareParams(&builder));
            pass->FrameEnd();
        }
        EXPECT_EQ(slot->m_frameBegins, 1) << "an earlier request of the frame was dropped";
        EXPECT_EQ(swapChain->m_frameBegins, 1) << "a later refused request replaced it";
        EXPECT_EQ(refused->m_frameBegins, 0) << "a refused readback was started";
    }
} // namespace RpiTest
