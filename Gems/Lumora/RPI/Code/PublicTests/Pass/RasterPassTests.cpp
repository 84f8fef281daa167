/*
 * Checks how a raster pass picks its viewport and scissor, records and submits its draw list,
 * holds its draw list tag and sorts its items. A subclass opens the protected steps, so a test can
 * plant a list and a pipeline and run the command-list step by itself. The fixture builds a small
 * pass tree around that subclass and keeps the two parent passes, while the test holds the raster
 * pass. Results are read from a recording command list, from the tag registry and from the
 * messages in the trace. Tests about destruction must drop both the fixture's tree and their own
 * pointer before the pass goes away and gives its tag back.
 */
#include <Tests/RPI/PassTestFixture.h>
#include <RHI/TestFrameGraphBuilders.h>

#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Reflect/System/RenderPipelineDescriptor.h>
#include <Lumora/RPI.Reflect/Pass/RasterPassData.h>

#include <Lumora/RHI/DrawItem.h>
#include <Lumora/RHI/DrawList.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <RHI/TestQuery.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using NullBuilder = VqTest::Rhi::NullFrameGraphBuilder;

        //! A raster pass whose list of the frame a test hands in, and whose command-list step it can run.
        class OpenRasterPass final : public RasterPass
        {
        public:
            VQ_CLASS_ALLOCATOR(OpenRasterPass, VQ::SystemAllocator)

            static Ptr<OpenRasterPass> Create(const PassDescriptor& descriptor) { return new OpenRasterPass(descriptor); }

            // Takes the list by value, so the pass owns its copy and a test's list may go out of
            // scope or be used again.
            void UseList(VQ::RHI::DrawList list)
            {
                // The move has to come before the span is made: the span owns nothing and must
                // point into the member's storage, not into that of the parameter.
                m_combinedDrawList = std::move(list);
                m_drawListView = std::span<const VQ::RHI::DrawItemProperties>(m_combinedDrawList.data(), m_combinedDrawList.size());
            }
            // Writes the member directly and takes no ownership, so a test that passes a pipeline
            // has to set null again before that pipeline is destroyed.
            void UsePipeline(RenderPipeline* pipeline) { m_renderPipeline = pipeline; }
            void Record(const VQ::RHI::FrameGraphExecuteContext& context) { BuildCommandListInternal(context); }
            // The range is half open, from start up to but not including end, and counts list
            // positions. The offset is added to the position when an item is submitted: position 2
            // with offset 10 is recorded as "Submit 12".
            void Submit(const VQ::RHI::FrameGraphExecuteContext& context, uint32_t start, uint32_t end, uint32_t offset) const
            {
                SubmitDrawItems(context, start, end, offset);
            }

        private:
            using RasterPass::RasterPass;
        };

        class RasterPassTest : public ::testing::Test
        {
        protected:
            // Tests also call this in mid-test to let go of the tree, after which the pass lives
            // on only through pointers the test holds. A second call, by the framework at the end,
            // merely sets null pointers to null.
            void TearDown() override
            {
                m_root = nullptr;
                m_pipeline = nullptr;
            }

            //! A raster pass under Root > Pipeline with one output and four input-outputs of the given sizes, the last
            //! wider and taller than a scissor edge reaches.
            Ptr<OpenRasterPass> MakePass(std::shared_ptr<RasterPassData> data)
            {
                auto passTemplate = MakeTemplate("T", "RasterPass");
                passTemplate->m_passData = std::move(data);
                // The target index is tried on the outputs first and then, unchanged, on the
                // input-outputs; the number of outputs is not subtracted. With one output, index 0
                // is "Out", index 2 is "Both2" with width 300, index 3 is "Both3", and index 5
                // lies past both lists. Reordering these rows changes what the tests' indices
                // mean.
                const struct
                {
                    const char* name;
                    PassSlotType type;
                    uint32_t width;
                } slots[] = { { "Out", PassSlotType::Output, 1920 }, { "Both0", PassSlotType::InputOutput, 100 },
                    { "Both1", PassSlotType::InputOutput, 200 }, { "Both2", PassSlotType::InputOutput, 300 },
                    { "Both3", PassSlotType::InputOutput, 0x80000000u } };
                for (const auto& slot : slots)
                {
                    passTemplate->m_slots.push_back(MakeSlot(slot.name, slot.type));
                    // The width serves as the height too, except for the 1920 wide slot, which
                    // becomes 1920 x 1080.
                    passTemplate->m_imageAttachments.push_back(MakeImage(slot.name, slot.width, slot.width == 1920 ? 1080 : slot.width));
                    // Each slot is connected to the attachment of the same name on the pass
                    // itself, so no neighbouring pass is needed to supply one.
                    passTemplate->m_connections.push_back(MakeConnection(slot.name, "This", slot.name));
                }
                m_root = TestRootPass::Create("Root");
                m_pipeline = TestParentPass::Create("Pipeline");
                Ptr<OpenRasterPass> pass = OpenRasterPass::Create(MakeDescriptor("Raster", passTemplate));
                // The parents go in from the top down and the build runs last, when the raster
                // pass already has its place. The fixture's pointers are replaced at each call, so
                // a test that loops over cases lets go of the former tree here.
                m_root->AddChild(Ptr<Pass>(m_pipeline.get()));
                m_pipeline->AddChild(Ptr<Pass>(pass.get()), true);
                BuildAndInitialize(*m_root);
                return pass;
            }

            // An index of -1 selects no target slot, which leaves the viewport to the data, if it
            // holds one, and otherwise to the frame.
            static std::shared_ptr<RasterPassData> Data(int32_t targetIndex, bool fixedViewport)
            {
                auto data = std::make_shared<RasterPassData>();
                data->m_drawListTag = VQ::Name("forward");
                data->m_viewportScissorTargetOutputIndex = targetIndex;
                if (fixedViewport)
                {
                    data->m_viewport = VQ::RHI::Viewport(0.0f, 800.0f, 0.0f, 600.0f, 0.0f, 1.0f);
                }
                return data;
            }

            // Declared first and therefore destroyed last: a pass gives its tag back to a registry
            // of this environment when it is destroyed, so the environment has to outlive the tree
            // below.
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_pipeline;
        };
    } // namespace

    TEST_F(RasterPassTest, ViewportAndScissorComeFromTheTargetSlotThenTheDataThenTheFrame)
    {
        const struct
        {
            int32_t target;
            bool fixedViewport;
            // For the slot of size 0x80000000 the viewport edge is 2147483648, a power of two that
            // a float holds exactly. The scissor edge is a signed 32-bit number ending at
            // 2147483647, so that slot gets the default maximum instead.
            float viewportMaxX;
            int32_t scissorMaxX;
        } cases[] = {
            { 0, true, 1920.0f, 1920 }, // the target output wins over the data
            { 2, false, 300.0f, 300 }, // past the outputs: input-output 2
            { 3, false, 2147483648.0f, VQ::RHI::Scissor::DefaultScissorMax }, // too large for an edge: clips nothing
            { 5, false, 64.0f, 32 }, // past both: the frame's values
            { -1, true, 800.0f, 32 }, // the data's viewport, the frame's scissor
        };
        for (const auto& c : cases)
        {
            Ptr<OpenRasterPass> pass = MakePass(Data(c.target, c.fixedViewport));
            NullBuilder builder;
            Pass::FramePrepareParams params(&builder);
            // The frame's viewport is 64 wide and its scissor 32, so the two fallbacks can be told
            // apart from each other and from the 800 of the data. No depth range is given here,
            // yet a far depth of 1 is expected in every case.
            params.m_viewportState = VQ::RHI::Viewport(0.0f, 64.0f, 0.0f, 48.0f);
            params.m_scissorState = VQ::RHI::Scissor(0, 0, 32, 24);
            pass->FrameBegin(params);
            pass->FrameEnd();
            EXPECT_EQ(pass->GetViewport().m_maxX, c.viewportMaxX) << c.target;
            EXPECT_EQ(pass->GetScissor().m_maxX, c.scissorMaxX) << c.target;
            EXPECT_EQ(pass->GetViewport().m_maxZ, 1.0f) << c.target;
        }
    }

    TEST_F(RasterPassTest, ItemsAreSubmittedAtTheirListPositionWhenTheirFilterMeetsThePipelines)
    {
        Ptr<OpenRasterPass> pass = MakePass(Data(-1, false));
        // One item serves all five entries, since what is recorded is the position in the list and
        // not the item.
        VQ::RHI::DrawItem item(VQ::RHI::MultiDevice::DeviceMask(1));
        VQ::RHI::DrawList list(5);
        for (size_t index = 0; index < list.size(); ++index)
        {
            list[index].m_item = &item;
            // Entry 1 has mask 0x2 and the pipeline 0x1, which share no bit, so the entry is
            // skipped. The others share bit 0 and pass. The skipped position leaves a gap in the
            // recorded numbers: 0 is followed by 2.
            list[index].m_drawFilterMask = index == 1 ? 0x2u : 0x1u;
        }
        pass->UseList(list);
        RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(RenderPipelineDescriptor());
        ASSERT_NE(pipeline, nullptr);
        pipeline->m_drawFilterMask = 0x1;
        pass->UsePipeline(pipeline.get());

        const struct
        {
            uint32_t start, end, offset;
            std::vector<std::string> calls;
        } cases[] = {
            { 0, 5, 0, { "Submit 0", "Submit 2", "Submit 3", "Submit 4" } }, // entry 1's mask misses the pipeline's
            { 2, 99, 10, { "Submit 12", "Submit 13", "Submit 14" } }, // the end is clamped to the list
            { 5, 9, 0, {} }, // a start at the end submits nothing
        };
        for (const auto& c : cases)
        {
            VqTest::Rhi::TestCommandList commandList;
            VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
            descriptor.m_commandList = &commandList;
            pass->Submit(VQ::RHI::FrameGraphExecuteContext(descriptor), c.start, c.end, c.offset);
            EXPECT_EQ(commandList.m_calls, c.calls) << c.start << "-" << c.end;
        }
        // The pipeline is declared after the pass and so is destroyed before it. Without this line
        // the pass would be left with a pointer to a destroyed pipeline.
        pass->UsePipeline(nullptr);
    }

    TEST_F(RasterPassTest, AnEmptyRangeRecordsNothingAndARangeSetsTheTargetsViewportAndScissor)
    {
        Ptr<OpenRasterPass> pass = MakePass(Data(0, false));
        NullBuilder builder;
        // Frame begin is what puts the size of target slot 0 into the viewport and scissor, so it
        // has to run before the recording that expects 1920 x 1080.
        pass->FrameBegin(Pass::FramePrepareParams(&builder));
        VQ::RHI::DrawItem item(VQ::RHI::MultiDevice::DeviceMask(1));
        VQ::RHI::DrawList list(3);
        for (auto& entry : list)
        {
            entry.m_item = &item;
        }
        pass->UseList(list);

        VqTest::Rhi::TestCommandList empty;
        VQ::RHI::FrameGraphExecuteContext::Descriptor descriptor;
        descriptor.m_commandList = &empty;
        // No submit range was set in the descriptor, so it is empty, and even the viewport and
        // scissor are left out of the command list.
        pass->Record(VQ::RHI::FrameGraphExecuteContext(descriptor));
        EXPECT_TRUE(empty.m_calls.empty());

        // Without a pipeline no filter mask meets, so only the state is set.
        VqTest::Rhi::TestCommandList ranged;
        descriptor.m_commandList = &ranged;
        descriptor.m_submitRange = { 0, 3 };
        pass->Record(VQ::RHI::FrameGraphExecuteContext(descriptor));
        EXPECT_EQ(ranged.m_calls, (std::vector<std::string>{ "Viewport 1920x1080", "Scissor 1920x1080" }));
        pass->FrameEnd();
    }

    TEST_F(RasterPassTest, ATagIsAcquiredAtConstructionGivenBackAtDestructionAndANullTagIsReported)
    {
        VQ::RHI::DrawListTagRegistry* registry = VQ::RHI::RHISystemInterface::Get()->GetDrawListTagRegistry();
        {
            Ptr<OpenRasterPass> pass = MakePass(Data(-1, false));
            EXPECT_TRUE(pass->GetDrawListTag().IsValid());
            EXPECT_EQ(registry->FindTag(VQ::Name("forward")), pass->GetDrawListTag());
            // Drops the tree while the local pointer still holds the pass. The pass is destroyed
            // at the closing brace, and the lookup after it expects the name to be gone from the
            // registry.
            TearDown();
        }
        EXPECT_FALSE(registry->FindTag(VQ::Name("forward")).IsValid());

        // Data without a list name yields an invalid tag, yet HasDrawListTag still answers true.
        // It must not be read as a promise that the tag is valid.
        Ptr<OpenRasterPass> untagged = MakePass(std::make_shared<RasterPassData>());
        EXPECT_FALSE(untagged->GetDrawListTag().IsValid());
        EXPECT_TRUE(untagged->HasDrawListTag());
        m_trace.Clear();
        PassValidationResults results;
        untagged->Validate(results);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Pass System: DrawListTag for RasterPass [Root.Pipeline.Raster] is invalid",
                                        "Pass System: ViewTag for RasterPass [Root.Pipeline.Raster] is invalid" }));
    }

    TEST_F(RasterPassTest, ATagFreedWithItsPassLeavesTheListThatTakesItNextEnabledByDefault)
    {
        VQ::RHI::DrawListTagRegistry& registry = *m_rhi.System().GetDrawListTagRegistry();
        const auto disabledByDefault = [this](VQ::RHI::DrawListTag tag)
        {
            const auto& disabled = m_rhi.System().GetDrawListTagsDisabledByDefault();
            return std::find(disabled.begin(), disabled.end(), tag) != disabled.end();
        };
        auto data = Data(-1, false);
        data->m_drawListTag = VQ::Name("preview");
        data->m_enableDrawItemsByDefault = false;

        // While another user still holds the list, it stays disabled by default.
        const VQ::RHI::DrawListTag held = registry.AcquireTag(VQ::Name("preview"));
        // The returned pointer is discarded, so the tree is the last holder and the following
        // TearDown destroys the pass at once. Its tag remains in use through the hold taken above.
        MakePass(data);
        TearDown();
        EXPECT_TRUE(disabledByDefault(held));
        registry.ReleaseTag(held);

        Ptr<OpenRasterPass> pass = MakePass(data);
        const VQ::RHI::DrawListTag preview = pass->GetDrawListTag();
        ASSERT_TRUE(preview.IsValid());
        EXPECT_TRUE(disabledByDefault(preview));
        // Both steps are needed to destroy the pass: the first releases the tree's reference, the
        // second the test's own.
        TearDown();
        pass = nullptr;

        const VQ::RHI::DrawListTag next = registry.AcquireTag(VQ::Name("outline"));
        // The rest of the test depends on the new name getting the freed index. With another
        // index, the check for a leftover disabled entry would prove nothing.
        ASSERT_EQ(next, preview) << "the freed index is taken again";
        EXPECT_FALSE(disabledByDefault(next)) << "another list's items would be built disabled";
        registry.ReleaseTag(next);
    }

    TEST_F(RasterPassTest, APassOutlivingItsTagRegistryGivesTheNewOneNothingBack)
    {
        Ptr<OpenRasterPass> pass = MakePass(Data(-1, false));
        ASSERT_TRUE(pass->GetDrawListTag().IsValid());
        // Holds the first registry past its replacement in the system, so that the end of the test
        // can ask whether the pass gave its tag back there.
        const VQ::RHI::Ptr<VQ::RHI::DrawListTagRegistry> first(m_rhi.System().GetDrawListTagRegistry());

        // The renderer starts anew: another list takes the same index in its registry.
        m_rhi.System().SetDrawListTagRegistry(VQ::RHI::DrawListTagRegistry::Create());
        VQ::RHI::DrawListTagRegistry& fresh = *m_rhi.System().GetDrawListTagRegistry();
        const VQ::RHI::DrawListTag shadow = fresh.AcquireTag(VQ::Name("shadow"));
        // Both registries have to hand out the same index. Only then would a tag returned to the
        // wrong registry release "shadow", which the name check below would show.
        ASSERT_EQ(shadow, pass->GetDrawListTag());

        TearDown();
        pass = nullptr;
        EXPECT_EQ(fresh.GetName(shadow), VQ::Name("shadow")) << "the pass gave its tag back to a registry it never took it from";
        EXPECT_FALSE(first->FindTag(VQ::Name("forward")).IsValid()) << "the registry the tag came from still counts the pass";
        EXPECT_FALSE(m_trace.HasAssert("Attempted to forfeit a tag that is not valid."));
    }
} // namespace RpiTest

