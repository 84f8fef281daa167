/*
 * Checks that a DownsampleMipChainPass keeps one compute child for each mip below the top one, and
 * that these children follow the image as it changes. The fixture connects the pass's single
 * input/output slot to an attachment owned by the pipeline, and the tests then edit that
 * attachment's descriptor in place. Frame begin is where the pass notices such an edit, so each
 * change is followed by a call of the frame helper before the children are looked at. The
 * children's dispatch arguments show the extents, and the shared trace shows what was refused or
 * reported.
 */
#include <Tests/RPI/PassTestFixture.h>
#include <RHI/TestFrameGraphBuilders.h>

#include <Lumora/RPI.Public/Pass/ComputePass.h>
#include <Lumora/RPI.Public/Pass/Specific/DownsampleMipChainPass.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>

namespace RpiTest
{
    namespace
    {
        using NullBuilder = VqTest::Rhi::NullFrameGraphBuilder;

        //! Root > Pipeline > Downsample, whose "MipChain" slot is connected to the pipeline's image "Chain".
        class DownsampleMipChainPassTest : public ::testing::Test
        {
        protected:
            void TearDown() override
            {
                // The tree is let go while the environment and the trace still exist. m_pipeline
                // holds its own reference, so the pipeline outlives the root by one statement.
                m_root = nullptr;
                m_pipeline = nullptr;
            }

            //! With `buffer`, the pipeline's "Chain" is that buffer instead of an image.
            Ptr<DownsampleMipChainPass> MakePass(uint32_t width, uint32_t height, uint16_t mips, bool withData = true,
                const VQ::RHI::BufferDescriptor* buffer = nullptr)
            {
                auto pipelineTemplate = MakeTemplate("PipelineTemplate", "ParentPass");
                PassImageAttachmentDesc chain = MakeImage("Chain", width, height);
                chain.m_imageDescriptor.m_mipLevels = mips;
                pipelineTemplate->m_imageAttachments = { chain };
                // The image is removed so that "Chain" names one attachment only, and the
                // connection by name then finds the buffer. Width, height and mip count have no
                // effect in this case.
                if (buffer)
                {
                    PassBufferAttachmentDesc bufferChain;
                    bufferChain.m_name = VQ::Name("Chain");
                    bufferChain.m_bufferDescriptor = *buffer;
                    pipelineTemplate->m_imageAttachments.clear();
                    pipelineTemplate->m_bufferAttachments = { bufferChain };
                }
                m_root = TestRootPass::Create("Root");
                m_pipeline = TestParentPass::Create(MakeDescriptor("Pipeline", pipelineTemplate));
                m_root->AddChild(Ptr<Pass>(m_pipeline.get()));

                auto passTemplate = MakeTemplate("DownsampleTemplate", "DownsampleMipChainPass");
                // A single InputOutput slot serves for the whole chain, because the mips that are
                // read and those that are written belong to the same image.
                passTemplate->m_slots = { MakeSlot("MipChain", PassSlotType::InputOutput, VQ::RHI::ScopeAttachmentUsage::Shader) };
                passTemplate->m_connections = { MakeConnection("MipChain", "Parent", "Chain") };
                // Without data the template's m_passData stays unset, which is the case the pass
                // reports when it is constructed.
                if (withData)
                {
                    auto data = std::make_shared<DownsampleMipChainPassData>();
                    data->m_shaderAsset.m_filePath = "shaders/downsample.vqshader";
                    passTemplate->m_passData = data;
                }
                Ptr<DownsampleMipChainPass> pass = DownsampleMipChainPass::Create(MakeDescriptor("Downsample", passTemplate));
                m_pipeline->AddChild(Ptr<Pass>(pass.get()), true);
                BuildAndInitialize(*m_root);
                return pass;
            }

            // The live descriptor of the pipeline's first attachment, not a copy: writing to it
            // changes the image the pass sees at its next frame begin. It refers to the tree of
            // the latest MakePass call and makes sense only if "Chain" is an image there.
            VQ::RHI::ImageDescriptor& Chain() { return m_pipeline->GetOwnedAttachments()[0]->m_descriptor.m_imageDescriptor; }

