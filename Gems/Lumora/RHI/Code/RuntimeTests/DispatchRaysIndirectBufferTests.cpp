/*
 * Tests the indirect buffer for ray dispatches across several devices. The constructor makes a
 * device buffer for each device that is in both the mask and the system, Init gives each one its
 * device's pool, and Build gives each one its device's shader table. Build needs a successful Init
 * first and may be repeated. The tests inject failures through the environment's log and count
 * back end hooks in it, which shows whether a refusal came before or after a device was touched.
 */
#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/DispatchRaysIndirectBuffer.h>
#include <Lumora/RHI/RayTracingBufferPools.h>
#include <Lumora/RHI/RayTracingShaderTable.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRayTracing.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::RecordingTrace;
    using VqTest::Rhi::TestDeviceDispatchRaysIndirectBuffer;
    using VqTest::Rhi::TestRhiEnvironment;

    class DispatchRaysIndirectBufferTest : public ::testing::Test
    {
    protected:
        // Covers the devices of the mask. The result is checked with EXPECT because gtest's ASSERT
        // macros work only in functions that return void, so a failed Init still returns the pool.
        Ptr<BufferPool> MakePool(MultiDevice::DeviceMask deviceMask)
        {
            Ptr<BufferPool> pool = new BufferPool();
            BufferPoolDescriptor descriptor;
            descriptor.m_bindFlags = BufferBindFlags::Indirect;
            descriptor.m_deviceMask = deviceMask;
            EXPECT_EQ(pool->Init(descriptor), ResultCode::Success);
            return pool;
        }

        // The ray tracing pools go into a member so that they last beyond this call. A later call
        // replaces them, so the member names those of the newest table.
        Ptr<RayTracingShaderTable> MakeTable(MultiDevice::DeviceMask deviceMask)
        {
            m_rayTracingPools = new RayTracingBufferPools();
            m_rayTracingPools->Init(deviceMask);
            Ptr<RayTracingShaderTable> table = new RayTracingShaderTable();
            table->Init(deviceMask, *m_rayTracingPools);
            return table;
        }

        // The device index must be one the buffer has a device object for, since the result is
        // dereferenced unchecked.
        TestDeviceDispatchRaysIndirectBuffer& DeviceBuffer(const DispatchRaysIndirectBuffer& buffer, int deviceIndex)
        {
            return static_cast<TestDeviceDispatchRaysIndirectBuffer&>(*buffer.GetDeviceDispatchRaysIndirectBuffer(deviceIndex));
        }

        // Adds up one hook over all devices, so two initialised devices give
        // HookCalls("InitInternal") == 2. The loop bound has to match the device count given to
        // m_rhi.
        int HookCalls(const char* hook)
        {
            int count = 0;
            for (int deviceIndex = 0; deviceIndex < 3; ++deviceIndex)
            {
                count += m_rhi.Log().Count("DispatchRaysIndirectBuffer" + std::to_string(deviceIndex) + "." + hook);
            }
            return count;
        }

        // Declared before the pools so that it is destroyed after them, as members go in reverse
        // order.
        TestRhiEnvironment m_rhi{ 3 };
        Ptr<RayTracingBufferPools> m_rayTracingPools;
    };

    TEST_F(DispatchRaysIndirectBufferTest, CreatesOneDeviceBufferPerDeviceOfTheMaskThatTheSystemHas)
    {
        // Bit 5 names no device of the system, so nothing is made for it.
        Ptr<DispatchRaysIndirectBuffer> buffer = new DispatchRaysIndirectBuffer(0b100101);
        // The mask is kept as given, bit 5 included, although just devices 0 and 2 get a buffer.
        EXPECT_EQ(buffer->GetDeviceMask(), 0b100101u);
        EXPECT_EQ(m_rhi.Log().Count("Factory.CreateDispatchRaysIndirectBuffer"), 2);
        ASSERT_TRUE(buffer->GetDeviceDispatchRaysIndirectBuffer(0));
        ASSERT_TRUE(buffer->GetDeviceDispatchRaysIndirectBuffer(2));
        EXPECT_NE(buffer->GetDeviceDispatchRaysIndirectBuffer(0), buffer->GetDeviceDispatchRaysIndirectBuffer(2));
        EXPECT_FALSE(buffer->GetDeviceDispatchRaysIndirectBuffer(0)->IsInitialized()) << "created, not initialised";

        RecordingTrace trace;
        // Device 1 exists in the system but not in the mask: asking for it gives null and one
        // error.
        EXPECT_FALSE(buffer->GetDeviceDispatchRaysIndirectBuffer(1));
        EXPECT_EQ(trace.Errors().size(), 1u);
    }

    TEST_F(DispatchRaysIndirectBufferTest, ADeviceTheFactoryGivesNothingForIsReportedAndLeftOut)
    {
        // Set before the construction, because the constructor is what calls the factory.
        m_rhi.Log().FailOn("Factory.CreateDispatchRaysIndirectBuffer", ResultCode::Fail);
        RecordingTrace trace;
        Ptr<DispatchRaysIndirectBuffer> buffer = new DispatchRaysIndirectBuffer(0b11);
        EXPECT_EQ(trace.Errors().size(), 2u);
        m_rhi.Log().StopFailing("Factory.CreateDispatchRaysIndirectBuffer");

        Ptr<BufferPool> pool = MakePool(0b11);
        // The factory works again by now, but Init does not retry the creation: with no device
        // buffers it succeeds and calls no hook.
        EXPECT_EQ(buffer->Init(*pool), ResultCode::Success) << "nothing to initialise";
        EXPECT_EQ(HookCalls("InitInternal"), 0);
    }

    TEST_F(DispatchRaysIndirectBufferTest, InitAndBuildReachEveryDeviceBufferWithItsDevicesPoolAndTable)
    {
        Ptr<DispatchRaysIndirectBuffer> buffer = new DispatchRaysIndirectBuffer(0b101);
        // The pool and the table cover device 1 as well, which the buffer does not. Covering more
        // devices than needed is allowed.
        Ptr<BufferPool> pool = MakePool(0b111);
        Ptr<RayTracingShaderTable> table = MakeTable(0b111);

        ASSERT_EQ(buffer->Init(*pool), ResultCode::Success);
        ASSERT_EQ(buffer->Build(*table), ResultCode::Success);
        for (int deviceIndex : { 0, 2 })
        {
            const TestDeviceDispatchRaysIndirectBuffer& device = DeviceBuffer(*buffer, deviceIndex);
            EXPECT_TRUE(device.IsInitialized());
            EXPECT_EQ(&device.GetDevice(), &m_rhi.Device(deviceIndex));
            // Addresses are compared, so a buffer that got another device's pool or table would be
            // noticed.
            EXPECT_EQ(device.GetBufferPool(), pool->GetDeviceBufferPool(deviceIndex).get());
            EXPECT_EQ(device.GetBuiltFrom(), table->GetDeviceObject<DeviceRayTracingShaderTable>(deviceIndex).get());
            const std::string prefix = "DispatchRaysIndirectBuffer" + std::to_string(deviceIndex);
            EXPECT_EQ(m_rhi.Log().Count(prefix + ".InitInternal"), 1);
            EXPECT_EQ(m_rhi.Log().Count(prefix + ".BuildInternal"), 1);
        }
        EXPECT_EQ(HookCalls("InitInternal"), 2) << "device 1 is not in the mask";

        // A new table revision builds the same buffers again.
        ASSERT_EQ(buffer->Build(*table), ResultCode::Success);
        // Two devices built twice make four calls.
        EXPECT_EQ(HookCalls("BuildInternal"), 4);
    }

    TEST_F(DispatchRaysIndirectBufferTest, RefusesBadPoolsAndTablesBeforeTouchingAnyDevice)
    {
        Ptr<BufferPool> pool = MakePool(0b011);
        Ptr<RayTracingShaderTable> table = MakeTable(0b011);
        Ptr<BufferPool> poolOnDevice0 = MakePool(0b001);
        Ptr<RayTracingShaderTable> tableOnDevice0 = MakeTable(0b001);
        Ptr<RayTracingShaderTable> uninitialisedTable = new RayTracingShaderTable();

        struct Case
        {
            const char* what;
            ResultCode init;
            ResultCode build;
            // The expected calls are totals over all devices, so 2 means that both devices of the
            // mask were reached.
            int initCalls;
            int buildCalls;
        };
        // Lives outside the lambda so that the buffer of the latest run can be inspected
        // afterwards.
        Ptr<DispatchRaysIndirectBuffer> buffer;
        const auto run = [&](BufferPool& initPool, const RayTracingShaderTable& buildTable, const Case& expected)
        {
            // Log counts are cumulative, so each run starts from an empty log.
            m_rhi.Log().Clear();
            buffer = new DispatchRaysIndirectBuffer(0b011);
            RecordingTrace trace;
            EXPECT_EQ(buffer->Init(initPool), expected.init) << expected.what;
            EXPECT_EQ(buffer->Build(buildTable), expected.build) << expected.what;
            EXPECT_EQ(HookCalls("InitInternal"), expected.initCalls) << expected.what;
            EXPECT_EQ(HookCalls("BuildInternal"), expected.buildCalls) << expected.what;
            EXPECT_FALSE(trace.Errors().empty()) << expected.what << ": a refusal is reported";
        };
        // Device 0 has a pool here, yet zero calls are expected: the pools of all devices are
        // checked before the first one is initialised. Build then fails because Init did.
        run(*poolOnDevice0, *table, { "pool without device 1", ResultCode::InvalidArgument, ResultCode::InvalidOperation, 0, 0 });
        EXPECT_FALSE(DeviceBuffer(*buffer, 0).IsInitialized());
        // Init reaches both devices, but Build must not start on device 0 when the table lacks
        // device 1.
        run(*pool, *tableOnDevice0, { "table without device 1", ResultCode::Success, ResultCode::InvalidArgument, 2, 0 });
        run(*pool, *uninitialisedTable, { "uninitialised table", ResultCode::Success, ResultCode::InvalidArgument, 2, 0 });

        RecordingTrace trace;
        // This is the buffer of the last run, which was initialised with the same pool, so the
        // call is a repeat and must leave that pool in place.
        EXPECT_EQ(buffer->Init(*pool), ResultCode::InvalidOperation) << "a second Init";
        EXPECT_EQ(DeviceBuffer(*buffer, 0).GetBufferPool(), pool->GetDeviceBufferPool(0).get());
    }

    TEST_F(DispatchRaysIndirectBufferTest, ABackEndThatFailsLeavesItsDeviceBufferUninitialisedAndUnbuildable)
    {
        Ptr<BufferPool> pool = MakePool(0b011);
        Ptr<RayTracingShaderTable> table = MakeTable(0b011);
        // Fails for device 1 alone. Device 0 stays initialised and is not rolled back.
        m_rhi.Log().FailOn("DispatchRaysIndirectBuffer1.InitInternal", ResultCode::OutOfMemory);
        Ptr<DispatchRaysIndirectBuffer> buffer = new DispatchRaysIndirectBuffer(0b011);
        EXPECT_EQ(buffer->Init(*pool), ResultCode::OutOfMemory);
        EXPECT_TRUE(DeviceBuffer(*buffer, 0).IsInitialized());
        EXPECT_FALSE(DeviceBuffer(*buffer, 1).IsInitialized());

        RecordingTrace trace;
        // One device buffer without a successful Init is enough to refuse the build, and the
        // refusal is reported once.
        EXPECT_EQ(buffer->Build(*table), ResultCode::InvalidOperation);
        EXPECT_EQ(trace.Errors().size(), 1u);

        // Init again once the back end can: the device buffer it refused is set up, the other is left as it was, and
        // the whole buffer builds (unmended, the set-up one refused the retry and the buffer stayed half made).
        m_rhi.Log().StopFailing("DispatchRaysIndirectBuffer1.InitInternal");
        // Drops the error of the refused Build, so that the check below sees the retry alone.
        trace.Clear();
        EXPECT_EQ(buffer->Init(*pool), ResultCode::Success);
        EXPECT_TRUE(trace.Errors().empty());
        EXPECT_TRUE(DeviceBuffer(*buffer, 1).IsInitialized());
        EXPECT_EQ(m_rhi.Log().Count("DispatchRaysIndirectBuffer0.InitInternal"), 1);
        // The failed attempt and the retry make two, while device 0 was skipped in the retry and
        // stays at one.
        EXPECT_EQ(m_rhi.Log().Count("DispatchRaysIndirectBuffer1.InitInternal"), 2);
        EXPECT_EQ(buffer->Build(*table), ResultCode::Success);
        EXPECT_EQ(buffer->Init(*pool), ResultCode::InvalidOperation) << "a second Init of a whole buffer";
        EXPECT_EQ(trace.Errors().size(), 1u);
    }

    TEST_F(DispatchRaysIndirectBufferTest, ADeviceBufferRefusesAnUninitialisedPoolAndATableOfAnotherDevice)
    {
        // Taken straight from the factory, so the device object's own checks are tested without
        // those of the multi-device buffer in front of them.
        Ptr<DeviceDispatchRaysIndirectBuffer> device = m_rhi.Factory().CreateDispatchRaysIndirectBuffer();
        Ptr<DeviceBufferPool> uninitialisedPool = m_rhi.Factory().CreateBufferPool();
        Ptr<BufferPool> pool = MakePool(0b011);
        Ptr<RayTracingShaderTable> table = MakeTable(0b011);

        RecordingTrace trace;
        EXPECT_EQ(device->Init(m_rhi.Device(0), *uninitialisedPool), ResultCode::InvalidArgument);
        EXPECT_FALSE(device->IsInitialized());
        // The refused Init before this leaves the object usable, so a good pool is still accepted.
        ASSERT_EQ(device->Init(m_rhi.Device(0), *pool->GetDeviceBufferPool(0)), ResultCode::Success);
        // The buffer belongs to device 0 and the table to device 1. The refusal must come before
        // the back end's build hook.
        EXPECT_EQ(device->Build(*table->GetDeviceObject<DeviceRayTracingShaderTable>(1)), ResultCode::InvalidArgument);
        EXPECT_EQ(HookCalls("BuildInternal"), 0);
        EXPECT_EQ(trace.Errors().size(), 2u);
        EXPECT_EQ(device->Build(*table->GetDeviceObject<DeviceRayTracingShaderTable>(0)), ResultCode::Success);
    }
} // namespace
