/*
 * Checks the pass that draws a copied attachment into a corner of a pipeline's output.
 * PreviewImageAttachmentForPass links a source pass's attachment, a copy and the output;
 * CompileFrame then imports images under the ids the preview reports and runs it from FrameBegin
 * to CompileResources; Submits records the command list and returns the draws. They have to be
 * called in that order, since each uses what the one before has set up. The shader is built in
 * SetUp but is not yet in the catalog under the path the pass looks for, so each test decides if
 * and when the pass can find it.
 */
#include "PassSystemTestFixture.h"
#include "RecordingReadback.h"
#include <Tests/RPI/ShaderRuntimeTestFixture.h>

#include <Lumora/RPI.Public/Pass/Specific/ImageAttachmentCopy.h>
#include <Lumora/RPI.Public/Pass/Specific/ImageAttachmentPreviewPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RHI/FrameGraphExecuteContext.h>

#include <RHI/TestFrameGraphRun.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestQuery.h>

#include <algorithm>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RHI::ImageDescriptor;

        //! A pipeline whose root writes a 1920 x 1080 "Target", and Root > Pipeline > Source, whose binding 2 is "A".
        //! The preview shader is built, and found by the pass once a test publishes it.
        class ImageAttachmentPreviewPassTest : public PassSystemTestOn<ShaderRuntimeTest>
        {
        protected:
            // The root template has to be registered before the pipeline is created, because the
            // descriptor refers to it by name only. The preview pass comes last and is initialised
            // while its shader cannot be found yet.
            void SetUp() override
            {
                PassSystemTestOn<ShaderRuntimeTest>::SetUp();
                m_previewShader = ImagePreviewShader();
                auto root = MakeTemplate("PreviewRoot", "ParentPass");
                root->AddSlot(MakeSlot("Color", PassSlotType::Output));
                root->AddImageAttachment(MakeImage("Target", 1920, 1080));
                // "This" makes the root connect its output slot to its own "Target", so output
                // binding 0 of the root has an attachment for the preview to draw into.
                root->AddOutputConnection(MakeConnection("Color", "This", "Target"));
                m_passSystem.AddPassTemplate(root->m_name, root);
                RenderPipelineDescriptor descriptor;
                descriptor.m_name = "Output";
                descriptor.m_rootPassTemplate = "PreviewRoot";
                m_outputPipeline = RenderPipeline::CreateRenderPipeline(descriptor);
                m_preview = ImageAttachmentPreviewPass::Create(PassDescriptor(VQ::Name("Preview")));
                BuildAndInitialize(*m_preview);
            }
            // Passes, pipeline and shader are let go before the base fixture takes down the
            // systems they were made with.
            void TearDown() override
            {
                m_preview = nullptr;
                m_source = nullptr;
                m_sourceRoot = nullptr;
                m_sourceParent = nullptr;
                m_outputPipeline = nullptr;
                m_previewShader.Reset();
                PassSystemTestOn<ShaderRuntimeTest>::TearDown();
            }

            //! The catalog learns the preview shader's product path, as when the asset processor has made it.
            void PublishPreviewShader()
            {
                // The pass finds its shader by this path, not by id. Adding the same id under
                // another path is how a test moves the shader away from it, and calling this
                // brings it back.
                m_catalog->AddAt(m_previewShader.GetId(), "shaders/imagepreview.vqshader", (m_folder / "imagepreview.vqshader").string(),
                    ShaderAsset::RTTI_Type());
            }

            //! The submits of the preview's command list over both kinds.
            std::vector<std::string> Submits()
            {
                VqTest::Rhi::TestCommandList commandList;
                // One submit index for each image kind: 0 for Image2d and 1 for Image2dMs. A draw
                // is therefore recognised by its kind in the text, as "Submit 0" or "Submit 1".
                commandList.SetSubmitRange({ 0, 2 });
                VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
                descriptor.m_commandList = &commandList;
                m_preview->BuildCommandList(VQ::RHI::FrameGraphExecuteContext(descriptor));
                std::vector<std::string> submits;
                // The search is tied to position 0, so it keeps calls that begin with "Submit" and
                // leaves out others of the same list, such as "DrawSrg 4".
                std::copy_if(commandList.m_calls.begin(), commandList.m_calls.end(), std::back_inserter(submits),
                    [](const std::string& call) { return call.rfind("Submit", 0) == 0; });
                return submits;
            }

            // Builds Root > Pipeline > Source anew and replaces the tree of an earlier call, so
            // attachments taken from SourceA before that call must not be used after it.
            void MakeSource(const ImageDescriptor& image)
            {
                auto passTemplate = MakeTemplate("SourceTemplate", "TestPass");
                // The order of the slots counts: two inputs come first so that "A" is binding 2.
                // That index appears in the copy's name, "A_2_Preview", and in SourceA.
                passTemplate->m_slots = { MakeSlot("S0", PassSlotType::Input), MakeSlot("S1", PassSlotType::Input),
                    MakeSlot("A", PassSlotType::InputOutput) };
                // The 1 x 1 size is a placeholder that the next statement overwrites with the
                // caller's whole descriptor, array size and sample count included.
                PassImageAttachmentDesc a = MakeImage("A", 1, 1);
                a.m_imageDescriptor = image;
                passTemplate->m_imageAttachments = { MakeImage("S0", 8, 8), MakeImage("S1", 8, 8), a };
                for (const char* name : { "S0", "S1", "A" })
                {
                    // Each slot is connected to the attachment of the same name that the pass
                    // owns, so all three bindings have an attachment once the tree is built.
                    passTemplate->m_connections.push_back(MakeConnection(name, "This", name));
                }
                m_sourceRoot = TestRootPass::Create("Root");
                m_sourceParent = TestParentPass::Create("Pipeline");
                m_source = TestPass::Create(MakeDescriptor("Source", passTemplate));
                m_sourceRoot->AddChild(Ptr<Pass>(m_sourceParent.get()));
                m_sourceParent->AddChild(Ptr<Pass>(m_source.get()), true);
                // Building from the root gives the attachment its full path,
                // "Root.Pipeline.Source.A", which the tests expect in ids and warnings.
                BuildAndInitialize(*m_sourceRoot);
            }

            // Needs MakeSource first. The 2 is the place of "A" in the slot list there and has to
            // change with it.
            const PassAttachment* SourceA() const { return m_source->GetAttachmentBindings()[2].m_attachment.get(); }

            //! One frame of the preview over a previewed image and an output of the given descriptions, up to its compile.
            void CompileFrame(VqTest::Rhi::TestFrameGraphRun& frame, ImageDescriptor previewed, ImageDescriptor output)
            {
                // Both ids come from the preview, so a preview must have been asked for and have
                // an output: the output attachment is dereferenced without a check. The copy scope
                // does not run here; the image imported under the preview's id takes the place of
                // the one it would make.
                for (auto [id, descriptor] : { std::make_pair(m_preview->GetImageAttachmentId(), previewed),
                         std::make_pair(m_preview->GetOutputColorAttachment()->GetAttachmentId(), output) })
                {
                    VQ::RHI::Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage();
                    // Image leaves the bind flags at None, so they are set here for drawing into
                    // the output and sampling the previewed image. Only the loop's own copy of the
                    // descriptor changes.
                    descriptor.m_bindFlags = VQ::RHI::ImageBindFlags::Color | VQ::RHI::ImageBindFlags::ShaderRead;
                    image->InitOnDevices(1, descriptor);
                    frame.GetAttachmentDatabase().ImportImage(id, VQ::RHI::Ptr<VQ::RHI::Image>(image.get()));
                }
                m_preview->FrameBegin(Pass::FramePrepareParams(&frame));
                m_preview->FrameEnd();
                // The preview is the only scope, as the source pass is not begun in this frame. A
                // failed ASSERT leaves this helper but not the test that called it, which goes on
                // to its own checks.
                ASSERT_EQ(frame.Producers(), std::vector<VQ::RHI::ScopeProducer*>{ m_preview.get() });
                ASSERT_EQ(frame.Compile(), "");
                m_preview->CompileResources(frame.CompileContext(*m_preview));
            }

            // A sample count above 1 is what makes the preview take the multisampled kind; the
            // rest is a plain RGBA8 image.
            static ImageDescriptor Image(uint32_t width, uint32_t height, uint16_t samples = 1)
            {
                ImageDescriptor image = ImageDescriptor::Create2D(VQ::RHI::ImageBindFlags::None, width, height, VQ::RHI::Format::R8G8B8A8_UNORM);
                image.m_multisampleState.m_samples = samples;
                return image;
            }

            RenderPipelinePtr m_outputPipeline;
            // Created in SetUp with no attachment or output set. One test replaces it for each of
            // its cases, to start from a pass that has not yet looked for its shader.
            Ptr<ImageAttachmentPreviewPass> m_preview;
            Ptr<TestRootPass> m_sourceRoot;
            Ptr<TestParentPass> m_sourceParent;
            Ptr<TestPass> m_source;
            VQ::Data::Asset<ShaderAsset> m_previewShader;
        };
    } // namespace

    // Follows the names and links set up by a single request, then has the source pass begin a
    // frame to show that it carries the copy along, and finally clears the preview.
    TEST_F(ImageAttachmentPreviewPassTest, ThePreviewCopiesTheBoundAttachmentUnderANameOfItsPositionAndDrawsIntoThePipelinesOutput)
    {
        MakeSource(ImageDescriptor::Create2DArray(VQ::RHI::ImageBindFlags::Color, 64, 64, 6, VQ::RHI::Format::R8G8B8A8_UNORM));
        m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), m_outputPipeline.get(), 3);

        const std::shared_ptr<ImageAttachmentCopy>& copy = m_preview->GetImageAttachmentCopy();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetSourceAttachmentId(), VQ::Name("Root.Pipeline.Source.A"));
        // Made of the attachment's path, the index of its binding and a suffix:
        // "Root.Pipeline.Source.A", then 2, then "Preview". The index tells apart bindings that
        // share an attachment.
        EXPECT_EQ(copy->GetDestinationAttachmentId(), VQ::Name("Root.Pipeline.Source.A_2_Preview"));
        EXPECT_EQ(m_preview->GetImageAttachmentId(), copy->GetDestinationAttachmentId());
        EXPECT_EQ(copy->GetSourceArraySlice(), 3u);
        EXPECT_EQ(m_preview->GetOutputColorAttachment(), m_outputPipeline->GetRootPass()->GetOutputBinding(0).m_attachment);

        // The previewed pass starts the copy from its frame begin; without an image system the copy reports and resets.
        VqTest::Rhi::TestFrameGraphRun frame;
        // Only the source pass is begun, not the preview or the copy, so the warning shows that
        // the source pass runs the copy attached to it.
        m_source->FrameBegin(Pass::FramePrepareParams(&frame));
        m_source->FrameEnd();
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "ImageAttachmentCopy: Failed to create a copy to preview attachment [Root.Pipeline.Source.A]" });

        // Clearing drops the copy, the previewed id and the output together, so the pass is back
        // to having nothing to draw.
        m_preview->ClearPreviewAttachment();
        EXPECT_FALSE(m_preview->GetImageAttachmentCopy());
        EXPECT_TRUE(m_preview->GetImageAttachmentId().IsEmpty());
        EXPECT_FALSE(m_preview->GetOutputColorAttachment());
    }

    TEST_F(ImageAttachmentPreviewPassTest, ASlicePastSixteenBitsIsRefusedAndThePreviewKept)
    {
        // The copy keeps its slice in 16 bits, as images count theirs: slice 65536 would be cut to slice 0 and
        // preview that one instead of reporting a slice no image has.
        MakeSource(ImageDescriptor::Create2DArray(VQ::RHI::ImageBindFlags::Color, 64, 64, 6, VQ::RHI::Format::R8G8B8A8_UNORM));
        m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), m_outputPipeline.get(), 3);
        // Taken as a shared pointer of its own, which keeps the first copy alive. A newly made
        // copy thus cannot get the same address and pass the pointer comparison below.
        const std::shared_ptr<ImageAttachmentCopy> kept = m_preview->GetImageAttachmentCopy();
        ASSERT_TRUE(kept);
        // Cut to 16 bits these would be 0, 3 and 65535. The middle one matters most: 65539 - 65536
        // = 3 is the slice already shown, so the slice alone would not reveal the cut, while the
        // warning and the kept pointer do.
        for (const uint32_t slice : { 65536u, 65539u, 0xFFFFFFFFu })
        {
            m_trace.Clear();
            m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), m_outputPipeline.get(), slice);
            ASSERT_TRUE(m_preview->GetImageAttachmentCopy()) << slice;
            EXPECT_EQ(m_preview->GetImageAttachmentCopy()->GetSourceArraySlice(), 3u) << slice;
            EXPECT_EQ(m_preview->GetImageAttachmentCopy().get(), kept.get()) << slice;
            // The warning gives the full number that was asked for, not its lower 16 bits.
            EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "RPI: array slice " + std::to_string(slice) +
                                                                    " of attachment Root.Pipeline.Source.A is past the slices any image has" })
                << slice;
        }
    }

    // Goes through four requests that cannot be met in full: an attachment the pass does not bind,
    // a buffer, no pipeline, and a pipeline without a colour output. They differ in what is
    // reported and how much is still set up.
    TEST_F(ImageAttachmentPreviewPassTest, UnboundBufferAndColourlessPreviewsAreReportedOrIgnored)
    {
        MakeSource(Image(16, 16));
        PassAttachment unbound(MakeImage("Unbound", 4, 4));
        // The path is computed by hand because no pass owns this attachment. It shows up in the
        // warning as "Elsewhere.Unbound".
        unbound.ComputePathName(VQ::Name("Elsewhere"));
        m_preview->PreviewImageAttachmentForPass(m_source.get(), &unbound, m_outputPipeline.get());
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "RPI: failed to find the attachment Elsewhere.Unbound" });
        EXPECT_FALSE(m_preview->GetImageAttachmentCopy());

        m_trace.Clear();
        PassBufferAttachmentDesc bufferDesc;
        bufferDesc.m_name = VQ::Name("Buffer");
        PassAttachment buffer(bufferDesc);
        // The buffer is not bound to the source pass either, yet no warning comes, so its type is
        // looked at before the search among the bindings.
        m_preview->PreviewImageAttachmentForPass(m_source.get(), &buffer, m_outputPipeline.get());
        EXPECT_TRUE(m_trace.Warnings().empty());

        // Neither an output pipeline nor one of the previewed pass: the copy is set up, the output is not.
        m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), nullptr);
        EXPECT_TRUE(m_preview->GetImageAttachmentCopy());
        EXPECT_FALSE(m_preview->GetOutputColorAttachment());

        // No root template is named, so this pipeline's root has no colour output to offer.
        RenderPipelineDescriptor bare;
        bare.m_name = "Bare";
        const RenderPipelinePtr colourless = RenderPipeline::CreateRenderPipeline(bare);
        m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), colourless.get());
        // The trace was last cleared before the buffer case, so this also shows that the request
        // with a null pipeline reported nothing.
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "PassSystem: ImageAttachmentPreviewPass couldn't find a color attachment on pipeline" });
    }

    // Compares the viewport, the scissor, the counts for each kind and the submitted draw for
    // three images over the same output.
    TEST_F(ImageAttachmentPreviewPassTest, TheRectangleFollowsTheLocationAndAspectAndTheSampleCountChoosesTheKind)
    {
        // Offset (0, 0.6) and size (0.4, 0.4) of 1920 x 1080 give a box 768 wide and 432 high,
        // from y = 648 to 1080. The first image has the box's own 16:9 shape and fills it. The
        // square one fills it only when the aspect is not kept; otherwise its width shrinks to the
        // height, 432.
        const struct
        {
            ImageDescriptor image;
            bool keepAspect;
            float minX, maxX, minY, maxY;
            uint32_t kind;
        } cases[] = {
            { Image(1920, 1080), true, 0, 768, 648, 1080, ImageAttachmentPreviewPass::Image2d },
            { Image(512, 512, 4), false, 0, 768, 648, 1080, ImageAttachmentPreviewPass::Image2dMs },
            { Image(512, 512), true, 0, 432, 648, 1080, ImageAttachmentPreviewPass::Image2d },
        };
        // The pass was initialised in SetUp before the shader had its path, so it has to find the
        // shader when it first has something to draw.
        PublishPreviewShader();
        for (const auto& c : cases)
        {
            MakeSource(c.image);
            m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), m_outputPipeline.get());
            m_preview->SetPreviewLocation(VQ::Vector2(0.0f, 0.6f), VQ::Vector2(0.4f, 0.4f), c.keepAspect);
            VqTest::Rhi::TestFrameGraphRun frame;
            CompileFrame(frame, c.image, Image(1920, 1080));

            const VQ::RHI::Viewport& viewport = m_preview->GetViewport();
            EXPECT_FLOAT_EQ(viewport.m_minX, c.minX);
            EXPECT_FLOAT_EQ(viewport.m_maxX, c.maxX);
            EXPECT_FLOAT_EQ(viewport.m_minY, c.minY);
            EXPECT_FLOAT_EQ(viewport.m_maxY, c.maxY);
            EXPECT_EQ(viewport.m_maxZ, 1.0f);
            // The scissor covers the whole output; the placement in the corner is done by the
            // viewport alone.
            EXPECT_EQ(m_preview->GetScissor().m_maxX, 1920);
            EXPECT_EQ(m_preview->GetScissor().m_maxY, 1080);
            for (uint32_t kind = 0; kind < ImageAttachmentPreviewPass::ImageKindCount; ++kind)
            {
                const auto& info = m_preview->GetImageTypeInfo(static_cast<ImageAttachmentPreviewPass::ImageKind>(kind));
                EXPECT_EQ(info.m_imageCount, kind == c.kind ? 1u : 0u) << kind;
                if (kind == c.kind)
                {
                    // Each image is one instance of four vertices. The kind that is not used keeps
                    // a count of 0, so just one draw is submitted.
                    EXPECT_EQ(std::get<VQ::RHI::DrawLinear>(info.m_geometryView.GetDrawArguments()).m_vertexCount, 4u);
                    EXPECT_EQ(info.m_item.GetDeviceDrawItem(0)->m_drawInstanceArgs.m_instanceCount, 1u);
                }
            }

            // The number is the submit index, which equals the kind: 1 for the image with 4
            // samples, 0 for the other two.
            EXPECT_EQ(Submits(), std::vector<std::string>{ "Submit " + std::to_string(c.kind) });
            EXPECT_NE(m_preview->GetImageTypeInfo(static_cast<ImageAttachmentPreviewPass::ImageKind>(c.kind)).m_item.GetDeviceDrawItem(0)->m_pipelineState,
                nullptr);
            // Ends this case's preview while its source pass still exists, since MakeSource
            // replaces the tree at the start of the next case.
            m_preview->ClearPreviewAttachment();
        }
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    // Runs two frames without a usable shader, then publishes it and runs a third. The pass must
    // draw nothing, report the failure once, and recover without being asked for the preview
    // again.
    TEST_F(ImageAttachmentPreviewPassTest, WithoutItsShaderThePreviewDrawsNothingUntilTheShaderAppears)
    {
        const std::string path = "shaders/imagepreview.vqshader";
        const struct
        {
            const char* m_what;
            const VQ::Data::AssetId m_named; //!< what the catalog names at the shader's path at first: nothing, or a product that does not load
        } cases[] = {
            { "not built yet", VQ::Data::AssetId() },
            { "broken", VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0) },
        };
        for (const auto& c : cases)
        {
            // Puts the shader's id under another path. In the second case this undoes the
            // PublishPreviewShader call of the first, which would otherwise leave the shader there
            // to be found.
            m_catalog->AddAt(m_previewShader.GetId(), "shaders/elsewhere.vqshader", (m_folder / "imagepreview.vqshader").string(), ShaderAsset::RTTI_Type());
            if (c.m_named.IsValid())
            {
                // The path now leads to an id, but its product file is missing, so the lookup
                // succeeds and the load fails.
                m_catalog->AddAt(c.m_named, path, (m_folder / "missing.vqshader").string(), ShaderAsset::RTTI_Type());
            }
            m_trace.Clear();
            // A new pass for each case, so that neither a shader loaded nor a failure already
            // reported in the case before carries over.
            m_preview = ImageAttachmentPreviewPass::Create(PassDescriptor(VQ::Name("Preview")));
            BuildAndInitialize(*m_preview);
            MakeSource(Image(512, 512));
            m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), m_outputPipeline.get());
            const auto& single = m_preview->GetImageTypeInfo(ImageAttachmentPreviewPass::Image2d);
            // A draw item without a pipeline state would reach the back end with nothing to draw it with.
            std::vector<std::string> firstFramesErrors;
            // Two frames are needed: the first may report errors, and the second shows that a
            // failed lookup is not repeated.
            for (int frame = 0; frame < 2; ++frame)
            {
                VqTest::Rhi::TestFrameGraphRun run;
                CompileFrame(run, Image(512, 512), Image(1920, 1080));
                EXPECT_EQ(single.m_item.GetDeviceDrawItem(0)->m_pipelineState, nullptr) << c.m_what << ", frame " << frame;
                EXPECT_EQ(Submits(), std::vector<std::string>{}) << c.m_what << ", frame " << frame;
                if (frame == 0)
                {
                    // The full list is kept because a broken product may bring errors from the
                    // loader too. The count below covers only the pass's own message; comparing
                    // the lists covers the rest.
                    firstFramesErrors = m_trace.Errors();
                }
            }
            // Reported once, when there is first something to draw, and not looked for again every frame.
            EXPECT_EQ(CountErrors("[ImageAttachmentsPreviewPass]: Failed to load shader 'shaders/imagepreview.vqshader'!"), 1u) << c.m_what;
            EXPECT_EQ(m_trace.Errors(), firstFramesErrors) << c.m_what;

            // The asset processor makes it later: the next frame with something to draw loads it and draws.
            if (c.m_named.IsValid())
            {
                // Moves the broken id off the path, so that the path leads to the real shader
                // alone once it is published.
                m_catalog->AddAt(c.m_named, "shaders/replaced.vqshader", (m_folder / "missing.vqshader").string(), ShaderAsset::RTTI_Type());
            }
            PublishPreviewShader();
            // Clears the errors of the failed frames, so the check after the next frame sees only
            // what that frame reports.
            m_trace.Clear();
            VqTest::Rhi::TestFrameGraphRun run;
            CompileFrame(run, Image(512, 512), Image(1920, 1080));
            // `single` refers to the pass's own record, so it shows the state after this frame
            // without being fetched again. m_preview must not be replaced while it is in use.
            EXPECT_NE(single.m_item.GetDeviceDrawItem(0)->m_pipelineState, nullptr) << c.m_what;
            EXPECT_EQ(Submits(), std::vector<std::string>{ "Submit 0" }) << c.m_what;
            EXPECT_TRUE(m_trace.Errors().empty()) << c.m_what << ": " << ::testing::PrintToString(m_trace.Errors());
            m_preview->ClearPreviewAttachment();
        }
    }

    // Differs from the test before in its last step: here the preview is requested a second time
    // after the shader has appeared, and that request must neither report the failure again nor
    // leave the draw without a pipeline state.
    TEST_F(ImageAttachmentPreviewPassTest, APreviewAskedForAgainLoadsAShaderThatWasMissingBefore)
    {
        MakeSource(Image(64, 64));
        // Reads the draw item on each call, so the same lambda gives the state before and after
        // the shader appears.
        const auto drawnWith = [this]
        {
            return m_preview->GetImageTypeInfo(ImageAttachmentPreviewPass::Image2d).m_item.GetDeviceDrawItem(0)->m_pipelineState;
        };
        m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), m_outputPipeline.get());
        {
            VqTest::Rhi::TestFrameGraphRun frame;
            CompileFrame(frame, Image(64, 64), Image(1920, 1080));
        }
        // Gives the baseline of one report. The trace is not cleared in this test, so the later
        // counts are totals and must stay at 1.
        EXPECT_EQ(CountErrors("[ImageAttachmentsPreviewPass]: Failed to load shader 'shaders/imagepreview.vqshader'!"), 1u);
        EXPECT_EQ(drawnWith(), nullptr);

        // The asset processor has made the shader meanwhile.
        const VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Enum("o_imageType", 0, 0, { "ImageType::Image2d", "ImageType::Image2dMs" }) }),
            { "" }, false, { RpiTest::TestApiType }, {}, "preview", { SrgLayout("PassSrg", 4) });
        // The path had no entry until now, as this test does not call PublishPreviewShader. The
        // shader registered here has an id of its own, apart from the one built in SetUp.
        m_catalog->AddAt(shader.GetId(), "shaders/imagepreview.vqshader", (m_folder / "imagepreview.vqshader").string(), ShaderAsset::RTTI_Type());
        {
            VqTest::Rhi::TestFrameGraphRun frame;
            CompileFrame(frame, Image(64, 64), Image(1920, 1080));
        }
        // Only the number of reports is checked for this frame; whether it already draws is left
        // open.
        EXPECT_EQ(CountErrors("[ImageAttachmentsPreviewPass]: Failed to load shader 'shaders/imagepreview.vqshader'!"), 1u)
            << "the missing shader is reported once";

        // Asked for again, the preview finds the shader and draws with it.
        m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), m_outputPipeline.get());
        {
            VqTest::Rhi::TestFrameGraphRun frame;
            CompileFrame(frame, Image(64, 64), Image(1920, 1080));
        }
        EXPECT_EQ(CountErrors("[ImageAttachmentsPreviewPass]: Failed to load shader 'shaders/imagepreview.vqshader'!"), 1u);
        EXPECT_NE(drawnWith(), nullptr);
    }

    // The pass group is made from the shader's layout at the pass slot: a reload that takes that layout away leaves the
    // preview no group of the shader before to bind to the draws of one that does not declare it.
    TEST_F(ImageAttachmentPreviewPassTest, AReloadedShaderWithoutAPassGroupLeavesThePreviewNone)
    {
        // Built here with a single group layout at slot 4, so that the rebuilt shader can differ
        // from it in just that. The option has one value for each image kind.
        const VQ::Data::Asset<ShaderAsset> shader = Shader(Layout({ Enum("o_imageType", 0, 0, { "ImageType::Image2d", "ImageType::Image2dMs" }) }),
            { "" }, false, { RpiTest::TestApiType }, {}, "preview", { SrgLayout("PassSrg", 4) });
        m_catalog->AddAt(shader.GetId(), "shaders/imagepreview.vqshader", (m_folder / "imagepreview.vqshader").string(), ShaderAsset::RTTI_Type());
        MakeSource(Image(64, 64));
        m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), m_outputPipeline.get());
        // Runs a whole frame and counts how often the group at slot 4 is bound for a draw. It uses
        // a command list of its own because Submits drops the calls that are not submits.
        const auto recordedFrame = [this]
        {
            VqTest::Rhi::TestFrameGraphRun frame;
            CompileFrame(frame, Image(64, 64), Image(1920, 1080));
            VqTest::Rhi::TestCommandList commandList;
            commandList.SetSubmitRange({ 0, 2 });
            VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
            descriptor.m_commandList = &commandList;
            m_preview->BuildCommandList(VQ::RHI::FrameGraphExecuteContext(descriptor));
            return std::count(commandList.m_calls.begin(), commandList.m_calls.end(), std::string("DrawSrg 4"));
        };
        // One image of one kind is drawn, so its group is bound once. Without this first count,
        // the 0 after the reload would prove nothing.
        EXPECT_EQ(recordedFrame(), 1);

        // The same asset id rebuilt with an object group only.
        const VQ::Data::Asset<ShaderAsset> reloaded = RebuiltShader(shader);
        ASSERT_TRUE(reloaded);
        ReloadShader(shader, reloaded);
        const VQ::Data::Instance<VQ::RPI::Shader> held = VQ::RPI::Shader::FindOrCreate(reloaded);
        ASSERT_TRUE(held);
        // Checks the premise: the shader must really have lost its layout at slot 4, or the frame
        // below would say nothing about a missing group.
        ASSERT_EQ(held->FindShaderResourceGroupLayout(4u), nullptr) << "the reload did not reach the shader";
        // The pass has to notice the reload between frames and drop its group, as the test does
        // not ask for the preview again.
        EXPECT_EQ(recordedFrame(), 0);
        // Nothing binds the image the shader samples: a draw would show whatever its inputs hold.
        EXPECT_EQ(Submits(), std::vector<std::string>{});
    }

    // The preview is requested once and then given four frames with changing images. The viewport,
    // scissor and kind must therefore be worked out anew in each frame and not kept from the
    // request.
    TEST_F(ImageAttachmentPreviewPassTest, TheDrawFollowsACopyImageMadeAnewAndAResizedOutput)
    {
        // No location is set in this test, so the numbers below rest on the pass's default, which
        // gives the same box as offset (0, 0.6) and size (0.4, 0.4).
        MakeSource(Image(1920, 1080));
        m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), m_outputPipeline.get());
        // Each frame brings its own images, as a copy made anew (its pass initialised again, its source resized) and an
        // output following its window do.
        const struct
        {
            ImageDescriptor image;
            ImageDescriptor output;
            float maxX, minY;
            int32_t scissorWidth;
            uint32_t kind;
        } frames[] = {
            { Image(1920, 1080), Image(1920, 1080), 768, 648, 1920, ImageAttachmentPreviewPass::Image2d },
            { Image(512, 512, 4), Image(1920, 1080), 432, 648, 1920, ImageAttachmentPreviewPass::Image2dMs },
            { Image(512, 512, 4), Image(1280, 720), 288, 432, 1280, ImageAttachmentPreviewPass::Image2dMs },
            // Wider than a signed edge holds: the scissor stops at its largest edge rather than wrap to nothing.
            { Image(512, 512, 4), Image(0x80000000u, 720), 288, 432, VQ::RHI::Scissor::DefaultScissorMax, ImageAttachmentPreviewPass::Image2dMs },
        };
        for (std::size_t index = 0; index < std::size(frames); ++index)
        {
            const auto& f = frames[index];
            VqTest::Rhi::TestFrameGraphRun frame;
            CompileFrame(frame, f.image, f.output);
            EXPECT_FLOAT_EQ(m_preview->GetViewport().m_maxX, f.maxX) << "frame " << index;
            EXPECT_FLOAT_EQ(m_preview->GetViewport().m_minY, f.minY) << "frame " << index;
            EXPECT_EQ(m_preview->GetScissor().m_maxX, f.scissorWidth) << "frame " << index;
            // Both kinds are checked in each frame, because the second frame changes from Image2d
            // to Image2dMs and the count of the first kind has to return to 0.
            for (uint32_t kind = 0; kind < ImageAttachmentPreviewPass::ImageKindCount; ++kind)
            {
                EXPECT_EQ(m_preview->GetImageTypeInfo(static_cast<ImageAttachmentPreviewPass::ImageKind>(kind)).m_imageCount,
                    kind == f.kind ? 1u : 0u)
                    << "frame " << index << ", kind " << kind;
            }
        }
    }

    // The pass can draw two kinds, single-sampled and multisampled 2D images. A volume is neither,
    // so it must warn and leave both counts at 0.
    TEST_F(ImageAttachmentPreviewPassTest, AnImageThatIsNotPlainTwoDimensionalIsReportedAndNotDrawn)
    {
        const ImageDescriptor volume = ImageDescriptor::Create3D(VQ::RHI::ImageBindFlags::None, 16, 16, 16, VQ::RHI::Format::R8G8B8A8_UNORM);
        MakeSource(volume);
        m_preview->PreviewImageAttachmentForPass(m_source.get(), SourceA(), m_outputPipeline.get());
        VqTest::Rhi::TestFrameGraphRun frame;
        // The helper also checks that the preview is still declared and the frame compiles, so an
        // image that cannot be drawn does not take the scope out of the frame.
        CompileFrame(frame, volume, Image(1920, 1080));
        // The warning names the copy's id and not the source's, since the copy is what the preview
        // samples.
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "RPI: Image attachment [Root.Pipeline.Source.A_2_Preview] with format 19 is not supported" });
        EXPECT_EQ(m_preview->GetImageTypeInfo(ImageAttachmentPreviewPass::Image2d).m_imageCount, 0u);
        EXPECT_EQ(m_preview->GetImageTypeInfo(ImageAttachmentPreviewPass::Image2dMs).m_imageCount, 0u);
    }

    TEST_F(ImageAttachmentPreviewPassTest, TheColourRangeIsOrderedAndTheOutputCanBeReadBack)
    {
        // Passed with the larger value first; the setter has to swap the two, so that the minimum
        // is at index 0 of the array it returns.
        float range[2] = { 5.0f, -1.0f };
        m_preview->SetColorTransformRange(range);
        EXPECT_EQ(m_preview->GetColorTransformRange(), (std::array<float, 2>{ -1.0f, 5.0f }));

        auto refused = std::make_shared<RecordingReadback>();
        // The pass from SetUp has no output yet, so there is nothing to read. The request must
        // fail before it reaches the readback object, whose attachment stays null.
        EXPECT_FALSE(m_preview->ReadbackOutput(refused));
        EXPECT_EQ(refused->m_attachment, nullptr);

        // Sets the output directly, without a preview request, so the readback depends on the
        // output alone and not on a previewed image.
        m_preview->SetOutputColorAttachment(m_outputPipeline->GetRootPass()->GetOutputBinding(0).m_attachment);
        auto readback = std::make_shared<RecordingReadback>();
        EXPECT_TRUE(m_preview->ReadbackOutput(readback));
        EXPECT_EQ(readback->m_attachment, m_preview->GetOutputColorAttachment().get());
        EXPECT_EQ(readback->m_name, std::string(m_preview->GetOutputColorAttachment()->GetAttachmentId().GetCStr()) + "_Preview");
        VqTest::Rhi::TestFrameGraphRun frame;
        m_preview->FrameBegin(Pass::FramePrepareParams(&frame));
        m_preview->FrameEnd();
        // The pass hands its frame begin on to the readback it has accepted, once per frame,
        // although it has no image to draw in this one.
        EXPECT_EQ(readback->m_frameBegins, 1);
        // The output is still set here, so this refusal has another cause than the first: the
        // result of the readback built with false is passed back to the caller.
        EXPECT_FALSE(m_preview->ReadbackOutput(std::make_shared<RecordingReadback>(false)));
    }
} // namespace RpiTest