            // Runs one frame begin and end on the pass alone, with no build of the tree in
            // between. Any change in the children after this call was therefore made by the frame
            // itself.
            static void Frame(Pass& pass)
            {
                NullBuilder builder;
                pass.FrameBegin(Pass::FramePrepareParams(&builder));
                pass.FrameEnd();
            }

            // The dispatch size of each child in mip order, as width and height in threads. The
            // cast relies on the children being compute passes, which the first test checks by
            // their type. Depth has to be 1, as the chain is made of flat images.
            static std::vector<std::pair<uint32_t, uint32_t>> ThreadCounts(const DownsampleMipChainPass& pass)
            {
                std::vector<std::pair<uint32_t, uint32_t>> counts;
                for (const Ptr<Pass>& child : pass.GetChildren())
                {
                    const auto& direct = static_cast<const ComputePass&>(*child).GetDispatchItem().GetArguments().m_direct;
                    EXPECT_EQ(direct.m_totalNumberOfThreadsZ, 1u);
                    counts.emplace_back(direct.m_totalNumberOfThreadsX, direct.m_totalNumberOfThreadsY);
                }
                return counts;
            }

            // The environment comes before the tree in declaration order, so it is also destroyed
            // after it.
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_pipeline;
        };
    } // namespace

    TEST_F(DownsampleMipChainPassTest, EachMipGetsAChildThatReadsTheMipAboveThroughTheParentsBinding)
    {
        Ptr<DownsampleMipChainPass> pass = MakePass(1920, 1080, 11);
        ASSERT_EQ(pass->GetChildren().size(), 10u);
        // Eleven mips need ten children, since the top mip is only read. Each extent is half the
        // one before, rounded up: 135 gives 68, 17 gives 9 and 5 gives 3, so odd sizes lose no row
        // or column.
        const std::vector<std::pair<uint32_t, uint32_t>> expected = { { 960, 540 }, { 480, 270 }, { 240, 135 }, { 120, 68 },
            { 60, 34 }, { 30, 17 }, { 15, 9 }, { 8, 5 }, { 4, 3 }, { 2, 2 } };
        EXPECT_EQ(ThreadCounts(*pass), expected);

        PassAttachmentBinding& parentBinding = pass->GetInputOutputBinding(0);
        for (uint16_t k = 0; k < 10; ++k)
        {
            Pass& child = *pass->GetChildren()[k];
            EXPECT_EQ(child.GetName(), VQ::Name("DownSample" + std::to_string(k)));
            EXPECT_EQ(child.RTTI_GetType(), ComputePass::RTTI_Type());
            ASSERT_EQ(child.GetInputCount(), 1u);
            ASSERT_EQ(child.GetInputOutputCount(), 1u);
            PassAttachmentBinding& input = child.GetInputBinding(0);
            PassAttachmentBinding& output = child.GetInputOutputBinding(0);
            EXPECT_EQ(input.m_name, VQ::Name("Input"));
            EXPECT_EQ(output.m_name, VQ::Name("Output"));
            for (PassAttachmentBinding* binding : { &input, &output })
            {
                // Both bindings go straight to the parent's binding and not to the child before.
                // All children thus share one attachment and differ only in the mip their views
                // select.
                EXPECT_EQ(binding->m_connectedBinding, &parentBinding);
                EXPECT_EQ(binding->m_attachment, parentBinding.m_attachment);
                EXPECT_EQ(binding->m_scopeAttachmentUsage, VQ::RHI::ScopeAttachmentUsage::Shader);
                EXPECT_EQ(binding->m_shaderInputName, VQ::Name("AutoBind"));
            }
            // Minimum and maximum are equal, so each view covers a single mip. Child 0 reads mip 0
            // and writes mip 1, child 9 reads mip 9 and writes mip 10; the mip read and the mip
            // written by one child do not overlap.
            EXPECT_EQ(input.m_unifiedScopeDesc.GetImageViewDescriptor().m_mipSliceMin, k);
            EXPECT_EQ(input.m_unifiedScopeDesc.GetImageViewDescriptor().m_mipSliceMax, k);
            EXPECT_EQ(output.m_unifiedScopeDesc.GetImageViewDescriptor().m_mipSliceMin, k + 1);
            EXPECT_EQ(output.m_unifiedScopeDesc.GetImageViewDescriptor().m_mipSliceMax, k + 1);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Each mip is half the one above, rounded up, for the largest extents an image names too: the sum before the
    // halving wrapped round to a mip of no threads.
    TEST_F(DownsampleMipChainPassTest, TheLargestExtentsHalveWithoutWrapping)
    {
        Ptr<DownsampleMipChainPass> pass = MakePass(0xFFFFFFFFu, 0xFFFFFFFEu, 3);
        // Half of 0xFFFFFFFF rounded up is 0x80000000, but adding 1 first in 32 bits would give 0.
        // The even height 0xFFFFFFFE gives 0x7FFFFFFF, which is odd and rounds up to 0x40000000 in
        // the next mip.
        const std::vector<std::pair<uint32_t, uint32_t>> expected = { { 0x80000000u, 0x7FFFFFFFu }, { 0x40000000u, 0x40000000u } };
        EXPECT_EQ(ThreadCounts(*pass), expected);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DownsampleMipChainPassTest, AResizeKeepsTheChildrenAndAMipCountChangeReplacesThem)
    {
        Ptr<DownsampleMipChainPass> pass = MakePass(1920, 1080, 11);
        // Held, so that a new child cannot take its address.
        const Ptr<Pass> first = pass->GetChildren()[0];

        // The mip count stays at 11, which 1280 x 720 still allows, so only the dispatch sizes
        // have to change. The first child must be the same object as before, now with 640 x 360
        // threads; the last one ends at 2 x 1.
        Chain().m_size.m_width = 1280;
        Chain().m_size.m_height = 720;
        Frame(*pass);
        ASSERT_EQ(pass->GetChildren().size(), 10u);
        EXPECT_EQ(pass->GetChildren()[0], first);
        EXPECT_EQ(ThreadCounts(*pass)[0], std::make_pair(640u, 360u));
        EXPECT_EQ(ThreadCounts(*pass)[9], std::make_pair(2u, 1u));

        // One mip fewer means nine children, and the pass replaces all of them instead of dropping
        // the last, as the loop below confirms.
        Chain().m_mipLevels = 10;
        Frame(*pass);
        ASSERT_EQ(pass->GetChildren().size(), 9u);
        for (const Ptr<Pass>& child : pass->GetChildren())
        {
            EXPECT_NE(child, first);
        }
        // The old child is alive only because `first` holds it, and it must have been detached
        // from its parent.
        EXPECT_EQ(first->GetParent(), nullptr);
        // The new children could not render before their build: no pass complains about its state. Replacing the
        // children at frame begin is the pass's own way of following its image, not a removal out of phase.
        for (const std::string& error : m_trace.Errors())
        {
            EXPECT_EQ(error.find("attempting to render"), std::string::npos) << error;
            EXPECT_EQ(error.find("Do not remove child passes"), std::string::npos) << error;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A stored template may claim more mips than its image's extent halves into: each extra child would write a mip
    // the image cannot have, and a count of 65535 built as many compute passes, each loading its shader.
    TEST_F(DownsampleMipChainPassTest, AMipCountPastWhatTheExtentHalvesIntoMakesNoChildren)
    {
        struct Case
        {
            uint32_t m_width;
            uint32_t m_height;
            uint16_t m_mips;
            std::size_t m_children;
            // The exact refusal expected, or null where the mip count is allowed.
            const char* m_error;
        };
        const Case cases[] = {
            { 8, 5, 4, 3, nullptr },
            { 1, 1, 1, 0, nullptr },
            { 0xFFFFFFFFu, 1, 32, 31, nullptr },
            { 8, 8, 5, 0, "PassSystem: [DownsampleMipChainPass 'Root.Pipeline.Downsample']: the image has 5 mip levels, but one of 8 x 8 texels has at most 4; no mip is downsampled." },
            { 8, 8, 65535, 0, "PassSystem: [DownsampleMipChainPass 'Root.Pipeline.Downsample']: the image has 65535 mip levels, but one of 8 x 8 texels has at most 4; no mip is downsampled." },
            { 0, 8, 2, 0, "PassSystem: [DownsampleMipChainPass 'Root.Pipeline.Downsample']: the image has 2 mip levels, but one of 0 x 8 texels has at most 1; no mip is downsampled." },
        };
        // The longer side sets the limit: 8 x 5 halves through 8, 4, 2 and 1, so four mips are
        // allowed and give three children, while five mips on 8 x 8 are refused altogether. A
        // width of 0xFFFFFFFF allows 32 mips. An extent of 0 leaves room for one mip, whatever the
        // other side is.
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.m_width << " x " << c.m_height << ", " << c.m_mips << " mips");
            m_trace.Clear();
            Ptr<DownsampleMipChainPass> pass = MakePass(c.m_width, c.m_height, c.m_mips);
            EXPECT_EQ(pass->GetChildren().size(), c.m_children);
            EXPECT_TRUE(m_trace.Asserts().empty());
            std::vector<std::string> refusals;
            for (const std::string& error : m_trace.Errors())
            {
                // Only the refusals are collected; other errors raised while building do not
                // affect this comparison.
                if (error.find("no mip is downsampled") != std::string::npos)
                {
                    refusals.push_back(error);
                }
            }
            // Comparing lists also checks the number of reports: one for a refused count, none for
            // an allowed one.
            EXPECT_EQ(refusals, c.m_error ? std::vector<std::string>{ c.m_error } : std::vector<std::string>{});
        }

        // A resize that leaves the count past the new extent lets the children go; one back within it makes them again.
        m_trace.Clear();
        Ptr<DownsampleMipChainPass> pass = MakePass(64, 64, 7);
        ASSERT_EQ(pass->GetChildren().size(), 6u);
        // 16 x 16 allows five mips and the image still claims seven, so the children have to go.
        // At 64 x 32 the longer side allows seven again, and six children come back without a
        // rebuild of the tree.
        Chain().m_size = VQ::RHI::Size(16, 16, 1);
        Frame(*pass);
        EXPECT_TRUE(pass->GetChildren().empty());
        Chain().m_size = VQ::RHI::Size(64, 32, 1);
        Frame(*pass);
        EXPECT_EQ(pass->GetChildren().size(), 6u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DownsampleMipChainPassTest, OneMipGivesNoChildrenAndMissingDataOrSlotAreReported)
    {
        Ptr<DownsampleMipChainPass> single = MakePass(64, 64, 1);
        EXPECT_TRUE(single->GetChildren().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());

        // The returned pass is dropped, as only the error matters. It names the pass 'Downsample'
        // without a path because it is raised in construction, before the pass has a parent.
        MakePass(64, 64, 4, false);
        ASSERT_FALSE(m_trace.Errors().empty());
        EXPECT_EQ(m_trace.Errors().front(),
            "PassSystem: [DownsampleMipChainPass 'Downsample']: Trying to construct without valid DownsampleMipChainPassData!");

        m_trace.Clear();
        // With no template there is no slot at all. The pass is built as its own root and has to
        // assert once and stay without children, rather than reach for a binding that does not
        // exist.
        Ptr<DownsampleMipChainPass> bare = DownsampleMipChainPass::Create(PassDescriptor(VQ::Name("Bare")));
        BuildAndInitialize(*bare);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "[DownsampleMipChainPass 'Bare']: must have an input/output" });
        EXPECT_TRUE(bare->GetChildren().empty());
    }

    TEST_F(DownsampleMipChainPassTest, ABufferOnTheSlotIsReportedAndGetsNoChildren)
    {
        // Read as an image's descriptor, a buffer's bytes give a size and a mip count of chance.
        const std::string reported =
            "PassSystem: [DownsampleMipChainPass 'Root.Pipeline.Downsample']: slot MipChain is used as an image but holds no image";
        // The buffer fields that vary between rows. The queue mask is kept as a plain number and
        // cast below, so that it can hold values that are no combination of real queues.
        struct Case
        {
            uint64_t m_byteCount;
            uint64_t m_alignment;
            VQ::RHI::BufferBindFlags m_bindFlags;
            uint32_t m_queueMask;
        };
        // The last one's alignment and queue mask stand where an image keeps its extent and its mip count: read so,
        // it made ten children with views of mips of a buffer.
        const Case cases[] = {
            { 4096, 256, VQ::RHI::BufferBindFlags::ShaderReadWrite, 7 },
            { 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, static_cast<VQ::RHI::BufferBindFlags>(0xFFFFFFFFu), 0xFFFFFFFFu },
            { 4096, 0x0000040000000400ull, VQ::RHI::BufferBindFlags::ShaderReadWrite, 0x000B0007u },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_byteCount);
            m_trace.Clear();
            VQ::RHI::BufferDescriptor buffer;
            buffer.m_byteCount = c.m_byteCount;
            buffer.m_alignment = c.m_alignment;
            buffer.m_bindFlags = c.m_bindFlags;
            buffer.m_sharedQueueMask = static_cast<VQ::RHI::HardwareQueueClassMask>(c.m_queueMask);
            buffer.m_ownerDeviceIndex = -1;
            Ptr<DownsampleMipChainPass> pass = MakePass(64, 64, 7, true, &buffer);
            // The buffer does get connected to the slot, so the pass cannot rely on a missing
            // attachment to notice the problem; it has to look at the attachment's type.
            ASSERT_TRUE(pass->GetInputOutputBinding(0).m_attachment);
            ASSERT_EQ(pass->GetInputOutputBinding(0).m_attachment->GetAttachmentType(), VQ::RHI::AttachmentType::Buffer);
            EXPECT_TRUE(pass->GetChildren().empty()) << pass->GetChildren().size() << " children";
            const std::vector<std::string> errors = m_trace.Errors();
            EXPECT_EQ(std::count(errors.begin(), errors.end(), reported), 1);
            // Told once, not at every frame that finds the same buffer.
            Frame(*pass);
            Frame(*pass);
            EXPECT_TRUE(pass->GetChildren().empty());
            // The trace was not cleared after the build, so a count that is still 1 means the two
            // frames added no report of their own.
            const std::vector<std::string> later = m_trace.Errors();
            EXPECT_EQ(std::count(later.begin(), later.end(), reported), 1);
            EXPECT_TRUE(m_trace.Asserts().empty());
        }
    }

