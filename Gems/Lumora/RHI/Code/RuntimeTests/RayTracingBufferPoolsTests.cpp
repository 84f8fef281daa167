/*
 * Checks that one set of ray tracing buffer pools serves several devices, with a multi-device pool
 * per kind sitting over device pools made by a test back end. Init walks the device mask, has the
 * factory make a device-level set for each chosen device, and joins the device pools of a kind
 * under one pool. The test environment logs back end calls and can make a named call fail, while a
 * recording trace collects asserts and errors. The tests read results from both levels and from
 * those logs. Getters give pools only after Init.
 */
#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/RayTracingBufferPools.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;

    TEST(RayTracingBufferPools, EveryKindIsOneMultiDevicePoolOverTheDevicePoolsOfThatKind)
    {
        TestRhiEnvironment rhi(3);
        Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
        pools->SetName(VQ::Name("Pools"));
        // The mask 0b101 picks devices 0 and 2 out of three. Device 1 is left out on purpose, so
        // that the zero count for BufferPool1 below proves the mask is followed.
        pools->Init(0b101);

        Ptr<DeviceRayTracingBufferPools> device0 = pools->GetDeviceObject<DeviceRayTracingBufferPools>(0);
        Ptr<DeviceRayTracingBufferPools> device2 = pools->GetDeviceObject<DeviceRayTracingBufferPools>(2);
        ASSERT_TRUE(device0 && device2);
        // A device-level set is named after its owner with the device index appended, so "Pools"
        // on device 2 becomes "Pools2".
        EXPECT_EQ(device2->GetName().GetStringView(), "Pools2");

        const Ptr<BufferPool>& shaderTable = pools->GetShaderTableBufferPool();
        ASSERT_TRUE(shaderTable);
        EXPECT_EQ(shaderTable->GetDeviceMask(), 0b101u);
        // Both levels must hand out the same object: the multi-device pool refers to the device
        // pool in the device-level set and does not make a second one.
        EXPECT_EQ(shaderTable->GetDeviceObject<DeviceBufferPool>(0), device0->GetShaderTableBufferPool());
        EXPECT_EQ(shaderTable->GetDeviceObject<DeviceBufferPool>(2), device2->GetShaderTableBufferPool());
        EXPECT_EQ(shaderTable->GetDescriptor().m_heapMemoryLevel, HeapMemoryLevel::Host);
        EXPECT_EQ(shaderTable->GetDescriptor().m_bindFlags, BufferBindFlags::Constant);
        EXPECT_EQ(pools->GetTlasBufferPool()->GetDescriptor().m_bindFlags, BufferBindFlags::ShaderRead);

        // The order must match RayTracingBufferPoolKind, because the loop casts the row index to a
        // kind. Row 0 is the shader table, the one kind expected in host memory.
        const std::vector<const char*> names = { "RayTracingShaderTableBufferPool", "RayTracingScratchBufferPool",
            "RayTracingAabbStagingBufferPool", "RayTracingBlasBufferPool", "RayTracingDstImplicitBufferPool",
            "RayTracingDstAddressesArrayBufferPool", "RayTracingDstSizesArrayBufferPool", "RayTracingSrcInfosArrayBufferPool",
            "RayTracingSrcInfosCountBufferPool", "RayTracingTlasInstancesBufferPool", "RayTracingTLASBufferPool" };
        for (size_t row = 0; row < names.size(); ++row)
        {
            const auto kind = static_cast<RayTracingBufferPoolKind>(row);
            const Ptr<DeviceBufferPool>& devicePool = device0->Get(kind);
            ASSERT_TRUE(devicePool) << names[row];
            EXPECT_EQ(devicePool->GetName().GetStringView(), names[row]);
            EXPECT_TRUE(devicePool->IsInitialized()) << names[row];
            EXPECT_EQ(devicePool->GetDescriptor().m_heapMemoryLevel, row == 0 ? HeapMemoryLevel::Host : HeapMemoryLevel::Device) << names[row];
            EXPECT_EQ(devicePool->GetDescriptor().m_hostMemoryAccess, HostMemoryAccess::Write) << names[row];
            EXPECT_EQ(devicePool->GetDescriptor().m_budgetInBytes, 0u) << names[row];
            EXPECT_EQ(pools->Get(kind)->GetDeviceObject<DeviceBufferPool>(2), device2->Get(kind)) << names[row];
        }
        // Eleven kinds give eleven back end initialisations on device 0, so wrapping the device
        // pools in multi-device pools does not initialise them again.
        EXPECT_EQ(rhi.Log().Count("BufferPool0.InitInternal"), 11);
        EXPECT_EQ(rhi.Log().Count("BufferPool1.InitInternal"), 0);

        // A second Init keeps the first pools.
        const Ptr<BufferPool> first = pools->GetBlasBufferPool();
        // The wider mask would bring in device 1 if it were acted on. The factory count stays at
        // 2, from devices 0 and 2 of the first Init.
        pools->Init(0b111);
        EXPECT_EQ(pools->GetBlasBufferPool(), first);
        EXPECT_EQ(rhi.Log().Count("Factory.CreateRayTracingBufferPools"), 2);
        Ptr<Device> device = &rhi.Device(0);
        // The device-level set refuses to start over in the same way: the count of pool
        // initialisations stays at 11.
        device0->Init(device);
        EXPECT_EQ(rhi.Log().Count("BufferPool0.InitInternal"), 11);
    }

    TEST(RayTracingBufferPools, AFailingPoolIsReportedAndTheOthersAreStillMade)
    {
        TestRhiEnvironment rhi(1);
        rhi.Log().FailOn("BufferPool0.InitInternal", ResultCode::OutOfMemory);
        VqTest::RecordingTrace trace;
        Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
        pools->Init(1);
        // One assert per kind shows that a failure does not end the walk; the first and last
        // messages show it ran from shader table to TLAS.
        EXPECT_EQ(trace.Asserts().size(), 11u);
        EXPECT_EQ(trace.Asserts().front(), "Failed to initialize ray tracing shader table buffer pool");
        EXPECT_EQ(trace.Asserts().back(), "Failed to initialize ray tracing TLAS buffer pool");
        EXPECT_TRUE(pools->GetScratchBufferPool());
    }

    // The back end made no device pool: a buffer asked of the multi-device pool is refused, not made on a missing pool.
    TEST(RayTracingBufferPools, AKindWithoutADevicePoolMakesNoBuffer)
    {
        TestRhiEnvironment rhi(1);
        // Here creation itself fails, not the initialisation, so there is no device pool for the
        // multi-device pool to refer to.
        rhi.Log().FailOn("Factory.CreateBufferPool", ResultCode::Fail);
        VqTest::RecordingTrace trace;
        Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
        pools->Init(1);
        // The multi-device pool exists even so, which means the refusal has to come from
        // InitBuffer and not from a null getter.
        ASSERT_TRUE(pools->GetScratchBufferPool());
        Ptr<VqTest::Rhi::TestBuffer> buffer = new VqTest::Rhi::TestBuffer();
        BufferInitRequest request;
        request.m_buffer = buffer.get();
        request.m_descriptor.m_byteCount = 64;
        EXPECT_NE(pools->GetScratchBufferPool()->InitBuffer(request), ResultCode::Success);
        EXPECT_EQ(buffer->GetPool(), nullptr);
        EXPECT_EQ(buffer->GetDeviceBuffer(0), nullptr);
    }

    TEST(RayTracingBufferPools, GettersBeforeInitAssertAndAnswerEmpty)
    {
        TestRhiEnvironment rhi(1);
        VqTest::RecordingTrace trace;
        Ptr<RayTracingBufferPools> pools = new RayTracingBufferPools();
        EXPECT_FALSE(pools->GetBlasBufferPool());
        // The factory call alone does not initialise the set, so its getter reaches the
        // device-level assert, the second message expected below.
        Ptr<DeviceRayTracingBufferPools> devicePools = DeviceRayTracingBufferPools::CreateRHIRayTracingBufferPools();
        EXPECT_FALSE(devicePools->GetTlasBufferPool());
        EXPECT_EQ(trace.Asserts(),
            (std::vector<std::string>{ "RayTracingBufferPools was not initialized", "DeviceRayTracingBufferPools was not initialized" }));

        // Armed only now, since the creation above had to succeed. A factory that gives nothing
        // yields a null pointer and an error, not an assert.
        rhi.Log().FailOn("Factory.CreateRayTracingBufferPools", ResultCode::Fail);
        EXPECT_FALSE(DeviceRayTracingBufferPools::CreateRHIRayTracingBufferPools());
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceRayTracingBufferPools: Failed to create RHI::DeviceRayTracingBufferPools" });
    }
} // namespace
