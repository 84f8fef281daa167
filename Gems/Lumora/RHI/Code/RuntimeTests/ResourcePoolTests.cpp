/*
 * Checks the lifetime rules of resource pools and their resources, first for one device and then
 * for pools that span several. A device pool joins its device's database when it is initialised
 * and leaves it on shutdown; a resource is set up and shut down through the pool it is registered
 * on. Hooks in the call log run code from inside the back end's set-up or release, which lets the
 * tests re-enter a pool, drop its last reference or register more while it works. Other tests do
 * the same from inside walks over pools and resources, also from a second thread.
 */
#include <Common/RecordingTrace.h>
#include <RHI/TestResources.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/WaitFor.h>

#include <Lumora/RHI/DeviceImagePoolBase.h>
#include <Lumora/RHI/MemoryStatisticsBuilder.h>
#include <Lumora/RHI/ResourcePoolDatabase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;

    // Takes a snapshot of the device's pools in walk order. The addresses are bare and hold no
    // reference, so they are for comparing; a pool may be gone by the time the list is read.
    std::vector<DeviceResourcePool*> PoolsOf(const Device& device)
    {
        std::vector<DeviceResourcePool*> pools;
        device.GetResourcePoolDatabase().ForEachPool([&](DeviceResourcePool* pool) { pools.push_back(pool); });
        return pools;
    }

    // Gives each test a fresh environment with one device, a call log and a default descriptor.
    // Tests that need two devices use a plain TEST with an environment of their own.
    class DevicePoolTest : public ::testing::Test
    {
    protected:
        // The pool comes back named but not initialised. The name is what the error messages
        // checked below quote, as in 'Pool' or 'Other'.
        Ptr<TestDeviceResourcePool> NewPool(const char* name)
        {
            Ptr<TestDeviceResourcePool> pool(new TestDeviceResourcePool(m_rhi.Log()));
            pool->SetName(VQ::Name(name));
            return pool;
        }

        // Must stay ahead of m_device: members are initialised in the order of declaration, and
        // the reference below is taken from this object.
        TestRhiEnvironment m_rhi{ 1 };
        Device& m_device = m_rhi.Device(0);
        ResourcePoolDescriptor m_descriptor;
    };

    TEST_F(DevicePoolTest, InitBudgetsBothHeapsAndJoinsTheDatabase)
    {
        // One figure is given, and it must arrive as the budget of the host heap and of the device
        // heap alike.
        m_descriptor.m_budgetInBytes = 4096;
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        EXPECT_EQ(&pool->GetDevice(), &m_device);
        EXPECT_EQ(pool->GetHeapMemoryUsage(HeapMemoryLevel::Host).m_budgetInBytes, 4096u);
        EXPECT_EQ(pool->GetHeapMemoryUsage(HeapMemoryLevel::Device).m_budgetInBytes, 4096u);
        EXPECT_EQ(PoolsOf(m_device), std::vector<DeviceResourcePool*>{ pool.get() });

        pool->Shutdown();
        EXPECT_FALSE(pool->IsInitialized());
        EXPECT_TRUE(PoolsOf(m_device).empty());
        // Shutdown resets the heap figures as well, so a pool that is started again does not begin
        // with the old budget.
        EXPECT_EQ(pool->GetHeapMemoryUsage(HeapMemoryLevel::Device).m_budgetInBytes, 0u);
    }

    TEST_F(DevicePoolTest, FailingBackEndLeavesThePoolUninitialised)
    {
        // The back end's own code has to come out of Init unchanged, not be flattened to a general
        // failure. The pool must not have joined the database by then, or it would be listed
        // without being started.
        m_rhi.Log().FailOn("Pool0.InitInternal", ResultCode::OutOfMemory);
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        EXPECT_EQ(pool->Init(m_device, m_descriptor), ResultCode::OutOfMemory);
        EXPECT_FALSE(pool->IsInitialized());
        EXPECT_TRUE(PoolsOf(m_device).empty());
    }

    // The back end's set-up of the pool may start the same pool again: only the start in progress may list it on its
    // device, or its shut-down would leave it listed there after it is gone.
    TEST_F(DevicePoolTest, AStartAskedForFromInsideItsOwnSetUpIsRefused)
    {
        VqTest::RecordingTrace trace;
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        // Set before the inner call is made, through std::exchange, so that if the inner Init did
        // reach the back end, the hook would not call itself without end.
        bool acted = false;
        ResultCode inner = ResultCode::Success;
        m_rhi.Log().RunOn("Pool0.InitInternal",
            [&]
            {
                if (!std::exchange(acted, true))
                {
                    inner = pool->Init(m_device, m_descriptor);
                }
            });
        EXPECT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        // The hook refers to locals of this test, so it is taken out before they go, and before
        // later calls could trigger it.
        m_rhi.Log().RunOn("Pool0.InitInternal", nullptr);
        EXPECT_EQ(inner, ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceResourcePool: DeviceResourcePool 'Pool' is already initialized." });
        // The inner start has been refused and the outer one completed, so the pool is listed
        // exactly once.
        EXPECT_EQ(PoolsOf(m_device), std::vector<DeviceResourcePool*>{ pool.get() });
        pool->Shutdown();
        EXPECT_TRUE(PoolsOf(m_device).empty()) << "a pool listed twice stays listed after its shut-down";
    }

    // The same for a resource: set up again from inside its own set-up, the back end would make a second native
    // object and lose the first, and the second registration would count as the resource registered again.
    TEST_F(DevicePoolTest, AResourceSetUpAskedForAgainFromInsideItselfIsRefused)
    {
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        Ptr<TestDeviceResource> resource(new TestDeviceResource(m_rhi.Log()));
        VqTest::RecordingTrace trace;
        bool acted = false;
        ResultCode inner = ResultCode::Success;
        m_rhi.Log().RunOn("Resource0.InitInternal",
            [&]
            {
                if (!std::exchange(acted, true))
                {
                    inner = pool->InitResource(*resource);
                }
            });
        EXPECT_EQ(pool->InitResource(*resource), ResultCode::Success);
        m_rhi.Log().RunOn("Resource0.InitInternal", nullptr);
        // The pool is the resource's own, yet the answer is the one for a resource that is
        // registered elsewhere: a resource in the middle of its set-up counts as taken.
        EXPECT_EQ(inner, ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceResourcePool: 'Pool': DeviceResource is null or registered on another pool." });
        EXPECT_EQ(m_rhi.Log().Count("Resource0.InitInternal"), 1);
        // The version counts registrations, starting from 0 for a resource that was not registered
        // yet. A value of 2 would mean the inner call had got through.
        EXPECT_EQ(resource->GetVersion(), 1u) << "registered once, as a first registration";
        EXPECT_EQ(pool->GetResourceCount(), 1u);

        // Once set up, the resource may be shut down and set up again as usual.
        resource->Shutdown();
        // The refusal must not stick: once shut down, the resource no longer counts as taken and
        // the same pool accepts it again.
        EXPECT_EQ(pool->InitResource(*resource), ResultCode::Success);
        resource->Shutdown();
        pool->Shutdown();
    }

    TEST_F(DevicePoolTest, WrongStateCallsAreRefusedWithValidationOn)
    {
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        Ptr<TestDeviceResource> resource(new TestDeviceResource(m_rhi.Log()));
        // Refused before the pool has been started. The resource is left untouched, as it is
        // registered normally further down.
        EXPECT_EQ(pool->InitResource(*resource), ResultCode::InvalidOperation);

        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        EXPECT_EQ(pool->Init(m_device, m_descriptor), ResultCode::InvalidOperation);

        Ptr<TestDeviceResourcePool> other = NewPool("Other");
        ASSERT_EQ(other->Init(m_device, m_descriptor), ResultCode::Success);
        ASSERT_EQ(pool->InitResource(*resource), ResultCode::Success);
        // Kept so that the refusal by the other pool can be shown to leave the resource alone:
        // neither its pool nor its version may change.
        const uint32_t version = resource->GetVersion();
        EXPECT_EQ(other->InitResource(*resource), ResultCode::InvalidArgument);
        EXPECT_EQ(resource->GetPool(), pool.get());
        EXPECT_EQ(resource->GetVersion(), version);

        // The trace covers the whole test, so this checks that each of the three refusals reports
        // once, in the order of the calls, and that the accepted calls report nothing.
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{
                                      "DeviceResourcePool: DeviceResource pool is not initialized.",
                                      "DeviceResourcePool: DeviceResourcePool 'Pool' is already initialized.",
                                      "DeviceResourcePool: 'Other': DeviceResource is null or registered on another pool.",
                                  }));
        pool->Shutdown();
        other->Shutdown();
    }

    TEST_F(DevicePoolTest, FailingResourceStepLeavesTheResourceUnregistered)
    {
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        // Set after the pool has started, so the pool itself is sound and the resource's step
        // alone fails.
        m_rhi.Log().FailOn("Resource0.InitInternal", ResultCode::Fail);

        Ptr<TestDeviceResource> resource(new TestDeviceResource(m_rhi.Log()));
        EXPECT_EQ(pool->InitResource(*resource), ResultCode::Fail);
        EXPECT_EQ(resource->GetPool(), nullptr);
        EXPECT_FALSE(resource->IsInitialized());
        // A failed set-up does not count as a registration, so the version stays at 0 and a later
        // success would still be the first.
        EXPECT_EQ(resource->GetVersion(), 0u);
        EXPECT_EQ(pool->GetResourceCount(), 0u);
        pool->Shutdown();
    }

    TEST_F(DevicePoolTest, ShutdownShutsDownEveryRegisteredResource)
    {
        VqTest::RecordingTrace trace;
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        Ptr<TestDeviceResource> first(new TestDeviceResource(m_rhi.Log()));
        Ptr<TestDeviceResource> second(new TestDeviceResource(m_rhi.Log()));
        ASSERT_EQ(pool->InitResource(*first), ResultCode::Success);
        ASSERT_EQ(pool->InitResource(*second), ResultCode::Success);
        EXPECT_EQ(pool->GetResourceCount(), 2u);

        int visited = 0;
        // The walk is asked for the base type here and must reach both resources; each one already
        // names its pool while it is visited.
        pool->ForEach<DeviceResource>([&](DeviceResource& resource) {
            EXPECT_EQ(resource.GetPool(), pool.get());
            ++visited;
        });
        EXPECT_EQ(visited, 2);

        // Clears what the set-up logged, so the counts below belong to the shutdown.
        m_rhi.Log().Clear();
        pool->Shutdown();
        for (const Ptr<TestDeviceResource>& resource : { first, second })
        {
            // The test still holds both resources. Shutdown ends their use without freeing them,
            // so they remain valid objects that are no longer set up and name no pool.
            EXPECT_EQ(resource->GetPool(), nullptr);
            EXPECT_FALSE(resource->IsInitialized());
        }
        EXPECT_EQ(pool->GetResourceCount(), 0u);
        EXPECT_TRUE(PoolsOf(m_device).empty());
        EXPECT_EQ(m_rhi.Log().Count("Resource0.ShutdownInternal"), 2);
        EXPECT_EQ(m_rhi.Log().Count("Pool0.ShutdownInternal"), 1);

        // Destroying a pool that was shut down first must be silent; the tests further down expect
        // an assert when resources were still registered.
        pool.reset();
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // A pool that no reference counts is freed by its owner, with no last release to shut it down: destroyed while
    // initialised, its device's database and its resources must not keep its address.
    TEST_F(DevicePoolTest, APoolItsOwnerDestroysWhileInitialisedLeavesNothingPointingAtIt)
    {
        VqTest::RecordingTrace trace;
        Ptr<TestDeviceResource> resource(new TestDeviceResource(m_rhi.Log()));
        {
            // Lives on the stack, so no Ptr counts it and leaving the scope runs the destructor
            // without a Shutdown call before it.
            TestDeviceResourcePool pool(m_rhi.Log());
            pool.SetName(VQ::Name("Owned"));
            ASSERT_EQ(pool.Init(m_device, m_descriptor), ResultCode::Success);
            ASSERT_EQ(pool.InitResource(*resource), ResultCode::Success);
            EXPECT_EQ(PoolsOf(m_device), std::vector<DeviceResourcePool*>{ &pool });
        }
        // The destructor reports the omission and cleans up nevertheless: the database entry and
        // the resource's pool pointer are both gone.
        EXPECT_TRUE(trace.HasAssert("ResourceType pool was not properly shutdown."));
        EXPECT_TRUE(PoolsOf(m_device).empty()) << "the database lists a freed pool";
        EXPECT_EQ(resource->GetPool(), nullptr) << "the resource names a freed pool";
        // Releasing the resource is part of the test: if it still named the pool, its own shutdown
        // would go through freed memory.
        resource = nullptr;
    }

    // A resource that no reference counts, freed by its owner while registered: the pool must not keep its address.
    TEST_F(DevicePoolTest, AResourceItsOwnerDestroysWhileRegisteredLeavesThePool)
    {
        VqTest::RecordingTrace trace;
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        // Owned by a unique_ptr and not by a counted reference, so reset() destroys it directly
        // while it is still registered.
        auto owned = std::make_unique<TestDeviceResource>(m_rhi.Log());
        ASSERT_EQ(pool->InitResource(*owned), ResultCode::Success);
        owned.reset();
        EXPECT_EQ(pool->GetResourceCount(), 0u) << "the pool lists a freed resource";
        int visited = 0;
        // Checks the registry through a walk as well as through the count, since a walk is what
        // would touch the freed address.
        pool->ForEach<DeviceResource>([&](DeviceResource&) { ++visited; });
        EXPECT_EQ(visited, 0);
        pool->Shutdown();
        // The resource was not named, hence the empty quotes; the name at the end is the pool's.
        EXPECT_TRUE(trace.HasAssert("DeviceResource '' is still registered on pool. Pool"));
    }

    // The multi-device version of the previous test. Here the resource also has device resources
    // on two device pools, and the pool has to cope with its owner destroying it in one step.
    TEST(RhiResourcePool, AResourceItsOwnerDestroysWhileRegisteredLeavesThePool)
    {
        VqTest::RecordingTrace trace;
        TestRhiEnvironment rhi(2);
        Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
        ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
        auto owned = std::make_unique<TestResource>();
        ASSERT_EQ(pool->InitResource(*owned), ResultCode::Success);
        owned.reset();
        EXPECT_EQ(pool->GetResourceCount(), 0u) << "the pool lists a freed resource";
        pool->Shutdown();
    }

    // The back end's release of one resource runs from inside the pool's shut-down: it may let go of the last holder of
    // the resource it releases or of one not reached yet, of the pool itself, or shut the pool down again. Whatever it
    // lets go of lives until the pool is done with it, and each resource and the pool are released once.
    TEST_F(DevicePoolTest, AShutdownSurvivesWhatTheBackEndDoesFromInsideIt)
    {
        // What the hook does during the first release of a resource. One flag is set in each row,
        // so every kind of interference is tried by itself.
        struct Case
        {
            const char* m_what;
            bool m_releaseResources;
            bool m_releasePool;
            bool m_shutDownAgain;
            bool m_initialiseAnother;
        };
        const Case cases[] = {
            { "the last holders of the resources let go", true, false, false, false },
            { "the last reference to the pool let go", false, true, false, false },
            { "the pool shut down again", false, false, true, false },
            { "another resource initialised", false, false, false, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // The log is shared by the whole fixture, so it is emptied for each case; the exact
            // counts below depend on it.
            m_rhi.Log().Clear();
            VqTest::RecordingTrace trace;
            Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
            // One case resets the counted pointer from inside the shutdown, so the call and the
            // hook go through this plain address. It is not used after Shutdown returns.
            TestDeviceResourcePool* const shutDown = pool.get();
            ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
            // Holds the sole outside references to the three resources, so that emptying it lets
            // go of the last holders.
            std::vector<Ptr<TestDeviceResource>> holders;
            for (int index = 0; index < 3; ++index)
            {
                holders.emplace_back(new TestDeviceResource(m_rhi.Log()));
                ASSERT_EQ(pool->InitResource(*holders.back()), ResultCode::Success);
            }
            Ptr<TestDeviceResource> spare(new TestDeviceResource(m_rhi.Log()));
            ResultCode spareResult = ResultCode::Success;
            bool acted = false;
            m_rhi.Log().RunOn("Resource0.ShutdownInternal",
                [&]()
                {
                    // The release runs once per resource, three times in all. Acting the first
                    // time leaves two resources that the shutdown has not reached yet.
                    if (std::exchange(acted, true))
                    {
                        return;
                    }
                    if (c.m_releaseResources)
                    {
                        // The references are moved out first, so holders is already empty while
                        // they are being released and nothing can look into a half-cleared vector.
                        std::vector<Ptr<TestDeviceResource>> released;
                        released.swap(holders);
                        released.clear();
                    }
                    if (c.m_releasePool)
                    {
                        pool.reset();
                    }
                    if (c.m_shutDownAgain)
                    {
                        pool->Shutdown();
                    }
                    if (c.m_initialiseAnother)
                    {
                        spareResult = shutDown->InitResource(*spare);
                    }
                    // Asked from inside the release: the references have been dropped above, so
                    // whatever is still alive here is kept by the shutdown itself.
                    EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 0) << "freed while the pool shuts it down";
                    EXPECT_EQ(m_rhi.Log().Count("Pool.Destroyed"), 0) << "freed while it shuts down";
                });

            shutDown->Shutdown();
            m_rhi.Log().RunOn("Resource0.ShutdownInternal", nullptr);
            // Three resources and one pool, whatever the hook did: a repeated shutdown or a
            // dropped reference adds no second release.
            EXPECT_EQ(m_rhi.Log().Count("Resource0.ShutdownInternal"), 3);
            EXPECT_EQ(m_rhi.Log().Count("Pool0.ShutdownInternal"), 1);
            // Now that Shutdown has returned, what was let go must be gone: 3 resources or 1 pool
            // in the matching case, and 0 where the test still holds them.
            EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), c.m_releaseResources ? 3 : 0);
            EXPECT_EQ(m_rhi.Log().Count("Pool.Destroyed"), c.m_releasePool ? 1 : 0);
            EXPECT_TRUE(PoolsOf(m_device).empty());
            EXPECT_TRUE(trace.Asserts().empty());
            if (c.m_initialiseAnother)
            {
                // Accepted at this point, the spare could be passed over by the walk in progress
                // and keep naming a pool that has stopped.
                EXPECT_EQ(spareResult, ResultCode::InvalidOperation) << "a pool on its way down takes no resource";
                EXPECT_EQ(spare->GetPool(), nullptr);
                EXPECT_FALSE(spare->IsInitialized());
            }
            // Lets go of what the case left over. In the cases that already did so from inside,
            // both calls find nothing to release.
            holders.clear();
            pool.reset();
        }
    }

    // Validation off: a registered resource is still refused by its own pool and by another, or two registries would
    // list it and the one it leaves last would keep its address after it is gone.
    TEST_F(DevicePoolTest, ARegisteredResourceIsRefusedWithValidationOff)
    {
        // Turns validation off for the scope of this test, to show that this refusal does not
        // depend on it.
        ValidationScope validation(false);
        VqTest::RecordingTrace trace;
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        Ptr<TestDeviceResourcePool> other = NewPool("Other");
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        ASSERT_EQ(other->Init(m_device, m_descriptor), ResultCode::Success);
        Ptr<TestDeviceResource> resource(new TestDeviceResource(m_rhi.Log()));
        ASSERT_EQ(pool->InitResource(*resource), ResultCode::Success);
        const uint32_t version = resource->GetVersion();
        // Tries the pool that has the resource and then a foreign one. Both must refuse with the
        // same code and leave pool and version as they were.
        for (TestDeviceResourcePool* again : { pool.get(), other.get() })
        {
            EXPECT_EQ(again->InitResource(*resource), ResultCode::InvalidArgument);
            EXPECT_EQ(resource->GetPool(), pool.get());
            EXPECT_EQ(resource->GetVersion(), version);
        }
        EXPECT_EQ(m_rhi.Log().Count("Resource0.InitInternal"), 1) << "the back end made it once";
        EXPECT_EQ(other->GetResourceCount(), 0u);
        // One error for each of the two refusals, so the report does not depend on validation
        // either.
        EXPECT_EQ(trace.Errors().size(), 2u);

        // The release shuts the resource down through the pool it names. Had the other pool listed
        // it too, that second entry would be left behind here.
        resource.reset();
        EXPECT_EQ(pool->GetResourceCount(), 0u);
        EXPECT_EQ(other->GetResourceCount(), 0u);
        pool->Shutdown();
        other->Shutdown();
    }

    TEST_F(DevicePoolTest, ResourceShutdownGoesThroughItsPool)
    {
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        Ptr<TestDeviceResource> resource(new TestDeviceResource(m_rhi.Log()));
        ASSERT_EQ(pool->InitResource(*resource), ResultCode::Success);

        // Nobody calls Shutdown: dropping the last reference does it, by way of the pool, so the
        // back end releases the resource once before it is destroyed.
        resource.reset();
        EXPECT_EQ(pool->GetResourceCount(), 0u);
        EXPECT_EQ(m_rhi.Log().Count("Resource0.ShutdownInternal"), 1);
        EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 1);
        pool->Shutdown();
    }

    TEST_F(DevicePoolTest, ResolverIsSetBeforeInitAndListedInTheDatabase)
    {
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        auto resolver = std::make_unique<ResourcePoolResolver>();
        // Kept because the move below hands the ownership to the pool; the address is then used
        // for comparison.
        ResourcePoolResolver* resolverAddress = resolver.get();
        pool->SetResolver(std::move(resolver));
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);

        std::vector<ResourcePoolResolver*> resolvers;
        m_device.GetResourcePoolDatabase().ForEachPoolResolver([&](ResourcePoolResolver* r) { resolvers.push_back(r); });
        EXPECT_EQ(resolvers, std::vector<ResourcePoolResolver*>{ resolverAddress });

        VqTest::RecordingTrace trace;
        auto late = std::make_unique<ResourcePoolResolver>();
        ResourcePoolResolver* lateAddress = late.get();
        // Replacing the resolver on a started pool raises an assert but still takes effect, which
        // destroys the first resolver. The database therefore has to switch to the new address in
        // the same step.
        pool->SetResolver(std::move(late));
        EXPECT_TRUE(trace.Saw("Assigning a resolver after the pool has been initialized is not allowed."));
        EXPECT_EQ(pool->GetResolver(), lateAddress);

        // The database follows: it never keeps the address of the destroyed first resolver.
        resolvers.clear();
        m_device.GetResourcePoolDatabase().ForEachPoolResolver([&](ResourcePoolResolver* r) { resolvers.push_back(r); });
        EXPECT_EQ(resolvers, std::vector<ResourcePoolResolver*>{ lateAddress });

        // Shutting the pool down must withdraw its resolver from the database as well as the pool
        // itself.
        pool->Shutdown();
        resolvers.clear();
        m_device.GetResourcePoolDatabase().ForEachPoolResolver([&](ResourcePoolResolver* r) { resolvers.push_back(r); });
        EXPECT_TRUE(resolvers.empty());
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Assigning a resolver after the pool has been initialized is not allowed." });
    }

    TEST_F(DevicePoolTest, FrameBeingProcessedIsReportedAtShutdown)
    {
        ValidationScope validation;
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);

        // Sent to the listeners on this device. From here on the pool takes the frame as being
        // processed, and it learned of that only because it is connected to the bus while
        // initialised.
        FrameEventBus::Event(&m_device, &FrameEventInterface::OnFrameCompile);
        VqTest::RecordingTrace trace;
        pool->Shutdown();
        EXPECT_EQ(trace.Errors(),
            std::vector<std::string>{ "DeviceResourcePool: 'Pool' Attempting an operation that is invalid when processing the frame." });
        EXPECT_TRUE(trace.Saw("Shutting down a pool while the frame is processing is undefined behavior."));
        // The misuse is reported, but the shutdown is carried through; refusing it would leave the
        // pool listed and its resources set up.
        EXPECT_FALSE(pool->IsInitialized());

        // Disconnected, it never hears the frame end: initialised again, it starts outside a frame.
        trace.Clear();
        // If the pool had kept the frame flag from before, this Shutdown would report the same
        // error again.
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        pool->Shutdown();
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST_F(DevicePoolTest, FrameEndClosesTheFrameAndFrameBeginResetsTransfers)
    {
        ValidationScope validation;
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        FrameEventBus::Event(&m_device, &FrameEventInterface::OnFrameCompile);
        VqTest::RecordingTrace trace;
        // The check returns false and reports an error while validation is on; this is the one
        // error counted at the end.
        EXPECT_FALSE(pool->ValidateNotProcessingFrame());
        FrameEventBus::Event(&m_device, &FrameEventInterface::OnFrameEnd);
        // OnFrameEnd has cleared the state, so the same question is now answered with true and
        // without a second error.
        EXPECT_TRUE(pool->ValidateNotProcessingFrame());
        EXPECT_EQ(trace.Errors().size(), 1u);
        pool->Shutdown();
    }

    // A minimal image pool: it exists so that a pool of the image kind can be listed, and it makes
    // no images.
    class TestImagePool final : public DeviceImagePoolBase
    {
    public:
        const ResourcePoolDescriptor& GetDescriptor() const override { return m_descriptor; }
        void ComputeFragmentation() const override {}
        // Hands the base class a back-end step that always succeeds. This pool writes nothing to
        // the call log, unlike the other test pools.
        ResultCode Init(Device& device) { return DeviceResourcePool::Init(device, m_descriptor, [] { return ResultCode::Success; }); }

    private:
        ResourcePoolDescriptor m_descriptor;
    };

    TEST_F(DevicePoolTest, DatabaseListsImagePoolsApart)
    {
        Ptr<TestImagePool> imagePool(new TestImagePool);
        Ptr<TestDeviceResourcePool> plainPool = NewPool("Plain");
        // Started in the opposite order to their creation: the list checked below follows the
        // order of Init, plain pool first.
        ASSERT_EQ(plainPool->Init(m_device, m_descriptor), ResultCode::Success);
        ASSERT_EQ(imagePool->Init(m_device), ResultCode::Success);

        std::vector<DeviceImagePoolBase*> imagePools;
        m_device.GetResourcePoolDatabase().ForEachImagePool([&](DeviceImagePoolBase* pool) { imagePools.push_back(pool); });
        // An image pool stands in two lists, the general one and the one for its kind. The plain
        // pool belongs to the general list alone, and the buffer list stays empty.
        EXPECT_EQ(imagePools, std::vector<DeviceImagePoolBase*>{ imagePool.get() });
        EXPECT_EQ(PoolsOf(m_device), (std::vector<DeviceResourcePool*>{ plainPool.get(), imagePool.get() }));
        int bufferPools = 0;
        m_device.GetResourcePoolDatabase().ForEachBufferPool([&](DeviceBufferPoolBase*) { ++bufferPools; });
        EXPECT_EQ(bufferPools, 0);

        imagePool->Shutdown();
        imagePools.clear();
        m_device.GetResourcePoolDatabase().ForEachImagePool([&](DeviceImagePoolBase* pool) { imagePools.push_back(pool); });
        EXPECT_TRUE(imagePools.empty());
        EXPECT_EQ(PoolsOf(m_device), std::vector<DeviceResourcePool*>{ plainPool.get() });
        plainPool->Shutdown();
    }

    // The same for an image pool: by its destructor the pool no longer tells its derived type, and the device's list
    // of image pools must still let it go.
    TEST_F(DevicePoolTest, AnImagePoolItsOwnerDestroysWhileInitialisedLeavesTheImageListToo)
    {
        VqTest::RecordingTrace trace;
        {
            // Destroyed at the end of the scope with no Shutdown call. No resource is registered
            // on it, and no assert is expected, unlike for the pool destroyed earlier with a
            // resource in it.
            TestImagePool pool;
            ASSERT_EQ(pool.Init(m_device), ResultCode::Success);
        }
        int imagePools = 0;
        m_device.GetResourcePoolDatabase().ForEachImagePool([&](DeviceImagePoolBase*) { ++imagePools; });
        EXPECT_EQ(imagePools, 0);
        EXPECT_TRUE(PoolsOf(m_device).empty());
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST_F(DevicePoolTest, APoolWalkSurvivesPoolsComingAndGoingFromInsideIt)
    {
        // One change made in the middle of a walk, with the pools it is expected to visit and the
        // list it is expected to leave.
        struct Case
        {
            const char* m_what;
            //! Runs once, from inside the walk's call for the first pool; given the three pools and a spare one.
            std::function<void(std::vector<Ptr<TestDeviceResourcePool>>&, TestDeviceResourcePool&)> m_fromInside;
            std::vector<int> m_visited; // indices of the three pools, in the order the walk reached them
            // The device's pools once the walk is over, by the same indices, with 3 for the spare
            // pool.
            std::vector<int> m_afterwards;
        };
        // A pool removed before its turn is skipped: shutting down pool 1 from the call for pool 0
        // gives a visit of 0 and 2. A pool added during the walk is not visited in it, but it is
        // in the list afterwards, as index 3.
        const Case cases[] = {
            { "the same walk again", [this](auto&, TestDeviceResourcePool&) { EXPECT_EQ(PoolsOf(m_device).size(), 3u); },
                { 0, 1, 2 }, { 0, 1, 2 } },
            { "the walked pool shut down", [](auto& pools, TestDeviceResourcePool&) { pools[0]->Shutdown(); }, { 0, 1, 2 },
                { 1, 2 } },
            { "a pool not reached yet shut down", [](auto& pools, TestDeviceResourcePool&) { pools[1]->Shutdown(); },
                { 0, 2 }, { 0, 2 } },
            { "another pool initialised", [this](auto&, TestDeviceResourcePool& spare) { EXPECT_EQ(spare.Init(m_device, m_descriptor), ResultCode::Success); },
                { 0, 1, 2 }, { 0, 1, 2, 3 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // Covers a walk that waits for itself: the cases below call back into the database
            // from inside it, and a hang would otherwise stop the whole run.
            VqTest::Deadline deadline(c.m_what);
            std::vector<Ptr<TestDeviceResourcePool>> pools;
            for (const char* name : { "A", "B", "C" })
            {
                pools.push_back(NewPool(name));
                ASSERT_EQ(pools.back()->Init(m_device, m_descriptor), ResultCode::Success);
            }
            Ptr<TestDeviceResourcePool> spare = NewPool("D");
            // Translates an address to its place in the table: 0 to 2 for the pools, 3 for the
            // spare. Anything unknown gives -1, which matches no expectation and so exposes a
            // stale address.
            const auto indexOf = [&](const DeviceResourcePool* pool)
            {
                for (size_t index = 0; index < pools.size(); ++index)
                {
                    if (pools[index].get() == pool)
                    {
                        return static_cast<int>(index);
                    }
                }
                return pool == spare.get() ? 3 : -1;
            };
            std::vector<int> visited;
            bool acted = false;
            m_device.GetResourcePoolDatabase().ForEachPool(
                [&](DeviceResourcePool* pool)
                {
                    visited.push_back(indexOf(pool));
                    if (!acted)
                    {
                        // Set before the action, which therefore happens in the first visit only;
                        // later visits just record their index.
                        acted = true;
                        c.m_fromInside(pools, *spare);
                    }
                });
            EXPECT_EQ(visited, c.m_visited);
            std::vector<int> afterwards;
            for (DeviceResourcePool* pool : PoolsOf(m_device))
            {
                afterwards.push_back(indexOf(pool));
            }
            EXPECT_EQ(afterwards, c.m_afterwards);
            for (const Ptr<TestDeviceResourcePool>& pool : pools)
            {
                // Some of these were shut down by the case already, and the spare may not have
                // been started at all. Shutdown has to accept both.
                pool->Shutdown();
            }
            spare->Shutdown();
        }
    }

    TEST_F(DevicePoolTest, AResourceWalkSurvivesResourcesAndItsPoolComingAndGoingFromInsideIt)
    {
        // The counterpart for resources. The pool is passed by its counted pointer, so that a case
        // can also drop it from inside the walk.
        struct Case
        {
            const char* m_what;
            //! Runs once, from inside the walk's call for the first resource it reaches; given the pool, the three
            //! resources in the order the walk reaches them and a spare one.
            std::function<void(Ptr<TestDeviceResourcePool>&, std::vector<Ptr<TestDeviceResource>>&, TestDeviceResource&)> m_fromInside;
            std::vector<int> m_visited; // indices of the three resources in walk order, 3 for the spare
            std::vector<int> m_registeredAfterwards;
        };
        // Shutting the pool down ends the walk after resource 0, as the others are no longer
        // registered. Merely dropping the last reference to the pool does not: the walk keeps the
        // pool alive, visits 0, 1 and 2, and the shutdown follows afterwards.
        const Case cases[] = {
            { "the same walk again",
                [](auto& pool, auto&, TestDeviceResource&)
                {
                    int inner = 0;
                    // The keyword template is required because the pool's type is deduced in this
                    // lambda; without it the angle bracket would be read as a comparison.
                    pool->template ForEach<TestDeviceResource>([&](TestDeviceResource&) { ++inner; });
                    EXPECT_EQ(inner, 3);
                },
                { 0, 1, 2 }, { 0, 1, 2 } },
            { "the visited resource shut down", [](auto& pool, auto& resources, TestDeviceResource&) { pool->ShutdownResource(resources[0].get()); },
                { 0, 1, 2 }, { 1, 2 } },
            { "the last reference to the visited resource let go",
                [this](auto&, auto& resources, TestDeviceResource&)
                {
                    // Lets go of the resource that is being visited. The walk must hold a
                    // reference of its own, or the object would be destroyed under its own
                    // callback.
                    resources[0].reset();
                    EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 0) << "freed while it is called back";
                },
                { 0, 1, 2 }, { 1, 2 } },
            { "a resource not reached yet shut down", [](auto& pool, auto& resources, TestDeviceResource&) { pool->ShutdownResource(resources[1].get()); },
                { 0, 2 }, { 0, 2 } },
            { "another resource initialised",
                [](auto& pool, auto&, TestDeviceResource& spare) { EXPECT_EQ(pool->InitResource(spare), ResultCode::Success); },
                { 0, 1, 2 }, { 0, 1, 2, 3 } },
            { "the pool shut down", [](auto& pool, auto&, TestDeviceResource&) { pool->Shutdown(); }, { 0 }, {} },
            { "the last reference to the pool let go",
                [this](auto& pool, auto&, TestDeviceResource&)
                {
                    // The pool whose ForEach is running loses its last outside reference here and
                    // must last until the walk returns.
                    pool.reset();
                    EXPECT_EQ(m_rhi.Log().Count("Pool.Destroyed"), 0) << "freed while it walks";
                },
                { 0, 1, 2 }, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            VqTest::Deadline deadline(c.m_what);
            m_rhi.Log().Clear();
            Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
            ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
            std::vector<Ptr<TestDeviceResource>> resources;
            for (int index = 0; index < 3; ++index)
            {
                resources.emplace_back(new TestDeviceResource(m_rhi.Log()));
                ASSERT_EQ(pool->InitResource(*resources.back()), ResultCode::Success);
            }
            // Put in the order the walk reaches them, which stays while the registry does not change.
            std::vector<Ptr<TestDeviceResource>> inWalkOrder;
            // Each visit adds a counted reference to the resource, so the list owns what it sorts.
            pool->ForEach<TestDeviceResource>([&](TestDeviceResource& resource) { inWalkOrder.emplace_back(&resource); });
            ASSERT_EQ(inWalkOrder.size(), 3u);
            resources = inWalkOrder;
            // Drops the second set of references. With them still there, resetting an entry of
            // resources from inside the walk would not let go of the last one, and that case would
            // prove nothing.
            inWalkOrder.clear();
            Ptr<TestDeviceResource> spare(new TestDeviceResource(m_rhi.Log()));
            // Noted down in advance, since a case may reset an entry of resources during the walk
            // and its address could no longer be asked for.
            std::vector<const TestDeviceResource*> addresses;
            for (const Ptr<TestDeviceResource>& resource : resources)
            {
                addresses.push_back(resource.get());
            }
            addresses.push_back(spare.get());
            const auto indexOf = [&](const TestDeviceResource* resource)
            {
                const auto found = std::find(addresses.begin(), addresses.end(), resource);
                return found == addresses.end() ? -1 : static_cast<int>(found - addresses.begin());
            };

            std::vector<int> visited;
            bool acted = false;
            // The callback may reset the counted pointer, so the walk is started through a plain
            // address, which is not used once ForEach has returned.
            TestDeviceResourcePool* const walked = pool.get();
            walked->ForEach<TestDeviceResource>(
                [&](TestDeviceResource& resource)
                {
                    visited.push_back(indexOf(&resource));
                    if (!acted)
                    {
                        acted = true;
                        c.m_fromInside(pool, resources, *spare);
                    }
                });
            EXPECT_EQ(visited, c.m_visited);
            std::vector<int> registered;
            for (size_t index = 0; index < addresses.size(); ++index)
            {
                // An entry reset by the case is null and counts as not registered. Index 3 is
                // beyond the three resources and stands for the spare.
                const Ptr<TestDeviceResource>& resource = index < resources.size() ? resources[index] : spare;
                if (resource && resource->GetPool() != nullptr)
                {
                    registered.push_back(static_cast<int>(index));
                }
            }
            EXPECT_EQ(registered, c.m_registeredAfterwards);
            // What was let go of from inside is gone once the walk is over.
            EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), resources[0] ? 0 : 1);
            // The pointer is null just in the case that let the pool go; there, one destruction
            // must have been logged by now.
            EXPECT_EQ(m_rhi.Log().Count("Pool.Destroyed"), pool ? 0 : 1);
            if (pool)
            {
                pool->Shutdown();
            }
        }
    }

    // A detailed memory report calls each resource's report, the back end's code: from inside it a resource may be
    // shut down (itself or another), a new one registered, or the pool asked about, as from inside any walk.
    TEST_F(DevicePoolTest, AMemoryReportSurvivesResourcesComingAndGoingFromInsideIt)
    {
        struct Case
        {
            const char* m_what;
            // The first resource to report is passed as the reporting one and its neighbour as the
            // other, whichever way round the walk goes.
            std::function<void(TestDeviceResourcePool&, TestDeviceResource& reporting, TestDeviceResource& other, TestDeviceResource& spare)> m_fromInside;
            uint32_t m_countAfterwards;
        };
        // Two resources are registered at the start. Shutting one down leaves 1, registering the
        // spare makes 3, and asking for the count must answer 2 without blocking.
        const Case cases[] = {
            { "the reporting resource shut down", [](auto&, auto& reporting, auto&, auto&) { reporting.Shutdown(); }, 1 },
            { "the other resource shut down", [](auto& pool, auto&, auto& other, auto&) { pool.ShutdownResource(&other); }, 1 },
            { "a new resource registered", [](auto& pool, auto&, auto&, auto& spare) { EXPECT_EQ(pool.InitResource(spare), ResultCode::Success); }, 3 },
            { "the pool asked", [](auto& pool, auto&, auto&, auto&) { EXPECT_EQ(pool.GetResourceCount(), 2u); }, 2 },
        };
        for (const Case& c : cases)
        {
            Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
            ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
            Ptr<TestDeviceResource> first(new TestDeviceResource(m_rhi.Log()));
            Ptr<TestDeviceResource> second(new TestDeviceResource(m_rhi.Log()));
            Ptr<TestDeviceResource> spare(new TestDeviceResource(m_rhi.Log()));
            ASSERT_EQ(pool->InitResource(*first), ResultCode::Success);
            ASSERT_EQ(pool->InitResource(*second), ResultCode::Success);
            // Whichever the walk reaches first does the work, on the other one of the two.
            first->SetDuringNextReport([&] { c.m_fromInside(*pool, *first, *second, *spare); second->SetDuringNextReport({}); });
            // Clearing the neighbour's hook after the action keeps it from being carried out a
            // second time when the neighbour reports in its turn.
            second->SetDuringNextReport([&] { c.m_fromInside(*pool, *second, *first, *spare); first->SetDuringNextReport({}); });

            MemoryStatistics statistics;
            MemoryStatisticsBuilder builder;
            builder.Begin(statistics, MemoryStatisticsReportFlags::Detail);
            {
                // Ends the run if the report waits on something it holds itself. The inner scope
                // limits the watch to this one call.
                const VqTest::Deadline deadline(c.m_what, std::chrono::seconds(10));
                pool->ReportMemoryUsage(builder);
            }
            builder.End();
            EXPECT_EQ(pool->GetResourceCount(), c.m_countAfterwards) << c.m_what;
            // One report is enough: the other resource may have been shut down by the first before
            // its turn came.
            EXPECT_GE(first->GetReportCount() + second->GetReportCount(), 1) << c.m_what;
            // Whatever happened to the resources, the pool must still have produced its one entry
            // in the statistics.
            ASSERT_EQ(statistics.m_pools.size(), 1u) << c.m_what;
            pool->Shutdown();
        }
    }

    TEST_F(DevicePoolTest, AResourceLetGoOnAnotherThreadLivesWhileTheWalkCallsItBack)
    {
        VqTest::Deadline deadline("the walk over a resource let go on another thread");
        Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
        ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);
        Ptr<TestDeviceResource> resource(new TestDeviceResource(m_rhi.Log()));
        ASSERT_EQ(pool->InitResource(*resource), ResultCode::Success);

        // Written by one thread and read by the other, hence atomic.
        std::atomic<bool> letGo{ false };
        std::thread other;
        int calls = 0;
        pool->ForEach<TestDeviceResource>(
            [&](TestDeviceResource& visited)
            {
                ++calls;
                // Assigning is fine because the callback runs once, for the single resource.
                // Assigning over a thread that has not been joined would end the program.
                other = std::thread(
                    [&]
                    {
                        resource.reset();
                        // Set after reset() has returned, so a true value tells the callback that
                        // the reference is gone and the other thread was not held up.
                        letGo = true;
                    });
                // Bounded: a walk that keeps other threads waiting until it ends shows as a failure here.
                EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return letGo.load(); }, std::chrono::seconds(5)))
                    << "the other thread waits for the walk to end";
                EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 0) << "freed while it is called back";
                EXPECT_EQ(visited.GetPool(), pool.get());
            });
        // Joined before the counts are read and before the locals that the thread refers to go out
        // of scope.
        other.join();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(m_rhi.Log().Count("Resource.Destroyed"), 1) << "the walk's own reference was the last";
        EXPECT_EQ(pool->GetResourceCount(), 0u);
        pool->Shutdown();
    }

    // A pool's owner cannot see the frame's walks of its device's database: a pool let go on another thread while a
    // walk calls it back, or the resolver it owns, must live until that call returns.
    TEST_F(DevicePoolTest, APoolLetGoOnAnotherThreadLivesWhileTheDatabaseWalkCallsItBack)
    {
        // The same procedure is run for both kinds of walk. In the resolver walk the callback
        // receives the resolver, but it is the pool owning it that has to be kept alive.
        for (const bool resolvers : { false, true })
        {
            SCOPED_TRACE(resolvers ? "resolver walk" : "pool walk");
            m_rhi.Log().Clear();
            VqTest::Deadline deadline("the database walk over a pool let go on another thread");
            Ptr<TestDeviceResourcePool> pool = NewPool("Pool");
            pool->SetResolver(std::make_unique<ResourcePoolResolver>());
            ASSERT_EQ(pool->Init(m_device, m_descriptor), ResultCode::Success);

            std::atomic<bool> letGo{ false };
            std::thread other;
            int calls = 0;
            // Shared by the two walks: it drops the pool's last outside reference on another
            // thread, waits until that is done, and checks that the pool has not been destroyed
            // yet.
            const auto whileCalledBack = [&]
            {
                ++calls;
                other = std::thread(
                    [&]
                    {
                        pool.reset();
                        letGo = true;
                    });
                EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return letGo.load(); }, std::chrono::seconds(5)))
                    << "the other thread waits for the walk to end";
                EXPECT_EQ(m_rhi.Log().Count("Pool.Destroyed"), 0) << "freed while it is called back";
            };
            ResourcePoolDatabase& database = m_device.GetResourcePoolDatabase();
            if (resolvers)
            {
                database.ForEachPoolResolver([&](ResourcePoolResolver*) { whileCalledBack(); });
            }
            else
            {
                // Asked after the reference has gone: the pool is not just allocated but still
                // initialised, so the callback may go on using it.
                database.ForEachPool([&](DeviceResourcePool* visited) { whileCalledBack(); EXPECT_TRUE(visited->IsInitialized()); });
            }
            // The thread refers to pool and letGo, so it has to end before this round of the loop
            // does.
            other.join();
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(m_rhi.Log().Count("Pool.Destroyed"), 1) << "the walk's own reference was the last";
            EXPECT_TRUE(PoolsOf(m_device).empty());
        }
    }

    TEST(RhiResourcePool, InitCreatesNamedDevicePoolsAndResourcesOnEveryDevice)
    {
        TestRhiEnvironment rhi(2);
        Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
        pool->SetName(VQ::Name("Pool"));
        ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
        // The device index is appended to the pool's name, and further down to the resource's
        // name: Mesh becomes Mesh1 on device 1.
        EXPECT_EQ(pool->GetDevicePool(0)->GetName().GetStringView(), "Pool0");
        EXPECT_EQ(pool->GetDevicePool(1)->GetName().GetStringView(), "Pool1");

        Ptr<TestResource> resource(new TestResource);
        resource->SetName(VQ::Name("Mesh"));
        ASSERT_EQ(pool->InitResource(*resource), ResultCode::Success);
        EXPECT_EQ(resource->GetPool(), pool.get());
        EXPECT_EQ(resource->GetVersion(), 1u);
        // The resource takes over the mask that the pool was initialised with, not one reduced to
        // the two devices present.
        EXPECT_EQ(resource->GetDeviceMask(), MultiDevice::AllDevices);
        EXPECT_EQ(resource->GetDeviceTestResource(1)->GetName().GetStringView(), "Mesh1");
        // One InitResource on the multi-device pool has to register a device resource on each
        // device pool as well.
        EXPECT_EQ(pool->GetDevicePool(1)->GetResourceCount(), 1u);

        // The shutdown reaches the resource that the test still holds, then clears the pool's own
        // mask, so the pool counts as not started.
        pool->Shutdown();
        EXPECT_EQ(resource->GetPool(), nullptr);
        EXPECT_FALSE(resource->IsInitialized());
        EXPECT_EQ(pool->GetDeviceMask(), 0u);
        EXPECT_EQ(pool->GetResourceCount(), 0u);
    }

    // A resource's shut-down runs the back end's code. The last reference to the pool may go from there: the pool and
    // its device pools live until its own shut-down is over. A resource initialised from there is refused: the
    // shut-down would let go of it unreleased, pointing at the stopped pool.
    TEST(RhiResourcePool, AShutdownSurvivesWhatTheBackEndDoesFromInsideIt)
    {
        for (const bool releasePool : { true, false })
        {
            SCOPED_TRACE(releasePool ? "the last reference to the pool let go" : "another resource initialised");
            TestRhiEnvironment rhi(2);
            Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
            // The hook may reset the counted pointer, so both the shutdown and the attempt to
            // register use the plain address.
            TestResourcePool* const shutDown = pool.get();
            ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
            std::vector<Ptr<TestResource>> resources;
            for (int index = 0; index < 2; ++index)
            {
                resources.emplace_back(new TestResource);
                ASSERT_EQ(pool->InitResource(*resources.back()), ResultCode::Success);
            }
            Ptr<TestResource> spare(new TestResource);
            ResultCode spareResult = ResultCode::Success;
            bool acted = false;
            // The key names device 0, so the hook runs once for each of the two resources and not
            // for their parts on device 1. It acts the first time, while one resource is still
            // waiting.
            rhi.Log().RunOn("Resource0.ShutdownInternal",
                [&]()
                {
                    if (std::exchange(acted, true))
                    {
                        return;
                    }
                    if (releasePool)
                    {
                        pool.reset();
                        EXPECT_EQ(rhi.Log().Count("Pool.Destroyed"), 0) << "freed while it shuts down";
                    }
                    else
                    {
                        spareResult = shutDown->InitResource(*spare);
                    }
                });
            shutDown->Shutdown();
            rhi.Log().RunOn("Resource0.ShutdownInternal", nullptr);
            EXPECT_EQ(rhi.Log().Count("Resource0.ShutdownInternal"), 2);
            // One device pool per device, so 2 in both rounds: even where the test keeps the
            // multi-device pool, its shutdown lets go of the device pools.
            EXPECT_EQ(rhi.Log().Count("Pool.Destroyed"), 2) << "the device pools go with the pool";
            for (const Ptr<TestResource>& resource : resources)
            {
                EXPECT_EQ(resource->GetPool(), nullptr);
                EXPECT_FALSE(resource->IsInitialized());
            }
            if (!releasePool)
            {
                EXPECT_EQ(spareResult, ResultCode::InvalidOperation) << "a pool on its way down takes no resource";
                EXPECT_EQ(spare->GetPool(), nullptr);
                // Refused early enough that no device resource was made for the spare; its mask
                // still says no device.
                EXPECT_EQ(spare->GetDeviceMask(), 0u);
            }
        }
    }

    // The back end's shut-down of one resource may move another, not reached yet, to a second pool: the walk must
    // leave it there, registered and set up, not take it from the pool it has joined.
    TEST(RhiResourcePool, AShutdownLeavesAResourceMovedToAnotherPoolFromInsideIt)
    {
        TestRhiEnvironment rhi(2);
        Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
        Ptr<TestResourcePool> other(new TestResourcePool(rhi.Log()));
        ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
        ASSERT_EQ(other->Init(MultiDevice::AllDevices), ResultCode::Success);
        std::vector<Ptr<TestResource>> resources{ new TestResource, new TestResource };
        for (const Ptr<TestResource>& resource : resources)
        {
            ASSERT_EQ(pool->InitResource(*resource), ResultCode::Success);
        }
        TestResource* moved = nullptr;
        bool acted = false;
        // Shutting the other resource down from inside the hook triggers the hook again; the flag
        // is already set then, so the inner call returns at once.
        rhi.Log().RunOn("Resource0.ShutdownInternal",
            [&]()
            {
                if (std::exchange(acted, true))
                {
                    return;
                }
                // The one not reached yet still names the pool shutting down.
                moved = resources[0]->GetPool() == pool.get() ? resources[0].get() : resources[1].get();
                // It has to leave the first pool before the second accepts it, since a registered
                // resource is refused everywhere. Both steps happen while the first pool is still
                // in its walk.
                moved->Shutdown();
                EXPECT_EQ(other->InitResource(*moved), ResultCode::Success);
            });
        pool->Shutdown();
        rhi.Log().RunOn("Resource0.ShutdownInternal", nullptr);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->GetPool(), other.get()) << "the walk took the moved resource from the pool it joined";
        EXPECT_TRUE(moved->IsInitialized());
        // Exactly one resource has ended up here: the moved one, with its registration intact
        // after the first pool has stopped.
        EXPECT_EQ(other->GetResourceCount(), 1u);
        other->Shutdown();
        EXPECT_EQ(moved->GetPool(), nullptr);
    }

    //! The first such call of the back end shuts the pool down from inside it.
    void ShutDownAtTheFirst(TestCallLog& log, const std::string& call, const Ptr<TestResourcePool>& pool)
    {
        // The flag lives in the closure, which is why the lambda is mutable. The pool is captured
        // by reference, so the caller's pointer must outlive the hook; the callers remove the hook
        // once the call under test has returned.
        log.RunOn(call,
            [&pool, acted = false]() mutable
            {
                if (!std::exchange(acted, true))
                {
                    pool->Shutdown();
                }
            });
    }

    // A resource its owner keeps without a counted reference is shut down by the pool like any other: left pointing at
    // the pool, its own destruction would go through the pool after the pool is gone.
    // As for a device pool: the same resource set up again from inside its own set-up would have every device
    // resource made twice, the first ones let go unused, and its registration counted as a second one.
    TEST(RhiResourcePool, AResourceSetUpAskedForAgainFromInsideItselfIsRefused)
    {
        TestRhiEnvironment rhi(2);
        Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
        pool->SetName(VQ::Name("Pool"));
        ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
        Ptr<TestResource> resource(new TestResource);
        VqTest::RecordingTrace trace;
        bool acted = false;
        ResultCode inner = ResultCode::Success;
        rhi.Log().RunOn("Resource0.InitInternal",
            [&]
            {
                if (!std::exchange(acted, true))
                {
                    // Runs while the first device's part is being set up, before the outer call
                    // has registered the resource. The pool must therefore recognise a set-up in
                    // progress, not just a finished registration.
                    inner = pool->InitResource(*resource);
                }
            });
        EXPECT_EQ(pool->InitResource(*resource), ResultCode::Success);
        rhi.Log().RunOn("Resource0.InitInternal", nullptr);
        EXPECT_EQ(inner, ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "ResourcePool: 'Pool': Resource is null or registered on another pool." });
        // One set-up per device and nothing destroyed: the inner call was turned away before it
        // made device resources of its own.
        EXPECT_EQ(rhi.Log().Count("Resource0.InitInternal"), 1);
        EXPECT_EQ(rhi.Log().Count("Resource1.InitInternal"), 1);
        EXPECT_EQ(rhi.Log().Count("Resource.Destroyed"), 0);
        EXPECT_EQ(resource->GetVersion(), 1u);
        EXPECT_EQ(pool->GetResourceCount(), 1u);
        resource->Shutdown();
        // Shut down and set up again, the resource is accepted, so the mark of a set-up in
        // progress was taken off it.
        EXPECT_EQ(pool->InitResource(*resource), ResultCode::Success);
        pool->Shutdown();
    }

    TEST(RhiResourcePool, AShutdownAlsoShutsDownAResourceNoReferenceCounts)
    {
        VqTest::RecordingTrace trace;
        TestRhiEnvironment rhi(2);
        Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
        ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
        {
            // Declared after the pool but kept in a smaller scope, so its destructor runs after
            // the pool.reset() at the end of that scope.
            TestResource owned;
            ASSERT_EQ(pool->InitResource(owned), ResultCode::Success);
            pool->Shutdown();
            EXPECT_EQ(owned.GetPool(), nullptr);
            EXPECT_FALSE(owned.IsInitialized());
            // One release per device. The stack object gets the same treatment as a counted one,
            // although the pool cannot hold a reference that keeps it alive.
            EXPECT_EQ(rhi.Log().Count("Resource0.ShutdownInternal"), 1);
            EXPECT_EQ(rhi.Log().Count("Resource1.ShutdownInternal"), 1);
            // The pool goes first on purpose. If the resource still named it, the resource's
            // destructor would reach into a pool that no longer exists.
            pool.reset();
        }
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // A multi-device pool its owner frees while initialised, with no last release to shut it down: the resources
    // registered on it must not keep its address for their own shut-down.
    TEST(RhiResourcePool, APoolItsOwnerDestroysWhileInitialisedLeavesNoResourceNamingIt)
    {
        VqTest::RecordingTrace trace;
        TestRhiEnvironment rhi(2);
        Ptr<TestResource> resource(new TestResource());
        // A unique_ptr destroys the pool directly, so the shutdown that a last counted release
        // would run does not take place.
        auto pool = std::make_unique<TestResourcePool>(rhi.Log());
        ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
        ASSERT_EQ(pool->InitResource(*resource), ResultCode::Success);
        pool.reset();
        EXPECT_TRUE(trace.HasAssert("ResourceType pool was not properly shutdown."));
        EXPECT_EQ(resource->GetPool(), nullptr) << "the resource names a freed pool";
        // The resource is released after the pool has gone, which works only because the
        // destructor cleared its pool pointer.
        resource = nullptr;
    }

    // The back end's release of a resource asks for the pool's shut-down again: the shut-down in progress goes on and
    // each resource is shut down once.
    TEST(RhiResourcePool, AShutdownAskedForFromInsideItselfRunsOnce)
    {
        VqTest::RecordingTrace trace;
        TestRhiEnvironment rhi(2);
        Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
        ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
        std::vector<Ptr<TestResource>> resources;
        for (int index = 0; index < 3; ++index)
        {
            resources.emplace_back(new TestResource);
            ASSERT_EQ(pool->InitResource(*resources.back()), ResultCode::Success);
        }
        // Asks for a second shutdown during the first release on device 0, with two more resources
        // still to go.
        ShutDownAtTheFirst(rhi.Log(), "Resource0.ShutdownInternal", pool);
        pool->Shutdown();
        rhi.Log().RunOn("Resource0.ShutdownInternal", nullptr);
        // Three resources on two devices give three releases per device. The inner request must
        // not release any of them again, nor cut the outer walk short.
        EXPECT_EQ(rhi.Log().Count("Resource0.ShutdownInternal"), 3);
        EXPECT_EQ(rhi.Log().Count("Resource1.ShutdownInternal"), 3);
        for (const Ptr<TestResource>& resource : resources)
        {
            EXPECT_EQ(resource->GetPool(), nullptr);
            EXPECT_FALSE(resource->IsInitialized());
        }
        EXPECT_FALSE(pool->IsInitialized());
        // Shows that the mark for a shutdown in progress is cleared at the end; left set, it would
        // make the pool refuse its next start.
        EXPECT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success) << "the stopped pool starts again";
        pool->Shutdown();
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // The back end's set-up of a resource shuts the pool down: the resource is refused, not registered on the stopped
    // pool, through which it would go after the pool is gone.
    TEST(RhiResourcePool, AResourceWhoseSetUpShutsThePoolDownIsRefused)
    {
        VqTest::RecordingTrace trace;
        TestRhiEnvironment rhi(2);
        Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
        ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
        Ptr<TestResource> resource(new TestResource);
        // Acts during the set-up for device 1 rather than device 0, so that part of the resource
        // may already exist and has to be taken back.
        ShutDownAtTheFirst(rhi.Log(), "Resource1.InitInternal", pool);
        // The back end's step itself succeeds; the pool has to look at its own state again
        // afterwards to notice that it was stopped in between.
        EXPECT_EQ(pool->InitResource(*resource), ResultCode::InvalidOperation);
        rhi.Log().RunOn("Resource1.InitInternal", nullptr);
        EXPECT_EQ(resource->GetPool(), nullptr);
        EXPECT_EQ(resource->GetDeviceMask(), 0u);
        EXPECT_EQ(pool->GetResourceCount(), 0u);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "ResourcePool: Resource pool was shut down while the resource was set up." });
        // Pool first, then resource: the release of the resource must no longer lead through the
        // pool.
        pool.reset();
        resource.reset();
    }

    TEST(RhiResourcePool, FailingResourceStepClearsTheResourceMask)
    {
        TestRhiEnvironment rhi(2);
        Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
        ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
        // Device 1 fails after device 0 has succeeded, so the pool is left with a half-made
        // resource that it has to undo.
        rhi.Log().FailOn("Resource1.InitInternal", ResultCode::OutOfMemory);

        Ptr<TestResource> resource(new TestResource);
        EXPECT_EQ(pool->InitResource(*resource), ResultCode::OutOfMemory);
        EXPECT_EQ(resource->GetDeviceMask(), 0u);
        EXPECT_EQ(resource->GetPool(), nullptr);
        EXPECT_EQ(pool->GetResourceCount(), 0u);
        // The device resource made before the failing one is not left set up on its device pool.
        EXPECT_EQ(pool->GetDevicePool(0)->GetResourceCount(), 0u);
        // The part on device 0 is released by the back end once, not merely dropped from its
        // pool's list.
        EXPECT_EQ(rhi.Log().Count("Resource0.ShutdownInternal"), 1);

        // The failure stays in force until it is lifted here. The second attempt then has to fill
        // both device pools, with nothing left over from the first.
        rhi.Log().StopFailing("Resource1.InitInternal");
        EXPECT_EQ(pool->InitResource(*resource), ResultCode::Success) << "a later attempt starts afresh";
        EXPECT_EQ(pool->GetDevicePool(0)->GetResourceCount(), 1u);
        EXPECT_EQ(pool->GetDevicePool(1)->GetResourceCount(), 1u);
        pool->Shutdown();
    }

    TEST(RhiResourcePool, RegisteredElsewhereIsRefusedWithValidationOn)
    {
        TestRhiEnvironment rhi(1);
        ValidationScope validation;
        Ptr<TestResourcePool> first(new TestResourcePool(rhi.Log()));
        Ptr<TestResourcePool> second(new TestResourcePool(rhi.Log()));
        second->SetName(VQ::Name("Second"));
        ASSERT_EQ(first->Init(MultiDevice::AllDevices), ResultCode::Success);
        ASSERT_EQ(second->Init(MultiDevice::AllDevices), ResultCode::Success);
        Ptr<TestResource> resource(new TestResource);
        ASSERT_EQ(first->InitResource(*resource), ResultCode::Success);

        VqTest::RecordingTrace trace;
        EXPECT_EQ(second->InitResource(*resource), ResultCode::InvalidArgument);
        // The message names the pool that refuses, not the one that has the resource.
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "ResourcePool: 'Second': Resource is null or registered on another pool." });
        EXPECT_EQ(resource->GetPool(), first.get());

        // Shutting the resource down itself must clear both levels: the entry in the multi-device
        // pool and the one in its device pool.
        resource->Shutdown();
        EXPECT_EQ(first->GetResourceCount(), 0u);
        EXPECT_EQ(first->GetDevicePool(0)->GetResourceCount(), 0u);
        first->Shutdown();
        second->Shutdown();
    }

    TEST(RhiResourcePool, ARegisteredResourceIsRefusedWithValidationOff)
    {
        TestRhiEnvironment rhi(1);
        ValidationScope validation(false);
        VqTest::RecordingTrace trace;
        Ptr<TestResourcePool> first(new TestResourcePool(rhi.Log()));
        Ptr<TestResourcePool> second(new TestResourcePool(rhi.Log()));
        ASSERT_EQ(first->Init(MultiDevice::AllDevices), ResultCode::Success);
        ASSERT_EQ(second->Init(MultiDevice::AllDevices), ResultCode::Success);
        Ptr<TestResource> resource(new TestResource);
        ASSERT_EQ(first->InitResource(*resource), ResultCode::Success);
        // Holding a reference keeps the object alive, so the comparison in the loop cannot be
        // fooled by a new object at the same address.
        const Ptr<DeviceResource> deviceResource = resource->GetDeviceResource(0);
        // The first round offers the resource to its own pool again, the second to a foreign one.
        // Both must leave it with the same pool and the same device resource.
        for (TestResourcePool* again : { first.get(), second.get() })
        {
            EXPECT_EQ(again->InitResource(*resource), ResultCode::InvalidArgument);
            EXPECT_EQ(resource->GetPool(), first.get());
            EXPECT_EQ(resource->GetDeviceResource(0), deviceResource) << "its device resource stays";
        }
        EXPECT_EQ(second->GetResourceCount(), 0u);
        EXPECT_EQ(trace.Errors().size(), 2u);

        resource->Shutdown();
        resource.reset();
        EXPECT_EQ(first->GetResourceCount(), 0u);
        EXPECT_EQ(second->GetResourceCount(), 0u);
        first->Shutdown();
        second->Shutdown();
    }

    //! A multi-device pool over two devices as its callers see it: its mask, the device pools each device lists and
    //! its resources.
    std::string PoolState(TestRhiEnvironment& rhi, TestResourcePool& pool)
    {
        // Puts the state in one string so that two states can be compared at once. A pool started
        // on all devices with one resource reads "mask 4294967295, device pools 1+1, resources 1".
        return "mask " + std::to_string(pool.GetDeviceMask()) + ", device pools " + std::to_string(PoolsOf(rhi.Device(0)).size()) +
            "+" + std::to_string(PoolsOf(rhi.Device(1)).size()) + ", resources " + std::to_string(pool.GetResourceCount());
    }

    // The lifecycle matrix handles its subject through a unique_ptr, while the pool is held by
    // counted references. This wrapper lets the matrix own one such reference.
    struct OwnedPool
    {
        Ptr<TestResourcePool> m_pool;
    };

    // Supplies a generic lifecycle check with the pool's start, stop, failing start and state, and
    // runs it with validation on and off, since the outcome must not depend on that setting.
    TEST(RhiResourcePool, LifecycleMatrixWithValidationOnOrOff)
    {
        TestRhiEnvironment rhi(2);
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            VqTest::LifecycleCalls<OwnedPool> calls;
            calls.make = [&rhi] { return std::make_unique<OwnedPool>(OwnedPool{ new TestResourcePool(rhi.Log()) }); };
            calls.start = [](OwnedPool& owned) { return owned.m_pool->Init(MultiDevice::AllDevices) == ResultCode::Success; };
            calls.stop = [](OwnedPool& owned) { owned.m_pool->Shutdown(); };
            calls.state = [&rhi](OwnedPool& owned) { return PoolState(rhi, *owned.m_pool); };
            // Makes the second device fail, so a pool on device 0 may already exist when the error
            // comes. The failure is lifted again before returning, so that later starts in the
            // matrix can succeed.
            calls.failingStart = [&rhi](OwnedPool& owned)
            {
                rhi.Log().FailOn("Pool1.InitInternal", ResultCode::OutOfMemory);
                const ResultCode result = owned.m_pool->Init(MultiDevice::AllDevices);
                rhi.Log().StopFailing("Pool1.InitInternal");
                // Tells whether the start succeeded, as the plain start does; with the failure in
                // force it is expected to be false.
                return result == ResultCode::Success;
            };
            VqTest::RunLifecycleMatrix(calls);
            // After the whole matrix neither device may list a pool, which would show a start that
            // was not undone on one of them.
            EXPECT_TRUE(PoolsOf(rhi.Device(0)).empty());
            EXPECT_TRUE(PoolsOf(rhi.Device(1)).empty());
        }
    }

    // A pool that is not started, never or no longer, takes no resource, with validation on or off: registered there,
    // the resource would point at a pool whose shut-down and destruction never let it go.
    TEST(RhiResourcePool, APoolThatIsNotStartedTakesNoResourceWithValidationOnOrOff)
    {
        TestRhiEnvironment rhi(1);
        for (const bool validation : { true, false })
        {
            // Covers both ways of not being started. A pool that was shut down has been through a
            // full cycle first, so remains of that cycle would show here.
            for (const bool stopped : { false, true })
            {
                SCOPED_TRACE(std::string(validation ? "validation on, " : "validation off, ") + (stopped ? "shut down" : "never started"));
                ValidationScope scope(validation);
                Ptr<TestDeviceResourcePool> devicePool(new TestDeviceResourcePool(rhi.Log()));
                Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
                if (stopped)
                {
                    // Started and stopped at both levels, so the device pool and the multi-device
                    // pool are in the same condition when the resources are offered.
                    ASSERT_EQ(devicePool->Init(rhi.Device(0), ResourcePoolDescriptor()), ResultCode::Success);
                    devicePool->Shutdown();
                    ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
                    pool->Shutdown();
                }
                Ptr<TestDeviceResource> deviceResource(new TestDeviceResource(rhi.Log()));
                Ptr<TestResource> resource(new TestResource);
                // Begins after the pools have been prepared, so the two errors below come from the
                // two refused resources.
                VqTest::RecordingTrace trace;
                EXPECT_EQ(devicePool->InitResource(*deviceResource), ResultCode::InvalidOperation);
                EXPECT_EQ(pool->InitResource(*resource), ResultCode::InvalidOperation);
                EXPECT_EQ(deviceResource->GetPool(), nullptr);
                EXPECT_EQ(resource->GetPool(), nullptr);
                EXPECT_EQ(devicePool->GetResourceCount(), 0u);
                EXPECT_EQ(pool->GetResourceCount(), 0u);
                // One message from each level, in the order of the calls. The wording is the same
                // whether the pool was stopped or not yet started.
                EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "DeviceResourcePool: DeviceResource pool is not initialized.",
                                              "ResourcePool: Resource pool is not initialized." }));
            }
        }
    }

    // A second Init that replaced the device pools would cut the live resource off from the pool
    // it was made on, so the call must be turned away before it changes anything.
    TEST(RhiResourcePool, ASecondInitOnALivePoolIsRefusedAndItsResourcesStayOnTheirDevicePools)
    {
        TestRhiEnvironment rhi(2);
        for (bool validation : { true, false })
        {
            SCOPED_TRACE(validation ? "validation on" : "validation off");
            ValidationScope scope(validation);
            Ptr<TestResourcePool> pool(new TestResourcePool(rhi.Log()));
            pool->SetName(VQ::Name("Live"));
            ASSERT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::Success);
            // A counted reference to the pool on device 1, for checking afterwards that it is the
            // same object and not a replacement.
            const Ptr<TestDeviceResourcePool> devicePool = pool->GetDevicePool(1);
            Ptr<TestResource> resource(new TestResource);
            ASSERT_EQ(pool->InitResource(*resource), ResultCode::Success);

            VqTest::RecordingTrace trace;
            EXPECT_EQ(pool->Init(MultiDevice::AllDevices), ResultCode::InvalidOperation);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "ResourcePool: ResourcePool 'Live' is already initialized." });
            EXPECT_EQ(pool->GetDevicePool(1), devicePool);
            EXPECT_TRUE(resource->GetDeviceTestResource(1)->IsInitialized()) << "the live resource was shut down under its owner";
            EXPECT_EQ(resource->GetDeviceTestResource(1)->GetPool(), devicePool.get());
            // The mask is AllDevices, 32 set bits or 4294967295. With 1+1 device pools, the
            // refused Init has added none on either device.
            EXPECT_EQ(PoolState(rhi, *pool), "mask 4294967295, device pools 1+1, resources 1");
            pool->Shutdown();
        }
    }
} // namespace
