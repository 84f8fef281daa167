// Moving a pool's resource to other devices adds device objects on some devices and drops them on others. When an
// addition fails, the resource stays as it was on every device: the devices it left keep their objects (and data),
// and the objects made for the devices it was joining go again, off their device pools.

#include <Lumora/RHI/BufferPool.h>
#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/ImagePool.h>
#include <Lumora/RHI/StreamingImagePool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace MultiDeviceMaskUpdateTests
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestRhiEnvironment;

    constexpr int DeviceCount = 3;

    //! A pool over every device and one resource of it; Update asks for another mask.
    struct Subject
    {
        Ptr<ResourcePool> m_pool;
        Ptr<Resource> m_resource;
        std::function<ResultCode(MultiDevice::DeviceMask)> m_update;
        std::function<const DeviceResourcePool*(int)> m_devicePool;
    };

    struct Row
    {
        const char* m_name;
        //! The back-end call that sets a resource up on device 2.
        const char* m_deviceTwoHook;
        std::function<Subject(MultiDevice::DeviceMask)> m_make;
    };

    ImageDescriptor SmallImage()
    {
        ImageDescriptor descriptor;
        descriptor.m_size = Size(8, 8, 1);
        descriptor.m_mipLevels = 1;
        descriptor.m_format = Format::R8G8B8A8_UNORM;
        descriptor.m_bindFlags = ImageBindFlags::ShaderRead;
        return descriptor;
    }

    const Row Rows[] = {
        { "BufferPool", "BufferPool2.InitBufferInternal",
            [](MultiDevice::DeviceMask mask)
            {
                Ptr<BufferPool> pool = new BufferPool();
                BufferPoolDescriptor descriptor;
                descriptor.m_deviceMask = 0b111;
                descriptor.m_bindFlags = BufferBindFlags::Constant;
                EXPECT_EQ(pool->Init(descriptor), ResultCode::Success);
                Ptr<VqTest::Rhi::TestBuffer> buffer = new VqTest::Rhi::TestBuffer();
                BufferInitRequest request;
                request.m_buffer = buffer.get();
                request.m_deviceMask = mask;
                request.m_descriptor.m_byteCount = 64;
                request.m_descriptor.m_bindFlags = BufferBindFlags::Constant;
                EXPECT_EQ(pool->InitBuffer(request), ResultCode::Success);
                return Subject{ Ptr<ResourcePool>(pool.get()), Ptr<Resource>(buffer.get()),
                    [pool, buffer](MultiDevice::DeviceMask newMask)
                    {
                        BufferDeviceMaskRequest update;
                        update.m_buffer = buffer.get();
                        update.m_deviceMask = newMask;
                        return pool->UpdateBufferDeviceMask(update);
                    },
                    [pool](int deviceIndex) -> const DeviceResourcePool* { return pool->GetDeviceBufferPool(deviceIndex).get(); } };
            } },
        { "ImagePool", "ImagePool2.InitImageInternal",
            [](MultiDevice::DeviceMask mask)
            {
                Ptr<ImagePool> pool = new ImagePool();
                ImagePoolDescriptor descriptor;
                descriptor.m_deviceMask = 0b111;
                EXPECT_EQ(pool->Init(descriptor), ResultCode::Success);
                Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage();
                ImageInitRequest request;
                request.m_image = image.get();
                request.m_deviceMask = mask;
                request.m_descriptor = SmallImage();
                EXPECT_EQ(pool->InitImage(request), ResultCode::Success);
                return Subject{ Ptr<ResourcePool>(pool.get()), Ptr<Resource>(image.get()),
                    [pool, image](MultiDevice::DeviceMask newMask)
                    {
                        ImageDeviceMaskRequest update;
                        update.m_image = image.get();
                        update.m_deviceMask = newMask;
                        return pool->UpdateImageDeviceMask(update);
                    },
                    [pool](int deviceIndex) -> const DeviceResourcePool* { return pool->GetDeviceImagePool(deviceIndex).get(); } };
            } },
        { "StreamingImagePool", "StreamingPool2.InitImageInternal 1",
            [](MultiDevice::DeviceMask mask)
            {
                Ptr<StreamingImagePool> pool = new StreamingImagePool();
                StreamingImagePoolDescriptor descriptor;
                descriptor.m_deviceMask = 0b111;
                EXPECT_EQ(pool->Init(descriptor), ResultCode::Success);
                Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage();
                static const StreamingImageMipSlice tail[1] = {};
                StreamingImageInitRequest request;
                request.m_image = image.get();
                request.m_deviceMask = mask;
                request.m_descriptor = SmallImage();
                request.m_tailMipSlices = tail;
                EXPECT_EQ(pool->InitImage(request), ResultCode::Success);
                return Subject{ Ptr<ResourcePool>(pool.get()), Ptr<Resource>(image.get()),
                    [pool, image](MultiDevice::DeviceMask newMask)
                    {
                        StreamingImageDeviceMaskRequest update;
                        update.m_image = image.get();
                        update.m_deviceMask = newMask;
                        update.m_tailMipSlices = tail;
                        return pool->UpdateImageDeviceMask(update);
                    },
                    [pool](int deviceIndex) -> const DeviceResourcePool* { return pool->GetDeviceStreamingImagePool(deviceIndex).get(); } };
            } },
    };

    //! Runs the check once per row, each on a new pool whose resource lives on device 0 alone.
    void ForEveryRowOnDeviceZero(const std::function<void(const Row&, TestRhiEnvironment&, Subject&)>& check)
    {
        for (const Row& row : Rows)
        {
            SCOPED_TRACE(row.m_name);
            TestRhiEnvironment rhi(DeviceCount);
            VqTest::Rhi::ValidationScope validation;
            Subject subject = row.m_make(0b001);
            check(row, rhi, subject);
        }
    }

    TEST(MultiDeviceMaskUpdate, AnAdditionThatFailsLeavesTheResourceOnTheDevicesItHad)
    {
        ForEveryRowOnDeviceZero([](const Row& row, TestRhiEnvironment& rhi, Subject& subject)
        {
            ASSERT_EQ(subject.m_resource->GetDeviceMask(), 0b001u);
            Ptr<DeviceObject> held = subject.m_resource->GetDeviceObject<DeviceObject>(0);
            ASSERT_NE(held, nullptr);

            // Leaves device 0 and joins devices 1 and 2; device 2 fails.
            rhi.Log().FailOn(row.m_deviceTwoHook, ResultCode::OutOfMemory);
            {
                VqTest::RecordingTrace quiet;
                EXPECT_EQ(subject.m_update(0b110), ResultCode::OutOfMemory);
            }
            rhi.Log().StopFailing(row.m_deviceTwoHook);
            EXPECT_EQ(subject.m_resource->GetDeviceMask(), 0b001u);
            EXPECT_EQ(subject.m_resource->GetDeviceObject<DeviceObject>(0), held) << "device 0 keeps its object";
            EXPECT_EQ(subject.m_devicePool(0)->GetResourceCount(), 1u);
            EXPECT_EQ(subject.m_devicePool(1)->GetResourceCount(), 0u) << "device 1's new object goes again";
            EXPECT_EQ(subject.m_devicePool(2)->GetResourceCount(), 0u);

            // The same move, retried, then completes; the last holder of device 0's object lets it go.
            held.reset();
            EXPECT_EQ(subject.m_update(0b110), ResultCode::Success);
            EXPECT_EQ(subject.m_resource->GetDeviceMask(), 0b110u);
            EXPECT_EQ(subject.m_devicePool(0)->GetResourceCount(), 0u);
            EXPECT_EQ(subject.m_devicePool(1)->GetResourceCount(), 1u);
            EXPECT_EQ(subject.m_devicePool(2)->GetResourceCount(), 1u);

            subject.m_resource->Shutdown();
            subject.m_pool->Shutdown();
        });
    }

    // Only the pool that holds a resource moves it: a resource shut down, or one of a stopped pool, would be given
    // device objects registered on device pools whose pool never shuts it down.
    TEST(MultiDeviceMaskUpdate, AResourceThePoolDoesNotHoldIsNotMoved)
    {
        ForEveryRowOnDeviceZero([](const Row& row, TestRhiEnvironment& rhi, Subject& subject)
        {
            subject.m_resource->Shutdown();
            std::string deviceOneHook = row.m_deviceTwoHook;
            deviceOneHook.replace(deviceOneHook.find('2'), 1, "1");
            for (const ResultCode expected : { ResultCode::InvalidArgument, ResultCode::InvalidOperation })
            {
                if (expected == ResultCode::InvalidOperation)
                {
                    subject.m_pool->Shutdown();
                }
                VqTest::RecordingTrace trace;
                EXPECT_EQ(subject.m_update(0b011), expected);
                EXPECT_EQ(trace.Errors().size(), 1u);
                EXPECT_EQ(subject.m_resource->GetDeviceMask(), 0u);
                EXPECT_EQ(subject.m_resource->GetDeviceObjectCount(), 0u);
                EXPECT_EQ(rhi.Log().Count(deviceOneHook), 0) << "no device object is made";
            }
        });
    }

    // A view held across the move forgets its device views of the devices the resource left: they would keep the
    // device objects of those devices, and their memory, alive for a resource that no longer lives there.
    TEST(MultiDeviceMaskUpdate, AHeldViewLetsGoOfTheDevicesTheResourceLeft)
    {
        TestRhiEnvironment rhi(DeviceCount);
        VqTest::Rhi::ValidationScope validation;
        Subject subject = Rows[0].m_make(0b111);
        auto& buffer = static_cast<Buffer&>(*subject.m_resource);
        const Ptr<BufferView> view = buffer.GetBufferView(BufferViewDescriptor::CreateRaw(0, 64));
        ASSERT_NE(view, nullptr);
        for (int deviceIndex = 0; deviceIndex < DeviceCount; ++deviceIndex)
        {
            ASSERT_NE(view->GetDeviceBufferView(deviceIndex), nullptr);
        }

        ASSERT_EQ(subject.m_update(0b010), ResultCode::Success);
        ASSERT_NE(view->GetDeviceBufferView(1), nullptr) << "the view is used on the device the buffer kept";
        EXPECT_EQ(subject.m_devicePool(0)->GetResourceCount(), 0u);
        EXPECT_EQ(subject.m_devicePool(1)->GetResourceCount(), 1u);
        EXPECT_EQ(subject.m_devicePool(2)->GetResourceCount(), 0u);

        subject.m_resource->Shutdown();
        subject.m_pool->Shutdown();
    }
} // namespace MultiDeviceMaskUpdateTests
