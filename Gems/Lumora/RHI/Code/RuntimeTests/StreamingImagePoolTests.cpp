/*
 * Exercises a streaming image pool over three test devices: which mips are resident after an image
 * is initialised, expanded, trimmed or moved, which requests are refused, and when completion
 * callbacks run. Calls go to the multi-device pool, which passes them to the device pools in its
 * mask; their back-end hooks write to a shared log that the tests count and can make fail.
 * Residency is a mip index, so a lower number means more detail. The pool is initialised before
 * the image, and the image is shut down before the pool.
 */
#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI/StreamingImagePool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagePool.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestDeviceStreamingImagePool;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    // Adds nothing to Image but type information, so the residency, mask and pool seen through it
    // come from the base class and the pool under test.
    class StreamedImage final : public Image
    {
    public:
        VQ_RTTI(StreamedImage, "{0E6B3F94-2C8A-4D17-B5F1-7A3D9C4E2B68}", Image);
    };

    //! A back end that keeps every default hook.
    class DefaultStreamingPool final : public DeviceStreamingImagePool
    {
        void ComputeFragmentation() const override {}
    };

    // Describes a 512 x 512 image. Ten levels are its full chain, since 512 halves nine times to
    // reach 1: mip 9 is 1 x 1, mip 8 is 2 x 2 and mip 7 is 4 x 4. The slice extent cases below
    // depend on these sizes.
    ImageDescriptor Streamable(uint16_t mipLevels, ImageBindFlags bindFlags = ImageBindFlags::ShaderRead)
    {
        ImageDescriptor descriptor;
        descriptor.m_size = Size(512, 512, 1);
        descriptor.m_mipLevels = mipLevels;
        descriptor.m_format = Format::R8G8B8A8_UNORM;
        descriptor.m_bindFlags = bindFlags;
        return descriptor;
    }

    // Holds one pool and one image that start out uninitialised; a test picks the devices through
    // InitPool, then the tail through InitImage. The helpers return the result code instead of
    // asserting, so the same path serves requests meant to fail.
    class StreamingImagePoolTest : public ::testing::Test
    {
    protected:
        // Runs before the members are released, image first because it is registered with the
        // pool. Some tests never initialise either one or have shut both down already, so Shutdown
        // has to accept being called in those states.
        ~StreamingImagePoolTest() override
        {
            m_image->Shutdown();
            m_pool->Shutdown();
        }

        // Bit n of the mask stands for device n, so 0b011 puts the pool on devices 0 and 1. The
        // budget keeps the descriptor's default.
        ResultCode InitPool(MultiDevice::DeviceMask mask)
        {
            StreamingImagePoolDescriptor descriptor;
            descriptor.m_deviceMask = mask;
            return m_pool->Init(descriptor);
        }

        // Starts the image with tailCount default slices, which stand for its least detailed mips.
        // With the default 10 levels a tail of 3 covers mips 7 to 9. The mask may name devices the
        // pool lacks, as its default does for a pool on fewer than all of them.
        ResultCode InitImage(size_t tailCount, const ImageDescriptor& descriptor = Streamable(10), MultiDevice::DeviceMask mask = MultiDevice::AllDevices)
        {
            // The slices live in a member because mask updates later hand the same tail to a
            // device that joins.
            m_tail.assign(tailCount, StreamingImageMipSlice());
            StreamingImageInitRequest request;
            request.m_image = m_image.get();
            request.m_tailMipSlices = m_tail;
            request.m_deviceMask = mask;
            request.m_descriptor = descriptor;
            return m_pool->InitImage(request);
        }

        // Asks for sliceCount more mips above the resident one. The slices run from most to least
        // detailed: at level 7 with two slices, slice 0 is mip 5 and slice 1 is mip 6. An empty
        // callback is allowed, for tests that don't watch completion.
        ResultCode Expand(size_t sliceCount, VQStd::function<void()> done = {})
        {
            // The device pool hands on pointers to these very elements, which one test compares by
            // address, so they are kept in a member rather than a local. The next call to Expand
            // replaces them.
            m_slices.assign(sliceCount, StreamingImageMipSlice());
            StreamingImageExpandRequest request;
            request.m_image = m_image.get();
            request.m_mipSlices = m_slices;
            request.m_completeCallback = std::move(done);
            return m_pool->ExpandImage(request);
        }

        // Dereferences the device image, so the image must be living on that device when this is
        // called.
        uint32_t Resident(int deviceIndex) { return m_image->GetDeviceImage(deviceIndex)->GetResidentMipLevel(); }
        // Gives access to the test controls behind the pool. It needs a pool that is initialised
        // on the device, since the result is dereferenced; the test of a failed Init asks the pool
        // directly for that reason.
        TestDeviceStreamingImagePool& DevicePool(int deviceIndex)
        {
            return static_cast<TestDeviceStreamingImagePool&>(*m_pool->GetDeviceStreamingImagePool(deviceIndex));
        }

        // Declared first and so destroyed last: the pool and the image still have their devices
        // and log while they are released.
        TestRhiEnvironment m_rhi{ 3 };
        // Turns validation on for the whole test; tests that need it off nest a second scope.
        ValidationScope m_validation;
        // Stands before the image, so that the image is released first if members go in reverse
        // order of declaration.
        Ptr<StreamingImagePool> m_pool = new StreamingImagePool();
        Ptr<StreamedImage> m_image = new StreamedImage();
        std::vector<StreamingImageMipSlice> m_tail;
        std::vector<StreamingImageMipSlice> m_slices;
    };

    // The level is the mip count less the tail, 10 - 3 = 7, and an expansion by 2 lowers it to 5.
    // That leaves mips 0 to 4 to stream, five in all, so a request for 6 has to be refused.
    TEST_F(StreamingImagePoolTest, TailMipsSetTheResidentLevelAndExpansionsLowerIt)
    {
        ASSERT_EQ(InitPool(0b001), ResultCode::Success);
        EXPECT_EQ(DevicePool(0).GetName().GetStringView(), "DeviceStreamingImagePool");
        ASSERT_EQ(InitImage(3), ResultCode::Success);
        // A log entry names the device pool, the hook and a number; here the number is the count
        // of tail slices that arrived.
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.InitImageInternal 3"), 1);
        EXPECT_EQ(Resident(0), 7u);
        EXPECT_EQ(Expand(2), ResultCode::Success);
        EXPECT_EQ(Resident(0), 5u);

        VqTest::RecordingTrace trace;
        // The level is unsigned, so 5 - 6 would wrap to a huge mip index if the count were not
        // compared first.
        EXPECT_EQ(Expand(6), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceStreamingImagePool: Attempted to expand image more than the number of mips available." });
        EXPECT_EQ(Resident(0), 5u);
        // The refusal has to come before the hook, or the back end would be handed slices that
        // have no mip.
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.ExpandImageInternal 6"), 0);

        // Without validation the refusal is silent, and the level never wraps below mip 0.
        ValidationScope off(false);
        EXPECT_EQ(Expand(6), ResultCode::InvalidArgument);
        EXPECT_EQ(Resident(0), 5u);
    }

    // The boundary of the tail check: 4 tail slices for 4 mips are accepted, and 4 - 4 = 0 means
    // nothing is left to stream in.
    TEST_F(StreamingImagePoolTest, AnImageOfOnlyTailMipsIsFullyResident)
    {
        ASSERT_EQ(InitPool(0b001), ResultCode::Success);
        ASSERT_EQ(InitImage(4, Streamable(4)), ResultCode::Success);
        EXPECT_EQ(Resident(0), 0u);
    }

    // Runs each bad request with validation on and, where the check must hold regardless, with it
    // off. The failed requests share one image, so a refusal must also leave that image fit for
    // the next attempt.
    TEST_F(StreamingImagePoolTest, InitRequestsAreChecked)
    {
        ASSERT_EQ(InitPool(0b001), ResultCode::Success);
        struct Case
        {
            size_t m_tailCount;
            ImageBindFlags m_bindFlags;
            std::string m_error;
            //! The tail counts hold with validation off too: the back end uploads each tail slice into a mip of the
            //! image, and a tail of none leaves the resident level past the last mip.
            bool m_validationOnly;
        };
        // The counts sit just outside the accepted range of 1 to 10 for a 10-mip image. Color and
        // ShaderWrite are each a flag by which the GPU writes to the image.
        const Case cases[] = {
            { 0, ImageBindFlags::ShaderRead, "No tail mip slices were provided. You must provide at least one tail mip slice.", false },
            { 11, ImageBindFlags::ShaderRead, "Tail mip array exceeds the number of mip levels in the image.", false },
            { 1, ImageBindFlags::ShaderRead | ImageBindFlags::CopyWrite | ImageBindFlags::Color, "Streaming images may only contain read-only bind flags.", true },
            { 1, ImageBindFlags::ShaderWrite, "Streaming images may only contain read-only bind flags.", true },
        };
        for (const bool checks : { true, false })
        {
            SCOPED_TRACE(checks ? "validation on" : "validation off");
            const ValidationScope scope(checks);
            for (const Case& c : cases)
            {
                // Bind flags are checked under validation alone, so with it off these requests
                // would not be refused and have no place in this loop.
                if (c.m_validationOnly && !checks)
                {
                    continue;
                }
                VqTest::RecordingTrace trace;
                EXPECT_EQ(InitImage(c.m_tailCount, Streamable(10, c.m_bindFlags)), ResultCode::InvalidArgument) << c.m_error;
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "StreamingImagePool: " + c.m_error });
                // A refused image must not stay attached to the pool. The next case reuses it
                // without a Shutdown in between.
                EXPECT_EQ(m_image->GetPool(), nullptr) << c.m_error;
            }
        }
        // The log is not cleared between the cases, so these two counts cover the runs with
        // validation on and off together.
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.InitImageInternal 0"), 0);
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.InitImageInternal 11"), 0);
        // CopyWrite is accepted by itself, which shows that Color was the reason for the refusal
        // in the third case. It also shows that the image can still be initialised after all those
        // refusals.
        EXPECT_EQ(InitImage(1, Streamable(10, ImageBindFlags::ShaderRead | ImageBindFlags::CopyWrite)), ResultCode::Success);
    }

    // Mip chains come from stored image products, and the back end copies each slice into its mip by the slice's own
    // extent: a slice larger than its mip writes past it, and one of no texels leaves the mip unwritten.
    TEST_F(StreamingImagePoolTest, MipSlicesLargerThanTheirMipOrOfNoTexelsAreRefusedBeforeTheBackEnd)
    {
        ASSERT_EQ(InitPool(0b001), ResultCode::Success);
        struct Case
        {
            // Chooses the path: false sends the slice as the tail through InitImage, true sends it
            // through ExpandImage on an image that already holds its tail.
            bool m_expand;
            Size m_size;
            std::string m_error;
        };
        // A tail of one slice is mip 9, and the first expansion after it is mip 8. One dimension
        // out of range is enough: 4 x 2 is refused for its width alone, 1 x 0 for its height and 2
        // x 2 x 0 for its depth.
        const Case cases[] = {
            { false, Size(2, 2, 1), "StreamingImagePool: The slice of mip 9 is 2 x 2 x 1 texels, but the mip is 1 x 1 x 1." },
            { false, Size(1, 0, 1), "StreamingImagePool: The slice of mip 9 is 1 x 0 x 1 texels, but the mip is 1 x 1 x 1." },
            { true, Size(4, 2, 1), "DeviceStreamingImagePool: The slice of mip 8 is 4 x 2 x 1 texels, but the mip is 2 x 2 x 1." },
            { true, Size(2, 2, 0), "DeviceStreamingImagePool: The slice of mip 8 is 2 x 2 x 0 texels, but the mip is 2 x 2 x 1." },
        };
        for (const bool checks : { true, false })
        {
            // The messages are expected in both rounds, so the extent check is not one that
            // switching validation off removes.
            const ValidationScope scope(checks);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_error + (checks ? " with validation" : " without validation"));
                // The hook counts below are about one case, and the expansion cases log a
                // successful InitImage of their own.
                m_rhi.Log().Clear();
                if (!c.m_expand)
                {
                    m_tail.assign(1, StreamingImageMipSlice());
                    m_tail[0].m_subresourceLayout.m_size = c.m_size;
                    StreamingImageInitRequest request;
                    request.m_image = m_image.get();
                    request.m_tailMipSlices = m_tail;
                    request.m_descriptor = Streamable(10);
                    VqTest::RecordingTrace trace;
                    EXPECT_EQ(m_pool->InitImage(request), ResultCode::InvalidArgument);
                    EXPECT_EQ(trace.Errors(), std::vector<std::string>{ c.m_error });
                    EXPECT_EQ(m_image->GetPool(), nullptr);
                    EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.InitImageInternal 1"), 0);
                    // Brings the image back to a plain starting state before the next case,
                    // whichever path that one takes.
                    m_image->Shutdown();
                    continue;
                }
                // The tail must be accepted first: with one slice the image stands at 10 - 1 = 9,
                // which makes mip 8 the target of the expansion.
                ASSERT_EQ(InitImage(1), ResultCode::Success);
                m_slices.assign(1, StreamingImageMipSlice());
                m_slices[0].m_subresourceLayout.m_size = c.m_size;
                StreamingImageExpandRequest request;
                request.m_image = m_image.get();
                request.m_mipSlices = m_slices;
                // Begins after the setup, so the single error compared below can come from the
                // expansion alone.
                VqTest::RecordingTrace trace;
                EXPECT_EQ(m_pool->ExpandImage(request), ResultCode::InvalidArgument);
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ c.m_error });
                // A refused expansion leaves the level where it was, so the mip that was never
                // uploaded is not counted as resident.
                EXPECT_EQ(Resident(0), 9u);
                EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.ExpandImageInternal 1"), 0);
                m_image->Shutdown();
            }
        }
        // The tail slice of a 512 x 512 image's last mip, and the slice of mip 8, at their own extents.
        m_tail.assign(1, StreamingImageMipSlice());
        // The accepted counterpart of the refusals above: the largest extents allowed must pass.
        // The tail slice keeps its default size, which fits the 1 x 1 mip.
        StreamingImageInitRequest request;
        request.m_image = m_image.get();
        request.m_tailMipSlices = m_tail;
        request.m_descriptor = Streamable(10);
        ASSERT_EQ(m_pool->InitImage(request), ResultCode::Success);
        m_slices.assign(1, StreamingImageMipSlice());
        m_slices[0].m_subresourceLayout.m_size = Size(2, 2, 1);
        StreamingImageExpandRequest expand;
        expand.m_image = m_image.get();
        expand.m_mipSlices = m_slices;
        EXPECT_EQ(m_pool->ExpandImage(expand), ResultCode::Success);
        EXPECT_EQ(Resident(0), 8u);
    }

    // A trim target is the most detailed mip to keep. From level 5, a target of 3 has nothing to
    // evict and 7 evicts mips 5 and 6, while 10 lies past the last mip, 9.
    TEST_F(StreamingImagePoolTest, TrimmingEvictsOnlyMipsAboveTheTarget)
    {
        ASSERT_EQ(InitPool(0b001), ResultCode::Success);
        ASSERT_EQ(InitImage(3), ResultCode::Success);
        ASSERT_EQ(Expand(2), ResultCode::Success);
        const Ptr<DeviceImageView> view = m_image->GetDeviceImage(0)->GetImageView(ImageViewDescriptor());
        const uint32_t versionBefore = m_image->GetDeviceImage(0)->GetVersion();

        // Mip 3 is not resident, so the call succeeds without raising or lowering the level and
        // without reaching the back end.
        EXPECT_EQ(m_pool->TrimImage(*m_image, 3), ResultCode::Success);
        EXPECT_EQ(Resident(0), 5u);
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.TrimImageInternal 3"), 0);
        // The image's version still goes up by one for a trim that evicts nothing, so a changed
        // version does not prove that mips were evicted.
        EXPECT_EQ(m_image->GetDeviceImage(0)->GetVersion(), versionBefore + 1);

        EXPECT_EQ(m_pool->TrimImage(*m_image, 7), ResultCode::Success);
        EXPECT_EQ(Resident(0), 7u);
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.TrimImageInternal 7"), 1);
        // A lower bound is enough here: the trim that evicts must raise the version at least once
        // more, and may do so more than once.
        EXPECT_GE(m_image->GetDeviceImage(0)->GetVersion(), versionBefore + 2);

        // A target past the last of the 10 mips would leave nothing resident and wreck the mip bookkeeping.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(m_pool->TrimImage(*m_image, 10), ResultCode::InvalidArgument);
        EXPECT_EQ(Resident(0), 7u);
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.TrimImageInternal 10"), 0);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceStreamingImagePool: Attempted to trim image past its last mip level." });
    }

    // The limit is 16 x 1024 x 1024 = 16777216 bytes, and that value itself is accepted. Zero is
    // let through as well, although it is smaller than the limit.
    TEST_F(StreamingImagePoolTest, BudgetsBelowSixteenMebibytesAreRefusedAtOnce)
    {
        ASSERT_EQ(InitPool(0b011), ResultCode::Success);
        struct Case
        {
            uint64_t m_budget;
            bool m_reachesBackEnd;
        };
        // One byte below the limit is refused, and so is 1, so zero is the sole exception among
        // the small values tried.
        const Case cases[] = { { 0, true }, { 16777216, true }, { 16777215, false }, { 1, false } };
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_pool->SetMemoryBudget(c.m_budget), c.m_reachesBackEnd) << c.m_budget;
            // Looks at the second device, which shows that an accepted budget reaches more than
            // the first pool and that a refused one does not get that far.
            EXPECT_EQ(m_rhi.Log().Count("StreamingPool1.SetMemoryBudgetInternal " + std::to_string(c.m_budget)), c.m_reachesBackEnd ? 1 : 0);
        }
        // Device 0 fails, yet device 1 must still be asked: its count rises from the 1 of the
        // first case to 2. The overall answer is false because one device failed.
        m_rhi.Log().FailOn("StreamingPool0.SetMemoryBudgetInternal 0", ResultCode::Fail);
        EXPECT_FALSE(m_pool->SetMemoryBudget(0));
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool1.SetMemoryBudgetInternal 0"), 2);
    }

    // The pool joins the devices' completions into one. Neither the order in which they finish nor
    // the first one to finish may trigger the caller's callback.
    TEST_F(StreamingImagePoolTest, TheCallersCallbackRunsOnceAfterEveryDevice)
    {
        ASSERT_EQ(InitPool(0b011), ResultCode::Success);
        ASSERT_EQ(InitImage(3), ResultCode::Success);
        int done = 0;
        ASSERT_EQ(Expand(2, [&done] { ++done; }), ResultCode::Success);
        // The devices finish in reverse order on purpose, so a callback tied to the last device
        // index rather than to the last completion would show up here.
        DevicePool(1).CompleteExpansions();
        EXPECT_EQ(done, 0);
        DevicePool(0).CompleteExpansions();
        EXPECT_EQ(done, 1);

        // Device 0 takes the slice and moves from 5 to 4, then device 1 fails and stays at 5. A
        // failed expansion can therefore leave the devices at different levels.
        m_rhi.Log().FailOn("StreamingPool1.ExpandImageInternal 1", ResultCode::Fail);
        EXPECT_EQ(Expand(1, [&done] { ++done; }), ResultCode::Fail);
        EXPECT_EQ(Resident(0), 4u);
        EXPECT_EQ(Resident(1), 5u);
        // Device 0 still completes the part it accepted, but the caller has already been told of
        // the failure through the result code, so its callback must not run too.
        DevicePool(0).CompleteExpansions();
        EXPECT_EQ(done, 1);
    }

    // An image that no reference counts is its owner's, as any resource is: the expansion's completion must not be
    // what frees it.
    TEST_F(StreamingImagePoolTest, AnExpansionLeavesAnImageNoReferenceCountsToItsOwner)
    {
        // Reports its own destruction through a reference to a local flag, so the test can tell
        // who freed it without touching the object.
        class OwnedImage final : public Image
        {
        public:
            explicit OwnedImage(bool& destroyed)
                : m_destroyed(destroyed)
            {
            }
            ~OwnedImage() override { m_destroyed = true; }

        private:
            bool& m_destroyed;
        };
        ASSERT_EQ(InitPool(0b011), ResultCode::Success);
        bool destroyed = false;
        // Kept as a raw pointer, so no Ptr in the test counts a reference. If the pool took a
        // counted reference for the expansion, letting it go at completion could drop the count to
        // zero and delete the image.
        auto* owned = new OwnedImage(destroyed);
        m_tail.assign(3, StreamingImageMipSlice());
        StreamingImageInitRequest init;
        init.m_image = owned;
        init.m_tailMipSlices = m_tail;
        init.m_descriptor = Streamable(10);
        ASSERT_EQ(m_pool->InitImage(init), ResultCode::Success);

        int done = 0;
        m_slices.assign(2, StreamingImageMipSlice());
        StreamingImageExpandRequest expand;
        expand.m_image = owned;
        expand.m_mipSlices = m_slices;
        expand.m_completeCallback = [&done] { ++done; };
        ASSERT_EQ(m_pool->ExpandImage(expand), ResultCode::Success);
        DevicePool(0).CompleteExpansions();
        DevicePool(1).CompleteExpansions();
        EXPECT_EQ(done, 1);
        // An assertion rather than an expectation, because the lines below use the image and must
        // not run if it is already gone.
        ASSERT_FALSE(destroyed) << "the expansion's completion freed what its owner holds";
        EXPECT_EQ(owned->GetPool(), m_pool.get());
        EXPECT_EQ(owned->GetDeviceImage(1)->GetResidentMipLevel(), 5u);
        // The owner takes the image out of the pool first and then deletes it, and the flag must
        // change at that point and not before.
        owned->Shutdown();
        delete owned;
        EXPECT_TRUE(destroyed);
    }

    // The back end's eviction may ask for a trim of the same image again before the pool has recorded the new level:
    // it must not evict the same mips a second time.
    TEST_F(StreamingImagePoolTest, ATrimAskedForFromInsideTheImagesTrimIsRefused)
    {
        ASSERT_EQ(InitPool(0b001), ResultCode::Success);
        ASSERT_EQ(InitImage(3), ResultCode::Success);
        // From 7 down to 2, which leaves mips 2, 3 and 4 to be evicted by a trim to 5.
        ASSERT_EQ(Expand(5), ResultCode::Success);
        DevicePool(0).CompleteExpansions();
        ASSERT_EQ(Resident(0), 2u);
        VqTest::RecordingTrace trace;
        // Starts as Success, so the check for InvalidOperation would also catch a hook that was
        // never called.
        ResultCode inner = ResultCode::Success;
        // Runs the inner trim from within the back end's eviction, while the pool still records
        // level 2. By level alone the second request would look like one with work to do.
        DevicePool(0).SetDuringNextTrim([&] { inner = m_pool->TrimImage(*m_image, 5); });
        EXPECT_EQ(m_pool->TrimImage(*m_image, 5), ResultCode::Success);
        EXPECT_EQ(inner, ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceStreamingImagePool: Attempted to trim an image while it is being trimmed." });
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.TrimImageInternal 5"), 1) << "the mips are evicted once";
        EXPECT_EQ(Resident(0), 5u);
        // The mark that a trim is under way must be cleared when the outer one ends, or the image
        // could not be trimmed again.
        EXPECT_EQ(m_pool->TrimImage(*m_image, 7), ResultCode::Success) << "trimmed again once the first trim is over";
        EXPECT_EQ(Resident(0), 7u);
    }

    // Budgets are 100, 300 and 300, so devices 1 and 2 tie and the lower index wins.
    TEST_F(StreamingImagePoolTest, HeapUsageComesFromTheDevicePoolWithTheLargestBudget)
    {
        ASSERT_EQ(InitPool(0b111), ResultCode::Success);
        DevicePool(0).SetBudgetOfHeaps(100);
        DevicePool(1).SetBudgetOfHeaps(300);
        DevicePool(2).SetBudgetOfHeaps(300);
        // Compares addresses: the pool hands out the device pool's own usage record, not a sum or
        // a copy.
        EXPECT_EQ(&m_pool->GetHeapMemoryUsage(HeapMemoryLevel::Device), &DevicePool(1).GetHeapMemoryUsage(HeapMemoryLevel::Device));

        int calls = 0;
        // One callback set on the pool serves its device pools. Calling it through devices 2 and 0
        // adds to the same counter, and the value it returns comes back to the device pool that
        // asked.
        m_pool->SetLowMemoryCallback([&calls](uint64_t) { return ++calls > 0; });
        EXPECT_TRUE(DevicePool(2).LowMemory()(5));
        EXPECT_TRUE(DevicePool(0).LowMemory()(5));
        EXPECT_EQ(calls, 2);

        EXPECT_FALSE(m_pool->SupportTiledImage());
        // Tiled support is reported once all three device pools have it; before this loop none
        // has.
        for (int deviceIndex = 0; deviceIndex < 3; ++deviceIndex)
        {
            DevicePool(deviceIndex).SetSupportsTiledImages(true);
        }
        EXPECT_TRUE(m_pool->SupportTiledImage());
    }

    // With no budget set, or a pool without device 0, the usage still comes from one of the pool's own devices.
    TEST_F(StreamingImagePoolTest, HeapUsageOfAPoolWithoutBudgetsComesFromItsFirstDevice)
    {
        // Leaves device 0 out, so device 1 is the first one the pool has. A search that started
        // from device 0 would find no pool there.
        ASSERT_EQ(InitPool(0b110), ResultCode::Success);
        DevicePool(1).SetUsedResidentBytes(64);
        VqTest::RecordingTrace trace;
        EXPECT_EQ(&m_pool->GetHeapMemoryUsage(HeapMemoryLevel::Device), &DevicePool(1).GetHeapMemoryUsage(HeapMemoryLevel::Device));
        EXPECT_EQ(m_pool->GetHeapMemoryUsage(HeapMemoryLevel::Device).m_usedResidentInBytes.load(), 64u);
        EXPECT_TRUE(trace.Errors().empty());
    }

    // The running callback overwrites the slot it was called from. Unless the call keeps the
    // function alive, its captures would be destroyed while its body still reads them.
    TEST_F(StreamingImagePoolTest, TheLowMemoryCallbackMayReplaceOrClearItselfWhileItRuns)
    {
        ASSERT_EQ(InitPool(0b1), ResultCode::Success);
        // What the callback holds is read after it has replaced itself: it must still be there.
        const std::string held(64, 'x');
        int replacements = 0;
        for (const bool clear : { false, true })
        {
            // The captured string has 64 characters, more than common standard libraries store
            // inside the string object, so its text sits on the heap and reading it after
            // destruction is likely to show up.
            m_pool->SetLowMemoryCallback([this, held, clear, &replacements](uint64_t)
                {
                    m_pool->SetLowMemoryCallback(clear ? DeviceStreamingImagePool::LowMemoryCallback()
                                                       : [&replacements](uint64_t) { return ++replacements > 0; });
                    return held == std::string(64, 'x');
                });
            EXPECT_TRUE(DevicePool(0).LowMemory()(5)) << (clear ? "cleared" : "replaced");
        }
        EXPECT_FALSE(DevicePool(0).LowMemory()) << "the last one cleared itself";
        // The replacement is installed but not called within the same notification, so its counter
        // stays at zero.
        EXPECT_EQ(replacements, 0);
    }

    // Devices are initialised in index order, and the first failure ends the process: device 0 has
    // started by then, device 1 fails, and device 2 is not tried. The pool must then give device 0
    // up again and report an empty mask.
    TEST_F(StreamingImagePoolTest, AFailingDevicePoolLeavesThePoolUninitialised)
    {
        m_rhi.Log().FailOn("StreamingPool1.InitInternal", ResultCode::OutOfMemory);
        EXPECT_EQ(InitPool(0b111), ResultCode::OutOfMemory);
        EXPECT_EQ(m_pool->GetDeviceMask(), 0u);
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool2.InitInternal"), 0);
        VqTest::RecordingTrace trace;
        // Asked of the pool directly, since the fixture's helper would dereference the null
        // result.
        EXPECT_FALSE(m_pool->GetDeviceStreamingImagePool(0));
        EXPECT_EQ(InitImage(1), ResultCode::InvalidOperation);
    }

    // The requested mask is cut down to the pool's own: 0b110 on a pool of 0b011 gives 0b010. The
    // image leaves device 0 and starts on device 1 from the tail in the request, at level 7, not
    // at the 6 that device 0 had reached.
    TEST_F(StreamingImagePoolTest, DeviceMasksMoveTheImageWithItsTailMips)
    {
        ASSERT_EQ(InitPool(0b011), ResultCode::Success);
        ASSERT_EQ(InitImage(3, Streamable(10), 0b001), ResultCode::Success);
        ASSERT_EQ(Expand(1), ResultCode::Success);

        StreamingImageDeviceMaskRequest request;
        request.m_image = m_image.get();
        request.m_tailMipSlices = m_tail;
        request.m_deviceMask = 0b110;
        EXPECT_EQ(m_pool->UpdateImageDeviceMask(request), ResultCode::Success);
        EXPECT_EQ(m_image->GetDeviceMask(), 0b010u);
        EXPECT_EQ(Resident(1), 7u);
        // Device 0's expansion was not completed before the move, and the image must be off that
        // pool's list all the same.
        EXPECT_EQ(DevicePool(0).GetResourceCount(), 0u);

        // The moved image streams as usual: two slices take it from 7 to 5, and a trim brings it
        // to 6.
        ASSERT_EQ(Expand(2), ResultCode::Success);
        EXPECT_EQ(Resident(1), 5u);
        EXPECT_EQ(m_pool->TrimImage(*m_image, 6), ResultCode::Success);
        EXPECT_EQ(Resident(1), 6u);
    }

    // A device added by a mask update holds only the tail while the first has expanded further: each takes the
    // slices it lacks, from the least detailed device's level up, and the caller hears of the end once.
    TEST_F(StreamingImagePoolTest, DevicesAtDifferentLevelsTakeOnlyTheSlicesTheyLack)
    {
        struct Case
        {
            size_t m_slices;
            std::vector<size_t> m_device0; //!< the request's slices device 0 gets; empty for none
            int m_device0Expansions;
            uint32_t m_resident;
        };
        // Device 0 stands at 6 and device 1 at 7, and the target is counted from 7. Two slices aim
        // at mip 5: slice 0 is mip 5 and slice 1 is mip 6, which device 0 already has, so it takes
        // slice 0 alone. One slice aims at mip 6, so device 0 has nothing to do.
        const Case cases[] = {
            { 2, { 0 }, 1, 5 },
            { 1, {}, 0, 6 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_slices);
            ASSERT_EQ(InitPool(0b011), ResultCode::Success);
            ASSERT_EQ(InitImage(3, Streamable(10), 0b001), ResultCode::Success);
            ASSERT_EQ(Expand(1), ResultCode::Success);
            // Finishes the preparatory expansion, so that later completions belong to the request
            // under test.
            DevicePool(0).CompleteExpansions();
            StreamingImageDeviceMaskRequest request;
            request.m_image = m_image.get();
            request.m_tailMipSlices = m_tail;
            request.m_deviceMask = 0b011;
            ASSERT_EQ(m_pool->UpdateImageDeviceMask(request), ResultCode::Success);
            ASSERT_EQ(Resident(0), 6u);
            ASSERT_EQ(Resident(1), 7u);
            m_rhi.Log().Clear();

            int done = 0;
            ASSERT_EQ(Expand(c.m_slices, [&done] { ++done; }), ResultCode::Success);
            EXPECT_EQ(Resident(0), c.m_resident);
            EXPECT_EQ(Resident(1), c.m_resident);
            EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.ExpandImageInternal " + std::to_string(c.m_device0.size())), c.m_device0Expansions);
            if (c.m_device0Expansions > 0)
            {
                std::vector<const StreamingImageMipSlice*> expected;
                for (const size_t slice : c.m_device0)
                {
                    // Compares by address, so the device pool must receive the caller's own slices
                    // and not copies of them.
                    expected.push_back(&m_slices[slice]);
                }
                EXPECT_EQ(DevicePool(0).LastExpandedSlices(), expected);
            }
            std::vector<const StreamingImageMipSlice*> all;
            for (const StreamingImageMipSlice& slice : m_slices)
            {
                all.push_back(&slice);
            }
            // Device 1 is the least detailed device, so it lacks all the slices in the request.
            EXPECT_EQ(DevicePool(1).LastExpandedSlices(), all);
            DevicePool(1).CompleteExpansions();
            // When device 0 has no work, device 1's completion is the last one and the callback
            // runs right away. Waiting for a device that was given nothing would hold it back for
            // good.
            EXPECT_EQ(done, c.m_device0Expansions > 0 ? 0 : 1);
            DevicePool(0).CompleteExpansions();
            EXPECT_EQ(done, 1);
            // The next case starts from an uninitialised pool and image, and so from the same two
            // levels.
            m_image->Shutdown();
            m_pool->Shutdown();
        }
    }

    // A device whose image failed to start during a mask update is tried again by the next update that asks
    // for it, instead of counting as already there.
    TEST_F(StreamingImagePoolTest, ADeviceTheMaskUpdateFailedOnIsTriedAgain)
    {
        ASSERT_EQ(InitPool(0b011), ResultCode::Success);
        ASSERT_EQ(InitImage(3, Streamable(10), 0b010), ResultCode::Success);
        StreamingImageDeviceMaskRequest request;
        request.m_image = m_image.get();
        request.m_tailMipSlices = m_tail;
        request.m_deviceMask = 0b011;
        // The fault stays in force until it is lifted, so the first update fails on device 0 and
        // the retry with the same request succeeds.
        m_rhi.Log().FailOn("StreamingPool0.InitImageInternal 3", ResultCode::Fail);
        ASSERT_EQ(m_pool->UpdateImageDeviceMask(request), ResultCode::Fail);
        m_rhi.Log().StopFailing("StreamingPool0.InitImageInternal 3");

        EXPECT_EQ(m_pool->UpdateImageDeviceMask(request), ResultCode::Success);
        EXPECT_EQ(m_image->GetDeviceMask(), 0b011u);
        // One entry, although two attempts were made: the failed one must not leave the image
        // registered with the device pool.
        EXPECT_EQ(DevicePool(0).GetResourceCount(), 1u);
        // One call for the failure and one for the retry. A count of 1 would mean the second
        // update took device 0 as already done.
        EXPECT_EQ(m_rhi.Log().Count("StreamingPool0.InitImageInternal 3"), 2);
    }

    // Works on a device pool directly, without the multi-device pool in front. The hook's
    // Unimplemented comes back to the caller unchanged, together with a warning, and the budget
    // and tiling questions are answered with false.
    TEST_F(StreamingImagePoolTest, DefaultHooksAreUnimplemented)
    {
        Ptr<DeviceStreamingImagePool> pool = new DefaultStreamingPool();
        ASSERT_EQ(pool->Init(m_rhi.Device(0), StreamingImagePoolDescriptor()), ResultCode::Success);
        Ptr<DeviceImage> image = Factory::Get().CreateImage();
        m_tail.assign(1, StreamingImageMipSlice());
        DeviceStreamingImageInitRequest request;
        request.m_image = image.get();
        request.m_descriptor = Streamable(2);
        request.m_tailMipSlices = m_tail;
        VqTest::RecordingTrace trace;
        EXPECT_EQ(pool->InitImage(request), ResultCode::Unimplemented);
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "DeviceStreamingImagePool: Failed to initialize image." });
        EXPECT_FALSE(pool->SupportTiledImage());
        EXPECT_FALSE(pool->SetMemoryBudget(0));
        pool->Shutdown();
    }
    // The second Init differs in device and budget, so any part of it that was applied before the
    // refusal would show in the name, the descriptor or the device.
    TEST_F(StreamingImagePoolTest, ARefusedSecondInitLeavesThePoolAsItWas)
    {
        Ptr<DeviceStreamingImagePool> pool = new DefaultStreamingPool();
        StreamingImagePoolDescriptor descriptor;
        descriptor.m_budgetInBytes = 1 << 30;
        ASSERT_EQ(pool->Init(m_rhi.Device(0), descriptor), ResultCode::Success);
        pool->SetName(VQ::Name("Streaming"));
        VqTest::RecordingTrace trace;
        EXPECT_EQ(pool->Init(m_rhi.Device(1), StreamingImagePoolDescriptor()), ResultCode::InvalidOperation);
        EXPECT_EQ(pool->GetName().GetStringView(), "Streaming");
        EXPECT_EQ(pool->GetDescriptor().m_budgetInBytes, uint64_t(1) << 30);
        EXPECT_EQ(&pool->GetDevice(), &m_rhi.Device(0));
        pool->Shutdown();
    }

    TEST_F(StreamingImagePoolTest, AnExpansionOfAnImageOnNoDeviceOfThePoolIsRefusedNotLeftWaiting)
    {
        for (const bool moved : { false, true })
        {
            SCOPED_TRACE(moved ? "moved off the pool's devices" : "made for a device the pool lacks");
            ASSERT_EQ(InitPool(0b011), ResultCode::Success);
            // Mask 0b100 shares no device with a pool on 0b011. The pool may refuse such an image
            // or accept it with an empty mask; the test allows both, and the checks on expansion
            // apply if it was accepted.
            const ResultCode made = InitImage(3, Streamable(10), moved ? 0b001 : 0b100);
            if (moved && made == ResultCode::Success)
            {
                StreamingImageDeviceMaskRequest request;
                request.m_image = m_image.get();
                request.m_tailMipSlices = m_tail;
                request.m_deviceMask = 0b100;
                EXPECT_EQ(m_pool->UpdateImageDeviceMask(request), ResultCode::Success);
            }
            if (made == ResultCode::Success)
            {
                ASSERT_EQ(m_image->GetDeviceMask(), 0u);
                int done = 0;
                VqTest::RecordingTrace trace;
                // Kept in a variable rather than checked at once, so that the device pools can
                // first report whatever they might have queued.
                const ResultCode expanded = Expand(1, [&done] { ++done; });
                for (int deviceIndex = 0; deviceIndex < 2; ++deviceIndex)
                {
                    DevicePool(deviceIndex).CompleteExpansions();
                }
                // No device to upload to: a success would leave its caller waiting for a completion that never comes.
                EXPECT_EQ(expanded, ResultCode::InvalidArgument);
                // A refused expansion reports through its result code, and its callback must stay
                // silent even after the devices were told to complete.
                EXPECT_EQ(done, 0);
                EXPECT_EQ(trace.Errors(),
                    std::vector<std::string>{ "StreamingImagePool: Attempted to expand an image that lives on none of the pool's devices." });
            }
            m_image->Shutdown();
            m_pool->Shutdown();
        }
    }

    // What the caller's completion may do to the pool and the image from inside it, whether the back end completes
    // later or before the expansion returns (one that waits for the upload).
    TEST_F(StreamingImagePoolTest, TheCompletionMayExpandTrimAskOrShutTheImageAndThePoolDown)
    {
        enum class Inside { ExpandAgain, Trim, Ask, ShutTheImageDown, ShutThePoolDown };
        for (const bool atOnce : { false, true })
        for (const Inside inside : { Inside::ExpandAgain, Inside::Trim, Inside::Ask, Inside::ShutTheImageDown, Inside::ShutThePoolDown })
        {
            SCOPED_TRACE(std::string(atOnce ? "at once, " : "later, ") + std::to_string(static_cast<int>(inside)));
            ASSERT_EQ(InitPool(0b011), ResultCode::Success);
            // With this set, the callback runs inside ExpandImage before that call has returned.
            // The pool must still return Success afterwards, even if the callback has shut the
            // image or the pool down.
            DevicePool(0).SetCompletesWhileExpanding(atOnce);
            DevicePool(1).SetCompletesWhileExpanding(atOnce);
            ASSERT_EQ(InitImage(3), ResultCode::Success);
            int done = 0;
            uint32_t asked = 0;
            // The callback goes through the fixture, so an inner Expand replaces m_slices while
            // the outer expansion is being completed.
            ASSERT_EQ(Expand(2,
                          [this, inside, &done, &asked]
                          {
                              ++done;
                              switch (inside)
                              {
                              case Inside::ExpandAgain: EXPECT_EQ(Expand(1), ResultCode::Success); break;
                              case Inside::Trim: EXPECT_EQ(m_pool->TrimImage(*m_image, 6), ResultCode::Success); break;
                              case Inside::Ask: asked = Resident(0) + Resident(1); break;
                              case Inside::ShutTheImageDown: m_image->Shutdown(); break;
                              // The image goes first, as in the fixture's destructor.
                              case Inside::ShutThePoolDown: m_image->Shutdown(); m_pool->Shutdown(); break;
                              }
                          }),
                ResultCode::Success);
            if (!atOnce)
            {
                // Device 0 finishes without calling back because device 1 is still owed, so the
                // action runs from inside device 1's completion.
                DevicePool(0).CompleteExpansions();
                DevicePool(1).CompleteExpansions();
            }
            EXPECT_EQ(done, 1);
            // The sums follow from both devices reaching 5: one more slice makes 4 + 4 = 8, a trim
            // to 6 makes 6 + 6 = 12, and asking gives 5 + 5 = 10.
            switch (inside)
            {
            case Inside::ExpandAgain: EXPECT_EQ(Resident(0) + Resident(1), 8u); break;
            case Inside::Trim: EXPECT_EQ(Resident(0) + Resident(1), 12u); break;
            case Inside::Ask: EXPECT_EQ(asked, 10u); break;
            case Inside::ShutTheImageDown: EXPECT_FALSE(m_image->IsInitialized()); break;
            case Inside::ShutThePoolDown: EXPECT_FALSE(m_pool->IsInitialized()); break;
            }
            // Whatever the completion did, the pool serves a fresh image.
            m_image->Shutdown();
            // Both may be down already. In the later mode, the inner expansion of ExpandAgain may
            // still be waiting on device 0, and the shutdown has to cope with that as well.
            m_pool->Shutdown();
            ASSERT_EQ(InitPool(0b011), ResultCode::Success);
            ASSERT_EQ(InitImage(3), ResultCode::Success);
            EXPECT_EQ(Resident(0), 7u);
            m_image->Shutdown();
            m_pool->Shutdown();
        }
    }

    // The image system initialises its streaming pool at start-up and shuts it down with itself, and a device
    // lost and found takes it round again: each order of the two leaves the pool on its devices once, and an
    // image streamed in one round streams the same way in the next.
    TEST_F(StreamingImagePoolTest, InitAndShutdownInEveryOrderServeImagesAsNew)
    {
        // One independent set of pool, image, slices and counter, so that what happens to one set
        // does not carry over into another.
        struct Held
        {
            // Let go of after the image, which leaves the pool as it goes.
            Ptr<StreamingImagePool> m_pool = new StreamingImagePool();
            Ptr<StreamedImage> m_image = new StreamedImage();
            std::vector<StreamingImageMipSlice> m_tail = std::vector<StreamingImageMipSlice>(3);
            std::vector<StreamingImageMipSlice> m_slices = std::vector<StreamingImageMipSlice>(2);
            int m_done = 0;
        };
        // Starts the image and expands it from 7 to 5, without completing the upload. Used by both
        // the complete and the interrupted piece of work below.
        const auto expand = [](Held& held)
        {
            StreamingImageInitRequest init;
            init.m_image = held.m_image.get();
            init.m_tailMipSlices = held.m_tail;
            init.m_descriptor = Streamable(10);
            EXPECT_EQ(held.m_pool->InitImage(init), ResultCode::Success);
            StreamingImageExpandRequest request;
            request.m_image = held.m_image.get();
            request.m_mipSlices = held.m_slices;
            // Refers back to the set, which therefore has to outlive any completion that is still
            // to come.
            request.m_completeCallback = [&held] { ++held.m_done; };
            EXPECT_EQ(held.m_pool->ExpandImage(request), ResultCode::Success);
        };
        // Gives a pointer to the test back end of one device; the pool has to be started when this
        // is called.
        const auto devicePool = [](Held& held, int deviceIndex)
        {
            return static_cast<TestDeviceStreamingImagePool*>(held.m_pool->GetDeviceStreamingImagePool(deviceIndex).get());
        };
        VqTest::LifecycleCalls<Held> calls;
        calls.make = [] { return std::make_unique<Held>(); };
        calls.start = [](Held& held)
        {
            StreamingImagePoolDescriptor descriptor;
            descriptor.m_deviceMask = 0b011;
            return held.m_pool->Init(descriptor) == ResultCode::Success;
        };
        // Stops the pool alone and leaves the image to it, unlike the fixture, which shuts the
        // image down first.
        calls.stop = [](Held& held) { held.m_pool->Shutdown(); };
        calls.state = [](Held& held)
        {
            // Puts what can be observed into one string for comparison. A started pool with an
            // expanded image reads: pool=1 mask=3 image=1 resident0=5 resident1=5.
            std::string text = "pool=" + std::to_string(held.m_pool->IsInitialized()) + " mask=" + std::to_string(held.m_pool->GetDeviceMask()) +
                " image=" + std::to_string(held.m_image->IsInitialized());
            // An image that is not initialised has no device images to ask for a level.
            if (held.m_image->IsInitialized())
            {
                for (const int device : { 0, 1 })
                {
                    text += " resident" + std::to_string(device) + "=" + std::to_string(held.m_image->GetDeviceImage(device)->GetResidentMipLevel());
                }
            }
            return text;
        };
        calls.failingStart = [this](Held& held)
        {
            // Fails on the second device, so the first has already started and has to be undone.
            m_rhi.Log().FailOn("StreamingPool1.InitInternal", ResultCode::OutOfMemory);
            StreamingImagePoolDescriptor descriptor;
            descriptor.m_deviceMask = 0b011;
            const bool started = held.m_pool->Init(descriptor) == ResultCode::Success;
            // Lifted straight away, because the log is shared and a later regular start would
            // otherwise fail too.
            m_rhi.Log().StopFailing("StreamingPool1.InitInternal");
            return started;
        };
        calls.use = [expand, devicePool](Held& held)
        {
            // Counts afresh for this round, so the check for 1 below holds however often the set
            // has been used.
            held.m_done = 0;
            expand(held);
            devicePool(held, 0)->CompleteExpansions();
            devicePool(held, 1)->CompleteExpansions();
            EXPECT_EQ(held.m_done, 1);
        };
        // An expansion whose completion the devices have not reported when the pool and its image go.
        calls.launchWork = [expand](Held& held) { expand(held); };
        // Receives the steps as separate functions and chooses their order itself, so none of them
        // may rely on a particular one having run just before.
        VqTest::RunLifecycleMatrix(calls);
    }
} // namespace
