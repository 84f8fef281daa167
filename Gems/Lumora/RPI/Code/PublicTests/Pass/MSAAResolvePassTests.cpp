/*
 * Checks the multisample resolve pass in a small pass tree assembled by hand: when it counts as
 * enabled, which scope attachments it declares, and which messages it raises for slot lists it
 * does not accept. The fixture builds the tree from templates, then a test either varies the
 * pipeline and the enabled flag, or runs the pass's frame graph setup against a graph and scope
 * made for that call. The tree has to be built before the setup runs, because the graph is filled
 * from the images the parent owns. Asserts and errors land in a recording trace, so they can be
 * compared as text.
 */
#include <Tests/RPI/PassTestFixture.h>

#include <Lumora/RPI.Public/Pass/MSAAResolvePass.h>
#include <Lumora/RPI.Public/Pass/PassAttachment.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/ImageScopeAttachment.h>
#include <Lumora/RHI/Scope.h>

namespace RpiTest
{
    namespace
    {
        //! Root > Pipeline > Resolve, the resolve's "Input" on the pipeline's image "Multisampled", its "Output" on "Resolved".
        class MSAAResolvePassTest : public ::testing::Test
        {
        protected:
            // Slots are connected by position, not by name or type: slot 0 goes to "Multisampled",
            // slot 1 to "Resolved", slot 2 to "Second". A shorter list leaves the remaining images
            // unconnected, and a fourth slot would get no connection. The pass comes back already
            // built, so messages from its build are in m_trace by then.
            Ptr<MSAAResolvePass> MakeResolvePass(VQStd::vector<PassSlot> slots)
            {
                auto pipelineTemplate = MakeTemplate("PipelineTemplate", "ParentPass");
                pipelineTemplate->m_imageAttachments = { MakeImage("Multisampled", 16, 16), MakeImage("Resolved", 16, 16),
                    MakeImage("Second", 16, 16) };
                // Root and pipeline are kept in members because DeclaredAttachments reads the
                // pipeline's images later, while the caller receives just the resolve pass.
                m_root = TestRootPass::Create("Root");
                m_pipeline = TestParentPass::Create(MakeDescriptor("Pipeline", pipelineTemplate));
                m_root->AddChild(Ptr<Pass>(m_pipeline.get()));

                auto resolveTemplate = MakeTemplate("ResolveTemplate", "MSAAResolvePass");
                resolveTemplate->m_slots = slots;
                const char* attachments[] = { "Multisampled", "Resolved", "Second" };
                for (size_t i = 0; i < slots.size() && i < 3; ++i)
                {
                    resolveTemplate->m_connections.push_back(MakeConnection(slots[i].m_name.GetCStr(), "Parent", attachments[i]));
                }
                Ptr<MSAAResolvePass> pass = MSAAResolvePass::Create(MakeDescriptor("Resolve", resolveTemplate));
                m_pipeline->AddChild(Ptr<Pass>(pass.get()), true);
                BuildAndInitialize(*m_root);
                return pass;
            }

            static VQStd::vector<PassSlot> InputAndOutput()
            {
                return { MakeSlot("Input", PassSlotType::Input), MakeSlot("Output", PassSlotType::Output) };
            }

            RenderPipelinePtr MakePipeline(uint16_t samples)
            {
                RenderPipelineDescriptor descriptor;
                descriptor.m_name = "Pipeline";
                descriptor.m_renderSettings.m_multisampleState.m_samples = samples;
                return RenderPipeline::CreateRenderPipeline(descriptor);
            }

            //! The scope attachments the pass declares, as "usage id" text.
            std::vector<std::string> DeclaredAttachments(MSAAResolvePass& pass)
            {
                // The graph refers to the scope until it is cleared, so the scope outlives it.
                VQ::RHI::Ptr<VQ::RHI::Scope> scope = VQ::RHI::Factory::Get().CreateScope();
                // The graph is filled but not compiled; what counts here is what the pass declares
                // between BeginScope and EndScope.
                VQ::RHI::FrameGraph graph;
                graph.Begin();
                // The images are registered first, since the pass's declarations refer to them by
                // attachment id.
                for (const Ptr<PassAttachment>& attachment : m_pipeline->GetOwnedAttachments())
                {
                    graph.GetAttachmentDatabase().CreateTransientImage(attachment->GetTransientImageDescriptor());
                }
                scope->Init(VQ::Name("Scope"), VQ::RHI::HardwareQueueClass::Graphics);
                scope->SetDeviceIndex(0);
                graph.BeginScope(*scope);
                pass.SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface(graph));
                graph.EndScope();
                std::vector<std::string> declared;
                for (const VQ::RHI::ScopeAttachment* attachment : scope->GetAttachments())
                {
                    // The usage is written as its enum number, so expected texts have to be formed
                    // with the same cast. The id is the image's path name, such as
                    // "Root.Pipeline.Resolved".
                    declared.push_back(std::to_string(static_cast<int>(attachment->GetUsage())) + " " +
                        attachment->GetFrameAttachment().GetId().GetCStr());
                }
                return declared;
            }

