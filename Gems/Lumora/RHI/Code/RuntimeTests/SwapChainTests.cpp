/*
 * Runs swap chains against a recording back end and compares what they report with the calls
 * logged and the errors traced. Most tests start a chain through Init, have the back end fail,
 * answer differently or call back at a named step, then check the images, descriptors and current
 * image of the multi-device chain, its device chain, or both. The two levels have to agree: each
 * multi-device image wraps the device image at the same index. The XR tests build their own system
 * and factory, and the last test drives both kinds of chain through a shared lifecycle matrix
 * using text snapshots of their state.
 */
#include "SystemTestBackEnd.h"

#include <Lumora/RHI/RHISystem.h>
#include <Lumora/RHI/SwapChain.h>
#include <Lumora/RHI/XRRenderingInterface.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/TestSwapChain.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestDeviceSwapChain;
    using VqTest::Rhi::TestRhiEnvironment;

    // Only count and size vary between tests; the format and attachment name are fixed, and fields
    // not set here keep their defaults. Nothing is checked here, so a test can pass a zero width
    // to reach the chain's own check. The XR tests set their extra fields on the returned value.
    SwapChainDescriptor Descriptor(uint32_t count, uint32_t width, uint32_t height)
    {
        SwapChainDescriptor descriptor;
        descriptor.m_dimensions.m_imageCount = count;
        descriptor.m_dimensions.m_imageWidth = width;
        descriptor.m_dimensions.m_imageHeight = height;
        descriptor.m_dimensions.m_imageFormat = Format::R8G8B8A8_UNORM;
        descriptor.m_attachmentId = VQ::Name("Window1");
        return descriptor;
    }

    // Uses the second of two devices, so a mix-up between device index and position in a list
    // would show. The steps build on each other: the resize below starts from a chain that has
    // already presented once.
    TEST(SwapChain, WrapsTheDeviceSwapChainsImagesAtTheSizeTheBackEndMade)
    {
        TestRhiEnvironment rhi(2);
        Ptr<SwapChain> swapChain = new SwapChain();
        ASSERT_EQ(swapChain->Init(1, Descriptor(3, 800, 600)), ResultCode::Success);
        // The mask has one bit per device: index 1 gives 1 << 1 = 0b10, where index 0 would give
        // 0b01.
        EXPECT_EQ(swapChain->GetDeviceMask(), 0b10u);
        Ptr<DeviceSwapChain> deviceSwapChain = swapChain->GetDeviceSwapChain();
        ASSERT_TRUE(deviceSwapChain);
        EXPECT_EQ(deviceSwapChain->GetName().GetStringView(), "DeviceSwapChain");
        EXPECT_EQ(deviceSwapChain->GetAttachmentId().GetStringView(), "Window1");
        ASSERT_EQ(swapChain->GetImageCount(), 3u);
        for (uint32_t i = 0; i < 3; ++i)
        {
            // Compares addresses, not contents: the multi-device image must hold the very image
            // object that the device chain made.
            EXPECT_EQ(swapChain->GetImage(i)->GetDeviceImage(1).get(), deviceSwapChain->GetImage(i));
            EXPECT_EQ(deviceSwapChain->GetImage(i)->GetDescriptor().m_bindFlags, ImageBindFlags::Color);
            EXPECT_EQ(deviceSwapChain->GetImage(i)->GetDescriptor().m_size.m_width, 800u);
        }
        // The log text carries the device index after the name and the image index at the end.
        // Three images have indices 0 to 2, so this entry stands for the last one, set up exactly
        // once.
        EXPECT_EQ(rhi.Log().Count("SwapChain1.InitImageInternal 2"), 1);

        // Presenting moves to the image the back end answers.
        EXPECT_EQ(swapChain->GetCurrentImage(), swapChain->GetImage(0));
        swapChain->Present();
        EXPECT_EQ(swapChain->GetCurrentImage(), swapChain->GetImage(1));

        // A resize the back end makes wider than asked.
        static_cast<TestDeviceSwapChain*>(deviceSwapChain.get())->m_nativeWidth = 1024;
        // Holding the old image keeps its memory in use during the resize. Otherwise a new image
        // could land at the same address and the inequality check below would prove nothing.
        Ptr<Image> before = swapChain->GetImage(0);
        SwapChainDimensions resized = Descriptor(2, 640, 480).m_dimensions;
        ASSERT_EQ(swapChain->Resize(resized), ResultCode::Success);
        EXPECT_EQ(swapChain->GetImageCount(), 2u);
        EXPECT_NE(swapChain->GetImage(0), before.get());
        // The request is 640 by 480 and the back end answers with a width of 1024, so both
        // descriptors must report 1024 while the height stays 480. Callers read the real size from
        // here, not the one they asked for.
        EXPECT_EQ(swapChain->GetDescriptor().m_dimensions.m_imageWidth, 1024u);
        EXPECT_EQ(deviceSwapChain->GetDescriptor().m_dimensions.m_imageWidth, 1024u);
        EXPECT_EQ(deviceSwapChain->GetDescriptor().m_dimensions.m_imageHeight, 480u);
        // The Present above had moved on to image 1; a successful resize starts again at image 0.
        EXPECT_EQ(deviceSwapChain->GetCurrentImageIndex(), 0u);

        // Vertical sync from 1 to 0 tells the back end the old interval.
        swapChain->SetVerticalSyncInterval(1);
        swapChain->SetVerticalSyncInterval(0);
        // The logged value is the interval being left, 1, while both descriptors end at the new
        // one, 0. A count of one also shows that the earlier call, which set 1, did not log this
        // same text.
        EXPECT_EQ(rhi.Log().Count("SwapChain1.SetVerticalSyncIntervalInternal 1"), 1);
        EXPECT_EQ(swapChain->GetDescriptor().m_verticalSyncInterval, 0u);
        EXPECT_EQ(deviceSwapChain->GetDescriptor().m_verticalSyncInterval, 0u);

        EXPECT_FALSE(swapChain->SetExclusiveFullScreenState(true));
        EXPECT_FALSE(swapChain->IsExclusiveFullScreenPreferred());
        swapChain->Shutdown();
    }

    TEST(SwapChain, ZeroDimensionsAreRefusedOnlyWithValidation)
    {
        TestRhiEnvironment rhi(1);
        Ptr<SwapChain> accepted = new SwapChain();
        {
            // Validation is on just for this block. The second chain is created before it but
            // started after it, so the two Init calls differ in the validation state they run
            // under.
            VqTest::Rhi::ValidationScope validation;
            VqTest::RecordingTrace trace;
            Ptr<SwapChain> refused = new SwapChain();
            EXPECT_EQ(refused->Init(0, Descriptor(3, 0, 600)), ResultCode::InvalidArgument);
            EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "SwapChain: SwapChain display dimensions cannot be 0." });
            // The refusal comes before the factory is asked for a device chain, so there is
            // nothing to undo.
            EXPECT_EQ(rhi.Log().Count("Factory.CreateSwapChain"), 0);
        }
        // The width is zero here too, yet without validation the start goes through, so the check
        // cannot be relied on outside validation.
        EXPECT_EQ(accepted->Init(0, Descriptor(1, 0, 600)), ResultCode::Success);
        accepted->Shutdown();
    }

    TEST(SwapChain, ADeviceIndexOutsideTheSystemIsRefused)
    {
        // Only an index of a device of the system names a device bit; others (a negative one, one past the last
        // device, one past the 32 bits of a device mask) made a swap chain without any device swap chain.
        TestRhiEnvironment rhi(2);
        // With two devices only 0 and 1 are valid. The value 2 is the first one past the end, and
        // 31 still fits a 32-bit mask but names no device. Shifting a 32-bit value by -1, 32 or 40
        // is undefined in C++, so those cannot be judged by looking at the resulting mask.
        for (const int deviceIndex : { -1, 2, 31, 32, 40 })
        {
            VqTest::RecordingTrace trace;
            Ptr<SwapChain> swapChain = new SwapChain();
            EXPECT_EQ(swapChain->Init(deviceIndex, Descriptor(2, 8, 8)), ResultCode::InvalidArgument) << deviceIndex;
            EXPECT_FALSE(swapChain->IsInitialized()) << deviceIndex;
            EXPECT_EQ(swapChain->GetImageCount(), 0u) << deviceIndex;
            // The recorder is made anew on every pass, so this demands exactly one error per
            // index, with the index in its text.
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "SwapChain: Device index " + std::to_string(deviceIndex) +
                                                                 " names no device of the system." })
                << deviceIndex;
        }
        EXPECT_EQ(rhi.Log().Count("Factory.CreateSwapChain"), 0);
    }

    // Fails the start at two depths: first the device chain's own setup, then the setup of its
    // second image, when the first one already exists and has to be given back.
    TEST(SwapChain, FailuresLeaveNothingBehind)
    {
        TestRhiEnvironment rhi(1);
        VqTest::RecordingTrace trace;
        // The failure stays armed until StopFailing is called for the same text, so it has to be
        // lifted before the next case.
        rhi.Log().FailOn("SwapChain0.InitInternal", ResultCode::Fail);
        Ptr<SwapChain> swapChain = new SwapChain();
        EXPECT_EQ(swapChain->Init(0, Descriptor(2, 8, 8)), ResultCode::Fail);
        EXPECT_EQ(swapChain->GetDeviceMask(), 0u);
        EXPECT_FALSE(swapChain->GetDeviceSwapChain());
        EXPECT_EQ(swapChain->GetCurrentImage(), nullptr);
        // The recorder covers the failed Init and the queries after it, and together they may
        // produce only this one error. Asking for the current image yields null and raises no
        // assert check here.
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "Swapchain: No device swapchain image available." });

        rhi.Log().StopFailing("SwapChain0.InitInternal");
        rhi.Log().FailOn("SwapChain0.InitImageInternal 1", ResultCode::OutOfMemory);
        // Drops the error of the first case, so the comparison below sees only what the second
        // case reports.
        trace.Clear();
        Ptr<DeviceSwapChain> deviceSwapChain = DeviceSwapChain::CreateRHISwapChain();
        // The back end's own code, OutOfMemory, must reach the caller unchanged and not be turned
        // into a general Fail.
        EXPECT_EQ(deviceSwapChain->Init(rhi.Device(0), Descriptor(2, 8, 8)), ResultCode::OutOfMemory);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "Swapchain: Failed to initialize images." });
        EXPECT_FALSE(deviceSwapChain->IsInitialized()) << "the pool is shut down";
        EXPECT_EQ(deviceSwapChain->GetImageCount(), 0u);
    }

    // A resize the back end refuses, or whose images fail, leaves the swap chain without images: asked for its current
    // image (as the frame graph does when it imports the window) it answers none instead of reading past its list,
    // and the next resize that succeeds gives it images again.
    TEST(SwapChain, AfterAFailedResizeThereIsNoCurrentImageUntilAResizeSucceeds)
    {
        // The first name fails the resize itself; the second fails while the new images are being
        // made, after image 0 has been set up. Both must end in the same empty state.
        for (const char* failing : { "SwapChain0.ResizeInternal", "SwapChain0.InitImageInternal 1" })
        {
            SCOPED_TRACE(failing);
            TestRhiEnvironment rhi(1);
            Ptr<SwapChain> swapChain = new SwapChain();
            ASSERT_EQ(swapChain->Init(0, Descriptor(2, 8, 8)), ResultCode::Success);
            // This reference lasts across the failure and the recovery, so the checks below look
            // at the same device chain object throughout.
            const Ptr<DeviceSwapChain> deviceSwapChain = swapChain->GetDeviceSwapChain();
            // Presents once before the failure so that the current index has moved off 0. An index
            // kept from before would then point past an image list that has become empty.
            swapChain->Present();
            VqTest::RecordingTrace trace;
            rhi.Log().FailOn(failing, ResultCode::Fail);
            EXPECT_EQ(swapChain->Resize(Descriptor(2, 16, 16).m_dimensions), ResultCode::Fail);
            EXPECT_EQ(swapChain->GetImageCount(), 0u);
            EXPECT_EQ(swapChain->GetCurrentImage(), nullptr);
            EXPECT_EQ(deviceSwapChain->GetCurrentImage(), nullptr);
            // Presenting without images must be harmless: the trace has to stay free of asserts,
            // unlike a present that answers an index out of range.
            swapChain->Present();
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});

            rhi.Log().StopFailing(failing);
            // Asks for the same dimensions that just failed, showing that the failure left nothing
            // that blocks a second attempt. The current image starts over at index 0.
            ASSERT_EQ(swapChain->Resize(Descriptor(2, 16, 16).m_dimensions), ResultCode::Success);
            ASSERT_EQ(swapChain->GetImageCount(), 2u);
            EXPECT_EQ(swapChain->GetCurrentImage(), swapChain->GetImage(0));
            EXPECT_EQ(deviceSwapChain->GetCurrentImage(), deviceSwapChain->GetImage(0));
            EXPECT_EQ(deviceSwapChain->GetCurrentImage()->GetDescriptor().m_size.m_width, 16u);
            swapChain->Shutdown();
        }
        // Never started, or shut down, there is nothing to resize.
        TestRhiEnvironment rhi(1);
        VqTest::RecordingTrace trace;
        Ptr<DeviceSwapChain> unstarted = DeviceSwapChain::CreateRHISwapChain();
        // A chain that never started and one that was shut down are refused alike, with
        // InvalidOperation and the same message. That is why the list below holds the message
        // twice.
        EXPECT_EQ(unstarted->Resize(Descriptor(2, 16, 16).m_dimensions), ResultCode::InvalidOperation);
        ASSERT_EQ(unstarted->Init(rhi.Device(0), Descriptor(2, 8, 8)), ResultCode::Success);
        unstarted->Shutdown();
        EXPECT_EQ(unstarted->Resize(Descriptor(2, 16, 16).m_dimensions), ResultCode::InvalidOperation);
        EXPECT_EQ(unstarted->GetImageCount(), 0u);
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping: without them the comma between the two strings would split the macro's
        // arguments.
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "Swapchain: Cannot resize a swapchain that is not initialized.",
                                      "Swapchain: Cannot resize a swapchain that is not initialized." }));
    }

    // The image hook is the back end's code: one that finds its platform swap chain out of date there and resizes
    // the chain would let go of the images the running setup still works on (the one being set up among them) and
    // leave the pool listing a freed image. The nested resize is refused; the running one finishes whole.
    TEST(SwapChain, AResizeFromTheImageHookIsRefusedAndTheRunningOneFinishes)
    {
        for (const bool duringInit : { true, false })
        {
            SCOPED_TRACE(duringInit ? "during Init" : "during Resize");
            TestRhiEnvironment rhi(1);
            VqTest::RecordingTrace trace;
            Ptr<DeviceSwapChain> chain = DeviceSwapChain::CreateRHISwapChain();
            if (!duringInit)
            {
                // The chain is started before the hook is installed, so in this case the hook
                // first runs during the resize.
                ASSERT_EQ(chain->Init(rhi.Device(0), Descriptor(2, 8, 8)), ResultCode::Success);
            }
            bool nestedRan = false;
            // Starts as Success, the opposite of the expected result, so the check below passes
            // only if the hook really stored a refusal.
            ResultCode nested = ResultCode::Success;
            // Runs while image 1 is being set up, when image 0 is already made and the image list
            // is only partly finished.
            rhi.Log().RunOn("SwapChain0.InitImageInternal 1",
                [&]
                {
                    // std::exchange sets the flag and returns its old value, so the nested resize
                    // is tried only on the first run. If that resize were let through, it would
                    // set up an image 1 of its own, enter this hook again and recurse without end.
                    if (!std::exchange(nestedRan, true))
                    {
                        nested = chain->Resize(Descriptor(3, 32, 32).m_dimensions);
                    }
                });
            // Each size tells which call won: 8 is the earlier start, 32 with three images the
            // nested resize, and 16 with two images the outer call that must prevail.
            const ResultCode outer =
                duringInit ? chain->Init(rhi.Device(0), Descriptor(2, 16, 16)) : chain->Resize(Descriptor(2, 16, 16).m_dimensions);
            ASSERT_TRUE(nestedRan);
            EXPECT_EQ(nested, ResultCode::InvalidOperation);
            EXPECT_EQ(outer, ResultCode::Success);
            ASSERT_EQ(chain->GetImageCount(), 2u);
            for (uint32_t i = 0; i < 2; ++i)
            {
                EXPECT_TRUE(chain->GetImage(i)->IsInitialized());
                // The pool pointer and the resource count of 2 are checked as well as the images,
                // because a leftover from the nested call could sit in the pool without showing in
                // the image list.
                EXPECT_EQ(chain->GetImage(i)->GetPool(), chain.get());
                EXPECT_EQ(chain->GetImage(i)->GetDescriptor().m_size.m_width, 16u);
            }
            EXPECT_EQ(chain->GetResourceCount(), 2u);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "Swapchain: Cannot resize a swapchain while its images are being made." });
            chain->Shutdown();
            EXPECT_EQ(chain->GetResourceCount(), 0u);
        }
    }

    // Presenting is the back end's code, which may let go of the device swap chain's last holder (a window closed
    // while it presents): the present still finishes, and the chain is gone once it returns.
    TEST(SwapChain, ADeviceChainLetGoFromItsPresentFinishesSoundly)
    {
        TestRhiEnvironment rhi(1);
        VqTest::RecordingTrace trace;
        Ptr<DeviceSwapChain> chain = DeviceSwapChain::CreateRHISwapChain();
        ASSERT_EQ(chain->Init(rhi.Device(0), Descriptor(2, 8, 8)), ResultCode::Success);
        // A plain reference takes no share in ownership. Presenting through it leaves the Ptr as
        // the test's only holder, so clearing that Ptr inside the hook really is the last release.
        // The reference must not be used once Present has returned.
        DeviceSwapChain& presented = *chain;
        rhi.Log().RunOn("SwapChain0.PresentInternal", [&chain] { chain = nullptr; });
        presented.Present();
        // Replaces the callback, which refers to the local Ptr. That Ptr is destroyed before the
        // environment, so the callback must not stay installed.
        rhi.Log().RunOn("SwapChain0.PresentInternal", {});
        EXPECT_EQ(rhi.Log().Count("SwapChain0.PresentInternal"), 1);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }

    // A back end that recreates its platform swap chain (after a lost surface) may come back with another image
    // count or size: the multi-device images made again wrap every recreated device image at its new size.
    TEST(SwapChain, ARecreationWithAnotherImageCountOrSizeIsWrappedWhole)
    {
        // Starting from three images, 2 covers a list that has to shrink and 4 one that has to
        // grow.
        for (const uint32_t recreatedCount : { 2u, 4u })
        {
            SCOPED_TRACE(recreatedCount);
            TestRhiEnvironment rhi(1);
            VqTest::RecordingTrace trace;
            Ptr<SwapChain> swapChain = new SwapChain();
            ASSERT_EQ(swapChain->Init(0, Descriptor(3, 8, 8)), ResultCode::Success);
            const Ptr<DeviceSwapChain> deviceSwapChain = swapChain->GetDeviceSwapChain();
            // Setting this only prepares the back end's answer. The new count and the 32 by 24
            // size are looked for after ProcessRecreation below.
            static_cast<TestDeviceSwapChain*>(deviceSwapChain.get())->m_recreateAs = Descriptor(recreatedCount, 32, 24).m_dimensions;
            swapChain->ProcessRecreation();
            ASSERT_TRUE(swapChain->IsInitialized());
            ASSERT_EQ(deviceSwapChain->GetImageCount(), recreatedCount);
            ASSERT_EQ(swapChain->GetImageCount(), recreatedCount);
            EXPECT_EQ(swapChain->GetDescriptor().m_dimensions.m_imageCount, recreatedCount);
            EXPECT_EQ(swapChain->GetDescriptor().m_dimensions.m_imageWidth, 32u);
            for (uint32_t i = 0; i < recreatedCount; ++i)
            {
                // The address check catches a multi-device image that still wraps a device image
                // from before the recreation.
                EXPECT_EQ(swapChain->GetImage(i)->GetDeviceImage(0).get(), deviceSwapChain->GetImage(i));
                EXPECT_EQ(swapChain->GetImage(i)->GetDescriptor().m_size.m_width, 32u);
            }
            // Picks the last index of the new list. With four images that is 3, which did not
            // exist among the original three, so a list left at its old length would fail here.
            static_cast<TestDeviceSwapChain*>(deviceSwapChain.get())->m_nextImageIndex = recreatedCount - 1;
            swapChain->Present();
            EXPECT_EQ(swapChain->GetCurrentImage(), swapChain->GetImage(recreatedCount - 1));
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
            swapChain->Shutdown();
        }
    }

    // The multi-device chain answers like its device chains: a shut-down chain holds no images (a start after it
    // makes exactly the descriptor's count, all wrapping live device images), and one without device chains refuses
    // to resize instead of calling a resize with no device a success, with validation on or off.
    TEST(SwapChain, AStoppedOrUnstartedChainHoldsNoImagesAndRefusesToResize)
    {
        for (const bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            // Declared before the environment, so the chosen validation state covers everything
            // from its creation to its destruction.
            VqTest::Rhi::ValidationScope scope(validation);
            TestRhiEnvironment rhi(1);
            for (const bool started : { true, false })
            {
                SCOPED_TRACE(started ? "shut down" : "never started");
                Ptr<SwapChain> swapChain = new SwapChain();
                if (started)
                {
                    ASSERT_EQ(swapChain->Init(0, Descriptor(2, 8, 8)), ResultCode::Success);
                    swapChain->Shutdown();
                }
                EXPECT_EQ(swapChain->GetImageCount(), 0u);
                // Made after the optional start and shutdown, so the single error expected below
                // can come only from the refused resize.
                VqTest::RecordingTrace trace;
                EXPECT_EQ(swapChain->Resize(Descriptor(3, 16, 16).m_dimensions), ResultCode::InvalidOperation);
                EXPECT_EQ(swapChain->GetImageCount(), 0u);
                // The refused resize must not write its width of 16. A chain that was shut down
                // keeps the 8 it last ran with, and one that never started still has 0.
                EXPECT_EQ(swapChain->GetDescriptor().m_dimensions.m_imageWidth, started ? 8u : 0u);
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "Swapchain: Cannot resize a swapchain that is not initialized." });

                // Starts the same object whether or not it ran before. The count must be exactly
                // 2, since images left from an earlier run would add to it.
                ASSERT_EQ(swapChain->Init(0, Descriptor(2, 8, 8)), ResultCode::Success);
                ASSERT_EQ(swapChain->GetImageCount(), 2u);
                const Ptr<DeviceSwapChain> deviceSwapChain = swapChain->GetDeviceSwapChain();
                for (uint32_t i = 0; i < 2; ++i)
                {
                    EXPECT_EQ(swapChain->GetImage(i)->GetDeviceImage(0).get(), deviceSwapChain->GetImage(i)) << i;
                }
                EXPECT_EQ(swapChain->GetCurrentImage(), swapChain->GetImage(0));
                swapChain->Shutdown();
                EXPECT_EQ(swapChain->GetImageCount(), 0u);
            }
        }
    }

    TEST(SwapChain, APresentedIndexOutOfRangeAsserts)
    {
        TestRhiEnvironment rhi(1);
        Ptr<DeviceSwapChain> deviceSwapChain = DeviceSwapChain::CreateRHISwapChain();
        ASSERT_EQ(deviceSwapChain->Init(rhi.Device(0), Descriptor(2, 8, 8)), ResultCode::Success);
        // Two images have indices 0 and 1, so 2 is the first value out of range and tests the
        // boundary itself.
        static_cast<TestDeviceSwapChain*>(deviceSwapChain.get())->m_nextImageIndex = 2;
        VqTest::RecordingTrace trace;
        deviceSwapChain->Present();
        // The recorder collects the assert as text and the test carries on, so the chain can still
        // be shut down normally.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Invalid image index" });
        deviceSwapChain->Shutdown();
    }

    // Answers with m_current only for XR swap chain index 1 and with 0 otherwise. A chain that
    // passed on a wrong index would therefore show image 0 and not the one the test expects.
    class TestXRSystem final : public XRRenderingInterface
    {
    public:
        uint32_t GetCurrentImageIndex(uint32_t xrSwapChainIndex) const override { return xrSwapChainIndex == 1 ? m_current : 0; }
        // Starts at 2 so the answer differs from the index 0 an ordinary chain begins with. Tests
        // change it directly to make the XR system name another image.
        uint32_t m_current = 2;
    };

    TEST(SwapChain, AnXRSwapChainRendersToTheImageTheXRSystemNames)
    {
        VqTest::NameDictionaryScope names;
        RhiTest::SystemTestFactory factory;
        factory.m_adapters = { { "Headset GPU" } };
        factory.m_xr = true;
        // The factory is registered before the system exists and unregistered after the inner
        // block ends, so it is still registered when the system is destroyed.
        Factory::Register(&factory);
        {
            RHISystem system;
            ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
            TestXRSystem xr;
            // Registration has to come before the chain's Init, since after Init the chain already
            // reports this XR system as its own.
            ASSERT_TRUE(system.RegisterXRSystem(&xr));

            SwapChainDescriptor descriptor = Descriptor(3, 64, 64);
            descriptor.m_isXrSwapChain = true;
            descriptor.m_xrSwapChainIndex = 1;
            Ptr<SwapChain> swapChain = new SwapChain();
            ASSERT_EQ(swapChain->Init(0, descriptor), ResultCode::Success);
            EXPECT_EQ(swapChain->GetXRSystem(), &xr);
            // Nothing has been presented, yet the current image is already 2, because the index
            // comes from the XR system and not from the result of a present.
            EXPECT_EQ(swapChain->GetCurrentImage(), swapChain->GetImage(2));
            EXPECT_EQ(swapChain->GetDeviceSwapChain()->GetCurrentImage(), swapChain->GetDeviceSwapChain()->GetImage(2));
            // Changing the answer moves the current image with no call on the chain in between, so
            // the index is asked for on each query and not stored.
            xr.m_current = 1;
            EXPECT_EQ(swapChain->GetCurrentImage(), swapChain->GetImage(1));
            swapChain->Shutdown();
            swapChain = nullptr;
            // The local XR object is declared after the system and so is destroyed first.
            // Unregistering it here, after the chain is released, happens while it still exists.
            system.UnregisterXRSystem();
            system.Shutdown();
        }
        Factory::Unregister(&factory);
    }

    // First tries to start a running chain again as an XR chain, at both levels, and expects no
    // trace of the attempt. Then it restarts the chain properly to show that the XR system does
    // follow a start that succeeds.
    TEST(SwapChain, OnlyAStartThatTakesPlaceChangesTheXRSystemAndTheName)
    {
        VqTest::NameDictionaryScope names;
        RhiTest::SystemTestFactory factory;
        factory.m_adapters = { { "Headset GPU" } };
        factory.m_xr = true;
        Factory::Register(&factory);
        {
            RHISystem system;
            ASSERT_EQ(system.InitDevices(1), ResultCode::Success);
            TestXRSystem xr;
            ASSERT_TRUE(system.RegisterXRSystem(&xr));
            SwapChainDescriptor xrDescriptor = Descriptor(3, 64, 64);
            xrDescriptor.m_isXrSwapChain = true;

            Ptr<SwapChain> swapChain = new SwapChain();
            ASSERT_EQ(swapChain->Init(0, Descriptor(2, 8, 8)), ResultCode::Success);
            swapChain->SetName(VQ::Name("Window"));
            Ptr<DeviceSwapChain> deviceSwapChain = swapChain->GetDeviceSwapChain();
            {
                VqTest::RecordingTrace trace;
                // The chain is already running, so Init is refused. The XR descriptor is used on
                // purpose: if Init stored the XR system before checking its state, the null checks
                // below would fail.
                EXPECT_EQ(swapChain->Init(0, xrDescriptor), ResultCode::InvalidOperation);
                EXPECT_EQ(deviceSwapChain->Init(*system.GetDevice(0), xrDescriptor), ResultCode::InvalidOperation);
                EXPECT_EQ(trace.Errors().size(), 2u);
            }
            EXPECT_EQ(swapChain->GetXRSystem(), nullptr);
            EXPECT_EQ(deviceSwapChain->GetXRSystem(), nullptr);
            // The device chain's name is the name set above with device index 0 appended. An
            // unnamed chain's device chain is called DeviceSwapChain in the first test, so a
            // refused Init that reset the name would show here.
            EXPECT_EQ(deviceSwapChain->GetName().GetStringView(), "Window0");
            // Gives up the test's own hold on the device chain before the restarts, which look it
            // up anew each time.
            deviceSwapChain = nullptr;

            // Started again after a stop: an XR chain, then a plain one again.
            for (const bool isXr : { true, false })
            {
                swapChain->Shutdown();
                // Going from XR back to plain matters as much as the first switch: the second pass
                // proves that the pointer from the XR run is cleared.
                ASSERT_EQ(swapChain->Init(0, isXr ? xrDescriptor : Descriptor(2, 8, 8)), ResultCode::Success);
                EXPECT_EQ(swapChain->GetXRSystem(), isXr ? &xr : nullptr) << isXr;
                EXPECT_EQ(swapChain->GetDeviceSwapChain()->GetXRSystem(), isXr ? &xr : nullptr) << isXr;
            }
            swapChain->Shutdown();
            swapChain = nullptr;
            system.UnregisterXRSystem();
            system.Shutdown();
        }
        Factory::Unregister(&factory);
    }

    //! A chain as its owner holds it: the lifecycle matrix owns its objects through unique pointers.
    template<class Chain>
    struct HeldChain
    {
        // The unique pointer owns only this wrapper. The chain itself is reference counted and
        // lives as long as some Ptr holds it.
        Ptr<Chain> m_chain;
    };

    //! What a caller sees of a device chain: its images are those of the size it runs at, all started.
    std::string DeviceChainState(DeviceSwapChain& chain)
    {
        // Flattens the state into one string so that two states can be compared whole. Two images
        // of width 8 after a fresh start give "started, images 2, resources 2, width 8, current 0,
        // started 8, started 8".
        std::string text = chain.IsInitialized() ? "started" : "not started";
        text += ", images " + std::to_string(chain.GetImageCount()) + ", resources " + std::to_string(chain.GetResourceCount());
        if (chain.IsInitialized())
        {
            // A stopped chain keeps its last descriptor and image index, which a start sets again.
            text += ", width " + std::to_string(chain.GetDescriptor().m_dimensions.m_imageWidth) + ", current " +
                std::to_string(chain.GetCurrentImageIndex());
        }
        // Runs for a stopped chain too, so images that outlived a shutdown would appear in the
        // text and not be hidden.
        for (uint32_t i = 0; i < chain.GetImageCount(); ++i)
        {
            text += chain.GetImage(i)->IsInitialized() ? ", started " : ", not started ";
            text += std::to_string(chain.GetImage(i)->GetDescriptor().m_size.m_width);
        }
        return text;
    }

    //! The multi-device chain's view, with whether each image wraps its device chain's image.
    std::string ChainState(SwapChain& chain)
    {
        // After a fresh start on device 0 with two images of width 8 the text begins "started,
        // images 2, mask 1, width 8, device chain: started" and, after the rest of the device
        // chain's state, ends in ", wraps, wraps".
        std::string text = chain.IsInitialized() ? "started" : "not started";
        text += ", images " + std::to_string(chain.GetImageCount()) + ", mask " + std::to_string(chain.GetDeviceMask());
        if (chain.IsInitialized())
        {
            text += ", width " + std::to_string(chain.GetDescriptor().m_dimensions.m_imageWidth);
        }
        const Ptr<DeviceSwapChain> device = chain.GetDeviceSwapChain();
        text += device ? ", device chain: " + DeviceChainState(*device) : ", no device chain";
        for (uint32_t i = 0; i < chain.GetImageCount(); ++i)
        {
            // The device chain is tested first, so a missing one gives "wraps nothing" and no null
            // is dereferenced. Device index 0 is fixed here, which fits chains started on device
            // 0, as ChainCalls does.
            const bool wraps = device && chain.GetImage(i)->GetDeviceImage(0).get() == device->GetImage(i);
            text += wraps ? ", wraps" : ", wraps nothing";
        }
        return text;
    }

    // Fills in only the calls that both matrix runs of the multi-device chain share. The failing
    // start, and the use where one is wanted, are added by the caller.
    VqTest::LifecycleCalls<HeldChain<SwapChain>> ChainCalls()
    {
        VqTest::LifecycleCalls<HeldChain<SwapChain>> calls;
        calls.make = [] { return std::make_unique<HeldChain<SwapChain>>(HeldChain<SwapChain>{ new SwapChain() }); };
        calls.start = [](HeldChain<SwapChain>& held) { return held.m_chain->Init(0, Descriptor(2, 8, 8)) == ResultCode::Success; };
        calls.stop = [](HeldChain<SwapChain>& held) { held.m_chain->Shutdown(); };
        calls.state = [](HeldChain<SwapChain>& held) { return ChainState(*held.m_chain); };
        return calls;
    }

    // Both chains through every order of start and stop, failing at each step of the start, with presents and a
    // resize as their real use.
    TEST(SwapChain, LifecycleMatrixOfTheChainAndItsDeviceChain)
    {
        TestRhiEnvironment rhi(1);
        // Arms the failure for this one start and lifts it before returning, so starts that follow
        // are not affected. It returns whether the chain started, which should be false.
        const auto failingWith = [&rhi](const char* call, const std::function<bool()>& start)
        {
            rhi.Log().FailOn(call, ResultCode::Fail);
            const bool started = start();
            rhi.Log().StopFailing(call);
            return started;
        };
        // A generic lambda, because both holders have an m_chain with Present and Resize but are
        // different types.
        const auto use = [](auto& held)
        {
            held.m_chain->Present();
            // Goes from two images of width 8 to three of width 16, so the state after use differs
            // from a fresh start. A later start that kept anything from it would produce a
            // different text.
            EXPECT_EQ(held.m_chain->Resize(Descriptor(3, 16, 16).m_dimensions), ResultCode::Success);
            held.m_chain->Present();
        };
        for (const char* failing : { "SwapChain0.InitInternal", "SwapChain0.InitImageInternal 1" })
        {
            SCOPED_TRACE(failing);
            VqTest::LifecycleCalls<HeldChain<SwapChain>> chain = ChainCalls();
            chain.failingStart = [&](HeldChain<SwapChain>& held)
            { return failingWith(failing, [&] { return held.m_chain->Init(0, Descriptor(2, 8, 8)) == ResultCode::Success; }); };
            chain.use = [&use](HeldChain<SwapChain>& held)
            {
                use(held);
                // Called only for the multi-device chain, which is why its use wraps the shared
                // lambda while the device chain takes that lambda as it is.
                held.m_chain->ProcessRecreation();
            };
            VqTest::RunLifecycleMatrix(chain);

            VqTest::LifecycleCalls<HeldChain<DeviceSwapChain>> device;
            device.make = []
            { return std::make_unique<HeldChain<DeviceSwapChain>>(HeldChain<DeviceSwapChain>{ DeviceSwapChain::CreateRHISwapChain() }); };
            device.start = [&rhi](HeldChain<DeviceSwapChain>& held)
            { return held.m_chain->Init(rhi.Device(0), Descriptor(2, 8, 8)) == ResultCode::Success; };
            device.stop = [](HeldChain<DeviceSwapChain>& held) { held.m_chain->Shutdown(); };
            device.state = [](HeldChain<DeviceSwapChain>& held) { return DeviceChainState(*held.m_chain); };
            device.failingStart = [&](HeldChain<DeviceSwapChain>& held)
            { return failingWith(failing, [&] { return held.m_chain->Init(rhi.Device(0), Descriptor(2, 8, 8)) == ResultCode::Success; }); };
            device.use = use;
            VqTest::RunLifecycleMatrix(device);
        }
        // A device index the system lacks fails before anything is made.
        VqTest::LifecycleCalls<HeldChain<SwapChain>> chain = ChainCalls();
        // The environment has one device, so only index 0 is valid and 3 is refused. Unlike the
        // failures above, this one needs nothing armed in the back end.
        chain.failingStart = [](HeldChain<SwapChain>& held) { return held.m_chain->Init(3, Descriptor(2, 8, 8)) == ResultCode::Success; };
        VqTest::RunLifecycleMatrix(chain);
    }
} // namespace
