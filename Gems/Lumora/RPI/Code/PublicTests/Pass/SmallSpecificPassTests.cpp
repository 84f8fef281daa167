/*
 * Puts four small pass types (clear, full-screen resolve, render-to-texture and selector) through
 * the pass system and checks the bindings, viewport and queue state they end up with. Apart from
 * the resolve, which is created directly, each test fills a template, makes a pass of it with
 * AddPass and calls ProcessQueuedChanges, which builds and initialises it; bindings and
 * attachments are read after that. A setter may only queue work, so such a test processes the
 * queue again before it looks at the result. Frames are run by hand with a null builder, and
 * misuse shows up as the asserts and errors that m_trace has collected.
 */
#include "PassSystemTestFixture.h"
#include <RHI/TestFrameGraphBuilders.h>
#include "RecordingReadback.h"

#include <Lumora/RPI.Public/Pass/SlowClearPass.h>
#include <Lumora/RPI.Public/Pass/Specific/MSAAResolveFullScreenPass.h>
#include <Lumora/RPI.Public/Pass/Specific/RenderToTexturePass.h>
#include <Lumora/RPI.Public/Pass/Specific/SelectorPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Reflect/Pass/SlowClearPassData.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>

namespace RpiTest
{
    namespace
    {
        using NullBuilder = VqTest::Rhi::NullFrameGraphBuilder;

        //! Remembers the viewport and scissor its parent handed it.
        class ViewportPass final : public Pass
        {
        public:
            VQ_CLASS_ALLOCATOR(ViewportPass, VQ::SystemAllocator)
            static Ptr<Pass> Create(const PassDescriptor& descriptor) { return new ViewportPass(descriptor); }
            // Static because the pass system creates the child from a template and the test never
            // holds the instance. The values stay until the next frame of such a pass overwrites
            // them.
            static inline VQ::RHI::Viewport s_viewport;
            static inline VQ::RHI::Scissor s_scissor;

        private:
            using Pass::Pass;
            void FrameBeginInternal(FramePrepareParams params) override
            {
                s_viewport = params.m_viewportState;
                s_scissor = params.m_scissorState;
            }
        };

        class SmallSpecificPassTest : public PassSystemTest
        {
        protected:
            // Runs one frame of a single pass, outside any pipeline. The params carry the
            // builder's address, so the builder has to live until FrameEnd has returned.
            static void Frame(Pass& pass)
            {
                NullBuilder builder;
                pass.FrameBegin(Pass::FramePrepareParams(&builder));
                pass.FrameEnd();
            }

            // Copies the four components into a vector, so that one EXPECT_EQ compares the whole
            // colour. It reads the float member of the clear value directly, so it suits bindings
            // cleared with a float vector.
            static VQStd::vector<float> Color(const PassAttachmentBinding& binding)
            {
                const auto& value = binding.m_unifiedScopeDesc.m_loadStoreAction.m_clearValue.m_vector4Float;
                return { value[0], value[1], value[2], value[3] };
            }
        };
    } // namespace

