/*
 * Exercises how a RenderPipeline is built from a descriptor, an asset, an image or a window, and
 * how it then handles its pass tree, its anti-aliasing method and its views. Many tests first
 * register pass templates with m_passSystem, then create the pipeline by template name and read
 * the tree back through GetRootPass or the ChildEnabled helper. Failures are checked by an empty
 * pointer or a false result, often together with text collected in m_trace, so the wording of
 * those messages is part of what is pinned. RenderPipelineAssetTest takes over as the fixture
 * where descriptors and pass requests come from assets held in memory. The tests that register
 * views set up a TestPipelineSystem and call BuildPipelineViews before they use a tag.
 */
#include "RenderPipelineFixture.h"
#include "TestPipelineSystem.h"
#include "TaggedPipeline.h"
#include "TestWindow.h"

#include <Lumora/RPI.Public/Pass/SwapChainPass.h>
#include <Lumora/RPI.Public/PipelineUtils.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/ViewProviderBus.h>

#include <Tests/RPI/ProductAssetFixture.h>

namespace RpiTest
{
    // Pins what a descriptor holds when nothing has been filled in. The root template starts
    // empty, which is a usable value and not an error, as the next test shows.
    TEST_F(RenderPipelineTest, DescriptorDefaultsAndCopies)
    {
        RenderPipelineDescriptor descriptor;
        EXPECT_TRUE(descriptor.m_rootPassTemplate.empty());
        EXPECT_EQ(descriptor.m_mainViewTag, "MainCamera");
        EXPECT_TRUE(descriptor.m_name.empty());
        EXPECT_EQ(descriptor.m_materialPipelineTag, "MainPipeline");
        EXPECT_EQ(descriptor.m_renderSettings.m_size.m_width, 1u);
        EXPECT_EQ(descriptor.m_renderSettings.m_multisampleState.m_samples, 1u);
        EXPECT_FALSE(descriptor.m_executeOnce);
        EXPECT_FALSE(descriptor.m_allowModification);
        EXPECT_FALSE(descriptor.m_allowSubpassMerging);
        EXPECT_EQ(descriptor.m_defaultAAMethod, "MSAA");
    }

