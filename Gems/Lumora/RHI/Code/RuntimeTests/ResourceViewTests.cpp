#include <Common/RecordingTrace.h>
#include <RHI/TestResources.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/Deadline.h>

#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/ResourceEventBus.h>
#include <RHI/TestImagesAndBuffers.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    class DeviceViewTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(m_pool->Init(m_rhi.Device(0), ResourcePoolDescriptor()), ResultCode::Success);
            ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        }
        void TearDown() override { m_pool->Shutdown(); }

        TestRhiEnvironment m_rhi{ 1 };
        Ptr<TestDeviceResourcePool> m_pool{ new TestDeviceResourcePool(m_rhi.Log()) };
        Ptr<TestDeviceResource> m_resource{ new TestDeviceResource(m_rhi.Log()) };
    };

    TEST_F(DeviceViewTest, OneViewPerDescriptorHash)
    {
        Ptr<DeviceResourceView> first = m_resource->GetResourceView(TestViewDescriptor{ 0, 4 });
        Ptr<DeviceResourceView> again = m_resource->GetResourceView(TestViewDescriptor{ 0, 4 });
        Ptr<DeviceResourceView> other = m_resource->GetResourceView(TestViewDescriptor{ 1, 4 });
        ASSERT_TRUE(first && other);
        EXPECT_EQ(first, again);
        EXPECT_NE(first.get(), other.get());
        EXPECT_EQ(&first->GetResource(), m_resource.get());
        EXPECT_EQ(&first->GetDevice(), &m_rhi.Device(0));
        EXPECT_EQ(m_rhi.Log().Count("View0.InitInternal"), 2);
    }

    // A resource that no reference counts is its owner's: its views must neither free it when they go nor reach it
    // once its owner has freed it.
    TEST_F(DeviceViewTest, ViewsLeaveAResourceNoReferenceCountsToItsOwner)
    {
        auto* owned = new TestDeviceResource(m_rhi.Log());
        ASSERT_EQ(m_pool->InitResource(*owned), ResultCode::Success);
        owned->GetResourceView(TestViewDescriptor{ 0, 4 });
        ASSERT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 0) << "the view's release freed what its owner holds";

        Ptr<DeviceResourceView> view = owned->GetResourceView(TestViewDescriptor{ 1, 4 });
        ASSERT_TRUE(view);
        EXPECT_EQ(&view->GetResource(), owned);
        owned->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_FALSE(view->IsStale());

        // Freed by its owner while a view is held and an invalidation queued: neither reaches it afterwards.
        owned->InvalidateViews();
        owned->Shutdown();
        delete owned;
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_FALSE(view->IsStale());
        EXPECT_EQ(m_rhi.Log().Count("View0.InvalidateInternal"), 1);
        view = nullptr;
        EXPECT_EQ(m_rhi.Log().Count("View.Destroyed"), 2);
    }

    TEST_F(DeviceViewTest, ReleasedViewIsUnlistedDestroyedOnceAndMadeAgain)
    {
        const TestViewDescriptor descriptor{ 2, 2 };
        m_resource->GetResourceView(descriptor);
        EXPECT_EQ(m_rhi.Log().Count("View.Destroyed"), 1);
        EXPECT_EQ(m_rhi.Log().Count("View0.ShutdownInternal"), 1);
        EXPECT_FALSE(m_resource->IsInResourceCache(descriptor));

        Ptr<DeviceResourceView> fresh = m_resource->GetResourceView(descriptor);
        EXPECT_TRUE(m_resource->IsInResourceCache(descriptor));
        EXPECT_EQ(m_rhi.Log().Count("View0.InitInternal"), 2);
        EXPECT_EQ(m_rhi.Log().Count("View.Destroyed"), 1);
    }

    TEST_F(DeviceViewTest, LookupsRacingWithLastReleasesNeverLoseOrDoubleFreeAView)
    {
        constexpr int Rounds = 20000;
        const TestViewDescriptor descriptor{ 0, 8 };
        auto churn = [&] {
            for (int round = 0; round < Rounds; ++round)
            {
                Ptr<DeviceResourceView> view = m_resource->GetResourceView(descriptor);
                ASSERT_TRUE(view);
                ASSERT_GE(view->GetUseCount(), 1);
            }
        };
        std::thread a(churn);
        std::thread b(churn);
        a.join();
        b.join();
        EXPECT_FALSE(m_resource->IsInResourceCache(descriptor));
        EXPECT_EQ(m_rhi.Log().Count("View.Destroyed"), m_rhi.Log().Count("View0.InitInternal"));
    }

    TEST_F(DeviceViewTest, ViewStaysStaleUntilItsRebuildSucceeds)
    {
        Ptr<DeviceResourceView> view = m_resource->GetResourceView(TestViewDescriptor{});
        EXPECT_FALSE(view->IsStale());

        m_rhi.Log().FailOn("View0.InvalidateInternal", ResultCode::Fail);
        m_resource->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_TRUE(view->IsStale());

        m_rhi.Log().StopFailing("View0.InvalidateInternal");
        m_resource->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_FALSE(view->IsStale());
    }

    // The rebuild is the back end's: from there the view may be let go by its last holder or shut down. The event
    // then ends without reading the freed view or the resource it no longer has, and the view is gone exactly once.
    TEST_F(DeviceViewTest, AViewLetGoFromInsideItsRebuildEndsTheEventSoundly)
    {
        enum class LetGo { ReleaseTheLastReference, ShutDown };
        for (const LetGo letGo : { LetGo::ReleaseTheLastReference, LetGo::ShutDown })
        {
            SCOPED_TRACE(letGo == LetGo::ShutDown ? "shut down" : "last reference released");
            m_rhi.Log().Clear();
            Ptr<DeviceResourceView> view = m_resource->GetResourceView(TestViewDescriptor{ 6, 1 });
            ASSERT_TRUE(view);
            m_rhi.Log().RunOn("View0.InvalidateInternal",
                [&]
                {
                    if (letGo == LetGo::ShutDown)
                    {
                        view->Shutdown();
                    }
                    else
                    {
                        view = nullptr;
                    }
                });
            m_resource->InvalidateViews();
            ResourceEventBus::ExecuteQueuedEvents();
            m_rhi.Log().RunOn("View0.InvalidateInternal", {});
            EXPECT_EQ(m_rhi.Log().Count("View0.ShutdownInternal"), 1);
            EXPECT_FALSE(m_resource->IsInResourceCache(TestViewDescriptor{ 6, 1 }));
            EXPECT_FALSE(ResourceEventBus::HasHandlers(m_resource.get()));
            view = nullptr;
            EXPECT_EQ(m_rhi.Log().Count("View.Destroyed"), 1);
        }
    }

    // A view's initialisation is the back end's, and may ask the same resource for a view of its own: for another
    // descriptor it gets a view of its own, for the one being made it gets the view that ends up listed, shared.
    TEST_F(DeviceViewTest, AViewAskedForFromInsideAViewsInitialisationIsServed)
    {
        struct Case
        {
            const char* m_what;
            TestViewDescriptor m_outer;
            TestViewDescriptor m_inner;
            bool m_shared;
        };
        for (const Case& c : { Case{ "another descriptor", { 7, 1 }, { 8, 1 }, false }, Case{ "the same descriptor", { 9, 1 }, { 9, 1 }, true } })
        {
            SCOPED_TRACE(c.m_what);
            Ptr<DeviceResourceView> inner;
            bool asked = false;
            m_rhi.Log().RunOn("View0.InitInternal",
                [&]
                {
                    if (!std::exchange(asked, true))
                    {
                        inner = m_resource->GetResourceView(c.m_inner);
                    }
                });
            Ptr<DeviceResourceView> outer;
            {
                VqTest::Deadline deadline("a view asked for from inside a view's initialisation");
                outer = m_resource->GetResourceView(c.m_outer);
            }
            m_rhi.Log().RunOn("View0.InitInternal", {});
            ASSERT_TRUE(outer && inner);
            EXPECT_EQ(outer == inner, c.m_shared);
            EXPECT_EQ(m_resource->GetResourceView(c.m_outer), outer);
            EXPECT_EQ(m_resource->GetResourceView(c.m_inner), inner);
        }
    }

    TEST_F(DeviceViewTest, FailedInitialisationGivesNoViewAndListsNothing)
    {
        m_rhi.Log().FailOn("View0.InitInternal", ResultCode::InvalidArgument);
        const TestViewDescriptor descriptor{ 3, 1 };
        EXPECT_FALSE(m_resource->GetResourceView(descriptor));
        EXPECT_FALSE(m_resource->IsInResourceCache(descriptor));
        EXPECT_FALSE(ResourceEventBus::HasHandlers(m_resource.get()));
        EXPECT_EQ(m_rhi.Log().Count("View0.ShutdownInternal"), 0);
    }

    TEST_F(DeviceViewTest, AResourceWithoutDeviceGivesNoViewAndListsNothing)
    {
        // A resource that was never set up on a pool, or that its pool has shut down, has no device to make a native
        // view on; with validation on or off.
        Ptr<TestDeviceResource> neverSetUp(new TestDeviceResource(m_rhi.Log()));
        Ptr<TestDeviceResource> shutDown(new TestDeviceResource(m_rhi.Log()));
        ASSERT_EQ(m_pool->InitResource(*shutDown), ResultCode::Success);
        shutDown->Shutdown();
        ASSERT_FALSE(shutDown->IsInitialized());
        for (const bool validation : { true, false })
        {
            for (TestDeviceResource* resource : { neverSetUp.get(), shutDown.get() })
            {
                SCOPED_TRACE(std::string(resource == neverSetUp.get() ? "never set up" : "shut down") +
                    (validation ? ", validation on" : ", validation off"));
                const ValidationScope scope(validation);
                VqTest::RecordingTrace trace;
                m_rhi.Log().Clear();
                const TestViewDescriptor descriptor{ 6, 1 };
                EXPECT_FALSE(resource->GetResourceView(descriptor));
                EXPECT_FALSE(resource->IsInResourceCache(descriptor));
                EXPECT_FALSE(ResourceEventBus::HasHandlers(resource));
                EXPECT_EQ(m_rhi.Log().Count("View0.InitInternal") + m_rhi.Log().Count("View?.InitInternal"), 0);
                EXPECT_EQ(trace.Errors().size(), 1u);
            }
        }
    }

    TEST_F(DeviceViewTest, ASecondInitOnALiveViewIsRefusedAndKeepsItsResource)
    {
        Ptr<TestDeviceResource> other(new TestDeviceResource(m_rhi.Log()));
        ASSERT_EQ(m_pool->InitResource(*other), ResultCode::Success);
        struct Case
        {
            const char* m_what;
            TestDeviceResource* m_second;
        };
        for (const Case& c : { Case{ "the same resource again", m_resource.get() }, Case{ "another resource", other.get() } })
        {
            SCOPED_TRACE(c.m_what);
            VqTest::RecordingTrace quiet;
            m_rhi.Log().Clear();
            Ptr<TestDeviceResourceView> view(new TestDeviceResourceView(m_rhi.Log(), TestViewDescriptor{ 5, 1 }));
            ASSERT_EQ(view->Init(*m_resource), ResultCode::Success);
            EXPECT_EQ(view->Init(*c.m_second), ResultCode::InvalidOperation);
            EXPECT_EQ(&view->GetResource(), m_resource.get());
            EXPECT_EQ(m_rhi.Log().Count("View0.InitInternal"), 1) << "a second native view was made";
            EXPECT_FALSE(ResourceEventBus::HasHandlers(other.get()));

            // The view still hears its own resource, and nothing once it is shut down.
            m_resource->InvalidateViews();
            ResourceEventBus::ExecuteQueuedEvents();
            EXPECT_EQ(m_rhi.Log().Count("View0.InvalidateInternal"), 1);
            view->Shutdown();
            EXPECT_EQ(m_rhi.Log().Count("View0.ShutdownInternal"), 1);
            EXPECT_FALSE(ResourceEventBus::HasHandlers(m_resource.get()));
            EXPECT_FALSE(ResourceEventBus::HasHandlers(other.get()));
        }
        other.reset();
    }

    // Two ranges whose descriptor hashes collide are two views: a hit on the hash alone would hand the view of one
    // range out for the other.
    TEST_F(DeviceViewTest, DescriptorsWhoseHashesCollideGetAViewEach)
    {
        const TestViewDescriptor first{ 0, 4, 7 };
        const TestViewDescriptor second{ 1, 2, 7 };
        ASSERT_EQ(first.GetHash(), second.GetHash());
        Ptr<DeviceResourceView> firstView = m_resource->GetResourceView(first);
        EXPECT_FALSE(m_resource->IsInResourceCache(second));
        Ptr<DeviceResourceView> secondView = m_resource->GetResourceView(second);
        ASSERT_TRUE(firstView && secondView);
        EXPECT_NE(firstView, secondView);
        EXPECT_EQ(static_cast<const TestDeviceResourceView&>(*secondView).GetDescriptor(), second);
        EXPECT_EQ(m_resource->GetResourceView(first), firstView);
        EXPECT_EQ(m_resource->GetResourceView(second), secondView);

        // Releasing one unlists that one only.
        secondView = nullptr;
        EXPECT_FALSE(m_resource->IsInResourceCache(second));
        EXPECT_TRUE(m_resource->IsInResourceCache(first));
        EXPECT_EQ(m_resource->GetResourceView(first), firstView);
    }

    class MultiDeviceViewTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(m_pool->Init(MultiDevice::AllDevices), ResultCode::Success);
            ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        }
        void TearDown() override { m_pool->Shutdown(); }

        Ptr<TestResourceView> View(const TestViewDescriptor& descriptor)
        {
            Ptr<ResourceView> view = m_resource->GetResourceView(descriptor);
            return Ptr<TestResourceView>(static_cast<TestResourceView*>(view.get()));
        }

        TestRhiEnvironment m_rhi{ 2 };
        Ptr<TestResourcePool> m_pool{ new TestResourcePool(m_rhi.Log()) };
        Ptr<TestResource> m_resource{ new TestResource };
    };

    TEST_F(MultiDeviceViewTest, DescriptorsWhoseHashesCollideGetAViewEach)
    {
        const TestViewDescriptor first{ 0, 4, 7 };
        const TestViewDescriptor second{ 1, 2, 7 };
        Ptr<TestResourceView> firstView = View(first);
        Ptr<TestResourceView> secondView = View(second);
        ASSERT_TRUE(firstView && secondView);
        EXPECT_NE(firstView, secondView);
        EXPECT_EQ(secondView->GetDescriptor(), second);
        EXPECT_EQ(View(first), firstView);
        // The device views below them are keyed the same way.
        EXPECT_NE(firstView->GetDeviceTestView(1), secondView->GetDeviceTestView(1));
        EXPECT_EQ(secondView->GetDeviceTestView(1)->GetDescriptor(), second);
    }

    // As for a device resource: a view neither frees a resource no reference counts nor reaches it once it is gone.
    TEST_F(MultiDeviceViewTest, ViewsLeaveAResourceNoReferenceCountsToItsOwner)
    {
        Ptr<ResourceView> held;
        {
            TestResource owned;
            ASSERT_EQ(m_pool->InitResource(owned), ResultCode::Success);
            owned.GetResourceView(TestViewDescriptor{ 0, 2 });
            held = owned.GetResourceView(TestViewDescriptor{ 1, 2 });
            ASSERT_TRUE(held);
            EXPECT_EQ(&held->GetResource(), &owned);
            owned.Shutdown();
        }
        VqTest::RecordingTrace trace;
        EXPECT_EQ(static_cast<TestResourceView&>(*held).GetDeviceTestView(1), nullptr);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "ResourceView: ResourceView '' was shut down: it has no device view for device index 1." });
        held->Shutdown();
        held = nullptr;
    }

    TEST_F(MultiDeviceViewTest, DeviceViewsAreMadeLazilyAndShared)
    {
        Ptr<TestResourceView> view = View(TestViewDescriptor{ 0, 2 });
        EXPECT_EQ(view, View(TestViewDescriptor{ 0, 2 }));
        EXPECT_EQ(m_rhi.Log().Count("View1.InitInternal"), 0);

        Ptr<TestDeviceResourceView> deviceView = view->GetDeviceTestView(1);
        ASSERT_TRUE(deviceView);
        EXPECT_EQ(&deviceView->GetResource(), m_resource->GetDeviceTestResource(1).get());
        EXPECT_EQ(view->GetDeviceTestView(1), deviceView);
        EXPECT_EQ(m_resource->GetDeviceTestResource(1)->GetResourceView(TestViewDescriptor{ 0, 2 }).get(), deviceView.get());
        EXPECT_EQ(m_rhi.Log().Count("View1.InitInternal"), 1);
        EXPECT_EQ(m_rhi.Log().Count("View0.InitInternal"), 0);
    }

    TEST_F(MultiDeviceViewTest, ReplacedDeviceResourceGetsANewDeviceView)
    {
        Ptr<TestResourceView> view = View(TestViewDescriptor{});
        Ptr<TestDeviceResourceView> old = view->GetDeviceTestView(1);

        Ptr<TestDeviceResource> replacement(new TestDeviceResource(m_rhi.Log()));
        ASSERT_EQ(m_pool->GetDevicePool(1)->InitResource(*replacement), ResultCode::Success);
        m_resource->SetDeviceResource(1, replacement);

        Ptr<TestDeviceResourceView> renewed = view->GetDeviceTestView(1);
        ASSERT_TRUE(renewed);
        EXPECT_NE(renewed.get(), old.get());
        EXPECT_EQ(&renewed->GetResource(), replacement.get());
    }

    // A replaced device resource whose view cannot be made leaves no view held: asked again, the view answers none
    // again (and makes one once the back end can), instead of reading the empty slot the failure left.
    // A device view its user shut down has no resource left to compare (reading it bound a reference through a null
    // pointer): it is replaced by a live one.
    TEST_F(MultiDeviceViewTest, AHeldDeviceViewThatWasShutDownIsReplaced)
    {
        Ptr<TestResourceView> view = View(TestViewDescriptor{});
        Ptr<TestDeviceResourceView> old = view->GetDeviceTestView(0);
        ASSERT_TRUE(old);
        old->Shutdown();

        VqTest::RecordingTrace trace;
        Ptr<TestDeviceResourceView> renewed = view->GetDeviceTestView(0);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{}) << "the shut-down view's missing resource was read";
        ASSERT_TRUE(renewed);
        EXPECT_NE(renewed.get(), old.get());
        EXPECT_TRUE(renewed->IsInitialized());
        EXPECT_EQ(&renewed->GetResource(), m_resource->GetDeviceResource(0).get());
    }

    TEST_F(MultiDeviceViewTest, AReplacedDeviceResourceWhoseViewFailsLeavesNoneHeld)
    {
        Ptr<TestResourceView> view = View(TestViewDescriptor{});
        ASSERT_TRUE(view->GetDeviceTestView(1));
        Ptr<TestDeviceResource> replacement(new TestDeviceResource(m_rhi.Log()));
        ASSERT_EQ(m_pool->GetDevicePool(1)->InitResource(*replacement), ResultCode::Success);
        m_resource->SetDeviceResource(1, replacement);

        m_rhi.Log().FailOn("View1.InitInternal", ResultCode::Fail);
        EXPECT_FALSE(view->GetDeviceTestView(1));
        EXPECT_FALSE(view->GetDeviceTestView(1));
        m_rhi.Log().StopFailing("View1.InitInternal");
        Ptr<TestDeviceResourceView> renewed = view->GetDeviceTestView(1);
        ASSERT_TRUE(renewed);
        EXPECT_EQ(&renewed->GetResource(), replacement.get());
    }

    TEST_F(MultiDeviceViewTest, DeviceWithoutResourceIsReported)
    {
        Ptr<TestResourceView> view = View(TestViewDescriptor{});
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(view->GetDeviceTestView(5));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "MultiDeviceObject: No DeviceObject found for device index 5\n" });
    }

    // A resource set up again on fewer devices has no device resource for the devices it left: a view held from
    // before answers none for them (with the error), instead of the device view of the device resource gone with them.
    TEST_F(MultiDeviceViewTest, ADeviceTheResourceLeftHasNoDeviceView)
    {
        Ptr<TestResourceView> view = View(TestViewDescriptor{});
        ASSERT_TRUE(view->GetDeviceTestView(0));
        ASSERT_TRUE(view->GetDeviceTestView(1));
        m_resource->Shutdown();
        Ptr<TestResourcePool> narrower{ new TestResourcePool(m_rhi.Log()) };
        ASSERT_EQ(narrower->Init(0b01), ResultCode::Success);
        ASSERT_EQ(narrower->InitResource(*m_resource), ResultCode::Success);

        VqTest::RecordingTrace trace;
        EXPECT_FALSE(view->GetDeviceTestView(1));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "MultiDeviceObject: No DeviceObject found for device index 1\n" });
        ASSERT_TRUE(view->GetDeviceTestView(0));
        EXPECT_EQ(&view->GetDeviceTestView(0)->GetResource(), m_resource->GetDeviceTestResource(0).get());
        narrower->Shutdown();
    }

    TEST_F(MultiDeviceViewTest, ClearedCacheMakesANewViewWhileTheOldIsHeld)
    {
        const TestViewDescriptor descriptor{ 1, 1 };
        Ptr<TestResourceView> held = View(descriptor);
        m_resource->ClearResourceViewCache();
        EXPECT_FALSE(m_resource->IsInResourceCache(descriptor));
        Ptr<TestResourceView> fresh = View(descriptor);
        EXPECT_NE(fresh.get(), held.get());
        EXPECT_EQ(&held->GetResource(), m_resource.get());
    }

    TEST_F(MultiDeviceViewTest, ReleasedViewLeavesTheCache)
    {
        const TestViewDescriptor descriptor{ 0, 3 };
        View(descriptor)->GetDeviceTestView(0);
        EXPECT_FALSE(m_resource->IsInResourceCache(descriptor));
        // Its device view went with it.
        EXPECT_FALSE(m_resource->GetDeviceTestResource(0)->IsInResourceCache(descriptor));
    }

    TEST_F(MultiDeviceViewTest, AViewReleasedAfterItsResourceShutDownLeavesTheCache)
    {
        // The cache lists its views by plain pointer: a view that outlived its resource's shutdown and then went
        // must not stay listed, or the resource, initialised again, hands out the freed view.
        const TestViewDescriptor descriptor{ 2, 2 };
        Ptr<TestResourceView> view = View(descriptor);
        m_resource->Shutdown();
        view = nullptr;
        EXPECT_FALSE(m_resource->IsInResourceCache(descriptor));
        ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        Ptr<TestResourceView> again = View(descriptor);
        ASSERT_TRUE(again);
        EXPECT_EQ(&again->GetResource(), m_resource.get());
    }

    // A view of an acceleration-structure buffer tells the lifetime log when it shuts down, so that the log shows what
    // still holds the buffer; other buffers' views, and any view while the log is off, say nothing.
    TEST_F(MultiDeviceViewTest, AnAccelerationStructureViewsShutdownIsLoggedWhenAsked)
    {
        const struct
        {
            const char* m_what;
            BufferBindFlags m_bindFlags;
            bool m_logOn;
            bool m_logged;
        } cases[] = {
            { "acceleration structure, log on", BufferBindFlags::RayTracingAccelerationStructure, true, true },
            { "acceleration structure, log off", BufferBindFlags::RayTracingAccelerationStructure, false, false },
            { "other buffer, log on", BufferBindFlags::ShaderRead, true, false },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            BufferDescriptor descriptor;
            descriptor.m_byteCount = 256;
            descriptor.m_bindFlags = c.m_bindFlags;
            Ptr<VqTest::Rhi::TestBuffer> buffer{ new VqTest::Rhi::TestBuffer() };
            buffer->InitOnDevices(0b11, descriptor);
            buffer->SetName(VQ::Name("Tlas"));
            Ptr<BufferView> view = buffer->GetBufferView(BufferViewDescriptor::CreateRaw(0, 256));
            ASSERT_TRUE(view);
            ASSERT_TRUE(view->GetDeviceBufferView(1));
            const void* viewAddress = view.get();
            VqTest::RecordingTrace trace;
            trace.SetTraceLogLevel(3);
            r_rayTracingBlasLifetimeLog = c.m_logOn;
            view = nullptr;
            r_rayTracingBlasLifetimeLog = false;
            ASSERT_EQ(trace.Printfs().size(), c.m_logged ? 1u : 0u);
            if (c.m_logged)
            {
                const std::string line = trace.Printfs().front();
                EXPECT_EQ(line.rfind("RayTracingBlasLifetime: [", 0), 0u) << line;
                // The buffer is held by the test and, until the line is written, by the view.
                char expected[160];
                std::snprintf(expected, sizeof expected, "][RHI_RTAS_MULTI_VIEW_SHUTDOWN] view=%p wrapper=%p wrapperRefs=2 deviceViewCount=1 name=Tlas\n",
                    viewAddress, static_cast<const void*>(buffer.get()));
                EXPECT_NE(line.find(expected), std::string::npos) << line;
            }
        }
    }
} // namespace

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    // Shutdown is public and a cached view is shared: a holder that shuts it down leaves the other holders with a
    // view that has let its resource go. Asked for a device view then, it answers none with an error instead of
    // reading through the dropped resource.
    TEST_F(MultiDeviceViewTest, AViewShutDownByOneHolderAnswersNoDeviceViewToAnother)
    {
        const TestViewDescriptor descriptor{ 0, 5 };
        Ptr<TestResourceView> first = View(descriptor);
        Ptr<TestResourceView> second = View(descriptor);
        ASSERT_EQ(first, second);
        ASSERT_TRUE(second->GetDeviceTestView(0));
        first->Shutdown();
        EXPECT_FALSE(m_resource->IsInResourceCache(descriptor));

        VqTest::RecordingTrace trace;
        EXPECT_FALSE(second->GetDeviceTestView(0));
        EXPECT_FALSE(second->GetDeviceTestView(1));
        EXPECT_EQ(trace.Errors().size(), 2u);
        first->Shutdown();
    }
} // namespace
