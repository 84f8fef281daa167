/*
 * Exercises how resources are registered on pools, versioned, invalidated, attached and shut down,
 * first for a single device and then for a resource spanning two. Invalidating raises a resource's
 * version at once, which makes its views stale, but the views rebuild later, when
 * ResourceEventBus::ExecuteQueuedEvents runs the queue. The fixtures hand one shared log to pools
 * and resources, and tests count its entries to learn what was rebuilt or destroyed. Since the bus
 * queue is reached through static calls, a test decides itself when queued work runs, and what it
 * leaves queued can outlast the step that raised it.
 */
#include <Common/RecordingTrace.h>
#include <RHI/TestResources.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <Lumora/RHI/ResourceEventBus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    // Single-device fixture: the pool is initialised before each test body, while the resource is
    // left unregistered, so a test picks the moment of registration and can check the state before
    // it.
    class DeviceResourceTest : public ::testing::Test
    {
    protected:
        // A fatal failure here keeps the test body from running, so no test works on a pool that
        // failed to start.
        void SetUp() override { ASSERT_EQ(m_pool->Init(m_rhi.Device(0), ResourcePoolDescriptor()), ResultCode::Success); }
        void TearDown() override { m_pool->Shutdown(); }

        // Counts rebuilds that really ran, not invalidations raised: creating a view adds nothing,
        // and several raises merged into one queued event add one.
        int Rebuilds() { return m_rhi.Log().Count("View0.InvalidateInternal"); }

        // Declared first because the pool and the resource take its log when built; members are
        // destroyed in reverse order, so the log also outlives them both.
        TestRhiEnvironment m_rhi{ 1 };
        Ptr<TestDeviceResourcePool> m_pool{ new TestDeviceResourcePool(m_rhi.Log()) };
        Ptr<TestDeviceResource> m_resource{ new TestDeviceResource(m_rhi.Log()) };
    };

    // Traces the version through a full cycle: 0 before registration, 1 after the first, 2 after
    // shutdown, 4 after the second. Registering again adds two where the first time added one, and
    // it also queues an invalidation for views made earlier.
    TEST_F(DeviceResourceTest, VersionFollowsRegistrationAndReRegistrationInvalidatesViews)
    {
        EXPECT_EQ(m_resource->GetVersion(), 0u);
        EXPECT_TRUE(m_resource->IsFirstVersion());
        ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        EXPECT_EQ(m_resource->GetVersion(), 1u);
        EXPECT_FALSE(m_resource->IsFirstVersion());
        Ptr<DeviceResourceView> view = m_resource->GetResourceView(TestViewDescriptor{});
        ASSERT_TRUE(view);

        m_resource->Shutdown();
        EXPECT_EQ(m_resource->GetPool(), nullptr);
        EXPECT_FALSE(m_resource->IsInitialized());
        EXPECT_EQ(m_resource->GetVersion(), 2u);

        ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        EXPECT_EQ(m_resource->GetVersion(), 4u);
        // The view was made at version 1 and the resource is now at 4, so it counts as stale
        // straight away, although nothing has rebuilt it yet.
        EXPECT_TRUE(view->IsStale());
        EXPECT_EQ(Rebuilds(), 0);
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_EQ(Rebuilds(), 1);
        EXPECT_FALSE(view->IsStale());
    }

    // Both raises count in the version (1 + 2 = 3), but the second finds an event already queued
    // and adds no other, so one run of the queue gives one rebuild.
    TEST_F(DeviceResourceTest, OneInvalidationIsQueuedUntilTheQueueRuns)
    {
        ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        Ptr<DeviceResourceView> view = m_resource->GetResourceView(TestViewDescriptor{});
        m_resource->InvalidateViews();
        m_resource->InvalidateViews();
        EXPECT_EQ(m_resource->GetVersion(), 3u);
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_EQ(Rebuilds(), 1);

        // Running the queue must have cleared the mark that an event is pending; otherwise this
        // raise would be swallowed and the count would stay at 1.
        m_resource->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_EQ(Rebuilds(), 2);
    }

    // The pending mark is normally cleared when the event runs. Here the event is dropped instead,
    // so a mark left set would make the resource ignore every later invalidation.
    TEST_F(DeviceResourceTest, InvalidationDroppedUnrunDoesNotBlockLaterOnes)
    {
        ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        Ptr<DeviceResourceView> view = m_resource->GetResourceView(TestViewDescriptor{});
        m_resource->InvalidateViews();
        // A back end going away drops what was queued, unrun.
        Factory::Unregister(&m_rhi.Factory());
        Factory::Register(&m_rhi.Factory());
        ResourceEventBus::ExecuteQueuedEvents();
        // Zero proves that the event was really dropped, so the single rebuild counted further
        // down belongs to the later raise alone.
        EXPECT_EQ(Rebuilds(), 0);

        m_resource->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_EQ(Rebuilds(), 1);
        EXPECT_FALSE(view->IsStale());
    }

    // Guards the order inside the queued work: the pending mark has to be cleared before handlers
    // are notified. Were it cleared afterwards, the raise made from inside the handler would be
    // taken as already queued and lost, leaving the view stale.
    TEST_F(DeviceResourceTest, AnInvalidationRaisedWhileTheQueuedOneRunsQueuesAgain)
    {
        //! Changes the resource's memory again from inside the invalidation, after the views rebuilt.
        struct ChangesAgain : public ResourceEventBus::Handler
        {
            DeviceResource* m_resource = nullptr;
            // Limits the handler to a single further raise; without the count each notification
            // would queue another one without end.
            int m_calls = 0;
            int GetResourceEventPriority() const override { return 0; }
            ResultCode OnResourceInvalidate() override
            {
                if (m_calls++ == 0)
                {
                    m_resource->InvalidateViews();
                }
                return ResultCode::Success;
            }
        };
        ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        Ptr<DeviceResourceView> view = m_resource->GetResourceView(TestViewDescriptor{});
        ChangesAgain handler;
        handler.m_resource = m_resource.get();
        // The bus is addressed by resource pointer, so the handler hears of this resource's
        // invalidations.
        handler.BusConnect(m_resource.get());
        m_resource->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        // The second run picks up what the handler queued during the first: two notifications and
        // two rebuilds in all.
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_EQ(handler.m_calls, 2);
        EXPECT_EQ(Rebuilds(), 2);
        EXPECT_FALSE(view->IsStale()) << "the views rebuilt for the second change too";
        // The handler lives on the stack, so it leaves the bus before it goes out of scope.
        handler.BusDisconnect();
    }

    // The owner changes the memory on its thread while the frame runs the queue on another: the queued work clears
    // the mark and the views read the version there. Run under helgrind, this shows whether the two threads share
    // those fields soundly; on its own it checks that no change is left unrebuilt once both are done.
    TEST_F(DeviceResourceTest, InvalidationsRaisedWhileAnotherThreadRunsTheQueueAreNotLost)
    {
        ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        Ptr<DeviceResourceView> view = m_resource->GetResourceView(TestViewDescriptor{});
        ASSERT_TRUE(view);
        constexpr int Changes = 300;
        std::atomic<bool> done{ false };
        std::thread frame(
            [&done]()
            {
                while (!done.load())
                {
                    ResourceEventBus::ExecuteQueuedEvents();
                    std::this_thread::yield();
                }
            });
        for (int i = 0; i < Changes; ++i)
        {
            m_resource->InvalidateViews();
            // Gives the frame its turn between changes, so that the two interleave even on one core.
            std::this_thread::yield();
        }
        // The flag is set after the last change, and the thread is joined before the queue is run
        // here, so from then on one thread touches the resource. The final run is needed because
        // the loop may see the flag and stop with the last change still queued.
        done = true;
        frame.join();
        ResourceEventBus::ExecuteQueuedEvents();
        // Every raise counts, merged or not: 1 from registration plus 300 changes gives 301.
        EXPECT_EQ(m_resource->GetVersion(), 1u + Changes);
        EXPECT_FALSE(view->IsStale());

        // How many of the 300 changes shared a rebuild depends on thread timing, so the check
        // compares against the count reached so far rather than a fixed number.
        const int rebuilds = Rebuilds();
        m_resource->InvalidateViews();
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_EQ(Rebuilds(), rebuilds + 1) << "the mark stayed set: a later change was never queued";
        EXPECT_FALSE(view->IsStale());
    }

    // The queued event holds its own reference. Dropping the test's pointer therefore destroys
    // nothing until the event has run and let go.
    TEST_F(DeviceResourceTest, QueuedInvalidationKeepsTheResourceAlive)
    {
        ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        m_resource->InvalidateViews();
        m_resource.reset();
        EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 0);
        ResourceEventBus::ExecuteQueuedEvents();
        EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 1);
    }

    // A resource that no reference counts is its owner's (the pools shut such a one down and leave it to its owner):
    // an invalidation, raised directly or by registering the resource again, must neither free it nor outlive it.
    TEST_F(DeviceResourceTest, AnInvalidationLeavesAResourceNoReferenceCountsToItsOwner)
    {
        enum class Raise
        {
            Directly,
            ByRegisteringAgain
        };
        for (const Raise raise : { Raise::Directly, Raise::ByRegisteringAgain })
        {
            m_rhi.Log().Clear();
            // Kept as a raw pointer on purpose, so the reference count stays at zero. A queued
            // event that took a reference and released it would bring the count back to zero and
            // free the object under its owner.
            auto* owned = new TestDeviceResource(m_rhi.Log());
            ASSERT_EQ(m_pool->InitResource(*owned), ResultCode::Success);
            if (raise == Raise::Directly)
            {
                owned->InvalidateViews();
            }
            else
            {
                owned->Shutdown();
                ASSERT_EQ(m_pool->InitResource(*owned), ResultCode::Success);
            }
            ResourceEventBus::ExecuteQueuedEvents();
            ASSERT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 0) << "the queued invalidation freed what its owner holds";
            EXPECT_EQ(owned->GetPool(), m_pool.get());
            owned->InvalidateViews();
            // Direct: 1 on registration, then two raises, gives 3. Registered again: 1, 2 on
            // shutdown, 4 on the second registration, then one raise, gives 5.
            EXPECT_EQ(owned->GetVersion(), raise == Raise::Directly ? 3u : 5u) << "a later invalidation is raised as well";

            // Let go by its owner with an invalidation still queued: the queue runs later without it.
            owned->Shutdown();
            delete owned;
            EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 1);
            // The object is already deleted, so the event queued above must no longer lead to it
            // when the queue runs.
            ResourceEventBus::ExecuteQueuedEvents();
        }
    }

    // Setting and clearing have to take turns. Of the four calls, the first (set) and third
    // (clear) are proper; the second sets what is already set and the fourth clears what is
    // already clear, which makes two asserts.
    TEST_F(DeviceResourceTest, AttachmentMustAlternateWithValidationOn)
    {
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        m_resource->SetFrameAttachment(AnAttachment());
        EXPECT_TRUE(m_resource->IsAttachment());
        EXPECT_TRUE(trace.Asserts().empty());

        m_resource->SetFrameAttachment(AnAttachment());
        m_resource->SetFrameAttachment(nullptr);
        m_resource->SetFrameAttachment(nullptr);
        EXPECT_FALSE(m_resource->IsAttachment());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>(2, "The frame attachment for resource '' was not assigned properly."));
    }

    // Being attached is reported as an error but does not stop the shutdown: the resource still
    // leaves the pool and ends uninitialised.
    TEST_F(DeviceResourceTest, ShutdownWhileAttachedIsReportedAndGoesOn)
    {
        ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        m_resource->SetFrameAttachment(AnAttachment());
        VqTest::RecordingTrace trace;
        m_resource->Shutdown();
        ASSERT_EQ(trace.Errors().size(), 1u);
        // rfind with position 0 can match only at the start, so this checks the message's prefix
        // and leaves the rest of the text free.
        EXPECT_EQ(trace.Errors()[0].rfind("DeviceResource: The resource is currently attached on a frame graph.", 0), 0u);
        EXPECT_EQ(m_pool->GetResourceCount(), 0u);
        EXPECT_FALSE(m_resource->IsInitialized());
    }

    TEST_F(DeviceResourceTest, DestructionWhileRegisteredIsReported)
    {
        m_pool->SetName(VQ::Name("Pool"));
        auto* resource = new TestDeviceResource(m_rhi.Log());
        resource->SetName(VQ::Name("Orphan"));
        // Sets the pool directly instead of going through InitResource, so the resource still
        // names a pool at the moment it is deleted.
        resource->SetPool(m_pool.get());
        VqTest::RecordingTrace trace;
        delete resource;
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "DeviceResource 'Orphan' is still registered on pool. Pool" });
    }

    // Two-device fixture: registering the resource in SetUp gives it one device resource per
    // device, so tests start from an initialised state.
    class MultiDeviceResourceTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(m_pool->Init(MultiDevice::AllDevices), ResultCode::Success);
            ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
        }
        void TearDown() override { m_pool->Shutdown(); }

        TestRhiEnvironment m_rhi{ 2 };
        Ptr<TestResourcePool> m_pool{ new TestResourcePool(m_rhi.Log()) };
        Ptr<TestResource> m_resource{ new TestResource };
    };

    TEST_F(MultiDeviceResourceTest, AttachmentReachesOneOrEveryDeviceResource)
    {
        m_resource->SetFrameAttachment(AnAttachment(), 1);
        EXPECT_TRUE(m_resource->IsAttachment());
        EXPECT_FALSE(m_resource->GetDeviceTestResource(0)->IsAttachment());
        EXPECT_TRUE(m_resource->GetDeviceTestResource(1)->IsAttachment());

        // Device 1 is cleared before the attachment goes to all devices, because setting it twice
        // in a row would break the alternation rule.
        m_resource->SetFrameAttachment(nullptr, 1);
        // An index of -1 addresses every device resource; 0 or 1 addresses that device alone.
        m_resource->SetFrameAttachment(AnAttachment(), -1);
        EXPECT_TRUE(m_resource->GetDeviceTestResource(0)->IsAttachment());
        EXPECT_TRUE(m_resource->GetDeviceTestResource(1)->IsAttachment());
        // Detached again so that the resource is not still attached when the fixture shuts the
        // pool down.
        m_resource->SetFrameAttachment(nullptr, -1);
    }

    // The multi-device resource passes the invalidation on to its device resources and leaves its
    // own version alone. Both device resources have the same history, so the version read from
    // device 0 serves as the baseline for both.
    TEST_F(MultiDeviceResourceTest, InvalidateViewsRaisesOnlyTheDeviceVersions)
    {
        const uint32_t version = m_resource->GetVersion();
        const uint32_t deviceVersion = m_resource->GetDeviceTestResource(0)->GetVersion();
        m_resource->InvalidateViews();
        EXPECT_EQ(m_resource->GetVersion(), version);
        EXPECT_EQ(m_resource->GetDeviceTestResource(0)->GetVersion(), deviceVersion + 1);
        EXPECT_EQ(m_resource->GetDeviceTestResource(1)->GetVersion(), deviceVersion + 1);
        ResourceEventBus::ExecuteQueuedEvents();
    }

    TEST_F(MultiDeviceResourceTest, ShutdownUnregistersAndDropsTheDeviceResources)
    {
        m_resource->Shutdown();
        EXPECT_EQ(m_resource->GetPool(), nullptr);
        EXPECT_FALSE(m_resource->IsInitialized());
        EXPECT_EQ(m_pool->GetResourceCount(), 0u);
        EXPECT_EQ(m_pool->GetDevicePool(0)->GetResourceCount(), 0u);
        EXPECT_EQ(m_pool->GetDevicePool(1)->GetResourceCount(), 0u);
        // Both are gone without running the queue, so a first registration leaves no queued event
        // holding them.
        EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 2);
    }

    // Letting go of a device resource runs the back end's release, which may ask the resource for its shut-down
    // again, for a device resource, or for a start on the pool again: none of it may reach the device resources
    // being let go.
    TEST_F(MultiDeviceResourceTest, WhatTheDeviceResourcesReleaseAsksForDoesNotReachThemWhileTheyGo)
    {
        // One request made from inside the release, with the state the resource should be in once
        // the outer shutdown returns.
        struct Case
        {
            const char* m_what;
            std::function<void(TestResourcePool&, TestResource&)> m_fromInside;
            bool m_initialisedAfterwards;
        };
        const Case cases[] = {
            { "the shut-down again", [](TestResourcePool&, TestResource& resource) { resource.Shutdown(); }, false },
            { "its device resources", [](TestResourcePool&, TestResource& resource) { EXPECT_EQ(resource.GetDeviceObjectCount(), 0u); }, false },
            { "a start on the pool", [](TestResourcePool& pool, TestResource& resource) { EXPECT_EQ(pool.InitResource(resource), ResultCode::Success); },
                true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // The first case uses the registration from SetUp; the later ones find the resource
            // shut down by the pass before and register it again.
            if (!m_resource->IsInitialized())
            {
                ASSERT_EQ(m_pool->InitResource(*m_resource), ResultCode::Success);
                // Registered again, its device resources are held until their invalidation has run.
                ResourceEventBus::ExecuteQueuedEvents();
            }
            m_rhi.Log().Clear();
            bool acted = false;
            // The log calls this when that entry is recorded, which places the request in the
            // middle of the release of device 0's resource.
            m_rhi.Log().RunOn("Resource0.ShutdownInternal",
                [&]
                {
                    // The flag is set before the request is made, so a nested or later entry finds
                    // it true and does nothing; the request happens once per case.
                    if (!std::exchange(acted, true))
                    {
                        c.m_fromInside(*m_pool, *m_resource);
                    }
                });
            m_resource->Shutdown();
            // The callback captures locals of this pass by reference, so it is removed before they
            // go out of scope and before the final shutdown could trigger it.
            m_rhi.Log().RunOn("Resource0.ShutdownInternal", nullptr);
            EXPECT_TRUE(acted);
            // Two holds for the restart case as well: the old pair is destroyed, while the pair
            // created by the restart is still alive and makes up the device object count of 2.
            EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 2) << "each device resource let go once";
            EXPECT_EQ(m_resource->IsInitialized(), c.m_initialisedAfterwards);
            EXPECT_EQ(m_resource->GetDeviceObjectCount(), c.m_initialisedAfterwards ? 2u : 0u);
        }
        // The last case leaves the resource running on the pool, so it is shut down here.
        m_resource->Shutdown();
    }
} // namespace