    TEST_F(RenderPipelineTest, AnEmptyRootTemplateGivesAnEmptyParentNamedAfterThePipeline)
    {
        RenderPipelineDescriptor descriptor = MakePipelineDescriptor("Forward");
        // The two tags differ from the defaults "MainPipeline" and "MainCamera", so the getters
        // below cannot pass by returning a default instead of the descriptor's value.
        descriptor.m_materialPipelineTag = "LowEnd";
        descriptor.m_mainViewTag = "Eye";
        descriptor.m_executeOnce = true;
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
        ASSERT_TRUE(pipeline);
        const Ptr<ParentPass>& root = pipeline->GetRootPass();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->GetName(), VQ::Name("Forward"));
        EXPECT_TRUE(root->GetChildren().empty());
        EXPECT_TRUE(root->IsPipelineRoot());
        EXPECT_EQ(root->GetRenderPipeline(), pipeline.get());
        EXPECT_EQ(pipeline->GetId(), VQ::Name("Forward"));
        EXPECT_EQ(pipeline->GetMainViewTag(), VQ::Name("Eye"));
        EXPECT_EQ(pipeline->GetMaterialPipelineTagName(), VQ::Name("LowEnd"));
        EXPECT_TRUE(pipeline->IsExecuteOnce());
        EXPECT_EQ(pipeline->GetActiveAAMethod(), AntiAliasingMode::MSAA);
        EXPECT_EQ(pipeline->GetRenderMode(), RenderPipeline::RenderMode::EveryTick);
        EXPECT_EQ(pipeline->GetScene(), nullptr);
        // Without an output image the viewport and scissor keep their initial values.
        EXPECT_EQ(pipeline->GetViewport().m_maxX, 0.0f);
        EXPECT_EQ(pipeline->GetViewport().m_maxZ, 1.0f);
        EXPECT_EQ(pipeline->GetScissor().m_maxX, VQ::RHI::Scissor::DefaultScissorMax);
    }

    TEST_F(RenderPipelineTest, TheRootIsMadeFromItsTemplateAndTheDefaultMethodSwitchesTheAAPasses)
    {
        // AAPasses supplies the three children that the count below and the ChildEnabled checks
        // rely on.
        AddParentTemplate("Root", AAPasses);
        // The method is passed in the descriptor and SetActiveAAMethod is not called, so the
        // switched passes below show that creation itself applies the default method: "TAA" turns
        // the SMAA pass off and leaves the other two on.
        const RenderPipelinePtr taa = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("Taa", "Root", "TAA"));
        ASSERT_TRUE(taa);
        EXPECT_EQ(taa->GetRootPass()->GetChildren().size(), 3u);
        EXPECT_EQ(taa->GetActiveAAMethod(), AntiAliasingMode::TAA);
        EXPECT_FALSE(ChildEnabled(taa, "SMAA1xApplyLinearHDRColorPass"));
        EXPECT_TRUE(ChildEnabled(taa, "TaaPass"));
        EXPECT_TRUE(ChildEnabled(taa, "ContrastAdaptiveSharpeningPass"));

        // A name that matches no method stores Invalid and switches nothing.
        const RenderPipelinePtr unknown = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("Unknown", "Root", "FXAA"));
        ASSERT_TRUE(unknown);
        EXPECT_EQ(unknown->GetActiveAAMethod(), AntiAliasingMode::Invalid);
        // Passes start enabled, so a method name that switches nothing leaves all three of them on
        // together.
        for (const char* name : AAPasses)
        {
            EXPECT_TRUE(ChildEnabled(unknown, name));
        }
    }

    TEST_F(RenderPipelineTest, ARootThatCannotBeMadeGivesNoPipeline)
    {
        // The template "Leaf" exists, but its class is a plain TestPass and not a parent pass, so
        // it cannot serve as a root. "Missing" fails one step earlier, since no template has that
        // name.
        m_passSystem.AddPassTemplate(VQ::Name("Leaf"), MakeTemplate("Leaf", "TestPass"));
        for (const char* rootTemplate : { "Missing", "Leaf" })
        {
            EXPECT_FALSE(RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P", rootTemplate))) << rootTemplate;
            EXPECT_TRUE(m_trace.HasAssert("Error creating root pass for pipeline!")) << rootTemplate;
        }
    }

    TEST_F(RenderPipelineTest, SubpassMergingNeedsBothTheDescriptorAndTheDevice)
    {
        struct Case
        {
            bool m_allow;
            bool m_device;
            bool m_expected;
        };
        // Each of the first two rows withholds one of the two conditions, so a pipeline that
        // looked at just the descriptor or just the device would fail one of them.
        for (const Case& c : { Case{ false, true, false }, Case{ true, false, false }, Case{ true, true, true } })
        {
            // The flag lives in the RHI test system, which the rows share, so each row sets it
            // again before it creates its pipeline.
            m_rhi.System().m_canMergeSubpasses = c.m_device;
            RenderPipelineDescriptor descriptor = MakePipelineDescriptor("P");
            descriptor.m_allowSubpassMerging = c.m_allow;
            const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
            ASSERT_TRUE(pipeline);
            EXPECT_EQ(pipeline->SubpassMergingSupported(), c.m_expected) << c.m_allow << c.m_device;
        }
    }

    TEST_F(RenderPipelineTest, AssetsThatDoNotHoldADescriptorGiveNoPipeline)
    {
        // A default-constructed asset covers the case of no data at all. Data of the wrong type is
        // covered by the asset fixture further down, with an asset that holds the number 42.
        VQ::Data::Asset<AnyAsset> empty;
        EXPECT_FALSE(RenderPipeline::CreateRenderPipelineFromAsset(empty));
    }

    TEST_F(RenderPipelineTest, AnImagePipelineReportsAMissingTemplateOrOutputSlot)
    {
        // This template can be found but has just an input slot, so the lookup succeeds and the
        // search for a slot to write the image through is what fails.
        std::shared_ptr<PassTemplate> inputOnly = MakeTemplate("InputOnly", "ParentPass");
        inputOnly->AddSlot(MakeSlot("In", PassSlotType::Input));
        m_passSystem.AddPassTemplate(inputOnly->m_name, inputOnly);
        struct Case
        {
            const char* m_template;
            const char* m_error;
        };
        const Case cases[] = {
            { "Missing", "the render pipeline root pass template doesn't exist" },
            { "InputOnly", "the render pipeline root pass template doesn't have output slot for render target" },
        };
        for (const Case& c : cases)
        {
            // An empty image asset is enough here, because both failures are about the template
            // and not about the image.
            EXPECT_FALSE(RenderPipeline::CreateRenderPipelineForImage(MakePipelineDescriptor("Image", c.m_template), {})) << c.m_template;
            // The trace is not cleared between the rows. The count of 1 still holds, since neither
            // of the two error texts occurs in the other.
            EXPECT_EQ(CountErrors(c.m_error), 1u) << c.m_template;
        }
    }

    TEST_F(RenderPipelineTest, AnImagePipelineConnectsTheFirstWritingSlotToTheImage)
    {
        std::shared_ptr<PassTemplate> root = MakeTemplate("ImageRoot", "ParentPass");
        // The order of the slots is the point of this test. "In" comes first but cannot be
        // written, "Out" is the first slot that can, and "Other" could be written too but comes
        // later, so "Out" must be the one connected.
        root->AddSlot(MakeSlot("In", PassSlotType::Input));
        root->AddSlot(MakeSlot("Out", PassSlotType::Output));
        root->AddSlot(MakeSlot("Other", PassSlotType::InputOutput));
        m_passSystem.AddPassTemplate(root->m_name, root);
        const VQ::Data::AssetId imageId(VQ::Uuid::CreateRandom(), 0);
        // The reference is built from a random id and a type, with no image data behind it. That
        // is enough because the checks below compare the id and do not look at any pixels or
        // sizes.
        VQ::Data::Asset<AttachmentImageAsset> image(imageId, VQ::VqTypeInfo<AttachmentImageAsset>::Uuid());
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipelineForImage(MakePipelineDescriptor("Image", "ImageRoot"), image);
        ASSERT_TRUE(pipeline);
        // The connection is not part of the template registered above. It is in the request that
        // the pipeline made for its root, so the test reads that request back from the pass.
        const PassDescriptor descriptor = pipeline->GetRootPass()->GetPassDescriptor();
        ASSERT_TRUE(descriptor.m_request);
        ASSERT_EQ(descriptor.m_request->m_connections.size(), 1u);
        EXPECT_EQ(descriptor.m_request->m_connections[0].m_localSlot, VQ::Name("Out"));
        // The two halves must agree: the slot "Out" points at the attachment "OutputImage" on the
        // pass itself ("This"), and the image override on the same request supplies the image for
        // it.
        EXPECT_EQ(descriptor.m_request->m_connections[0].m_attachmentRef.m_pass, VQ::Name("This"));
        EXPECT_EQ(descriptor.m_request->m_connections[0].m_attachmentRef.m_attachment, VQ::Name("OutputImage"));
        ASSERT_EQ(descriptor.m_request->m_imageAttachmentOverrides.size(), 1u);
        EXPECT_EQ(descriptor.m_request->m_imageAttachmentOverrides[0].m_assetRef.m_assetId, imageId);
        // The image belongs to the caller's asset and exists outside the frame, hence Imported and
        // not a lifetime managed by the frame.
        EXPECT_EQ(descriptor.m_request->m_imageAttachmentOverrides[0].m_lifetime, VQ::RHI::AttachmentLifetimeType::Imported);
    }

    TEST_F(RenderPipelineTest, TheViewportCoversTheFirstOutputImageAndPassesBuffersOver)
    {
        // Extents past the signed range of a scissor edge clip nothing rather than wrap to a negative edge.
        const struct
        {
            uint32_t m_width, m_height;
            // In the second row, 0x80000000 is 2147483648, one more than an int32_t can hold, and
            // would wrap to -2147483648. 0xFFFFFFFF would wrap to -1. Both edges are expected at
            // DefaultScissorMax instead, while 64 and 32 pass through unchanged.
            int32_t m_scissorX, m_scissorY;
        } rows[] = {
            { 64, 32, 64, 32 },
            { 0x80000000u, 0xFFFFFFFFu, VQ::RHI::Scissor::DefaultScissorMax, VQ::RHI::Scissor::DefaultScissorMax },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_width);
            // Both rows register a template with the same pass system, so each gets its own name:
            // "SizedRoot64" and "SizedRoot2147483648".
            const std::string name = "SizedRoot" + std::to_string(row.m_width);
            std::shared_ptr<PassTemplate> root = MakeTemplate(name.c_str(), "ParentPass");
            // The buffer slot is added before the colour slot on purpose. A pipeline that took its
            // size from the first output of whatever kind would meet the buffer, which has a byte
            // count but no width or height.
            root->AddSlot(MakeSlot("Buffer", PassSlotType::Output, VQ::RHI::ScopeAttachmentUsage::Shader));
            root->AddSlot(MakeSlot("Color", PassSlotType::Output));
            PassBufferAttachmentDesc buffer;
            buffer.m_name = VQ::Name("Buf");
            buffer.m_bufferDescriptor.m_byteCount = 64;
            root->AddBufferAttachment(buffer);
            root->AddImageAttachment(MakeImage("Img", row.m_width, row.m_height));
            root->AddOutputConnection(MakeConnection("Buffer", "This", "Buf"));
            root->AddOutputConnection(MakeConnection("Color", "This", "Img"));
            m_passSystem.AddPassTemplate(root->m_name, root);

            const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor(("Sized" + name).c_str(), name.c_str()));
            ASSERT_TRUE(pipeline);
            // The viewport is held in floats and is not clamped like the scissor. 0xFFFFFFFF has
            // no exact float and rounds to 4294967296, so the expected value goes through the same
            // cast to keep the comparison exact.
            EXPECT_EQ(pipeline->GetViewport().m_maxX, static_cast<float>(row.m_width));
            EXPECT_EQ(pipeline->GetViewport().m_maxY, static_cast<float>(row.m_height));
            EXPECT_EQ(pipeline->GetViewport().m_maxZ, 1.0f);
            EXPECT_EQ(pipeline->GetScissor().m_maxX, row.m_scissorX);
            EXPECT_EQ(pipeline->GetScissor().m_maxY, row.m_scissorY);
        }
    }

    TEST_F(RenderPipelineTest, AAMethodNamesAreExact)
    {
        struct Case
        {
            const char* m_name;
            AntiAliasingMode m_mode;
        };
        // The last three rows miss a real name by case, by being empty and by a trailing space.
        // Each must give Invalid, so names are neither trimmed nor folded to one case.
        for (const Case& c : { Case{ "MSAA", AntiAliasingMode::MSAA }, Case{ "SMAA", AntiAliasingMode::SMAA }, Case{ "TAA", AntiAliasingMode::TAA },
                 Case{ "taa", AntiAliasingMode::Invalid }, Case{ "", AntiAliasingMode::Invalid }, Case{ "TAA ", AntiAliasingMode::Invalid } })
        {
            EXPECT_EQ(RenderPipeline::GetAAMethodByName(c.m_name), c.m_mode) << c.m_name;
        }
        EXPECT_EQ(RenderPipeline::GetAAMethodNameByIndex(AntiAliasingMode::SMAA), "SMAA");
        EXPECT_EQ(RenderPipeline::GetAAMethodNameByIndex(AntiAliasingMode::TAA), "TAA");
        // The way back from value to name is not symmetrical: a value outside the enumeration and
        // Invalid both give "MSAA". Invalid turned into a name and parsed again therefore comes
        // out as MSAA and not as Invalid.
        EXPECT_EQ(RenderPipeline::GetAAMethodNameByIndex(static_cast<AntiAliasingMode>(7)), "MSAA");
        EXPECT_EQ(RenderPipeline::GetAAMethodNameByIndex(AntiAliasingMode::Invalid), "MSAA");
    }

    TEST_F(RenderPipelineTest, SwitchingMethodsEnablesOnlyTheChosenMethodsPasses)
    {
        AddParentTemplate("Root", AAPasses);
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P", "Root"));
        ASSERT_TRUE(pipeline);
        struct Case
        {
            const char* m_method;
            bool m_smaa;
            bool m_taa;
        };
        // The order of the rows matters, because the passes keep their state from one row to the
        // next. The "TAA" row must turn off the SMAA pass that the first row turned on, and the
        // "MSAA" row must turn off both passes left on by "TAA".
        for (const Case& c : { Case{ "SMAA", true, false }, Case{ "TAA", false, true }, Case{ "MSAA", false, false } })
        {
            EXPECT_TRUE(pipeline->SetActiveAAMethod(c.m_method));
            EXPECT_EQ(pipeline->GetActiveAAMethod(), RenderPipeline::GetAAMethodByName(c.m_method));
            EXPECT_EQ(ChildEnabled(pipeline, "SMAA1xApplyLinearHDRColorPass"), c.m_smaa) << c.m_method;
            EXPECT_EQ(ChildEnabled(pipeline, "TaaPass"), c.m_taa) << c.m_method;
            // The sharpening pass follows the TAA pass, so it shares the expected value m_taa and
            // has no column of its own.
            EXPECT_EQ(ChildEnabled(pipeline, "ContrastAdaptiveSharpeningPass"), c.m_taa) << c.m_method;
        }
        // A refused name leaves the stored method where the last row put it, at MSAA.
        EXPECT_FALSE(pipeline->SetActiveAAMethod("taa"));
        EXPECT_EQ(pipeline->GetActiveAAMethod(), AntiAliasingMode::MSAA);
        // The static form switches passes without changing the stored method.
        EXPECT_TRUE(RenderPipeline::SetAAMethod(pipeline.get(), "SMAA"));
        EXPECT_TRUE(ChildEnabled(pipeline, "SMAA1xApplyLinearHDRColorPass"));
        EXPECT_EQ(pipeline->GetActiveAAMethod(), AntiAliasingMode::MSAA);
        // Invalid is refused before it touches a pass: the SMAA pass that the static call switched
        // on is still on afterwards, while the stored method still says MSAA.
        EXPECT_FALSE(RenderPipeline::SetAAMethod(pipeline.get(), AntiAliasingMode::Invalid));
        EXPECT_TRUE(ChildEnabled(pipeline, "SMAA1xApplyLinearHDRColorPass"));
    }

    // Without a pipeline the pass filter is restricted to none, and would find the passes of every pipeline.
    TEST_F(RenderPipelineTest, NoPipelineSwitchesNoPass)
    {
        AddParentTemplate("Root", AAPasses);
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P", "Root"));
        ASSERT_TRUE(pipeline);
        // SMAA is chosen first so that a stray switch would show. A TAA switch that reached this
        // pipeline would turn the SMAA pass off and the other two on, and the three checks at the
        // end would catch each of these.
        ASSERT_TRUE(pipeline->SetActiveAAMethod("SMAA"));
        EXPECT_FALSE(RenderPipeline::SetAAMethod(nullptr, AntiAliasingMode::TAA));
        EXPECT_FALSE(RenderPipeline::SetAAMethod(nullptr, "TAA"));
        EXPECT_FALSE(RenderPipeline::EnablePass(nullptr, VQ::Name("TaaPass"), true));
        EXPECT_TRUE(ChildEnabled(pipeline, "SMAA1xApplyLinearHDRColorPass")) << "the pipeline's method was switched from outside it";
        EXPECT_FALSE(ChildEnabled(pipeline, "TaaPass"));
        EXPECT_FALSE(ChildEnabled(pipeline, "ContrastAdaptiveSharpeningPass"));
    }

    TEST_F(RenderPipelineTest, TAAWithoutAnSMAAPassStillEnablesTheTAAPasses)
    {
        AddParentTemplate("TaaOnly", { "TaaPass", "ContrastAdaptiveSharpeningPass" });
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P", "TaaOnly"));
        ASSERT_TRUE(pipeline);
        // The pass is already off before the switch, because creating the pipeline applied a
        // method that does not use it. The change to enabled below is thus the work of
        // SetActiveAAMethod.
        EXPECT_FALSE(ChildEnabled(pipeline, "TaaPass"));
        EXPECT_TRUE(pipeline->SetActiveAAMethod("TAA"));
        EXPECT_TRUE(ChildEnabled(pipeline, "TaaPass"));
        EXPECT_TRUE(ChildEnabled(pipeline, "ContrastAdaptiveSharpeningPass"));
        // EnablePass reports false when the pipeline has no pass of that name. SetActiveAAMethod
        // still returned true above, so a method switch does not fail just because one of the
        // passes it would turn off is absent.
        EXPECT_FALSE(RenderPipeline::EnablePass(pipeline.get(), VQ::Name("SMAA1xApplyLinearHDRColorPass"), true));
    }

    namespace
    {
        //! A pass that also runs only while something outside it allows, as the resolve and ray-tracing passes do.
        class GatedPass : public TestPass
        {
        public:
            VQ_CLASS_ALLOCATOR(GatedPass, VQ::SystemAllocator)

            static Ptr<GatedPass> Create(const char* name) { return new GatedPass(PassDescriptor(VQ::Name(name))); }
            // Two conditions are joined here: the outer gate m_open and the pass's own switch,
            // which Pass::IsEnabled reads. While the gate is closed the result is false either way
            // and says nothing about the own switch, so the test opens the gate before it reads
            // the result.
            bool IsEnabled() const override { return m_open && Pass::IsEnabled(); }

            // Stands for the outside condition. It is public so that the test can close it around
            // a method switch and open it again.
            bool m_open = true;

        private:
            using TestPass::TestPass;
        };
    } // namespace

    // A method switch sets the pass's own switch: a pass that merely cannot run at the moment would otherwise keep
    // its switch on, and run beside the method chosen once it can.
    TEST_F(RenderPipelineTest, SwitchingMethodsSetsTheOwnSwitchOfAPassThatCannotRunNow)
    {
        // "TaaPass" is left out of the template because the test inserts a GatedPass under that
        // name itself. The method switch finds passes by name, so it treats the inserted pass like
        // one made from the template.
        AddParentTemplate("Root", { "SMAA1xApplyLinearHDRColorPass", "ContrastAdaptiveSharpeningPass" });
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P", "Root"));
        ASSERT_TRUE(pipeline);
        const Ptr<GatedPass> taa = GatedPass::Create("TaaPass");
        ASSERT_TRUE(pipeline->AddPassAfter(Ptr<Pass>(taa.get()), VQ::Name("SMAA1xApplyLinearHDRColorPass")));

        struct Case
        {
            const char* m_method;
            bool m_openWhileSwitching;
            bool m_ownSwitch;
        };
        for (const Case& c : { Case{ "SMAA", false, false }, Case{ "TAA", false, true }, Case{ "MSAA", false, false },
                 Case{ "TAA", true, true }, Case{ "SMAA", true, false } })
        {
            // Starts from the opposite of the expected state, so that a switch which does nothing
            // is caught. In the first row the pass is on with the gate closed, and IsEnabled
            // already answers false. SMAA must still turn the own switch off, which shows once the
            // gate opens again.
            taa->SetEnabled(!c.m_ownSwitch);
            taa->m_open = c.m_openWhileSwitching;
            EXPECT_TRUE(pipeline->SetActiveAAMethod(c.m_method)) << c.m_method;
            taa->m_open = true;
            EXPECT_EQ(taa->IsEnabled(), c.m_ownSwitch) << c.m_method << " " << c.m_openWhileSwitching;
        }
        // The same rule for a direct EnablePass: it must return true and clear the own switch
        // although the pass already reports itself as disabled through its gate.
        taa->SetEnabled(true);
        taa->m_open = false;
        EXPECT_TRUE(RenderPipeline::EnablePass(pipeline.get(), VQ::Name("TaaPass"), false));
        taa->m_open = true;
        EXPECT_FALSE(taa->IsEnabled()) << "a pass switched off stays off";
    }

    TEST_F(RenderPipelineTest, PassesAreFoundOnlyInTheirPipeline)
    {
        // Both pipelines are made from one template, so each has its own pass named "B". A search
        // that was not limited to one pipeline could return the pass of the other, which the owner
        // check below would show.
        AddParentTemplate("Root", { "A", "B" });
        const RenderPipelinePtr first = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("First", "Root"));
        const RenderPipelinePtr second = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("Second", "Root"));
        ASSERT_TRUE(first && second);
        const Ptr<Pass> found = first->FindFirstPass(VQ::Name("B"));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->GetRenderPipeline(), first.get());
        EXPECT_EQ(found.get(), first->GetRootPass()->FindChildPass(VQ::Name("B")).get());
        EXPECT_FALSE(first->FindFirstPass(VQ::Name("Missing")));
        EXPECT_FALSE(first->FindFirstPass(VQ::Name())) << "an empty name found the pipeline's first pass";
    }

    TEST_F(RenderPipelineTest, PassesAreInsertedNextToTheirReference)
    {
        AddParentTemplate("Root", { "A", "B" });
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P", "Root"));
        ASSERT_TRUE(pipeline);
        // TestPass::Create returns a counted pointer to the derived type, and the new Ptr<Pass>
        // takes its own reference from the raw pointer. The temporary lives until the end of the
        // whole call, so the pass stays alive while it is handed over.
        EXPECT_TRUE(pipeline->AddPassBefore(Ptr<Pass>(TestPass::Create(PassDescriptor(VQ::Name("First"))).get()), VQ::Name("A")));
        EXPECT_TRUE(pipeline->AddPassAfter(Ptr<Pass>(TestPass::Create(PassDescriptor(VQ::Name("Last"))).get()), VQ::Name("B")));
        // "Middle" is added last but must land directly after "A" and not at the end. The children
        // go from First, A, B, Last to First, A, Middle, B, Last.
        EXPECT_TRUE(pipeline->AddPassAfter(Ptr<Pass>(TestPass::Create(PassDescriptor(VQ::Name("Middle"))).get()), VQ::Name("A")));
        std::vector<std::string> names;
        for (const Ptr<Pass>& child : pipeline->GetRootPass()->GetChildren())
        {
            names.push_back(child->GetName().GetCStr());
        }
        EXPECT_EQ(names, (std::vector<std::string>{ "First", "A", "Middle", "B", "Last" }));

        // With an unknown reference the pass is dropped and not appended somewhere else, so the
        // count stays at 5. The warning names both the reference and the pipeline.
        EXPECT_FALSE(pipeline->AddPassBefore(Ptr<Pass>(TestPass::Create(PassDescriptor(VQ::Name("Lost"))).get()), VQ::Name("Missing")));
        EXPECT_EQ(pipeline->GetRootPass()->GetChildren().size(), 5u);
        EXPECT_TRUE(Warned("can't find reference pass [Missing] in render pipeline [P]"));
    }

    // The root's parent is the pass system's: a pass put beside the root would run outside every pipeline.
    TEST_F(RenderPipelineTest, NoPassIsInsertedBesideThePipelinesRoot)
    {
        AddParentTemplate("Root", { "A" });
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("P", "Root"));
        ASSERT_TRUE(pipeline);
        // Adding the pipeline to the pass system gives its root a parent. Without that parent
        // there would be no place beside the root, and the refusal below would prove nothing.
        m_passSystem.AddRenderPipeline(pipeline.get());
        ASSERT_TRUE(pipeline->GetRootPass()->GetParent());
        const std::size_t siblings = pipeline->GetRootPass()->GetParent()->GetChildren().size();
        for (const bool after : { false, true })
        {
            const Ptr<Pass> pass(TestPass::Create(PassDescriptor(VQ::Name("Beside"))).get());
            // The reference "P" is the pipeline's own name, which its root carries, so both calls
            // ask for a place beside the root. They must fail as if no such pass existed and leave
            // the new pass without a parent.
            EXPECT_FALSE(after ? pipeline->AddPassAfter(pass, VQ::Name("P")) : pipeline->AddPassBefore(pass, VQ::Name("P"))) << after;
            EXPECT_EQ(pass->GetParent(), nullptr) << after;
        }
        EXPECT_EQ(pipeline->GetRootPass()->GetParent()->GetChildren().size(), siblings);
        EXPECT_TRUE(Warned("can't find reference pass [P] in render pipeline [P]"));
        // The pass system was given a raw pointer, so the pipeline is taken out again before the
        // shared pointer releases it at the end of the test.
        m_passSystem.RemoveRenderPipeline(pipeline.get());
    }

    TEST_F(RenderPipelineTest, AWindowPipelineRendersTheWindowsViewSlotThroughASwapChainRoot)
    {
        TestPipelineSystem pipelineSystem;
        // The address of this variable serves as the window handle, and its value is not used. The
        // window, the context and the pipeline must all be given the same address.
        int windowObject = 0;
        TestWindow window(&windowObject);
        WindowContext context;
        context.Initialize(m_rhi.Device(0), &windowObject);
        AddParentTemplate("WindowRoot", { "A" });

        const RenderPipelinePtr pipeline =
            RenderPipeline::CreateRenderPipelineForWindow(MakePipelineDescriptor("Window", "WindowRoot"), context, ViewType::XrLeft);
        ASSERT_TRUE(pipeline);
        EXPECT_EQ(pipeline->GetWindowHandle(), &windowObject);
        EXPECT_EQ(pipeline->GetViewType(), ViewType::XrLeft);
        // The root has to be a SwapChainPass and not a plain parent pass. The cast gives null for
        // another type, and the assertion stops the test before the pointer is used.
        const SwapChainPass* root = VQ::RttiCast<SwapChainPass>(pipeline->GetRootPass().get());
        ASSERT_NE(root, nullptr);
        // The root refers to the caller's context and holds no copy, so the context has to outlive
        // the pipeline. Here it is declared first and is therefore destroyed after it.
        EXPECT_EQ(root->GetWindowContext(), &context);
        EXPECT_EQ(root->GetViewType(), ViewType::XrLeft);
        // The window has no swap chain for the XR view, so its root builds no passes below it.
        EXPECT_TRUE(root->GetChildren().empty());
        EXPECT_TRUE(root->IsPipelineRoot());

        EXPECT_FALSE(RenderPipeline::CreateRenderPipelineForWindow(MakePipelineDescriptor("Window", "Missing"), context));
        EXPECT_EQ(CountErrors("Root-PassTemplate Missing not found!"), 1u);
        context.Shutdown();
    }

    namespace
    {
        //! A pass system beside an asset manager that holds pipeline descriptors in memory.
        class RenderPipelineAssetTest : public ProductAssetTest
        {
        protected:
            void SetUp() override
            {
                // The base goes first because Context and Register work on what it sets up.
                // TearDown runs the other way round, so the pass system is shut down before the
                // base is taken apart.
                ProductAssetTest::SetUp();
                RenderPipelineDescriptor::Reflect(Context());
                Register<AnyAssetHandler>();
                m_passSystem.Init();
            }
            void TearDown() override
            {
                m_passSystem.Shutdown();
                ProductAssetTest::TearDown();
            }

            // Wraps a value in an AnyAsset and marks it ready by hand, since it is made in memory
            // and not loaded. The id is derived from the name, so equal names give equal ids and
            // each asset in a test needs its own. If creation fails, the expectation reports it
            // and an empty asset is returned without being dereferenced.
            VQ::Data::Asset<AnyAsset> Ready(const char* name, const VQStd::any& value)
            {
                VQ::Data::Asset<AnyAsset> asset;
                EXPECT_TRUE(AnyAssetCreator::CreateAnyAsset(value, AssetId(VQ::Uuid::CreateName(name), 0), asset));
                if (asset.Get())
                {
                    asset->SetReady();
                }
                return asset;
            }

            // Declared before the pass system, so the RHI environment is constructed first and
            // destroyed last.
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            PassSystem m_passSystem;
        };
    } // namespace

    TEST_F(RenderPipelineAssetTest, APipelineIsMadeFromTheDescriptorItsAssetHolds)
    {
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "FromAsset";
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipelineFromAsset(Ready("descriptor", VQStd::any(descriptor)));
        ASSERT_TRUE(pipeline);
        EXPECT_EQ(pipeline->GetId(), VQ::Name("FromAsset"));
        EXPECT_EQ(pipeline->GetDescriptor().m_name, "FromAsset");

        // The asset is valid and ready, but the value inside is an int and not a descriptor. The
        // result is an empty pointer and a reported error.
        EXPECT_FALSE(RenderPipeline::CreateRenderPipelineFromAsset(Ready("number", VQStd::any(42))));
        bool reported = false;
        for (const std::string& error : m_trace.Errors())
        {
            reported = reported || error.find("doesn't have expected data") != std::string::npos;
        }
        EXPECT_TRUE(reported);
    }

    TEST_F(RenderPipelineAssetTest, APassRequestAssetAddsItsPassOnceNextToItsReference)
    {
        // The creator is what connects the class name "TestPass" used in the "Leaf" template to
        // real passes. The requests for "Opaque", "Tonemap", "Outline" and "Late" all go through
        // that template.
        m_passSystem.AddPassCreator(VQ::Name("TestPass"), [](const PassDescriptor& descriptor) { return Ptr<Pass>(TestPass::Create(descriptor).get()); });
        m_passSystem.AddPassTemplate(VQ::Name("Leaf"), MakeTemplate("Leaf", "TestPass"));
        std::shared_ptr<PassTemplate> root = MakeTemplate("Root", "ParentPass");
        root->AddPassRequest(MakeRequest("Opaque", "Leaf"));
        root->AddPassRequest(MakeRequest("Tonemap", "Leaf"));
        m_passSystem.AddPassTemplate(root->m_name, root);
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "P";
        descriptor.m_rootPassTemplate = "Root";
        const RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
        ASSERT_TRUE(pipeline);

        // AddPassRequestToRenderPipeline is given a path and not an asset, so each asset is also
        // entered in the catalog under its product path. The callers keep the returned asset in a
        // local, which holds a reference to the in-memory data while it is looked up by path.
        auto stored = [this](const char* productPath, const VQStd::any& value)
        {
            VQ::Data::Asset<AnyAsset> asset = Ready(productPath, value);
            m_catalog->AddAt(asset.GetId(), productPath, productPath, AnyAsset::RTTI_Type());
            return asset;
        };
        const auto outline = stored("passes/outline.vqasset", VQStd::any(MakeRequest("Outline", "Leaf")));
        const auto broken = stored("passes/broken.vqasset", VQStd::any(MakeRequest("Broken", "Missing")));
        const auto number = stored("passes/number.vqasset", VQStd::any(42));
        // Reads the children anew on each call, so one lambda shows the order before and after
        // each change.
        auto names = [&pipeline]
        {
            std::vector<std::string> result;
            for (const Ptr<Pass>& child : pipeline->GetRootPass()->GetChildren())
            {
                result.push_back(child->GetName().GetCStr());
            }
            return result;
        };
        // Returns a count and not a flag, so a failure that is reported twice can be told from one
        // reported once.
        auto errors = [this](const std::string& text)
        {
            size_t count = 0;
            for (const std::string& error : m_trace.Errors())
            {
                count += error.find(text) != std::string::npos ? 1 : 0;
            }
            return count;
        };

        // The last argument chooses the side: true puts the pass before the reference, false after
        // it. "Outline" before "Tonemap" gives Opaque, Outline, Tonemap.
        AddPassRequestToRenderPipeline(pipeline.get(), "passes/outline.vqasset", "Tonemap", true);
        EXPECT_EQ(names(), (std::vector<std::string>{ "Opaque", "Outline", "Tonemap" }));
        m_trace.Clear();
        // Names another reference and the other side on purpose. If the pass were added again, the
        // list would read Opaque, Outline, Outline, Tonemap. The trace was cleared just before, so
        // the check below also shows that the second request is skipped without any report.
        AddPassRequestToRenderPipeline(pipeline.get(), "passes/outline.vqasset", "Opaque", false);
        EXPECT_EQ(names(), (std::vector<std::string>{ "Opaque", "Outline", "Tonemap" })) << "the pass was added before";
        EXPECT_TRUE(m_trace.Reports().empty());

        struct Case
        {
            const char* m_path;
            const char* m_reference;
            const char* m_error;
        };
        // Each row fails at a later step than the one before: the path is not in the catalog, then
        // the asset is found but holds a number, then the request is read but its template
        // "Missing" does not exist. The first two errors name the path, while the third names the
        // pass.
        const Case cases[] = {
            { "passes/unknown.vqasset", "Opaque", "Can't load PassRequest from passes/unknown.vqasset" },
            { "passes/number.vqasset", "Opaque", "Can't load PassRequest from passes/number.vqasset" },
            { "passes/broken.vqasset", "Opaque", "Failed to create the pass from pass request [Broken]." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            AddPassRequestToRenderPipeline(pipeline.get(), c.m_path, c.m_reference, true);
            EXPECT_EQ(errors(c.m_error), 1u) << c.m_path;
            EXPECT_EQ(names().size(), 3u) << c.m_path;
        }
        // A reference the pipeline lacks: the pass is made and refused.
        m_trace.Clear();
        const auto late = stored("passes/late.vqasset", VQStd::any(MakeRequest("Late", "Leaf")));
        AddPassRequestToRenderPipeline(pipeline.get(), "passes/late.vqasset", "Missing", false);
        EXPECT_EQ(errors("Failed to add pass [Late] to render pipeline [P]."), 1u);
        EXPECT_EQ(names().size(), 3u);
    }

    TEST_F(RenderPipelineAssetTest, ADescriptorWhoseRootCannotBeMadeIsReportedWithTheAsset)
    {
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Broken";
        descriptor.m_rootPassTemplate = "Missing";
        // The failure is reported twice, at two levels: an assert from making the root pass, and
        // an error that adds which kind of source the descriptor came from. Both are expected.
        EXPECT_FALSE(RenderPipeline::CreateRenderPipelineFromAsset(Ready("broken", VQStd::any(descriptor))));
        EXPECT_TRUE(m_trace.HasAssert("Error creating root pass for pipeline!"));
        bool reported = false;
        for (const std::string& error : m_trace.Errors())
        {
            reported = reported || error.find("Failed to create render pipeline from asset") != std::string::npos;
        }
        EXPECT_TRUE(reported);
    }

    TEST_F(RenderPipelineTest, AViewIsRegisteredUnderOneTagAtATime)
    {
        TestPipelineSystem pipelineSystem;
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", {} }, { "Shadow", {} } });
        ASSERT_TRUE(pipeline);
        // The views are built before the first view is registered, in this and the other view
        // tests, so that the tags of the passes have entries to register under.
        pipeline->BuildPipelineViews();
        const ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        // The default view is the persistent view of the main view tag, here "MainCamera", as the
        // warning checked below spells out.
        pipeline->SetDefaultView(camera);
        EXPECT_EQ(pipeline->GetDefaultView(), camera);
        // Asking again for the tag the view already has is allowed. A conflict arises just when
        // the other registration is under a different tag.
        EXPECT_TRUE(pipeline->CanRegisterView(VQ::Name("MainCamera"), camera.get()));

        // The view is still persistent under "MainCamera", so this is refused: the list for
        // "Shadow" stays empty, the warning names the tag that holds the view and the assert names
        // the tag that was asked for.
        pipeline->AddTransientView(VQ::Name("Shadow"), camera);
        EXPECT_TRUE(pipeline->GetViews(VQ::Name("Shadow")).empty());
        EXPECT_TRUE(Warned("View [Camera] is already registered for persistent ViewTag [MainCamera]."));
        EXPECT_TRUE(m_trace.HasAssert("Can't register transient view [Camera] with viewTag [Shadow]"));

        // Once reset, the view may go under another tag.
        pipeline->ResetPersistentView(VQ::Name("MainCamera"), camera);
        EXPECT_FALSE(pipeline->GetDefaultView());
        // A reset clears the entry but does not remove it. The tag stays known with the type Unset
        // and can take a view of either kind again.
        EXPECT_EQ(pipeline->GetPipelineViews().at(VQ::Name("MainCamera")).m_type, PipelineViewType::Unset);
        pipeline->AddTransientView(VQ::Name("Shadow"), camera);
        pipeline->AddTransientView(VQ::Name("Shadow"), camera);
        // Transient views are a list that keeps duplicates: the same view added twice counts as 2.
        // Each removal below takes out one entry, from 2 to 1 to 0, and the tag returns to Unset
        // when the last one goes.
        EXPECT_EQ(pipeline->GetViews(VQ::Name("Shadow")).size(), 2u);
        EXPECT_FALSE(pipeline->CanRegisterView(VQ::Name("MainCamera"), camera.get()));

        pipeline->RemoveTransientView(VQ::Name("Shadow"), camera);
        EXPECT_EQ(pipeline->GetViews(VQ::Name("Shadow")).size(), 1u);
        EXPECT_EQ(pipeline->GetPipelineViews().at(VQ::Name("Shadow")).m_type, PipelineViewType::Transient);
        pipeline->RemoveTransientView(VQ::Name("Shadow"), camera);
        EXPECT_TRUE(pipeline->GetViews(VQ::Name("Shadow")).empty());
        EXPECT_EQ(pipeline->GetPipelineViews().at(VQ::Name("Shadow")).m_type, PipelineViewType::Unset);
        EXPECT_TRUE(pipeline->CanRegisterView(VQ::Name("MainCamera"), camera.get()));
    }

    TEST_F(RenderPipelineTest, ResettingOrRemovingWithTheWrongKindOfTagIsRefused)
    {
        TestPipelineSystem pipelineSystem;
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", {} }, { "Shadow", {} } });
        ASSERT_TRUE(pipeline);
        pipeline->BuildPipelineViews();
        const ViewPtr camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        const ViewPtr shadow = View::CreateView(VQ::Name("ShadowView"), View::UsageCameraView);
        pipeline->SetDefaultView(camera);
        pipeline->AddTransientView(VQ::Name("Shadow"), shadow);
        // UnregisterView is given no tag and finds the registration from the view alone. The view
        // is then added again, because the checks below need "Shadow" to be transient and in use.
        pipeline->UnregisterView(shadow);
        EXPECT_TRUE(pipeline->GetViews(VQ::Name("Shadow")).empty());
        pipeline->AddTransientView(VQ::Name("Shadow"), shadow);

        // The tag's kind decides which call may clear it. Using the transient call on a persistent
        // tag, or the persistent call on a transient one, is reported by an assert that names the
        // right call, and the registration stays as it was.
        pipeline->RemoveTransientView(VQ::Name("MainCamera"), camera);
        EXPECT_TRUE(m_trace.HasAssert("View [MainCamera] was set as persistent view. Use ResetPersistentView to remove this view"));
        EXPECT_EQ(pipeline->GetDefaultView(), camera);
        pipeline->ResetPersistentView(VQ::Name("Shadow"), shadow);
        EXPECT_TRUE(m_trace.HasAssert("View [Shadow] is a transient view. Use RemoveTransientView to remove it, or wait until the next frame."));
        EXPECT_EQ(pipeline->GetViews(VQ::Name("Shadow")).size(), 1u);

        // A reset naming another view (an owner whose view was replaced since) is reported and takes nothing away.
        pipeline->ResetPersistentView(VQ::Name("MainCamera"), shadow);
        EXPECT_TRUE(m_trace.HasAssert("View [Camera] is not registered for persistent view tag [MainCamera]"));
        EXPECT_EQ(pipeline->GetDefaultView(), camera);
        EXPECT_EQ(pipeline->GetPipelineViews().at(VQ::Name("MainCamera")).m_type, PipelineViewType::Persistent);
        pipeline->ResetPersistentView(VQ::Name("MainCamera"), camera);
        EXPECT_FALSE(pipeline->GetDefaultView());

        // Absent tags answer empty.
        EXPECT_FALSE(pipeline->GetFirstView(VQ::Name("Nowhere")));
        EXPECT_TRUE(pipeline->GetViews(VQ::Name("Nowhere")).empty());
        EXPECT_TRUE(pipeline->GetDrawListMask(VQ::Name("Nowhere")).none());
        EXPECT_FALSE(pipeline->HasViewTag(VQ::Name("Nowhere")));
        EXPECT_TRUE(pipeline->HasViewTag(VQ::Name("Shadow")));
    }

    namespace
    {
        class TestViewProvider final : public ViewProviderBus::Handler
        {
        public:
            ViewPtr GetProvidedView() override { return m_view; }
            // Answers for the right eye and gives null for the other view types, so a caller that
            // lost or swapped the view type would be noticed.
            ViewPtr GetProvidedStereoscopicView(ViewType viewType) override { return viewType == ViewType::XrRight ? m_view : nullptr; }
            ViewPtr m_view;
        };
    } // namespace

    TEST_F(RenderPipelineTest, TheDefaultViewComesFromTheEntityThatProvidesOne)
    {
        TestPipelineSystem pipelineSystem;
        const RenderPipelinePtr pipeline = CreateTaggedPipeline("P", { { "MainCamera", {} } });
        ASSERT_TRUE(pipeline);
        pipeline->BuildPipelineViews();
        const VQ::EntityId entity(42);
        // No handler is connected for this entity yet, so the request finds nobody to answer and
        // the default view stays empty.
        pipeline->SetDefaultViewFromEntity(entity);
        EXPECT_FALSE(pipeline->GetDefaultView()) << "no provider";

        TestViewProvider provider;
        provider.BusConnect(entity);
        pipeline->SetDefaultViewFromEntity(entity);
        EXPECT_FALSE(pipeline->GetDefaultView()) << "the provider has no view";
        provider.m_view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        // The provider has a view by now but gives null for XrLeft, and a null view must not be
        // set as the default.
        pipeline->SetDefaultStereoscopicViewFromEntity(entity, ViewType::XrLeft);
        EXPECT_FALSE(pipeline->GetDefaultView());
        pipeline->SetDefaultStereoscopicViewFromEntity(entity, ViewType::XrRight);
        EXPECT_EQ(pipeline->GetDefaultView(), provider.m_view);
        // Clears the default view first. Otherwise the last check would pass with the view left
        // over from the stereoscopic call, whether or not SetDefaultViewFromEntity did anything.
        pipeline->ResetPersistentView(pipeline->GetMainViewTag(), provider.m_view);
        pipeline->SetDefaultViewFromEntity(entity);
        EXPECT_EQ(pipeline->GetDefaultView(), provider.m_view);
        // The provider is a local object, so it leaves the bus before it goes out of scope.
        provider.BusDisconnect();
    }

    TEST_F(RenderPipelineTest, PassesTakenOutOfAPipelineDoNotReachBackIntoItOnceItIsGone)
    {
        AddParentTemplate("Root", { "A" });
        RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(MakePipelineDescriptor("Forward", "Root"));
        ASSERT_TRUE(pipeline);
        Ptr<ParentPass> group = ParentPass::Create(PassDescriptor(VQ::Name("Group")));
        pipeline->GetRootPass()->AddChild(Ptr<Pass>(group.get()), true);
        // The group was added after the pipeline was created, and the queued changes are processed
        // before the test relies on it belonging to the pipeline.
        pipeline->ProcessQueuedPassChanges();
        const Ptr<Pass> leaf = pipeline->GetRootPass()->FindChildPass(VQ::Name("A"));
        ASSERT_TRUE(leaf);
        ASSERT_EQ(group->GetRenderPipeline(), pipeline.get());

        // Held elsewhere (a tool that found them), the passes leave the tree and then outlive their pipeline.
        group->QueueForRemoval();
        leaf->QueueForRemoval();
        // The two removals are queued, and this call carries them out. The asserts make sure that
        // both passes have really left the tree before the pipeline is released.
        pipeline->ProcessQueuedPassChanges();
        ASSERT_EQ(group->GetParent(), nullptr);
        ASSERT_EQ(leaf->GetParent(), nullptr);
        // Releases the pipeline while group and leaf are still held by the test. Their link to it
        // must read as null from here on and not as a pointer to a destroyed object.
        pipeline = nullptr;
        EXPECT_EQ(group->GetRenderPipeline(), nullptr);
        EXPECT_EQ(leaf->GetRenderPipeline(), nullptr);

        // What the orphans do next must not mark changes on the pipeline that went.
        group->AddChild(leaf, true);
        EXPECT_EQ(leaf->GetRenderPipeline(), nullptr);
        // The group goes first, while leaf still holds its child, so a parent is torn down with a
        // living child and no pipeline behind either of them.
        group = nullptr;
    }
} // namespace RpiTest
