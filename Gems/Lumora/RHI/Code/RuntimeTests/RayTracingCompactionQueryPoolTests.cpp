/*
 * Checks how a compaction query pool spreads over devices and how queries attach to it. Init makes
 * one device pool for each present device in the mask; InitQuery then gives a query a device query
 * per chosen device, each tied to that device's pool, and BeginFrame passes the frame number on to
 * the device pools. Pool and query each keep a device mask beside their device objects, and much
 * of the checking is about how the two agree after refusals and failures. Lifetime rests on
 * reference counts, which several tests read directly. The call log shows which back end calls ran
 * and the recording trace shows what was reported.
 */
#include <Lumora/RHI/RayTracingCompactionQueryPool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRayTracing.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;

    // Picks the logged calls that start with the prefix, in the order they were made. The search
    // with start position 0 can match only at the front of the string. A prefix of
    // "CompactionQuery" also matches "CompactionQueryPool0.InitInternal", while
    // "CompactionQueryPool" leaves out the calls of the queries themselves.
    std::vector<std::string> CallsOf(const TestRhiEnvironment& rhi, const std::string& prefix)
    {
        std::vector<std::string> calls;
        for (const std::string& call : const_cast<TestRhiEnvironment&>(rhi).Log().Calls())
        {
            if (call.rfind(prefix, 0) == 0)
            {
                calls.push_back(call);
            }
        }
        return calls;
    }

    // Sets only the device mask; the other fields keep their defaults, which is enough for the
    // tests that do not look at them.
    RayTracingCompactionQueryPoolDescriptor Descriptor(MultiDevice::DeviceMask mask)
    {
        RayTracingCompactionQueryPoolDescriptor descriptor;
        descriptor.m_deviceMask = mask;
        return descriptor;
    }

    TEST(RayTracingCompactionQueryPool, QueriesGetADeviceQueryPerDeviceAttachedToThatDevicesPool)
    {
        TestRhiEnvironment rhi(3);
        Ptr<RayTracingCompactionQueryPool> pool = new RayTracingCompactionQueryPool();
        ASSERT_EQ(pool->Init(Descriptor(0b111)), ResultCode::Success);
        EXPECT_EQ(CallsOf(rhi, "CompactionQueryPool"),
            (std::vector<std::string>{ "CompactionQueryPool0.InitInternal", "CompactionQueryPool1.InitInternal", "CompactionQueryPool2.InitInternal" }));

        Ptr<RayTracingCompactionQuery> query = new RayTracingCompactionQuery();
        query->SetName(VQ::Name("blasSizes"));
        // A query may cover fewer devices than its pool: 0b101 leaves out device 1, although the
        // pool runs there.
        ASSERT_EQ(pool->InitQuery(0b101, query.get()), ResultCode::Success);
        EXPECT_EQ(query->GetDeviceMask(), 0b101u);
        for (int deviceIndex : { 0, 2 })
        {
            Ptr<DeviceRayTracingCompactionQuery> deviceQuery = query->GetDeviceObject<DeviceRayTracingCompactionQuery>(deviceIndex);
            ASSERT_TRUE(deviceQuery);
            EXPECT_EQ(deviceQuery->GetPool(), pool->GetDeviceObject<DeviceRayTracingCompactionQueryPool>(deviceIndex).get());
            EXPECT_EQ(deviceQuery->GetDevice().GetDeviceIndex(), deviceIndex);
            EXPECT_EQ(deviceQuery->GetName().GetStringView(), "blasSizes");
        }

        pool->RemoveDeviceFromQuery(0, query.get());
        pool->RemoveDeviceFromQuery(1, query.get()); // never had it: only the clear bit stays clear
        EXPECT_EQ(query->GetDeviceMask(), 0b100u);

        // Without clearing, the three InitInternal entries would share the prefix and turn up
        // among the frame calls.
        rhi.Log().Clear();
        pool->BeginFrame(7);
        std::vector<std::string> frames = CallsOf(rhi, "CompactionQueryPool");
        // Sorting keeps the check independent of the order in which BeginFrame visits the device
        // pools. All three are told, although the query is now on device 2 alone.
        std::sort(frames.begin(), frames.end());
        EXPECT_EQ(frames, (std::vector<std::string>{ "CompactionQueryPool0.BeginFrame 7", "CompactionQueryPool1.BeginFrame 7",
                              "CompactionQueryPool2.BeginFrame 7" }));
    }

    // A device query reads its results through its device pool: the pool it was made from must outlive it, also when
    // the pool is initialised again or released first.
    TEST(RayTracingCompactionQueryPool, ADeviceQueryKeepsItsDevicePoolAlive)
    {
        TestRhiEnvironment rhi(1);
        Ptr<RayTracingCompactionQueryPool> pool = new RayTracingCompactionQueryPool();
        ASSERT_EQ(pool->Init(Descriptor(0b1)), ResultCode::Success);
        Ptr<RayTracingCompactionQuery> query = new RayTracingCompactionQuery();
        ASSERT_EQ(pool->InitQuery(0b1, query.get()), ResultCode::Success);
        Ptr<DeviceRayTracingCompactionQuery> deviceQuery = query->GetDeviceObject<DeviceRayTracingCompactionQuery>(0);
        ASSERT_TRUE(deviceQuery);
        // A raw pointer is used so that the test adds no reference of its own to the counts
        // checked below.
        const DeviceRayTracingCompactionQueryPool* firstDevicePool = deviceQuery->GetPool();
        ASSERT_EQ(firstDevicePool->GetUseCount(), 2) << "the pool's map and the device query";

        // Starting again replaces the device pool in the map and drops the map's reference, so the
        // count goes from 2 to 1 and the device query is the sole holder.
        ASSERT_EQ(pool->Init(Descriptor(0b1)), ResultCode::Success);
        EXPECT_NE(pool->GetDeviceObject<DeviceRayTracingCompactionQueryPool>(0).get(), firstDevicePool);
        ASSERT_EQ(firstDevicePool->GetUseCount(), 1);
        EXPECT_EQ(deviceQuery->GetPool()->GetDevice().GetDeviceIndex(), 0);

        Ptr<RayTracingCompactionQuery> second = new RayTracingCompactionQuery();
        ASSERT_EQ(pool->InitQuery(0b1, second.get()), ResultCode::Success);
        // This releases the multi-device pool and with it the map's reference to the second device
        // pool. The device query's own reference is what keeps the pointer read below valid.
        pool = nullptr;
        const DeviceRayTracingCompactionQueryPool* secondDevicePool =
            second->GetDeviceObject<DeviceRayTracingCompactionQuery>(0)->GetPool();
        ASSERT_EQ(secondDevicePool->GetUseCount(), 1) << "the pool is gone, its device pool stays with the query";
        EXPECT_EQ(secondDevicePool->GetDevice().GetDeviceIndex(), 0);
    }

    TEST(RayTracingCompactionQueryPool, ADeviceIndexPastTheMaskLeavesTheQueryAlone)
    {
        // An index outside the mask's 32 bits names no device: shifting by it came round onto another device's bit,
        // so the query claimed (or lost) a device it has no device query for.
        TestRhiEnvironment rhi(2);
        Ptr<RayTracingCompactionQueryPool> pool = new RayTracingCompactionQueryPool();
        ASSERT_EQ(pool->Init(Descriptor(0b11)), ResultCode::Success);
        Ptr<RayTracingCompactionQuery> query = new RayTracingCompactionQuery();
        ASSERT_EQ(pool->InitQuery(0b10, query.get()), ResultCode::Success);
        // With a shift that wraps at 32 bits, 32 and 64 would land on bit 0, which the query
        // lacks, and 33 on bit 1, which it has. Adding could then show as 0b11 and removing as 0,
        // so the mask is checked after both calls. The object count of 1 shows that the real
        // device query on device 1 stayed.
        for (const int deviceIndex : { -1, 32, 33, 64 })
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(pool->AddDeviceToQuery(deviceIndex, query.get()), ResultCode::InvalidArgument) << deviceIndex;
            EXPECT_EQ(query->GetDeviceMask(), 0b10u) << deviceIndex;
            pool->RemoveDeviceFromQuery(deviceIndex, query.get());
            EXPECT_EQ(query->GetDeviceMask(), 0b10u) << deviceIndex;
            EXPECT_EQ(query->GetDeviceObjectCount(), 1u) << deviceIndex;
        }
    }

    TEST(RayTracingCompactionQueryPool, DeviceObjectsAreInitialisedAndKeepTheirInputsWhateverTheBackEndReturns)
    {
        TestRhiEnvironment rhi(1);
        // Both back end initialisations are made to fail, to show that the device objects pass the
        // result on yet still count as initialised and keep what they were given.
        rhi.Log().FailOn("CompactionQueryPool0.InitInternal", ResultCode::OutOfMemory);
        rhi.Log().FailOn("CompactionQuery0.InitInternal", ResultCode::Fail);
        RayTracingCompactionQueryPoolDescriptor descriptor = Descriptor(0b1);
        // The test needs only reference-counted objects whose identity and use count can be
        // compared, so test device queries fill both fields.
        descriptor.m_readbackBufferPool = new VqTest::Rhi::TestDeviceRayTracingCompactionQuery(rhi.Log());
        descriptor.m_queryPool = new VqTest::Rhi::TestDeviceRayTracingCompactionQuery(rhi.Log());
        // Counted before Init because the local descriptor already holds a reference. The copy
        // kept by the pool must add exactly one.
        const int32_t uses = descriptor.m_queryPool->GetUseCount();

        Ptr<DeviceRayTracingCompactionQueryPool> pool = new VqTest::Rhi::TestDeviceRayTracingCompactionQueryPool(rhi.Log());
        EXPECT_EQ(pool->Init(rhi.Device(0), descriptor), ResultCode::OutOfMemory);
        EXPECT_TRUE(pool->IsInitialized());
        EXPECT_EQ(pool->GetDescriptor().m_deviceMask, 0b1u);
        EXPECT_EQ(pool->GetDescriptor().m_readbackBufferPool, descriptor.m_readbackBufferPool);
        EXPECT_EQ(descriptor.m_queryPool->GetUseCount(), uses + 1) << "the pool holds its own reference";

        Ptr<DeviceRayTracingCompactionQuery> query = new VqTest::Rhi::TestDeviceRayTracingCompactionQuery(rhi.Log());
        EXPECT_EQ(query->Init(rhi.Device(0), pool.get()), ResultCode::Fail);
        EXPECT_TRUE(query->IsInitialized());
        EXPECT_EQ(query->GetPool(), pool.get());
        // Both objects count as initialised despite the failed results, so both are shut down, the
        // query before the pool it refers to.
        query->Shutdown();
        pool->Shutdown();
    }

    TEST(RayTracingCompactionQueryPool, ASecondInitOfADeviceObjectIsRefusedWithoutRunningTheBackEndAgain)
    {
        TestRhiEnvironment rhi(1);
        Ptr<DeviceRayTracingCompactionQueryPool> pool = new VqTest::Rhi::TestDeviceRayTracingCompactionQueryPool(rhi.Log());
        ASSERT_EQ(pool->Init(rhi.Device(0), Descriptor(0b1)), ResultCode::Success);
        Ptr<DeviceRayTracingCompactionQuery> query = new VqTest::Rhi::TestDeviceRayTracingCompactionQuery(rhi.Log());
        ASSERT_EQ(query->Init(rhi.Device(0), pool.get()), ResultCode::Success);
        Ptr<DeviceRayTracingCompactionQueryPool> other = new VqTest::Rhi::TestDeviceRayTracingCompactionQueryPool(rhi.Log());

        VqTest::RecordingTrace trace;
        // The second calls pass a different mask and a different pool, so any overwriting of the
        // kept inputs would show in the checks that follow.
        EXPECT_EQ(pool->Init(rhi.Device(0), Descriptor(0b11)), ResultCode::InvalidOperation);
        EXPECT_EQ(pool->GetDescriptor().m_deviceMask, 0b1u);
        EXPECT_EQ(query->Init(rhi.Device(0), other.get()), ResultCode::InvalidOperation);
        EXPECT_EQ(query->GetPool(), pool.get());
        EXPECT_EQ(trace.Errors().size(), 2u);
        // The short prefix gathers pool and query calls alike. Two entries in total mean that
        // neither refused Init reached the back end.
        EXPECT_EQ(CallsOf(rhi, "CompactionQuery"),
            (std::vector<std::string>{ "CompactionQueryPool0.InitInternal", "CompactionQuery0.InitInternal" }));
        query->Shutdown();
        pool->Shutdown();
    }

    TEST(RayTracingCompactionQueryPool, AFailingDevicePoolLeavesThePoolEmpty)
    {
        TestRhiEnvironment rhi(3);
        rhi.Log().FailOn("CompactionQueryPool1.InitInternal", ResultCode::OutOfMemory);
        Ptr<RayTracingCompactionQueryPool> pool = new RayTracingCompactionQueryPool();
        // The walk stops at device 1, so device 2 has no entry in the log. Device 0 had already
        // succeeded, yet the mask ends at 0: a failed start does not leave a partly filled pool.
        EXPECT_EQ(pool->Init(Descriptor(0b111)), ResultCode::OutOfMemory);
        EXPECT_EQ(pool->GetDeviceMask(), 0u);
        EXPECT_EQ(CallsOf(rhi, "CompactionQueryPool"),
            (std::vector<std::string>{ "CompactionQueryPool0.InitInternal", "CompactionQueryPool1.InitInternal" }));

        // Recording starts after the failed start above, so the list holds only the message for
        // the zero mask.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(pool->Init(Descriptor(0)), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "RayTracingCompactionQueryPool: A start on no device is refused: the device mask is 0." });
    }

    // A mask of absent devices alone is walked over nothing: taken as a new start, it let a running pool go and
    // reported success with no device pool left.
    TEST(RayTracingCompactionQueryPool, AStartOnlyOnAbsentDevicesIsRefusedAndKeepsTheRunningPool)
    {
        TestRhiEnvironment rhi(3);
        Ptr<RayTracingCompactionQueryPool> pool = new RayTracingCompactionQueryPool();
        ASSERT_EQ(pool->Init(Descriptor(0b111)), ResultCode::Success);
        VqTest::RecordingTrace trace;
        // The mask 0b1000 names device 3, while the system has devices 0 to 2. The check has to
        // come before the running pool is given up, as the unchanged mask and object count show.
        EXPECT_EQ(pool->Init(Descriptor(0b1000)), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Errors(),
            std::vector<std::string>{ "RayTracingCompactionQueryPool: The device mask 0x8 names none of the system's 3 devices." });
        EXPECT_EQ(pool->GetDeviceMask(), 0b111u);
        EXPECT_EQ(pool->GetDeviceObjectCount(), 3u);
        EXPECT_EQ(CallsOf(rhi, "CompactionQueryPool").size(), 3u) << "no device pool was made for the refused start";
    }

    // A query is set up over the devices of its mask, walked as the pool's start walks them: a mask of no device or
    // of absent devices alone visited nothing and reported a query with no device query as set up.
    TEST(RayTracingCompactionQueryPool, AQueryOnNoPresentDeviceIsRefusedAndKeepsItsDevices)
    {
        TestRhiEnvironment rhi(3);
        Ptr<RayTracingCompactionQueryPool> pool = new RayTracingCompactionQueryPool();
        ASSERT_EQ(pool->Init(Descriptor(0b111)), ResultCode::Success);
        Ptr<RayTracingCompactionQuery> query = new RayTracingCompactionQuery();
        // One mask names only an absent device and the other names none. Each is refused with a
        // single error, and the query stays empty.
        for (const MultiDevice::DeviceMask refused : { 0b1000u, 0u })
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(pool->InitQuery(refused, query.get()), ResultCode::InvalidArgument) << refused;
            EXPECT_EQ(query->GetDeviceMask(), 0u);
            EXPECT_EQ(query->GetDeviceObjectCount(), 0u);
            EXPECT_EQ(trace.Errors().size(), 1u) << refused;
        }
        // Gives the query a device to lose, so that the next refusal also proves that existing
        // device queries are kept.
        ASSERT_EQ(pool->InitQuery(0b1, query.get()), ResultCode::Success);
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(pool->InitQuery(0b1000, query.get()), ResultCode::InvalidArgument);
            EXPECT_EQ(trace.Errors(),
                std::vector<std::string>{ "RayTracingCompactionQueryPool: The device mask 0x8 names none of the system's 3 devices." });
            EXPECT_EQ(query->GetDeviceMask(), 0b1u);
            EXPECT_TRUE(query->GetDeviceObject<DeviceRayTracingCompactionQuery>(0));
        }
        // A mask that names a present device too adds it.
        ASSERT_EQ(pool->InitQuery(0b1100, query.get()), ResultCode::Success);
        // In 0b1100, bit 3 names no present device and is passed over, while bit 2 is added to the
        // existing bit 0. The result is 0b101 with two device objects.
        EXPECT_EQ(query->GetDeviceMask(), 0b101u);
        EXPECT_EQ(query->GetDeviceObjectCount(), 2u);
    }

    TEST(RayTracingCompactionQueryPool, AFailingDeviceQueryStopsAtItsDeviceKeepingTheBit)
    {
        TestRhiEnvironment rhi(3);
        Ptr<RayTracingCompactionQueryPool> pool = new RayTracingCompactionQueryPool();
        ASSERT_EQ(pool->Init(Descriptor(0b111)), ResultCode::Success);
        rhi.Log().FailOn("CompactionQuery1.InitInternal", ResultCode::Fail);
        Ptr<RayTracingCompactionQuery> query = new RayTracingCompactionQuery();
        EXPECT_EQ(pool->InitQuery(0b111, query.get()), ResultCode::Fail);
        // Device 0 is set up, device 1 fails with its bit already set, and device 2 is not
        // reached, which gives 0b011. A set bit therefore does not prove that a device query
        // exists, as the lookup for device 1 shows.
        EXPECT_EQ(query->GetDeviceMask(), 0b011u);
        EXPECT_TRUE(query->GetDeviceObject<DeviceRayTracingCompactionQuery>(0));
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(query->GetDeviceObject<DeviceRayTracingCompactionQuery>(1));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "MultiDeviceObject: No DeviceObject found for device index 1\n" });
    }

    // A device added again after its pool was initialised anew: when the new device query fails, the query must not
    // go on holding the one made from the old device pool, which no longer hears of any frame.
    TEST(RayTracingCompactionQueryPool, AFailedReAddLeavesTheDeviceWithoutTheQueryOfTheOldDevicePool)
    {
        TestRhiEnvironment rhi(1);
        Ptr<RayTracingCompactionQueryPool> pool = new RayTracingCompactionQueryPool();
        ASSERT_EQ(pool->Init(Descriptor(1)), ResultCode::Success);
        Ptr<RayTracingCompactionQuery> query = new RayTracingCompactionQuery();
        ASSERT_EQ(pool->InitQuery(1, query.get()), ResultCode::Success);
        ASSERT_TRUE(query->GetDeviceObject<DeviceRayTracingCompactionQuery>(0));

        // The pool now has a new device pool, but the query still holds the device query made from
        // the old one.
        ASSERT_EQ(pool->Init(Descriptor(1)), ResultCode::Success);
        // Armed only after the first InitQuery, which had to succeed so that there is an old
        // device query to get rid of.
        rhi.Log().FailOn("CompactionQuery0.InitInternal", ResultCode::Fail);
        EXPECT_EQ(pool->AddDeviceToQuery(0, query.get()), ResultCode::Fail);
        // The bit stays set, as it does when InitQuery fails part way; only the device query
        // behind it is gone.
        EXPECT_EQ(query->GetDeviceMask(), 1u);
        VqTest::RecordingTrace trace;
        const Ptr<DeviceRayTracingCompactionQuery> stale = query->GetDeviceObject<DeviceRayTracingCompactionQuery>(0);
        EXPECT_FALSE(stale) << "the query is still attached to the released device pool";
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "MultiDeviceObject: No DeviceObject found for device index 0\n" });
    }

    TEST(RayTracingCompactionQueryPool, TheFactoryGivingNothingIsReported)
    {
        TestRhiEnvironment rhi(1);
        rhi.Log().FailOn("Factory.CreateRayTracingCompactionQueryPool", ResultCode::Fail);
        VqTest::RecordingTrace trace;
        Ptr<RayTracingCompactionQueryPool> pool = new RayTracingCompactionQueryPool();
        EXPECT_EQ(pool->Init(Descriptor(1)), ResultCode::Fail);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceRayTracingCompactionQueryPool: Failed to create RHI::DeviceRayTracingCompactionQueryPool" });
        // A null query is turned down with an assert and InvalidArgument, even on a pool whose own
        // start has failed.
        EXPECT_EQ(pool->InitQuery(1, nullptr), ResultCode::InvalidArgument);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Null query" });
    }
} // namespace