    TEST_F(SmallSpecificPassTest, ASlowClearPassGivesItsSlotTheClearValueAtEachInitialization)
    {
        auto passTemplate = MakeTemplate("ClearTemplate", "SlowClearPass");
        passTemplate->m_slots = { MakeSlot("Target", PassSlotType::InputOutput, VQ::RHI::ScopeAttachmentUsage::RenderTarget, true) };
        passTemplate->m_imageAttachments = { MakeImage("Image", 8, 8) };
        // "This" names the pass itself as the source, so the slot is bound to the image the
        // template declares rather than to one of another pass.
        passTemplate->m_connections = { MakeConnection("Target", "This", "Image") };
        auto data = std::make_shared<SlowClearPassData>();
        data->m_clearValue = VQ::RHI::ClearValue::CreateVector4Float(0, 0, 0, 1);
        passTemplate->m_passData = data;
        Ptr<Pass> pass = AddPass(passTemplate, "Clear");
        ASSERT_TRUE(pass);
        m_passSystem.ProcessQueuedChanges();
        ASSERT_EQ(pass->GetInputOutputCount(), 1u);
        EXPECT_EQ(Color(pass->GetInputOutputBinding(0)), (VQStd::vector<float>{ 0, 0, 0, 1 }));
        EXPECT_EQ(pass->GetInputOutputBinding(0).m_unifiedScopeDesc.m_loadStoreAction.m_loadAction, VQ::RHI::AttachmentLoadAction::Clear);

        auto& clear = static_cast<SlowClearPass&>(*pass);
        // The setter changes the pass's own value; the binding keeps the old colour until the
        // queue is processed. Here that is 0, 0, 0, 1 before the update and 1, 0, 0, 1 after it.
        clear.SetClearValue(1, 0, 0, 1);
        EXPECT_EQ(Color(pass->GetInputOutputBinding(0)), (VQStd::vector<float>{ 0, 0, 0, 1 })) << "not before the next initialisation";
        pass->QueueForInitialization();
        m_passSystem.ProcessQueuedChanges();
        EXPECT_EQ(Color(pass->GetInputOutputBinding(0)), (VQStd::vector<float>{ 1, 0, 0, 1 }));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SmallSpecificPassTest, AClearValueSetOnARunningSlowClearPassReachesItsSlotAtTheNextUpdate)
    {
        // A pipeline that runs on is never initialised again by itself: a colour kept for an initialisation nobody
        // asks for would never be cleared to, while the host was told nothing.
        auto passTemplate = MakeTemplate("ClearTemplate", "SlowClearPass");
        passTemplate->m_slots = { MakeSlot("Target", PassSlotType::InputOutput, VQ::RHI::ScopeAttachmentUsage::RenderTarget, true) };
        passTemplate->m_imageAttachments = { MakeImage("Image", 8, 8) };
        passTemplate->m_connections = { MakeConnection("Target", "This", "Image") };
        Ptr<Pass> pass = AddPass(passTemplate, "Clear");
        ASSERT_TRUE(pass);
        m_passSystem.ProcessQueuedChanges();
        ASSERT_EQ(pass->GetInputOutputCount(), 1u);
        // One frame is run first, so that the colour changes on a pass that is already in use and
        // not on one still waiting for its first initialization.
        Frame(*pass);

        auto& clear = static_cast<SlowClearPass&>(*pass);
        // Two values arrive before a single update and the last one wins: the slot goes to blue,
        // 0, 0, 1, 1, and green never reaches it. QueueForInitialization is deliberately not
        // called, since the setter has to bring the update about.
        clear.SetClearValue(0, 1, 0, 1);
        clear.SetClearValue(0, 0, 1, 1);
        m_passSystem.ProcessQueuedChanges();
        EXPECT_EQ(Color(pass->GetInputOutputBinding(0)), (VQStd::vector<float>{ 0, 0, 1, 1 }));
        // The update must leave nothing queued, otherwise the pass would be initialised over and
        // over.
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::NoQueue);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SmallSpecificPassTest, ASlowClearPassWithoutInputOutputOrDataIsReportedOnlyForTheSlot)
    {
        // The template has neither slots nor pass data. The missing slot is an assert, while the
        // missing data just leaves the clear value at its default.
        auto passTemplate = MakeTemplate("BareClear", "SlowClearPass");
        Ptr<Pass> pass = AddPass(passTemplate, "Clear");
        ASSERT_TRUE(pass);
        m_passSystem.ProcessQueuedChanges();
        // The whole list is compared, so a second assert, for instance about the data, would fail
        // the test as well.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "SlowClearPass: Missing InputOutput binding!" });
        EXPECT_EQ(static_cast<SlowClearPass&>(*pass).GetClearValue(), VQ::RHI::ClearValue());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(SmallSpecificPassTest, AFullScreenResolveRunsOnlyInAMultisampledPipeline)
    {
        // The pass is enabled when its own switch is on and the pipeline has more than one sample:
        // 1 sample with the switch on gives false, 2 and 4 give true, and 4 with the switch off
        // gives false again.
        const struct
        {
            uint16_t samples;
            bool ownSwitch;
            bool enabled;
        } cases[] = { { 1, true, false }, { 4, true, true }, { 2, true, true }, { 4, false, false } };
        for (const auto& c : cases)
        {
            RenderPipelineDescriptor descriptor;
            descriptor.m_name = "Msaa" + std::to_string(c.samples);
            descriptor.m_renderSettings.m_multisampleState.m_samples = c.samples;
            const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
            ASSERT_TRUE(pipeline);
            Ptr<MSAAResolveFullScreenPass> pass = MSAAResolveFullScreenPass::Create(PassDescriptor(VQ::Name("Resolve")));
            pass->SetRenderPipeline(pipeline.get());
            pass->SetEnabled(c.ownSwitch);
            EXPECT_EQ(pass->IsEnabled(), c.enabled) << c.samples << " samples";
            // The pass was given a plain pointer, so it is detached before the pipeline goes away
            // at the end of the round.
            pass->SetRenderPipeline(nullptr);
        }
        // Without a pipeline there is no sample count to go by, and the pass counts as disabled
        // although nobody switched it off.
        Ptr<MSAAResolveFullScreenPass> alone = MSAAResolveFullScreenPass::Create(PassDescriptor(VQ::Name("Alone")));
        EXPECT_FALSE(alone->IsEnabled());
        EXPECT_STREQ(alone->RTTI_GetTypeName(), "RPI::MSAAResolveFullScreenPass");
    }

    TEST_F(SmallSpecificPassTest, ARenderToTexturePassMakesItsTargetAndResizesItOnRebuild)
    {
        // The creator and the child template have to be registered before AddPass, because the
        // request refers to the template by name and the template to its class by name.
        m_passSystem.AddPassCreator(VQ::Name("ViewportPass"), &ViewportPass::Create);
        ASSERT_TRUE(m_passSystem.AddPassTemplate(VQ::Name("ChildTemplate"), MakeTemplate("ChildTemplate", "ViewportPass")));
        auto passTemplate = MakeTemplate("TextureTemplate", "RenderToTexturePass");
        passTemplate->AddPassRequest(MakeRequest("Child", "ChildTemplate"));
        Ptr<Pass> pass = AddPass(passTemplate, "Texture");
        ASSERT_TRUE(pass);
        m_passSystem.ProcessQueuedChanges();
        auto& texture = static_cast<RenderToTexturePass&>(*pass);

        // Without pass data the target has the defaults, but viewport and scissor are only set by a resize.
        ASSERT_TRUE(texture.GetOutputAttachment());
        // This refers into the current attachment. The checks after the resize fetch the
        // attachment again instead of using this reference, because the rebuild may have replaced
        // it.
        const VQ::RHI::ImageDescriptor& image = texture.GetOutputAttachment()->m_descriptor.m_imageDescriptor;
        EXPECT_EQ(image.m_size.m_width, 256u);
        EXPECT_EQ(image.m_size.m_height, 256u);
        EXPECT_EQ(image.m_format, VQ::RHI::Format::R8G8B8A8_UNORM);
        // Masking with the expected bits lets the target carry further bind flags without failing
        // the check.
        EXPECT_EQ(static_cast<uint32_t>(image.m_bindFlags) & 69u, 69u);
        EXPECT_EQ(image.m_mipLevels, 1u);
        EXPECT_EQ(image.m_arraySize, 1u);
        EXPECT_EQ(texture.GetOutputAttachment()->m_name, VQ::Name("RenderTarget"));
        // The id is the pass's path followed by the attachment's name, so targets of the same name
        // in passes with different paths get different ids.
        EXPECT_EQ(texture.GetOutputAttachment()->GetAttachmentId(), VQ::Name(std::string(pass->GetPathName().GetCStr()) + ".RenderTarget"));
        ASSERT_EQ(pass->GetOutputCount(), 1u);
        EXPECT_EQ(pass->GetOutputBinding(0).m_name, VQ::Name("Output"));
        EXPECT_EQ(pass->GetOutputBinding(0).m_attachment, texture.GetOutputAttachment());
        EXPECT_EQ(texture.GetViewport().m_maxX, 0.0f);
        EXPECT_EQ(texture.GetScissor().m_maxX, VQ::RHI::Scissor::DefaultScissorMax);

        // A size past the signed range of a scissor edge clips nothing rather than wrapping to a negative edge.
        texture.ResizeOutput(0x80000000u, 0xFFFFFFFFu);
        // 0x80000000 is 2147483648, one more than a signed 32-bit edge can hold, and 0xFFFFFFFF
        // would turn into -1. Both edges fall back to the default maximum.
        EXPECT_EQ(texture.GetScissor().m_maxX, VQ::RHI::Scissor::DefaultScissorMax);
        EXPECT_EQ(texture.GetScissor().m_maxY, VQ::RHI::Scissor::DefaultScissorMax);
        // The viewport edge is a float and 2147483648 is a power of two, so it is held exactly and
        // needs no such limit.
        EXPECT_EQ(texture.GetViewport().m_maxX, 2147483648.0f);

        // The queue has not been processed since the oversized request, so this size replaces it
        // before an image is built. Viewport and scissor follow at once, while the image gets its
        // 640 x 480 in the rebuild that is now queued.
        texture.ResizeOutput(640, 480);
        EXPECT_EQ(texture.GetScissor().m_maxX, 640);
        EXPECT_EQ(texture.GetScissor().m_maxY, 480);
        EXPECT_EQ(texture.GetViewport().m_maxX, 640.0f);
        EXPECT_EQ(texture.GetViewport().m_maxY, 480.0f);
        EXPECT_EQ(texture.GetViewport().m_maxZ, 1.0f);
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);
        m_passSystem.ProcessQueuedChanges();
        EXPECT_EQ(texture.GetOutputAttachment()->m_descriptor.m_imageDescriptor.m_size.m_width, 640u);
        EXPECT_EQ(texture.GetOutputAttachment()->m_descriptor.m_imageDescriptor.m_size.m_height, 480u);

        // The frame of the parent reaches the child, which stores what it was handed; the statics
        // therefore show the resized viewport and not the one from construction.
        Frame(*pass);
        EXPECT_EQ(ViewportPass::s_viewport.m_maxX, 640.0f);
        EXPECT_EQ(ViewportPass::s_scissor.m_maxY, 480);

        auto readback = std::make_shared<RecordingReadback>();
        texture.ReadbackOutput(readback);
        EXPECT_EQ(readback->m_attachment, texture.GetOutputAttachment().get());
        // The readback is named after the attachment's id, an underscore and the name of the pass,
        // here "Texture".
        EXPECT_EQ(readback->m_name, std::string(texture.GetOutputAttachment()->GetAttachmentId().GetCStr()) + "_Texture");
        EXPECT_FALSE(readback->m_hadMips);
        Frame(*pass);
        EXPECT_EQ(readback->m_frameBegins, 1);
        Frame(*pass);
        EXPECT_EQ(readback->m_frameBegins, 1) << "a readback runs once";

        // The new pass is neither added to the tree nor built here, so its size, viewport and
        // scissor must come from the data carried over by Recreate.
        const Ptr<ParentPass> again = texture.Recreate();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->RTTI_GetType(), RenderToTexturePass::RTTI_Type());
        EXPECT_EQ(again->GetName(), VQ::Name("Texture"));
        // The pipeline recreates its root this way (a reloaded template): the new pass renders at the size the host set.
        auto& recreated = static_cast<RenderToTexturePass&>(*again);
        EXPECT_EQ(recreated.GetRenderToTexturePassData().m_outputWidth, 640u);
        EXPECT_EQ(recreated.GetRenderToTexturePassData().m_outputHeight, 480u);
        EXPECT_EQ(recreated.GetViewport().m_maxX, 640.0f);
        EXPECT_EQ(recreated.GetScissor().m_maxY, 480);
    }

    TEST_F(SmallSpecificPassTest, ASelectorPassHandsOnTheChosenInputAndReportsBadChoices)
    {
        auto passTemplate = MakeTemplate("SelectorTemplate", "SelectorPass");
        // Inputs and outputs are mixed on purpose, since the selector numbers them separately:
        // input 0 is X and 1 is Y, output 0 is A and 1 is B.
        passTemplate->m_slots = { MakeSlot("X", PassSlotType::Input), MakeSlot("A", PassSlotType::Output), MakeSlot("Y", PassSlotType::Input),
            MakeSlot("B", PassSlotType::Output) };
        passTemplate->m_imageAttachments = { MakeImage("ImageX", 4, 4), MakeImage("ImageY", 4, 4) };
        passTemplate->m_connections = { MakeConnection("X", "This", "ImageX"), MakeConnection("Y", "This", "ImageY") };
        Ptr<Pass> pass = AddPass(passTemplate, "Selector");
        ASSERT_TRUE(pass);
        m_passSystem.ProcessQueuedChanges();
        auto& selector = static_cast<SelectorPass&>(*pass);
        // Entry i is the input that output i hands on. Untouched, each output takes the input of
        // its own index.
        EXPECT_EQ(selector.GetConnections(), (VQStd::vector<uint32_t>{ 0, 1 }));
        const Ptr<PassAttachment> x = pass->FindOwnedAttachment(VQ::Name("ImageX"));
        const Ptr<PassAttachment> y = pass->FindOwnedAttachment(VQ::Name("ImageY"));
        ASSERT_TRUE(x && y);
        EXPECT_EQ(pass->GetOutputBinding(0).m_attachment, x);
        EXPECT_EQ(pass->GetOutputBinding(1).m_attachment, y);

        // The input comes first, then the output: Y now feeds A, and B keeps Y, which gives 1, 1.
        // One input may serve several outputs.
        selector.Connect(1, 0);
        m_passSystem.ProcessQueuedChanges();
        EXPECT_EQ(selector.GetConnections(), (VQStd::vector<uint32_t>{ 1, 1 }));
        EXPECT_EQ(pass->FindAttachmentBinding(VQ::Name("A"))->m_attachment, pass->FindOwnedAttachment(VQ::Name("ImageY")));
        EXPECT_TRUE(m_trace.Asserts().empty());

        selector.Connect(0, 5);
        selector.Connect(7, 1);
        // Both names are unknown, yet one message is expected, the one for the output: it is
        // looked up first and ends the call.
        selector.Connect(VQ::Name("Nope"), VQ::Name("Missing"));
        selector.Connect(VQ::Name("Missing"), VQ::Name("B"));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "outputSlotIndex 5 doesn't exist", "inputSlotIndex 7 doesn't exist",
                                         "Can't find output slot Missing", "Can't find input slot Missing" }));
        // A refused choice changes neither the connections nor the queue state, so it causes no
        // needless rebuild.
        EXPECT_EQ(selector.GetConnections(), (VQStd::vector<uint32_t>{ 1, 1 }));
        EXPECT_EQ(pass->GetQueueState(), PassQueueState::NoQueue);

        // The names resolve to input 0 and output 1, so 1, 1 becomes 1, 0. The list changes at
        // once, before the queue is processed.
        selector.Connect(VQ::Name("X"), VQ::Name("B"));
        EXPECT_EQ(selector.GetConnections(), (VQStd::vector<uint32_t>{ 1, 0 }));
    }
} // namespace RpiTest
