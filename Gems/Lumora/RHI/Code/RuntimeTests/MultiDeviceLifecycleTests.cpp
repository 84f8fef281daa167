// Every multi-device class through the same lifecycle over three test devices: started on a mask, shut down,
// started again on fewer devices, started again while live on fewer devices, started after a start that failed
// on one device, and released while started. After each step the object holds a device object for exactly the
// devices of its mask: one kept for a device it left is still named, validated and used, and one left by a
// failed start counts as present for the next start.

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/Fence.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImagePool.h>
#include <Lumora/RHI/IndirectBufferSignature.h>
#include <Lumora/RHI/PipelineLibrary.h>
#include <Lumora/RHI/Query.h>
#include <Lumora/RHI/QueryPool.h>
#include <Lumora/RHI/RayTracingBufferPools.h>
#include <Lumora/RHI/RayTracingCompactionQueryPool.h>
#include <Lumora/RHI/RayTracingPipelineState.h>
#include <Lumora/RHI/RayTracingShaderTable.h>
#include <Lumora/RHI/ShaderResourceGroupPool.h>
#include <Lumora/RHI/StreamingImagePool.h>
#include <Lumora/RHI/TransientAttachmentPool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;

    constexpr int DeviceCount = 3;

    //! "mask <m>: <index> ..." over the device objects the object holds.
    std::string Held(const MultiDeviceObject& object)
    {
        VqTest::RecordingTrace quiet; // asking for a device object that is not there is reported
        std::string text = "mask " + std::to_string(object.GetDeviceMask()) + ":";
        for (int deviceIndex = 0; deviceIndex < DeviceCount; ++deviceIndex)
        {
            if (object.GetDeviceObject<DeviceObject>(deviceIndex))
            {
                text += " " + std::to_string(deviceIndex);
            }
        }
        return text;
    }

    struct Row
    {
        const char* m_name;
        std::function<Ptr<MultiDeviceObject>()> m_make;
        //! The start on a mask; true when it started.
        std::function<bool(MultiDeviceObject&, MultiDevice::DeviceMask)> m_start;
        //! The back-end call of device 1 that fails the start; empty when the start cannot fail per device.
        std::string m_device1Hook;
    };

    template<class T>
    T& As(MultiDeviceObject& object)
    {
        return static_cast<T&>(object);
    }

    class MultiDeviceLifecycleTest : public ::testing::Test
    {
    protected:
        MultiDeviceLifecycleTest()
        {
            m_rayTracingPools->Init(0b111);
            m_signature.m_layout.AddIndirectCommand(IndirectCommandDescriptor(IndirectCommandType::Draw));
            EXPECT_TRUE(m_signature.m_layout.Finalize());
            m_srgLayout->SetBindingSlot(1);
            EXPECT_TRUE(m_srgLayout->Finalize());
        }
        ~MultiDeviceLifecycleTest() override { m_rayTracingPools->Shutdown(); }

        //! One row per multi-device class whose start takes a device mask.
        std::vector<Row> EveryClass()
        {
            return {
                { "Fence", [] { return Ptr<MultiDeviceObject>(new Fence()); },
                    [](MultiDeviceObject& o, MultiDevice::DeviceMask mask) { return As<Fence>(o).Init(mask, FenceState::Reset) == ResultCode::Success; },
                    "Fence1.InitInternal state=0 flags=0" },
                { "PipelineLibrary", [] { return Ptr<MultiDeviceObject>(new PipelineLibrary()); },
                    [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    { return As<PipelineLibrary>(o).Init(mask, PipelineLibraryDescriptor()) == ResultCode::Success; },
                    "PipelineLibrary1.InitInternal" },
                { "RayTracingPipelineState", [] { return Ptr<MultiDeviceObject>(new RayTracingPipelineState()); },
                    [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    { return As<RayTracingPipelineState>(o).Init(mask, RayTracingPipelineStateDescriptor()) == ResultCode::Success; },
                    "PipelineState1.InitInternal" },
                { "RayTracingShaderTable", [] { return Ptr<MultiDeviceObject>(new RayTracingShaderTable()); },
                    [this](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    {
                        As<RayTracingShaderTable>(o).Init(mask, *m_rayTracingPools);
                        return o.IsInitialized();
                    },
                    "" },
                { "RayTracingBufferPools", [] { return Ptr<MultiDeviceObject>(new RayTracingBufferPools()); },
                    [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    {
                        As<RayTracingBufferPools>(o).Init(mask);
                        return o.IsInitialized();
                    },
                    "" },
                { "RayTracingCompactionQueryPool", [] { return Ptr<MultiDeviceObject>(new RayTracingCompactionQueryPool()); },
                    [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    {
                        RayTracingCompactionQueryPoolDescriptor descriptor;
                        descriptor.m_deviceMask = mask;
                        return As<RayTracingCompactionQueryPool>(o).Init(descriptor) == ResultCode::Success;
                    },
                    "CompactionQueryPool1.InitInternal" },
                { "IndirectBufferSignature", [] { return Ptr<MultiDeviceObject>(new IndirectBufferSignature()); },
                    [this](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    { return As<IndirectBufferSignature>(o).Init(mask, m_signature) == ResultCode::Success; },
                    "IndirectSignature1.InitInternal" },
                { "TransientAttachmentPool", [] { return Ptr<MultiDeviceObject>(new TransientAttachmentPool()); },
                    [](MultiDeviceObject& o, MultiDevice::DeviceMask mask) { return As<TransientAttachmentPool>(o).Init(mask, {}) == ResultCode::Success; },
                    "TransientPool1.InitInternal" },
                { "BufferPool", [] { return Ptr<MultiDeviceObject>(new BufferPool()); },
                    [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    {
                        BufferPoolDescriptor descriptor;
                        descriptor.m_deviceMask = mask;
                        return As<BufferPool>(o).Init(descriptor) == ResultCode::Success;
                    },
                    "BufferPool1.InitInternal" },
                { "ImagePool", [] { return Ptr<MultiDeviceObject>(new ImagePool()); },
                    [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    {
                        ImagePoolDescriptor descriptor;
                        descriptor.m_deviceMask = mask;
                        return As<ImagePool>(o).Init(descriptor) == ResultCode::Success;
                    },
                    "ImagePool1.InitInternal" },
                { "StreamingImagePool", [] { return Ptr<MultiDeviceObject>(new StreamingImagePool()); },
                    [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    {
                        StreamingImagePoolDescriptor descriptor;
                        descriptor.m_deviceMask = mask;
                        return As<StreamingImagePool>(o).Init(descriptor) == ResultCode::Success;
                    },
                    "StreamingPool1.InitInternal" },
                { "QueryPool", [] { return Ptr<MultiDeviceObject>(new QueryPool()); },
                    [](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    {
                        QueryPoolDescriptor descriptor;
                        descriptor.m_count = 4;
                        descriptor.m_type = QueryType::Occlusion;
                        descriptor.m_deviceMask = mask;
                        return As<QueryPool>(o).Init(descriptor) == ResultCode::Success;
                    },
                    "QueryPool1.InitInternal" },
                { "ShaderResourceGroupPool", [] { return Ptr<MultiDeviceObject>(new ShaderResourceGroupPool()); },
                    [this](MultiDeviceObject& o, MultiDevice::DeviceMask mask)
                    {
                        ShaderResourceGroupPoolDescriptor descriptor;
                        descriptor.m_layout = m_srgLayout;
                        descriptor.m_deviceMask = mask;
                        return As<ShaderResourceGroupPool>(o).Init(descriptor) == ResultCode::Success;
                    },
                    "" },
            };
        }

        TestRhiEnvironment m_rhi{ DeviceCount };
        Ptr<RayTracingBufferPools> m_rayTracingPools = new RayTracingBufferPools();
        IndirectBufferSignatureDescriptor m_signature;
        Ptr<ShaderResourceGroupLayout> m_srgLayout = ShaderResourceGroupLayout::Create();
    };

    TEST_F(MultiDeviceLifecycleTest, EveryClassHoldsTheDevicesOfItsMaskThroughEveryStartAndStop)
    {
        const std::vector<Row> rows = EveryClass();

        // Each row runs in a function of its own, so that a row stopped by an ASSERT leaves the others to run.
        const auto run = [this](const Row& row)
        {
            VqTest::RecordingTrace trace;
            Ptr<MultiDeviceObject> object = row.m_make();
            {
                SCOPED_TRACE("started on no device: refused, never reported as started");
                EXPECT_FALSE(row.m_start(*object, 0));
                EXPECT_EQ(Held(*object), "mask 0:");
            }
            ASSERT_TRUE(row.m_start(*object, 0b111));
            EXPECT_EQ(Held(*object), "mask 7: 0 1 2");
            object->Shutdown();
            EXPECT_EQ(Held(*object), "mask 0:");

            {
                SCOPED_TRACE("started again on fewer devices after a shut-down");
                EXPECT_TRUE(row.m_start(*object, 0b001));
                EXPECT_EQ(Held(*object), "mask 1: 0");
                object->Shutdown();
            }
            {
                SCOPED_TRACE("started again on fewer devices while live: refused, or only those devices");
                ASSERT_TRUE(row.m_start(*object, 0b011));
                row.m_start(*object, 0b001);
                const std::string live = Held(*object);
                EXPECT_TRUE(live == "mask 3: 0 1" || live == "mask 1: 0") << live;
                // Refused before anything changes: a start that let the live devices go first would leave the
                // object stopped under its users with no failure to tell them.
                row.m_start(*object, 0);
                EXPECT_EQ(Held(*object), live);
                object->Shutdown();
                EXPECT_EQ(Held(*object), "mask 0:");
            }
            if (!row.m_device1Hook.empty())
            {
                SCOPED_TRACE("started after a start that failed on device 1");
                m_rhi.Log().FailOn(row.m_device1Hook, ResultCode::OutOfMemory);
                EXPECT_FALSE(row.m_start(*object, 0b011));
                m_rhi.Log().StopFailing(row.m_device1Hook);
                EXPECT_EQ(Held(*object), "mask 0:") << "a failed start left devices behind";
                EXPECT_TRUE(row.m_start(*object, 0b001));
                EXPECT_EQ(Held(*object), "mask 1: 0");
                object->Shutdown();
                EXPECT_TRUE(row.m_start(*object, 0b011));
                EXPECT_EQ(Held(*object), "mask 3: 0 1");
            }
            {
                SCOPED_TRACE("released while started");
                object = row.m_make();
                ASSERT_TRUE(row.m_start(*object, 0b101));
                object.reset();
            }
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            run(row);
        }
    }

    // The walk over a mask skips the bits of devices the system lacks, so a mask of such devices alone walked over
    // nothing: a fresh object counted as started with no device object (and those that refuse a second start refused
    // every later one), and a live object let its device objects go. A mask that names some present devices starts.
    TEST_F(MultiDeviceLifecycleTest, AStartOnlyOnAbsentDevicesIsRefusedAndChangesNothing)
    {
        constexpr MultiDevice::DeviceMask absentOnly = 0b1000;
        const auto run = [](const Row& row)
        {
            {
                SCOPED_TRACE("a fresh object: refused and reported, nothing started; then started on present devices");
                Ptr<MultiDeviceObject> object = row.m_make();
                {
                    VqTest::RecordingTrace trace;
                    EXPECT_FALSE(row.m_start(*object, absentOnly));
                    EXPECT_EQ(Held(*object), "mask 0:");
                    EXPECT_EQ(trace.Messages("error"), std::vector<std::string>{ "The device mask 0x8 names none of the system's 3 devices." });
                }
                EXPECT_TRUE(row.m_start(*object, 0b011));
                EXPECT_EQ(Held(*object), "mask 3: 0 1");
            }
            {
                SCOPED_TRACE("a live object given the mask keeps what it had");
                Ptr<MultiDeviceObject> object = row.m_make();
                ASSERT_TRUE(row.m_start(*object, 0b011));
                {
                    VqTest::RecordingTrace quiet; // a start on a live object that is refused as a second one says so
                    row.m_start(*object, absentOnly);
                }
                EXPECT_EQ(Held(*object), "mask 3: 0 1");
                object->Shutdown();
                SCOPED_TRACE("a mask naming present and absent devices starts on the present ones");
                EXPECT_TRUE(row.m_start(*object, 0b1101));
                EXPECT_EQ(Held(*object), "mask 13: 0 2");
            }
        };
        for (const Row& row : EveryClass())
        {
            SCOPED_TRACE(row.m_name);
            run(row);
        }
    }

    //! Buffers and images are made by their owners' own classes.
    class OwnedBuffer final : public Buffer
    {
    public:
        VQ_RTTI(OwnedBuffer, "{5B0E7C21-9A43-4D86-B1F2-6E8D3A07C594}", Buffer);
    };
    class OwnedImage final : public Image
    {
    public:
        VQ_RTTI(OwnedImage, "{A34F1D68-2C7B-4E05-9D81-7B6E0F3C2A19}", Image);
    };

    //! A pool over the three devices and the start of one of its resources on all of them.
    struct ResourceRow
    {
        const char* m_name;
        std::function<Ptr<ResourcePool>()> m_makePool;
        std::function<Ptr<Resource>()> m_makeResource;
        std::function<ResultCode(ResourcePool&, Resource&)> m_start;
        //! The back-end call of device 1 that fails the resource's start.
        std::string m_device1Hook;
    };

    //! How many resources the pool's device pools hold between them.
    uint32_t DeviceResourceCount(const ResourcePool& pool)
    {
        uint32_t count = 0;
        for (int deviceIndex = 0; deviceIndex < DeviceCount; ++deviceIndex)
        {
            count += pool.GetDeviceObject<DeviceResourcePool>(deviceIndex)->GetResourceCount();
        }
        return count;
    }

    // A resource whose start failed on one device holds no device resource: those of the devices before it stayed
    // registered on their device pools, counted and holding memory for a resource that belongs to no pool, and the
    // next start found them initialised already.
    TEST_F(MultiDeviceLifecycleTest, AResourceWhoseStartFailedOnOneDeviceHoldsNothingAndStartsAgain)
    {
        const ResourceRow rows[] = {
            { "Buffer",
                []
                {
                    Ptr<BufferPool> pool = new BufferPool();
                    BufferPoolDescriptor descriptor;
                    descriptor.m_deviceMask = 0b111;
                    EXPECT_EQ(pool->Init(descriptor), ResultCode::Success);
                    return Ptr<ResourcePool>(pool.get());
                },
                [] { return Ptr<Resource>(new OwnedBuffer()); },
                [](ResourcePool& pool, Resource& resource)
                {
                    BufferInitRequest request;
                    request.m_buffer = &static_cast<Buffer&>(resource);
                    request.m_descriptor.m_byteCount = 256;
                    return static_cast<BufferPool&>(pool).InitBuffer(request);
                },
                "BufferPool1.InitBufferInternal" },
            { "Image",
                []
                {
                    Ptr<ImagePool> pool = new ImagePool();
                    ImagePoolDescriptor descriptor;
                    descriptor.m_deviceMask = 0b111;
                    EXPECT_EQ(pool->Init(descriptor), ResultCode::Success);
                    return Ptr<ResourcePool>(pool.get());
                },
                [] { return Ptr<Resource>(new OwnedImage()); },
                [](ResourcePool& pool, Resource& resource)
                {
                    ImageInitRequest request;
                    request.m_image = &static_cast<Image&>(resource);
                    request.m_deviceMask = 0b111;
                    request.m_descriptor = ImageDescriptor::Create2D(ImageBindFlags::ShaderRead, 4, 4, Format::R8G8B8A8_UNORM);
                    return static_cast<ImagePool&>(pool).InitImage(request);
                },
                "ImagePool1.InitImageInternal" },
            { "Query",
                []
                {
                    Ptr<QueryPool> pool = new QueryPool();
                    QueryPoolDescriptor descriptor;
                    descriptor.m_count = 4;
                    descriptor.m_type = QueryType::Occlusion;
                    descriptor.m_deviceMask = 0b111;
                    EXPECT_EQ(pool->Init(descriptor), ResultCode::Success);
                    return Ptr<ResourcePool>(pool.get());
                },
                [] { return Ptr<Resource>(new Query()); },
                [](ResourcePool& pool, Resource& resource)
                { return static_cast<QueryPool&>(pool).InitQuery(&static_cast<Query&>(resource)); },
                "QueryPool1.InitQueryInternal 0" },
        };

        const auto run = [this](const ResourceRow& row)
        {
            VqTest::RecordingTrace trace;
            Ptr<ResourcePool> pool = row.m_makePool();
            Ptr<Resource> resource = row.m_makeResource();
            m_rhi.Log().FailOn(row.m_device1Hook, ResultCode::OutOfMemory);
            EXPECT_NE(row.m_start(*pool, *resource), ResultCode::Success);
            m_rhi.Log().StopFailing(row.m_device1Hook);
            EXPECT_EQ(Held(*resource), "mask 0:");
            EXPECT_EQ(DeviceResourceCount(*pool), 0u) << "a device resource of the failed start stayed registered";
            EXPECT_EQ(pool->GetResourceCount(), 0u);

            EXPECT_EQ(row.m_start(*pool, *resource), ResultCode::Success);
            EXPECT_EQ(Held(*resource), "mask 7: 0 1 2");
            EXPECT_EQ(DeviceResourceCount(*pool), 3u);
            pool->Shutdown();
        };
        for (const ResourceRow& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            run(row);
        }
    }
} // namespace