namespace RpiTest
{
    // A stored sort type is read as the number it holds, past the sort orders too: such a pass is reported and keeps
    // a sort order, so its draw list is still sorted, never drawn in the order it came.
    TEST_F(RasterPassTest, ASortTypeThatIsNoSortOrderIsReportedAndTheListIsStillSorted)
    {
        const auto unknown = static_cast<VQ::RHI::DrawListSortType>(200);
        struct Case
        {
            const char* name;
            bool fromData;
            VQ::RHI::DrawListSortType kept;
        };
        // The two ways in fall back differently. An unknown type in the data leaves the pass with
        // KeyThenDepth, while one set later is refused and the order the pass already had, here
        // DepthThenKey, stays.
        const Case cases[] = {
            { "read from the pass data", true, VQ::RHI::DrawListSortType::KeyThenDepth },
            { "set on a pass that sorts depth first", false, VQ::RHI::DrawListSortType::DepthThenKey },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            auto data = Data(-1, false);
            data->m_drawListSortType = c.fromData ? unknown : VQ::RHI::DrawListSortType::DepthThenKey;
            // Has to precede MakePass, because a bad type in the data is reported while the pass
            // is being made.
            m_trace.Clear();
            Ptr<OpenRasterPass> pass = MakePass(data);
            if (!c.fromData)
            {
                EXPECT_TRUE(m_trace.Errors().empty());
                pass->SetDrawListSortType(unknown);
            }
            EXPECT_EQ(m_trace.Errors().size(), 1u);
            EXPECT_EQ(pass->GetDrawListSortType(), c.kept);

            // The keys and the depths disagree, so each order gives its own answer; none leaves the list as it came.
            const VQ::RHI::DrawList given = { { nullptr, 2, VQ::RHI::DrawFilterMaskDefaultValue, 1.0f },
                { nullptr, 1, VQ::RHI::DrawFilterMaskDefaultValue, 3.0f }, { nullptr, 3, VQ::RHI::DrawFilterMaskDefaultValue, 2.0f } };
            // The given keys are 2, 1, 3 with depths 1, 3, 2. Taken smallest first, sorting by key
            // gives 1, 2, 3 and sorting by depth gives the keys 2, 3, 1, so both orders differ
            // from the given one.
            const auto keys = [](const VQ::RHI::DrawList& list)
            {
                std::vector<int64_t> sortKeys;
                for (const VQ::RHI::DrawItemProperties& item : list)
                {
                    sortKeys.push_back(item.m_sortKey);
                }
                return sortKeys;
            };
            VQ::RHI::DrawList expected = given;
            VQ::RHI::SortDrawList(expected, c.kept);
            // Guards the comparison below: if sorting left the list as it was, a pass that did not
            // sort at all would match too.
            ASSERT_NE(keys(expected), keys(given));
            VQ::RHI::DrawList list = given;
            pass->SortDrawList(list);
            EXPECT_EQ(keys(list), keys(expected));
            TearDown();
        }
    }
} // namespace RpiTest