    // Children replaced at one frame begin are replaced again at the next before any build: the last count wins,
    // and a build afterwards keeps it.
    TEST_F(DownsampleMipChainPassTest, AMipCountChangingEveryFrameLeavesTheChildrenOfTheLastCount)
    {
        Ptr<DownsampleMipChainPass> pass = MakePass(1920, 1080, 11);
        // The sequence goes through a count of 0, one mip too many for 1920 x 1080 (12), the exact
        // limit (11) and a single mip, so children are removed and made again several times with
        // no build between. Only the final count of 3 may show in the result, as two children.
        for (uint16_t mips : { uint16_t(5), uint16_t(0), uint16_t(12), uint16_t(11), uint16_t(1), uint16_t(3) })
        {
            Chain().m_mipLevels = mips;
            Frame(*pass);
        }
        EXPECT_EQ(pass->GetChildren().size(), 2u);
        // The build comes after children that were made at frame begin. It must neither add a
        // second set nor drop the two that exist, and the second child still writes a mip of 480 x
        // 270.
        BuildAndInitialize(*m_root);
        Frame(*pass);
        EXPECT_EQ(pass->GetChildren().size(), 2u);
        EXPECT_EQ(ThreadCounts(*pass)[1], std::make_pair(480u, 270u));
        // A zero width allows one mip while the image claims three, so the next frame removes the
        // children. Only asserts are checked at the end, because counts past the limit are
        // reported as errors.
        Chain().m_size.m_width = 0;
        Frame(*pass);
        EXPECT_EQ(pass->GetChildren().size(), 0u);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }
} // namespace RpiTest