namespace
{
    // A device pool's BeginFrame is the back end's code: from there the pool may be initialised again over fewer
    // devices, or let go by its last holder. The frame is still told to each device pool the pool had when it began,
    // once each, and the walk reads neither a cleared map nor a freed pool.
    TEST(RayTracingCompactionQueryPool, ADevicePoolChangingThePoolFromItsBeginFrameEndsTheWalkSoundly)
    {
        // The two ways a callback can pull the pool from under the walk: replacing its map of
        // device pools, or dropping the last reference to it.
        enum class Change { InitAgainOverOneDevice, ReleaseThePool };
        for (const Change change : { Change::InitAgainOverOneDevice, Change::ReleaseThePool })
        {
            TestRhiEnvironment rhi(3);
            Ptr<RayTracingCompactionQueryPool> pool = new RayTracingCompactionQueryPool();
            ASSERT_EQ(pool->Init(Descriptor(0b111)), ResultCode::Success);
            bool changed = false;
            // The hook is placed on all three calls so that the test does not depend on the walk's
            // order: whichever device pool is told first makes the change.
            for (const char* call : { "CompactionQueryPool0.BeginFrame 7", "CompactionQueryPool1.BeginFrame 7", "CompactionQueryPool2.BeginFrame 7" })
            {
                rhi.Log().RunOn(call,
                    [&]
                    {
                        // The flag is set before the change is made, so the later hooks of the
                        // same walk return at once and the change happens a single time.
                        if (std::exchange(changed, true))
                        {
                            return;
                        }
                        if (change == Change::InitAgainOverOneDevice)
                        {
                            // Going from 0b111 to 0b001 drops the device pools of devices 1 and 2
                            // and replaces that of device 0 while the walk is still under way.
                            pool->Init(Descriptor(0b001));
                        }
                        else
                        {
                            pool = nullptr;
                        }
                    });
            }
            // A raw pointer leaves the variable pool as the only holder here. A second counted
            // pointer would keep the object alive and defeat the release case.
            RayTracingCompactionQueryPool* walked = pool.get();
            walked->BeginFrame(7);
            EXPECT_TRUE(changed);
            for (const char* call : { "CompactionQueryPool0.BeginFrame 7", "CompactionQueryPool1.BeginFrame 7", "CompactionQueryPool2.BeginFrame 7" })
            {
                // Exactly one call per device pool is expected in both cases, including those that
                // the new start over one device has dropped.
                EXPECT_EQ(rhi.Log().Count(call), 1) << call << " change " << static_cast<int>(change);
                // The hooks capture this iteration's pool and flag by reference, so each is
                // replaced by an empty one before those variables go out of scope.
                rhi.Log().RunOn(call, {});
            }
        }
    }
} // namespace
