/*
 * Drives a WindowContext through a fake window, device and XR system and checks the swap chains,
 * viewports, scissors and announcements that result. WindowContextTest owns the fakes; its Make
 * starts a context on the window handle, so a test sets the starting window size, device features
 * or XR views before calling it. Window events go out over WindowNotificationBus, the context asks
 * the window for its size and resizes the default swap chain, and ResizeListener records what is
 * announced. Back-end calls are counted or made to fail through the environment's log, and reports
 * are read from the recorded trace.
 */
#include "TestPipelineSystem.h"
#include "TestWindow.h"

#include <Lumora/RPI.Public/WindowContext.h>

#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/XRRenderingInterface.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestDevice.h>
#include <Tests/RHI/TestRhiEnvironment.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <functional>
#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RHI::Format;
        using VQ::RPI::ViewType;
        using VQ::RPI::WindowContext;
        using VqFramework::WindowSize;

        // Writes down the sizes announced for one window handle, in the order heard, and can
        // answer one of them through m_react. It is connected from construction to destruction, so
        // a listener made after Make hears nothing of the start.
        class ResizeListener final : public VQ::RPI::WindowContextNotificationBus::Handler
        {
        public:
            explicit ResizeListener(VqFramework::NativeWindowHandle handle) { BusConnect(handle); }
            ~ResizeListener() override { BusDisconnect(); }
            void OnWindowContextResized(uint32_t width, uint32_t height) override
            {
                // Recorded before the reaction runs: a reaction that sets off another resize finds
                // its own cause already in the list, and the flipping test picks its next width
                // from the count.
                m_sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
                if (m_react)
                {
                    // The reaction is moved out and m_react emptied before the call, so a nested
                    // resize does not run it again, and the reaction may store a new one, or
                    // itself, without destroying the function being run.
                    std::exchange(m_react, nullptr)();
                }
            }
            std::vector<std::string> m_sizes;
            //! Run once, on the next resize heard.
            std::function<void()> m_react;
        };

        class TestRhiXRSystem final : public VQ::RHI::XRRenderingInterface
        {
        public:
            uint32_t GetCurrentImageIndex(uint32_t) const override { return 0; }
        };

        // Reads the size from the swap chain's own descriptor, not from the window, so a refused
        // resize shows. The pointer must not be null.
        std::string SizeOf(const VQ::RHI::Ptr<VQ::RHI::SwapChain>& swapChain)
        {
            const auto& dimensions = swapChain->GetDescriptor().m_dimensions;
            return std::to_string(dimensions.m_imageWidth) + "x" + std::to_string(dimensions.m_imageHeight);
        }

        std::string WindowAttachmentId(VqFramework::NativeWindowHandle handle)
        {
            // The prefix takes 24 of the 64 characters, which leaves room for a printed pointer
            // and the terminator. The expected name is built with %p because a pointer's spelling
            // differs between platforms.
            char text[64];
            std::snprintf(text, sizeof(text), "WindowContextAttachment_%p", handle);
            return text;
        }
    } // namespace

    class WindowContextTest : public ::testing::Test
    {
    protected:
        VqTest::Rhi::TestDevice& Device() { return static_cast<VqTest::Rhi::TestDevice&>(m_rhi.Device(0)); }

        // Initialize makes the swap chains at once, so what they depend on has to be set up before
        // this call. The shared pointer lets a test drop the last owner in the middle of a
        // notification.
        std::shared_ptr<WindowContext> Make()
        {
            auto context = std::make_shared<WindowContext>();
            context->Initialize(Device(), m_handle);
            return context;
        }

        // Installs XR on both layers: the pipeline system gets the views, the RHI system its own
        // interface. It has to come before Make, because a context started earlier has made its
        // swap chains without XR views.
        void UseXR(uint32_t views)
        {
            m_xr = std::make_unique<TestXRSystem>(views);
            m_pipeline.m_xrSystem = m_xr.get();
            m_rhi.System().SetXRSystem(&m_rhiXr);
        }

        VqTest::Rhi::TestRhiEnvironment m_rhi;
        VqTest::RecordingTrace m_trace;
        TestPipelineSystem m_pipeline;
        std::unique_ptr<TestXRSystem> m_xr;
        TestRhiXRSystem m_rhiXr;
        // The address of this member serves as the window handle. The declaration order matters:
        // the handle is initialised from it, and the window from the handle.
        int m_windowObject = 0;
        VqFramework::NativeWindowHandle m_handle = &m_windowObject;
        TestWindow m_window{ m_handle };
    };

    TEST_F(WindowContextTest, TheDefaultSwapChainTakesTheWindowsSizeSyncIntervalAndAttachmentName)
    {
        // Nothing is set up before Make, so the expected numbers rest on the fakes' defaults,
        // among them a 640 by 480 window with a sync interval of 2.
        const auto context = Make();
        ASSERT_EQ(context->GetSwapChainsSize(), 1u);
        const auto& swapChain = context->GetSwapChain();
        ASSERT_TRUE(swapChain);
        const auto& descriptor = swapChain->GetDescriptor();
        EXPECT_EQ(SizeOf(swapChain), "640x480");
        EXPECT_EQ(descriptor.m_dimensions.m_imageCount, 3u);
        EXPECT_EQ(descriptor.m_dimensions.m_imageFormat, Format::R8G8B8A8_UNORM);
        EXPECT_EQ(descriptor.m_verticalSyncInterval, 2u);
        EXPECT_FALSE(descriptor.m_isXrSwapChain);
        EXPECT_EQ(context->GetSwapChainAttachmentId().GetStringView(), WindowAttachmentId(m_handle));
        EXPECT_EQ(context->GetSwapChainScalingMode(), 0u);
        const auto& viewport = context->GetViewport();
        EXPECT_EQ(viewport.m_maxX, 640.0f);
        EXPECT_EQ(viewport.m_maxY, 480.0f);
        EXPECT_EQ(viewport.m_minZ, 0.0f);
        EXPECT_EQ(viewport.m_maxZ, 1.0f);
        EXPECT_EQ(context->GetScissor().m_maxX, 640);
        EXPECT_EQ(context->GetScissor().m_maxY, 480);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(WindowContextTest, AnEmptyWindowGetsAOneByOneSwapChainAndAWindowlessHandleSyncsEveryFrame)
    {
        // A zero extent is raised to 1, and viewport and scissor follow the raised size rather
        // than the window's.
        m_window.SetSize(0, 0);
        const auto context = Make();
        EXPECT_EQ(SizeOf(context->GetSwapChain()), "1x1");
        EXPECT_EQ(context->GetViewport().m_maxX, 1.0f);
        EXPECT_EQ(context->GetScissor().m_maxY, 1);

        // No TestWindow is made for this address, so the size falls back to 0 by 0, raised to 1 by
        // 1, and the interval to 1, where the fixture's window gives 2.
        int otherObject = 0;
        WindowContext unanswered;
        unanswered.Initialize(Device(), &otherObject);
        EXPECT_EQ(SizeOf(unanswered.GetSwapChain()), "1x1") << "no window answers: 0 by 0";
        EXPECT_EQ(unanswered.GetSwapChain()->GetDescriptor().m_verticalSyncInterval, 1u);
    }

    TEST_F(WindowContextTest, ScalingDevicesKeepTheRenderResolutionOthersTakeTheClientArea)
    {
        struct Case
        {
            uint32_t m_flags;
            uint32_t m_mode;
            const char* m_size;
        };
        // Flags, expected mode, expected size. The bit of value 4 gives mode 2 and wins over the
        // bit of value 2, as 6 = 4 + 2 shows; 2 alone gives mode 1, and 1 alone gives mode 0, the
        // same as no flags. Mode 0 takes the client area, 1280 by 720; modes 1 and 2 take the
        // resolution, 1920 by 1080.
        const Case cases[] = { { 0, 0, "1280x720" }, { 2, 1, "1920x1080" }, { 4, 2, "1920x1080" }, { 6, 2, "1920x1080" }, { 1, 0, "1280x720" } };
        m_window.m_clientArea = { 1280, 720 };
        m_window.m_resolution = { 1920, 1080 };
        for (const Case& c : cases)
        {
            VQ::RHI::DeviceFeatures features;
            features.m_swapchainScalingFlags = c.m_flags;
            Device().SetFeatures(features);
            const auto context = Make();
            EXPECT_EQ(context->GetSwapChainScalingMode(), c.m_mode) << c.m_flags;
            EXPECT_EQ(context->GetSwapChain()->GetDescriptor().m_scalingMode, c.m_mode) << c.m_flags;
            EXPECT_EQ(SizeOf(context->GetSwapChain()), c.m_size) << c.m_flags;
        }
    }

    TEST_F(WindowContextTest, TheSwapChainFormatIsTheFirstPreferredOneTheDeviceOffers)
    {
        struct Case
        {
            std::vector<Format> m_offered;
            Format m_chosen;
        };
        // Together the rows fix the preference: R10G10B10A2, then R8G8B8A8, then B8G8R8A8, then
        // R16G16B16A16_FLOAT. The device's own order must not count: the first row offers B8G8R8A8
        // first and still expects R8G8B8A8.
        const std::vector<Case> cases = {
            { { Format::B8G8R8A8_UNORM, Format::R8G8B8A8_UNORM }, Format::R8G8B8A8_UNORM },
            { { Format::R16G16B16A16_FLOAT }, Format::R16G16B16A16_FLOAT },
            { { Format::B8G8R8A8_UNORM, Format::R8G8B8A8_UNORM, Format::R10G10B10A2_UNORM }, Format::R10G10B10A2_UNORM },
            { { Format::R16G16B16A16_FLOAT, Format::B8G8R8A8_UNORM }, Format::B8G8R8A8_UNORM },
        };
        WindowContext context;
        for (const Case& c : cases)
        {
            Device().SetValidSwapChainImageFormats(VQStd::vector<Format>(c.m_offered.begin(), c.m_offered.end()));
            EXPECT_EQ(context.GetSwapChainFormat(Device()), c.m_chosen) << VQ::RHI::ToString(c.m_chosen);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
        Device().SetValidSwapChainImageFormats({});
        EXPECT_EQ(context.GetSwapChainFormat(Device()), Format::Unknown);
        EXPECT_TRUE(m_trace.Saw("There is no supported format for SwapChain images."));
    }

    TEST_F(WindowContextTest, ResizesFollowTheResolvedSizeAndAnnounceOnlyRealChanges)
    {
        const auto context = Make();
        ResizeListener listener(m_handle);
        // Drops the calls logged by the start, so the counts below cover only what the events
        // cause.
        m_rhi.Log().Clear();

        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 640u, 480u);
        EXPECT_EQ(m_rhi.Log().Count("SwapChain0.ResizeInternal"), 0);
        EXPECT_TRUE(listener.m_sizes.empty()) << "the size did not change";

        m_window.SetSize(800, 600);
        Device().SetValidSwapChainImageFormats({ Format::B8G8R8A8_UNORM });
        // The event says 1 by 1 but the window says 800 by 600: the size comes from asking the
        // window, and the numbers in the event are not used.
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 1u, 1u);
        EXPECT_EQ(m_rhi.Log().Count("SwapChain0.ResizeInternal"), 1);
        EXPECT_EQ(SizeOf(context->GetSwapChain()), "800x600");
        EXPECT_EQ(context->GetSwapChain()->GetDescriptor().m_dimensions.m_imageFormat, Format::B8G8R8A8_UNORM) << "chosen anew";
        EXPECT_EQ(context->GetSwapChain()->GetDescriptor().m_dimensions.m_imageCount, 3u);
        EXPECT_EQ(context->GetViewport().m_maxX, 800.0f);
        EXPECT_EQ(context->GetScissor().m_maxY, 600);
        EXPECT_EQ(listener.m_sizes, (std::vector<std::string>{ "800x600" }));

        // Only the resolution changes here. In scaling mode 0 it has no say, so the resolved size
        // stays 800 by 600 and neither a resize nor an announcement follows.
        m_window.m_resolution = { 1024, 768 };
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnResolutionChanged, 1024u, 768u);
        EXPECT_EQ(listener.m_sizes.size(), 1u) << "mode 0: the client area (800x600) still rules";
        EXPECT_EQ(m_rhi.Log().Count("SwapChain0.ResizeInternal"), 1);
    }

    TEST_F(WindowContextTest, AWindowResizedByAListenerOfTheResizeIsTheLastSizeEveryListenerHears)
    {
        const auto context = Make();
        ResizeListener first(m_handle);
        // The order of announcements matters when there are two listeners: if the nested resize
        // were announced from within the first announcement, one of them could hear 1024x768
        // before 800x600 and keep the older size as its last.
        ResizeListener second(m_handle);
        // The first listener asks the window for another size, which the window announces at once.
        first.m_react = [this]
        {
            m_window.SetSize(1024, 768);
            VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 1024u, 768u);
        };
        m_window.SetSize(800, 600);
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 800u, 600u);
        EXPECT_EQ(SizeOf(context->GetSwapChain()), "1024x768");
        const std::vector<std::string> heard{ "800x600", "1024x768" };
        EXPECT_EQ(first.m_sizes, heard);
        EXPECT_EQ(second.m_sizes, heard) << "a listener left with a size the swap chain no longer has";
    }

    TEST_F(WindowContextTest, AListenerOfTheResizeMayLetGoOfTheContext)
    {
        auto context = Make();
        ResizeListener first(m_handle);
        ResizeListener second(m_handle);
        // Drops the test's only owner while the context's announcement is still on the stack. The
        // context then has to finish the call without touching members that are gone.
        first.m_react = [&context] { context = nullptr; };
        m_window.SetSize(800, 600);
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 800u, 600u);
        EXPECT_FALSE(context);
        EXPECT_EQ(first.m_sizes, std::vector<std::string>{ "800x600" });
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(WindowContextTest, ListenersThatAnswerEveryResizeWithAnotherAreStoppedAndReported)
    {
        const auto context = Make();
        ResizeListener flipper(m_handle);
        // Captured by reference so that it can name itself: each run puts itself back into
        // m_react, which ResizeListener has just emptied, and resizes the window again.
        std::function<void()> flip = [&]
        {
            flipper.m_react = flip;
            // The width has to differ from the current one, or no announcement would follow. After
            // the first 800x600 the count is 1, so the width is 1024; after the next announcement
            // it is 2, so the width is 800 again.
            const uint32_t width = flipper.m_sizes.size() % 2 ? 1024u : 800u;
            m_window.SetSize(width, 600);
            VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, width, 600u);
        };
        flipper.m_react = flip;
        m_trace.Clear();
        m_window.SetSize(800, 600);
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 800u, 600u);
        flipper.m_react = nullptr;
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "WindowContext: The listeners of the window's resizes still resize it after 1024 announcements; it is announced no more" });
        // The context works on: the next resize is announced once.
        flipper.m_sizes.clear();
        // 640 by 480 differs from both flipping sizes, so it is a real change whichever of them
        // came last.
        m_window.SetSize(640, 480);
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 640u, 480u);
        EXPECT_EQ(flipper.m_sizes, std::vector<std::string>{ "640x480" });
    }

    TEST_F(WindowContextTest, AResizeTheSwapChainRefusesKeepsItsViewportAndIsNotAnnounced)
    {
        const auto context = Make();
        ResizeListener listener(m_handle);
        // The back end refuses the resize, so the swap chain keeps its 640 by 480 images, and the
        // viewport and scissor must stay with them though the window is already 800 by 600.
        m_rhi.Log().FailOn("SwapChain0.ResizeInternal", VQ::RHI::ResultCode::Fail);
        m_window.SetSize(800, 600);
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 800u, 600u);
        ASSERT_EQ(m_rhi.Log().Count("SwapChain0.ResizeInternal"), 1);
        EXPECT_EQ(SizeOf(context->GetSwapChain()), "640x480");
        EXPECT_EQ(context->GetViewport().m_maxX, 640.0f) << "passes must not draw past the images the swap chain has";
        EXPECT_EQ(context->GetScissor().m_maxY, 480);
        EXPECT_TRUE(listener.m_sizes.empty());

        // The next resize notification tries again.
        m_rhi.Log().StopFailing("SwapChain0.ResizeInternal");
        // The same size is sent again. It still counts as a change, since what matters is the swap
        // chain's size, still 640 by 480, and not the last size asked for.
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 800u, 600u);
        EXPECT_EQ(SizeOf(context->GetSwapChain()), "800x600");
        EXPECT_EQ(context->GetViewport().m_maxX, 800.0f);
        EXPECT_EQ(listener.m_sizes, (std::vector<std::string>{ "800x600" }));
    }

    // The swap chain the back end refused at the start is kept for the window; with no chain running there is
    // nothing to resize, so the next resize notification starts it at the window's size.
    TEST_F(WindowContextTest, ASwapChainRefusedAtTheStartIsStartedByTheNextResize)
    {
        m_rhi.Log().FailOn("SwapChain0.InitInternal", VQ::RHI::ResultCode::Fail);
        const auto context = Make();
        // The start failed but the swap chain object stays, so a refused one is told by
        // IsInitialized and not by a null pointer.
        ASSERT_TRUE(context->GetSwapChain());
        ASSERT_FALSE(context->GetSwapChain()->IsInitialized());
        ResizeListener listener(m_handle);
        m_rhi.Log().StopFailing("SwapChain0.InitInternal");
        m_window.SetSize(800, 600);
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 800u, 600u);
        EXPECT_TRUE(context->GetSwapChain()->IsInitialized()) << "the window never gets a running swap chain";
        EXPECT_EQ(SizeOf(context->GetSwapChain()), "800x600");
        EXPECT_EQ(context->GetSwapChain()->GetDescriptor().m_attachmentId.GetStringView(), WindowAttachmentId(m_handle));
        EXPECT_EQ(context->GetViewport().m_maxX, 800.0f);
        EXPECT_EQ(listener.m_sizes, (std::vector<std::string>{ "800x600" }));
    }

    TEST_F(WindowContextTest, AVerticalSyncChangeReachesTheSwapChainOnlyWhenItDiffers)
    {
        const auto context = Make();
        m_rhi.Log().Clear();
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnVsyncIntervalChanged, 2u);
        EXPECT_EQ(m_rhi.Log().Count("SwapChain0.SetVerticalSyncIntervalInternal 2"), 0);
        // The interval goes from 2 to 0. The recorded call carries the 2 it replaces, so the same
        // log line serves for both counts, and the new value is read from the descriptor.
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnVsyncIntervalChanged, 0u);
        EXPECT_EQ(m_rhi.Log().Count("SwapChain0.SetVerticalSyncIntervalInternal 2"), 1) << "recorded with the previous interval";
        EXPECT_EQ(context->GetSwapChain()->GetDescriptor().m_verticalSyncInterval, 0u);
    }

    TEST_F(WindowContextTest, XRViewsGetSwapChainsOfTheirOwnAfterTheDefaultOne)
    {
        UseXR(2);
        // Set after UseXR, which creates m_xr, and before Make, which creates the XR swap chains
        // with this format.
        m_xr->m_format = Format::R16G16B16A16_FLOAT;
        const auto context = Make();
        ASSERT_EQ(context->GetSwapChainsSize(), 3u);
        const char* ids[] = { "XRSwapChain_View_0", "XRSwapChain_View_1" };
        const char* sizes[] = { "100x50", "101x51" };
        for (uint32_t eye = 0; eye < 2; ++eye)
        {
            // The default view has entry 0, so eye 0 is XrLeft at entry 1 and eye 1 is XrRight at
            // entry 2, while m_xrSwapChainIndex counts from 0 among the XR swap chains.
            const ViewType viewType = static_cast<ViewType>(eye + 1);
            const auto& swapChain = context->GetSwapChain(viewType);
            ASSERT_TRUE(swapChain);
            EXPECT_EQ(context->GetSwapChainAttachmentId(viewType).GetStringView(), ids[eye]);
            EXPECT_EQ(SizeOf(swapChain), sizes[eye]);
            EXPECT_TRUE(swapChain->GetDescriptor().m_isXrSwapChain);
            EXPECT_EQ(swapChain->GetDescriptor().m_xrSwapChainIndex, eye);
            EXPECT_EQ(swapChain->GetDescriptor().m_verticalSyncInterval, 0u);
            EXPECT_EQ(swapChain->GetDescriptor().m_dimensions.m_imageFormat, Format::R16G16B16A16_FLOAT);
            EXPECT_EQ(context->GetViewport(viewType).m_maxX, 100.0f + eye);
            EXPECT_EQ(context->GetScissor(viewType).m_maxY, 50 + static_cast<int>(eye));
        }
        EXPECT_EQ(SizeOf(context->GetSwapChain()), "640x480");
        EXPECT_TRUE(m_trace.Asserts().empty());

        // A resize touches only the default swap chain.
        m_window.SetSize(320, 200);
        context->CheckResizeSwapChain();
        EXPECT_EQ(SizeOf(context->GetSwapChain()), "320x200");
        EXPECT_EQ(SizeOf(context->GetSwapChain(ViewType::XrLeft)), "100x50");

        // Destroying empties the two XR entries but keeps their places, so the count stays 3 and
        // the default swap chain is untouched.
        context->DestroyXRSwapChains();
        EXPECT_EQ(context->GetSwapChainsSize(), 3u);
        EXPECT_FALSE(context->GetSwapChain(ViewType::XrRight));
        EXPECT_TRUE(context->GetSwapChain());
    }

    TEST_F(WindowContextTest, MoreThanTwoXRViewsAreReportedAndOnlyTheFirstTwoGetSwapChains)
    {
        // A third view's swap chain would take the right eye's place, and the right eye's would be made for nothing.
        UseXR(3);
        const auto context = Make();
        EXPECT_TRUE(m_trace.Saw("Lumora only supports two XR views"));
        ASSERT_EQ(context->GetSwapChainsSize(), 3u);
        EXPECT_EQ(context->GetSwapChainAttachmentId(ViewType::XrLeft).GetStringView(), "XRSwapChain_View_0");
        EXPECT_EQ(context->GetSwapChainAttachmentId(ViewType::XrRight).GetStringView(), "XRSwapChain_View_1");
        EXPECT_EQ(SizeOf(context->GetSwapChain(ViewType::XrRight)), "101x51");
    }

    TEST_F(WindowContextTest, MissingEntriesAreReportedAndAnsweredEmpty)
    {
        const auto context = Make();
        // Without XR there is only entry 0, so XrLeft (1) and XrRight (2) are out of range. The
        // four lookups here each assert once and return an empty value, which for GetSwapChain is
        // a null pointer the caller has to test.
        EXPECT_FALSE(context->GetSwapChain(ViewType::XrLeft));
        EXPECT_TRUE(m_trace.Saw("Swapchain with index 1 does not exist"));
        EXPECT_TRUE(context->GetSwapChainAttachmentId(ViewType::XrRight).IsEmpty());
        EXPECT_TRUE(m_trace.Saw("Swapchain with index 2 does not exist"));
        EXPECT_EQ(context->GetViewport(ViewType::XrLeft).m_maxX, 0.0f);
        EXPECT_EQ(context->GetScissor(ViewType::XrLeft).m_minX, 0);
        EXPECT_EQ(m_trace.Messages("assert").size(), 4u);
        EXPECT_TRUE(m_trace.Saw("Swapchain does not exist"));

        context->DestroySwapChain(5);
        EXPECT_EQ(context->GetSwapChainsSize(), 1u);
        EXPECT_TRUE(context->GetSwapChain());

        m_trace.Clear();
        // Never initialised, so even entry 0 is missing, and each of the three calls reports that
        // once. They are made directly because this context was never given a window to listen to.
        WindowContext empty;
        EXPECT_FALSE(empty.SetExclusiveFullScreenState(true));
        empty.CheckResizeSwapChain();
        empty.OnVsyncIntervalChanged(3);
        EXPECT_EQ(m_trace.Messages("assert"), (std::vector<std::string>(3, "Swapchain with index 0 does not exist")));
    }

    TEST_F(WindowContextTest, AClosedWindowKeepsItsEntriesWithoutSwapChainsAndStopsListening)
    {
        UseXR(2);
        const auto context = Make();
        ResizeListener listener(m_handle);
        EXPECT_TRUE(VqFramework::ExclusiveFullScreenRequestBus::HasHandlers(m_handle));
        // Closing drops the swap chains but keeps the three entries, so lookups by view type
        // return null without an assert; the entries go only with the Shutdown below.
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowClosed);
        EXPECT_EQ(context->GetSwapChainsSize(), 3u);
        for (ViewType viewType : { ViewType::Default, ViewType::XrLeft, ViewType::XrRight })
        {
            EXPECT_FALSE(context->GetSwapChain(viewType));
        }
        EXPECT_FALSE(VqFramework::ExclusiveFullScreenRequestBus::HasHandlers(m_handle));
        m_window.SetSize(10, 10);
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowResized, 10u, 10u);
        EXPECT_TRUE(listener.m_sizes.empty());
        EXPECT_TRUE(m_trace.Asserts().empty());

        context->Shutdown();
        EXPECT_EQ(context->GetSwapChainsSize(), 0u);
    }

    TEST_F(WindowContextTest, ExclusiveFullScreenRequestsAreAnsweredByTheDefaultSwapChain)
    {
        const auto context = Make();
        // Set back to true before each later request, so the answer to one cannot pass for the
        // answer to the next. The expected value is asked of the swap chain itself, which keeps
        // the test independent of what the back end supports.
        bool answer = true;
        VqFramework::ExclusiveFullScreenRequestBus::EventResult(answer, m_handle, &VqFramework::ExclusiveFullScreenRequests::SetExclusiveFullScreenState, true);
        EXPECT_EQ(answer, context->GetSwapChain()->SetExclusiveFullScreenState(true));
        answer = true;
        VqFramework::ExclusiveFullScreenRequestBus::EventResult(answer, m_handle, &VqFramework::ExclusiveFullScreenRequests::GetExclusiveFullScreenState);
        EXPECT_EQ(answer, context->GetSwapChain()->GetExclusiveFullScreenState());
        answer = true;
        VqFramework::ExclusiveFullScreenRequestBus::EventResult(answer, m_handle, &VqFramework::ExclusiveFullScreenRequests::IsExclusiveFullScreenPreferred);
        EXPECT_EQ(answer, context->GetSwapChain()->IsExclusiveFullScreenPreferred());
        context->Shutdown();
        EXPECT_FALSE(VqFramework::ExclusiveFullScreenRequestBus::HasHandlers(m_handle));
    }

    TEST_F(WindowContextTest, OnlyLivingViewportContextsAreReturnedInRegistrationOrder)
    {
        // The window context never looks inside a viewport context, so stand-ins sharing an owner do.
        int first = 0;
        int second = 0;
        auto owner1 = std::make_shared<int>(1);
        auto owner2 = std::make_shared<int>(2);
        VQ::RPI::ViewportContextPtr one(owner1, reinterpret_cast<VQ::RPI::ViewportContext*>(&first));
        VQ::RPI::ViewportContextPtr two(owner2, reinterpret_cast<VQ::RPI::ViewportContext*>(&second));
        WindowContext context;
        context.RegisterAssociatedViewportContext(one);
        context.RegisterAssociatedViewportContext(two);
        context.RegisterAssociatedViewportContext(one);
        // Registering the same viewport context twice gives two entries; duplicates are not
        // merged.
        EXPECT_EQ(context.GetAssociatedViewportContexts(), (VQStd::vector<VQ::RPI::ViewportContextPtr>{ one, two, one }));
        one.reset();
        // The pointers one and owner1 share ownership, so both must go before the viewport context
        // counts as dead. The window context must hold no owner of its own; both entries for it
        // then drop out and only two is returned.
        owner1.reset();
        EXPECT_EQ(context.GetAssociatedViewportContexts(), (VQStd::vector<VQ::RPI::ViewportContextPtr>{ two }));
    }

    TEST_F(WindowContextTest, ScissorsOfVeryWideSwapChainsKeepTheirFullWidth)
    {
        // 40000 is beyond a signed 16-bit integer (32767) and 70000 beyond an unsigned one
        // (65535), so a scissor passed through either type would not keep these extents.
        m_window.SetSize(40000, 70000);
        const auto context = Make();
        EXPECT_EQ(context->GetViewport().m_maxX, 40000.0f);
        EXPECT_EQ(context->GetScissor().m_maxX, 40000);
        EXPECT_EQ(context->GetScissor().m_maxY, 70000);
        context->FillWindowState(33000, 12);
        EXPECT_EQ(context->GetScissor().m_maxX, 33000);
        EXPECT_EQ(context->GetViewport().m_maxY, 12.0f);
    }

    // A live context is refused a second start, on its own window or another: started again, the back end would make
    // a second swap chain for a window the first still presents into, and the handlers would move off the window
    // whose close ends the first. Once the window closed, a start makes its swap chains anew.
    TEST_F(WindowContextTest, ASecondInitializeOfALiveContextIsRefusedAndAClosedOneStartsAgain)
    {
        int otherObject = 0;
        const VqFramework::NativeWindowHandle other = &otherObject;
        TestWindow otherWindow{ other };
        otherWindow.SetSize(320, 200);
        struct Case
        {
            const char* m_label;
            VqFramework::NativeWindowHandle m_second;
        };
        const Case cases[] = { { "on its own window", m_handle }, { "on another window", other } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            const auto context = Make();
            // The extra reference keeps the first swap chain alive, so a second one cannot reuse
            // its address and make the pointer comparison below pass by chance.
            const VQ::RHI::Ptr<VQ::RHI::SwapChain> first = context->GetSwapChain();
            m_rhi.Log().Clear();
            m_trace.Clear();
            // The refusal is an error in the trace, not an assert, and leaves the swap chain,
            // attachment name and bus connections as they were.
            context->Initialize(Device(), c.m_second);
            EXPECT_EQ(m_rhi.Log().Count("SwapChain0.InitInternal"), 0) << "the back end made a second swap chain";
            EXPECT_EQ(context->GetSwapChain(), first);
            EXPECT_EQ(context->GetSwapChainAttachmentId().GetStringView(), WindowAttachmentId(m_handle));
            EXPECT_TRUE(VqFramework::ExclusiveFullScreenRequestBus::HasHandlers(m_handle));
            EXPECT_FALSE(VqFramework::ExclusiveFullScreenRequestBus::HasHandlers(other));
            EXPECT_TRUE(m_trace.Asserts().empty());
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "WindowContext: WindowContext is already initialized." });

            // The close frees the context for a new start, which may take another window: the
            // attachment name and the request handler then follow c.m_second.
            VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnWindowClosed);
            m_rhi.Log().Clear();
            context->Initialize(Device(), c.m_second);
            EXPECT_EQ(m_rhi.Log().Count("SwapChain0.InitInternal"), 1);
            ASSERT_TRUE(context->GetSwapChain());
            EXPECT_EQ(context->GetSwapChainAttachmentId().GetStringView(), WindowAttachmentId(c.m_second));
            EXPECT_TRUE(VqFramework::ExclusiveFullScreenRequestBus::HasHandlers(c.m_second));
            context->Shutdown();
        }
    }

    TEST_F(WindowContextTest, LifecycleMatrix)
    {
        VqTest::LifecycleCalls<WindowContext> calls;
        calls.make = [] { return std::make_unique<WindowContext>(); };
        calls.start = [this](WindowContext& context)
        {
            context.Initialize(Device(), m_handle);
            // The count is tested first, since GetSwapChain asserts on a missing entry and the
            // test ends by expecting no asserts.
            return context.GetSwapChainsSize() == 1 && context.GetSwapChain() && context.GetSwapChain()->IsInitialized();
        };
        calls.stop = [](WindowContext& context) { context.Shutdown(); };
        calls.state = [this](WindowContext& context)
        {
            const bool live = context.GetSwapChainsSize() != 0 && context.GetSwapChain();
            // A running context reads "entries 1, default 640x480, listening 1"; after Shutdown it
            // reads "entries 0, default none, listening 0".
            return "entries " + std::to_string(context.GetSwapChainsSize()) + ", default " + (live ? SizeOf(context.GetSwapChain()) : "none") +
                ", listening " + std::to_string(VqFramework::ExclusiveFullScreenRequestBus::HasHandlers(m_handle));
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace RpiTest