            // Declared first, so it is destroyed last: the passes below are released while the
            // test RHI still exists.
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_pipeline;
        };
    } // namespace

    TEST_F(MSAAResolvePassTest, RunsOnlyInAMultisampledPipelineWhileItsOwnFlagIsSet)
    {
        Ptr<MSAAResolvePass> pass = MakeResolvePass(InputAndOutput());
        EXPECT_FALSE(pass->IsEnabled()); // no pipeline
        struct Case
        {
            uint16_t m_samples;
            bool m_enabled;
            bool m_expected;
        };
        // One sample is not enough even with the flag set, two already are, and four do not help
        // once the flag is off: both conditions must hold.
        const Case cases[] = { { 1, true, false }, { 2, true, true }, { 4, true, true }, { 4, false, false } };
        for (const Case& c : cases)
        {
            RenderPipelinePtr pipeline = MakePipeline(c.m_samples);
            ASSERT_NE(pipeline, nullptr);
            pass->SetRenderPipeline(pipeline.get());
            pass->SetEnabled(c.m_enabled);
            EXPECT_EQ(pass->IsEnabled(), c.m_expected) << c.m_samples << " " << c.m_enabled;
            // The pipeline handle ends with this turn of the loop and the pass was given a raw
            // pointer, so the pass lets go first.
            pass->SetRenderPipeline(nullptr);
        }
    }

    TEST_F(MSAAResolvePassTest, ATemplateWithoutOutputIsReportedAtBuild)
    {
        MakeResolvePass({ MakeSlot("Input", PassSlotType::Input) });
        const std::vector<std::string> asserts = m_trace.Asserts();
        // Stops the test before asserts[0] would read an empty list. Further messages after the
        // first are tolerated.
        ASSERT_FALSE(asserts.empty());
        EXPECT_EQ(asserts[0], "MSAAResolvePass Resolve has no outputs to render to.");
    }

    TEST_F(MSAAResolvePassTest, TheScopeResolvesTheInputIntoTheOutputAndDeclaresNothingElse)
    {
        Ptr<MSAAResolvePass> pass = MakeResolvePass(InputAndOutput());
        const std::vector<std::string> declared = DeclaredAttachments(*pass);
        const std::string renderTarget = std::to_string(static_cast<int>(VQ::RHI::ScopeAttachmentUsage::RenderTarget));
        const std::string resolve = std::to_string(static_cast<int>(VQ::RHI::ScopeAttachmentUsage::Resolve));
        // The order counts: the input comes first, as a render target, then the output as the
        // resolve destination. "Second" is in the graph's database too, so the exact comparison
        // also shows that an unconnected image is not declared.
        EXPECT_EQ(declared, (std::vector<std::string>{ renderTarget + " Root.Pipeline.Multisampled", resolve + " Root.Pipeline.Resolved" }));
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    TEST_F(MSAAResolvePassTest, ASecondInputIsReportedEveryFrameAndTheFirstIsResolved)
    {
        Ptr<MSAAResolvePass> pass = MakeResolvePass(
            { MakeSlot("Input", PassSlotType::Input), MakeSlot("Output", PassSlotType::Output), MakeSlot("Extra", PassSlotType::Input) });
        // Drops whatever the build recorded, so that the final comparison covers the two frames
        // alone.
        m_trace.Clear();
        for (int frame = 0; frame < 2; ++frame)
        {
            const std::vector<std::string> declared = DeclaredAttachments(*pass);
            // The third slot is connected to "Second", yet two attachments are declared: the extra
            // input is left out.
            ASSERT_EQ(declared.size(), 2u);
            EXPECT_NE(declared[0].find("Root.Pipeline.Multisampled"), std::string::npos);
        }
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "MSAAResolvePass only supports a single Input",
                                         "MSAAResolvePass only supports a single Input" }));
    }
} // namespace RpiTest
