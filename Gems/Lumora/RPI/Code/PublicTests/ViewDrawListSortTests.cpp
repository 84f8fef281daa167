/*
 * Checks that a view, when finalised, sorts each draw list as the pass for its tag asks, and
 * leaves a list without a pass in the order of submission. The fixture submits the same three
 * items under chosen tags, and RunFinalize drives the view through a plain call, a parent job or a
 * task graph event, each paired with matching workers. The other tests cover what Reset drops,
 * when BeginCulling clears the view's occlusion buffer, and how that buffer behaves by itself.
 */
#include "FrameWorkers.h"

#include <Lumora/RPI.Public/Culling/MaskedOcclusionCulling.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/View.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestRhiEnvironment.h>

#include <Lumora/RHI/DrawItem.h>

#include <VqCore/Jobs/JobCompletion.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Task/TaskGraphEvent.h>

#include <gtest/gtest.h>

#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RHI::DrawListTag;
        using VQ::RPI::View;
        using VQ::RPI::ViewPtr;

        //! How the test has the view finalise its lists.
        enum class Finalize
        {
            JobWithoutParent,
            JobUnderParent,
            TaskGraph,
        };

        class ViewDrawListSortTest : public ::testing::Test
        {
        protected:
            // Reads the depths in the order the list has now, which is how the tests see whether
            // it was sorted.
            std::vector<float> Depths(const View& view, DrawListTag tag) const
            {
                std::vector<float> depths;
                for (const VQ::RHI::DrawItemProperties& properties : view.GetDrawList(tag))
                {
                    depths.push_back(properties.m_depth);
                }
                return depths;
            }

            //! Three items of depths 3, 1, 2 under each of the tags.
            void Submit(View& view, std::initializer_list<DrawListTag> tags)
            {
                for (DrawListTag tag : tags)
                {
                    for (size_t i = 0; i < 3; ++i)
                    {
                        VQ::RHI::DrawItemProperties properties;
                        // The view is given a pointer into the fixture's array, which outlives the
                        // views made in the test bodies.
                        properties.m_item = &m_items[i];
                        properties.m_depth = m_depths[i];
                        view.AddDrawItem(tag, properties);
                    }
                }
            }

            // Returns once the lists can be read, whichever way the work was done; the checks that
            // follow do no waiting of their own.
            void RunFinalize(View& view, Finalize finalize)
            {
                switch (finalize)
                {
                case Finalize::JobWithoutParent:
                    view.FinalizeDrawListsJob(nullptr);
                    break;
                case Finalize::JobUnderParent:
                {
                    // The scene's way: each view finalised by a job that is the parent of its sorting jobs.
                    VQ::JobCompletion completion;
                    // The lambda needs the job that runs it, and that pointer exists only after
                    // construction. It therefore captures m_parent by reference and reads it when
                    // it runs.
                    auto* job = new VQ::JobFunction([&view, &job = m_parent]() { view.FinalizeDrawListsJob(job); }, true, nullptr);
                    // Has to be set before Start, since the job may run at once and read it.
                    m_parent = job;
                    // Linked before the start as well, so the wait below cannot miss the end of
                    // the job.
                    job->SetDependent(&completion);
                    job->Start();
                    completion.StartAndWaitForCompletion();
                    break;
                }
                case Finalize::TaskGraph:
                {
                    VQ::TaskGraphEvent finalized("Finalized");
                    view.FinalizeDrawListsTG(finalized);
                    // Nothing is submitted when no list needs sorting, so the event is only awaited when one did.
                    if (view.GetDrawList(m_sorted).size() > 1)
                    {
                        finalized.Wait();
                    }
                    break;
                }
                }
            }

            // Declared before the RHI environment, so it is constructed first and destroyed last.
            VqTest::RecordingTrace m_trace;
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VQ::RHI::DrawItem m_items[3] = { VQ::RHI::DrawItem(1), VQ::RHI::DrawItem(1), VQ::RHI::DrawItem(1) };
            // The order 3, 1, 2 is neither ascending nor descending, so a list that was sorted
            // either way differs from one left alone.
            const float m_depths[3] = { 3.0f, 1.0f, 2.0f };
            const DrawListTag m_sorted{ uint8_t(2) };
            const DrawListTag m_unsorted{ uint8_t(5) };
            VQ::Job* m_parent = nullptr;
        };
    } // namespace

    TEST_F(ViewDrawListSortTest, EachListIsSortedByThePassThatRendersItOnEveryKindOfWorker)
    {
        struct Case
        {
            Workers m_workers;
            Finalize m_finalize;
        };
        // The finalize call has to suit the workers: the parent job runs only with job workers,
        // and the event only with the task graph. The call without a parent must also work with no
        // workers at all.
        const Case cases[] = {
            { Workers::None, Finalize::JobWithoutParent },
            { Workers::Jobs, Finalize::JobWithoutParent },
            { Workers::Jobs, Finalize::JobUnderParent },
            { Workers::TaskGraph, Finalize::TaskGraph },
        };
        for (const Case& c : cases)
        {
            FrameWorkers workers(c.m_workers);
            VQ::RPI::Ptr<VQ::RPI::RasterPass> pass = VQ::RPI::RasterPass::Create(VQ::RPI::PassDescriptor(VQ::Name("Forward")));
            pass->SetDrawListTag(m_sorted);
            // Depth decides first, so the items have to come out as 1, 2, 3.
            pass->SetDrawListSortType(VQ::RHI::DrawListSortType::DepthThenKey);
            // Only m_sorted has a pass here, while both tags go into the mask below. A difference
            // between the two lists therefore comes from this map.
            View::PassesByDrawList passes = { { m_sorted, pass.get() } };

            ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
            VQ::RHI::DrawListMask mask;
            mask.set(m_sorted.GetIndex());
            mask.set(m_unsorted.GetIndex());
            view->SetDrawListMask(mask);
            // The view keeps this address and does not copy the map, as ResetDropsThePassesMap
            // shows, so the map must live until the lists are finalised.
            view->SetPassesByDrawList(&passes);
            Submit(*view, { m_sorted, m_unsorted });
            RunFinalize(*view, c.m_finalize);
            EXPECT_EQ(Depths(*view, m_sorted), (std::vector<float>{ 1, 2, 3 })) << ToString(c.m_workers);
            EXPECT_EQ(Depths(*view, m_unsorted), (std::vector<float>{ 3, 1, 2 })) << "no pass for the tag: " << ToString(c.m_workers);

            view->SetPassesByDrawList(nullptr);
            // The list starts over after the first round: the check below expects these three
            // items only, not six.
            Submit(*view, { m_sorted });
            RunFinalize(*view, c.m_finalize);
            EXPECT_EQ(Depths(*view, m_sorted), (std::vector<float>{ 3, 1, 2 })) << "no passes map: " << ToString(c.m_workers);
        }
        // Asserts from all four cases are gathered in the one trace and turned into failures here.
        for (const std::string& a : m_trace.Asserts()) ADD_FAILURE() << a;
    }

    TEST_F(ViewDrawListSortTest, ResetDropsThePassesMap)
    {
        View::PassesByDrawList passes;
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        view->SetPassesByDrawList(&passes);
        // The same address comes back, so the view refers to the caller's map.
        EXPECT_EQ(view->GetPassesByDrawList(), &passes);
        view->Reset();
        EXPECT_EQ(view->GetPassesByDrawList(), nullptr);
    }

    TEST_F(ViewDrawListSortTest, BeginCullingClearsTheOcclusionBufferOnlyWhenCullingMarkedItDirty)
    {
        ViewPtr view = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
        VQ::RPI::MaskedOcclusionCulling* buffer = view->GetMaskedOcclusionCulling();
        ASSERT_NE(buffer, nullptr);
        uint32_t width = 0;
        uint32_t height = 0;
        buffer->GetResolution(width, height);
        EXPECT_EQ(width, 1920u);
        EXPECT_EQ(height, 1080u);
        EXPECT_TRUE(view->GetMaskedOcclusionCullingDirty()) << "a new view starts dirty";

        // Written before the first culling, so the clear that follows has something to remove.
        buffer->WriteDepth(10, 20, 0.5f);
        view->BeginCulling();
        // BeginCulling takes the flag back after clearing, so one mark leads to one clear.
        EXPECT_FALSE(view->GetMaskedOcclusionCullingDirty());
        EXPECT_EQ(buffer->GetDepth(10, 20), 0.0f) << "the first culling starts from a clear buffer";

        buffer->WriteDepth(10, 20, 0.5f);
        view->BeginCulling();
        // Writing depth does not mark the buffer dirty by itself, so the 0.5 survives this second
        // culling.
        EXPECT_EQ(buffer->GetDepth(10, 20), 0.5f) << "not marked dirty again: kept";

        // Whoever wants the next culling to start clear has to set the flag.
        view->SetMaskedOcclusionCullingDirty(true);
        view->BeginCulling();
        EXPECT_EQ(buffer->GetDepth(10, 20), 0.0f);
        EXPECT_FALSE(view->GetMaskedOcclusionCullingDirty());
    }

    TEST(MaskedOcclusionCulling, KeepsTheNearerDepthAndIgnoresPixelsOutsideTheBuffer)
    {
        VQ::RPI::MaskedOcclusionCulling* buffer =
            VQ::RPI::MaskedOcclusionCulling::Create(VQ::RPI::MaskedOcclusionCulling::Implementation::Avx2);
        EXPECT_EQ(buffer->GetImplementation(), VQ::RPI::MaskedOcclusionCulling::Implementation::Scalar) << "falls back to what is built";
        buffer->SetResolution(4, 2);
        buffer->WriteDepth(3, 1, 0.25f);
        buffer->WriteDepth(3, 1, 0.75f);
        buffer->WriteDepth(3, 1, 0.5f);
        // The larger depth counts as nearer: 0.75 replaces 0.25, and the later 0.5 does not
        // replace 0.75.
        EXPECT_EQ(buffer->GetDepth(3, 1), 0.75f);
        // In a buffer of 4 by 2, x runs from 0 to 3 and y from 0 to 1. This write is one past the
        // width and the next one is one past the height.
        buffer->WriteDepth(4, 0, 1.0f);
        buffer->WriteDepth(0, 2, 1.0f);
        // Reading outside the buffer gives 0, the same as a pixel that was never written.
        EXPECT_EQ(buffer->GetDepth(4, 0), 0.0f);
        EXPECT_EQ(buffer->GetDepth(0, 0), 0.0f);
        buffer->SetResolution(8, 8);
        // Pixel (3, 1) is inside the new size too, so its 0.75 is gone because of the change and
        // not because it fell outside.
        EXPECT_EQ(buffer->GetDepth(3, 1), 0.0f) << "a new resolution drops the pixels";
        // Create returned a plain pointer, so the test has to give the buffer back itself. The
        // checks above are all EXPECTs, which do not leave the test early.
        VQ::RPI::MaskedOcclusionCulling::Destroy(buffer);
    }
} // namespace RpiTest
