/*
 * Drives an image pool that spreads one image over several devices, along with the device pools
 * beneath it, against a test back end with three devices. The pool is initialised with a device
 * mask, the image is registered in it, and then masks are changed or contents written; each step
 * is passed on to the device pools. Their back-end calls go into a log, which can also make a
 * named call fail. Result codes, masks and call counts show that work reaches the right devices,
 * that refused requests stop before the back end and that failed ones are undone. Bit n of a mask
 * stands for device n.
 */
#include <Lumora/RHI/ImagePool.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagePool.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ImagePoolTests
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestDeviceImagePool;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    class PoolImage final : public Image
    {
    public:
        VQ_RTTI(PoolImage, "{6D1A8E42-3B7F-4C95-A0E6-9F2B5C8D1E73}", Image);
    };

    // An 8 x 8 image has at most four mips, of sides 8, 4, 2 and 1. Three mips therefore make a
    // valid image with room for one more, and five are too many.
    ImageDescriptor Image2D(uint16_t mipLevels, uint16_t arraySize = 1)
    {
        ImageDescriptor descriptor;
        descriptor.m_size = Size(8, 8, 1);
        descriptor.m_mipLevels = mipLevels;
        descriptor.m_arraySize = arraySize;
        descriptor.m_format = Format::R8G8B8A8_UNORM;
        return descriptor;
    }

    // Gives each test a fresh, uninitialised pool and image, since gtest builds a new fixture
    // object per test. Tests call InitPool before InitImage, and do so themselves because many of
    // them expect one of these calls to fail.
    class ImagePoolTest : public ::testing::Test
    {
    protected:
        ~ImagePoolTest() override
        {
            // The image leaves first, while the pool it may be registered with is still up. Both
            // are shut down before the members are destroyed, and so before the test environment
            // goes away.
            m_image->Shutdown();
            m_pool->Shutdown();
        }

        ResultCode InitPool(MultiDevice::DeviceMask mask)
        {
            ImagePoolDescriptor descriptor;
            descriptor.m_deviceMask = mask;
            return m_pool->Init(descriptor);
        }

        // The default of three mips and two slices is what later expectations and error texts
        // repeat, so changing it means changing those numbers too.
        ResultCode InitImage(MultiDevice::DeviceMask mask, const ImageDescriptor& descriptor = Image2D(3, 2))
        {
            ImageInitRequest request;
            request.m_image = m_image.get();
            request.m_deviceMask = mask;
            request.m_descriptor = descriptor;
            return m_pool->InitImage(request);
        }

        // Dereferences the device pool, so ask only for devices in the mask the pool was
        // initialised with. The cast relies on the test environment creating pools of this type.
        TestDeviceImagePool& DevicePool(int deviceIndex) { return static_cast<TestDeviceImagePool&>(*m_pool->GetDeviceImagePool(deviceIndex)); }

        bool HasDeviceImage(int deviceIndex)
        {
            // Takes in whatever the lookup reports for a device without an image, so that asking
            // about an absent image does not count as an error in the test itself.
            VqTest::RecordingTrace quiet;
            return m_image->GetDeviceImage(deviceIndex) != nullptr;
        }

        ImageUpdateRequest UpdateOf(uint16_t mip, uint16_t arraySlice)
        {
            ImageUpdateRequest request;
            request.m_image = m_image.get();
            request.m_imageSubresource = ImageSubresource(mip, arraySlice);
            request.m_imageSubresourcePixelOffset = Origin(1, 2);
            request.m_sourceData = m_texels;
            // Each device gets its own row size, 100, 101 or 102, so a layout handed to the wrong
            // device shows up in the comparison. Entries exist for all three devices even when the
            // image lives on fewer.
            for (int deviceIndex = 0; deviceIndex < 3; ++deviceIndex)
            {
                DeviceImageSubresourceLayout layout;
                layout.m_bytesPerRow = 100 + deviceIndex;
                request.m_sourceSubresourceLayout.m_deviceImageSubresourceLayout[deviceIndex] = layout;
            }
            return request;
        }

        // Declared first and therefore destroyed last, so the environment outlives the pool and
        // the image that use its devices.
        TestRhiEnvironment m_rhi{ 3 };
        Ptr<ImagePool> m_pool = new ImagePool();
        Ptr<PoolImage> m_image = new PoolImage();
        // Tests compare the address of this buffer, to see that the source pointer is passed on
        // unchanged.
        const char m_texels[4] = {};
    };

    // A device pool that fails fails the pool: reported as a success, the pool kept the dead device pool, and every
    // image asked of it on that device failed.
    TEST_F(ImagePoolTest, AFailingDevicePoolFailsTheInitAndLeavesNoDevicePool)
    {
        // Device 0 comes before the failing device and device 2 after it. The pool has to drop
        // what it made for device 0 and must not go on to device 2.
        m_rhi.Log().FailOn("ImagePool1.InitInternal", ResultCode::OutOfMemory);
        EXPECT_EQ(InitPool(0b111), ResultCode::OutOfMemory);
        EXPECT_FALSE(m_pool->IsInitialized());
        EXPECT_EQ(m_pool->GetDeviceObjectCount(), 0u);
        EXPECT_EQ(m_rhi.Log().Count("ImagePool2.InitInternal"), 0) << "stops at the failing device";

        // The same pool object is used again, so a failed Init must leave it in a state from which
        // Init can succeed.
        m_rhi.Log().StopFailing("ImagePool1.InitInternal");
        ASSERT_EQ(InitPool(0b111), ResultCode::Success);
        EXPECT_TRUE(DevicePool(1).IsInitialized());
        EXPECT_EQ(InitImage(0b111), ResultCode::Success);
        EXPECT_EQ(m_image->GetDeviceMask(), 0b111u);
    }

    TEST_F(ImagePoolTest, ImagesLiveOnTheDevicesThePoolAndTheRequestShare)
    {
        // The masks overlap in one bit, 0b011 & 0b110 = 0b010. Device 0 is in the pool but was not
        // requested, and device 2 was requested but is not in the pool, so the image lands on
        // device 1 alone.
        ASSERT_EQ(InitPool(0b011), ResultCode::Success);
        ASSERT_EQ(InitImage(0b110), ResultCode::Success);
        EXPECT_EQ(m_image->GetDeviceMask(), 0b010u);
        EXPECT_EQ(m_image->GetPool(), m_pool.get());
        EXPECT_FALSE(HasDeviceImage(0));
        ASSERT_TRUE(HasDeviceImage(1));
        EXPECT_EQ(m_image->GetDeviceImage(1)->GetPool(), &DevicePool(1));
        EXPECT_EQ(m_image->GetDeviceImage(1)->GetDescriptor().m_mipLevels, 3);
        EXPECT_EQ(m_image->GetDescriptor().m_arraySize, 2);
        EXPECT_EQ(m_rhi.Log().Count("ImagePool1.InitImageInternal"), 1);
        EXPECT_EQ(m_rhi.Log().Count("ImagePool0.InitImageInternal"), 0);
    }

    TEST_F(ImagePoolTest, AFailedInitLeavesNoDeviceImageRegistered)
    {
        ASSERT_EQ(InitPool(0b111), ResultCode::Success);
        // The failure sits in the middle: the loop below checks that neither the device before it
        // nor the one after it keeps an image, and that no device pool still counts one.
        m_rhi.Log().FailOn("ImagePool1.InitImageInternal", ResultCode::OutOfMemory);
        EXPECT_EQ(InitImage(0b111), ResultCode::OutOfMemory);
        EXPECT_EQ(m_image->GetDeviceMask(), 0u);
        EXPECT_EQ(m_image->GetPool(), nullptr);
        EXPECT_EQ(m_pool->GetResourceCount(), 0u);
        for (int deviceIndex = 0; deviceIndex < 3; ++deviceIndex)
        {
            EXPECT_EQ(DevicePool(deviceIndex).GetResourceCount(), 0u) << deviceIndex;
            EXPECT_FALSE(HasDeviceImage(deviceIndex)) << deviceIndex;
        }

        // The same image goes through InitImage again, which works only if the failure did not
        // leave it registered.
        m_rhi.Log().StopFailing("ImagePool1.InitImageInternal");
        EXPECT_EQ(InitImage(0b111), ResultCode::Success);
        EXPECT_EQ(m_image->GetDeviceMask(), 0b111u);
    }

    // A registered image keeps its descriptor: taking the new one before the refusal left memory made for three
    // mips and two slices described as five and four, so updates of mips and slices it lacks were let through.
    TEST_F(ImagePoolTest, ASecondInitOfARegisteredImageIsRefusedWithoutChangingIt)
    {
        ValidationScope validation;
        ASSERT_EQ(InitPool(0b001), ResultCode::Success);
        ASSERT_EQ(InitImage(0b001), ResultCode::Success);
        // Keeps a reference to the device image, so the check after the refusal can tell the same
        // object from a replacement with equal values.
        const Ptr<DeviceImage> onDevice = m_image->GetDeviceImage(0);
        {
            VqTest::RecordingTrace quiet;
            EXPECT_EQ(InitImage(0b001, Image2D(5, 4)), ResultCode::InvalidArgument);
        }
        EXPECT_EQ(m_image->GetDescriptor().m_mipLevels, 3);
        EXPECT_EQ(m_image->GetDescriptor().m_arraySize, 2);
        ASSERT_EQ(m_image->GetDeviceImage(0), onDevice);

        // Asks the device pool directly, past the refusal in ImagePool. It has to refuse a
        // registered image with validation off as well, because accepting the descriptor would
        // describe memory that was never made.
        for (const bool checks : { true, false })
        {
            SCOPED_TRACE(checks ? "validation on" : "validation off");
            const ValidationScope scope(checks);
            DeviceImageInitRequest again;
            again.m_image = onDevice.get();
            again.m_descriptor = Image2D(5, 4);
            {
                VqTest::RecordingTrace quiet;
                EXPECT_EQ(DevicePool(0).InitImage(again), ResultCode::InvalidArgument);
            }
            EXPECT_EQ(onDevice->GetDescriptor().m_mipLevels, 3);
            EXPECT_EQ(onDevice->GetDescriptor().m_arraySize, 2);
            // The one call is from the first InitImage; neither refused attempt reached the back
            // end.
            EXPECT_EQ(m_rhi.Log().Count("ImagePool0.InitImageInternal"), 1);
        }
    }

    TEST_F(ImagePoolTest, DeviceMaskUpdatesAddAndDropDeviceImages)
    {
        ASSERT_EQ(InitPool(0b101), ResultCode::Success);
        ASSERT_EQ(InitImage(0b001), ResultCode::Success);

        ImageDeviceMaskRequest request;
        request.m_image = m_image.get();
        // Of 0b110 the pool, with devices 0b101, can serve 0b100. So device 0 is dropped, device 2
        // is added, and device 1 is left out although it was asked for.
        request.m_deviceMask = 0b110;
        EXPECT_EQ(m_pool->UpdateImageDeviceMask(request), ResultCode::Success);
        EXPECT_EQ(m_image->GetDeviceMask(), 0b100u);
        EXPECT_FALSE(HasDeviceImage(0));
        EXPECT_FALSE(HasDeviceImage(1));
        ASSERT_TRUE(HasDeviceImage(2));
        // The request carries no descriptor; the new device image takes it from the image, hence
        // three mips.
        EXPECT_EQ(m_image->GetDeviceImage(2)->GetDescriptor().m_mipLevels, 3);
        EXPECT_EQ(DevicePool(0).GetResourceCount(), 0u);

        // Now adding device 0 back fails. The error must come through, and the mask must not claim
        // a device on which the image was not made.
        m_rhi.Log().FailOn("ImagePool0.InitImageInternal", ResultCode::Fail);
        request.m_deviceMask = 0b101;
        EXPECT_EQ(m_pool->UpdateImageDeviceMask(request), ResultCode::Fail);
        EXPECT_EQ(m_image->GetDeviceMask() & 0b001u, 0u);
    }

    // A device image whose initialisation failed is tried again by the next request that asks for its device,
    // instead of counting as already there: that request succeeds only once the image lives on the device.
    TEST_F(ImagePoolTest, ADeviceTheMaskUpdateFailedOnIsTriedAgain)
    {
        ASSERT_EQ(InitPool(0b101), ResultCode::Success);
        ASSERT_EQ(InitImage(0b100), ResultCode::Success);
        ImageDeviceMaskRequest request;
        request.m_image = m_image.get();
        request.m_deviceMask = 0b101;
        // Device 2 already holds the image, so device 0 is the only one this request adds, and the
        // failure concerns it alone.
        m_rhi.Log().FailOn("ImagePool0.InitImageInternal", ResultCode::Fail);
        ASSERT_EQ(m_pool->UpdateImageDeviceMask(request), ResultCode::Fail);
        m_rhi.Log().StopFailing("ImagePool0.InitImageInternal");

        // The very same request is repeated. Were device 0 taken as present after the failure,
        // this would report success without calling the back end.
        EXPECT_EQ(m_pool->UpdateImageDeviceMask(request), ResultCode::Success);
        EXPECT_EQ(m_image->GetDeviceMask(), 0b101u);
        ASSERT_TRUE(HasDeviceImage(0));
        EXPECT_EQ(m_image->GetDeviceImage(0)->GetPool(), &DevicePool(0));
        EXPECT_EQ(DevicePool(0).GetResourceCount(), 1u);
        // One call that failed and one that succeeded.
        EXPECT_EQ(m_rhi.Log().Count("ImagePool0.InitImageInternal"), 2);
    }

    TEST_F(ImagePoolTest, ContentUpdatesReachEachDeviceWithItsLayout)
    {
        ASSERT_EQ(InitPool(0b111), ResultCode::Success);
        ASSERT_EQ(InitImage(0b101), ResultCode::Success);
        // Mip 2 and slice 1 are the last valid ones of an image with three mips and two slices, so
        // this also checks the upper edge of the range.
        EXPECT_EQ(m_pool->UpdateImageContents(UpdateOf(2, 1)), ResultCode::Success);
        for (int deviceIndex : { 0, 2 })
        {
            const auto& update = DevicePool(deviceIndex).LastUpdate();
            ASSERT_TRUE(update.has_value());
            EXPECT_EQ(update->m_image, m_image->GetDeviceImage(deviceIndex).get());
            EXPECT_EQ(update->m_sourceSubresourceLayout.m_bytesPerRow, 100u + deviceIndex);
            EXPECT_EQ(update->m_imageSubresource.m_mipSlice, 2);
            EXPECT_EQ(update->m_imageSubresource.m_arraySlice, 1);
            EXPECT_EQ(update->m_imageSubresourcePixelOffset, Origin(1, 2));
            EXPECT_EQ(update->m_sourceData, m_texels);
        }
        // Device 1 has a device pool but no image, because the image was requested for 0b101, so
        // no update may arrive there.
        EXPECT_FALSE(DevicePool(1).LastUpdate().has_value());

        // A failure on one device is enough to make the whole update fail, even though device 0 is
        // not set to fail.
        m_rhi.Log().FailOn("ImagePool2.UpdateImageContentsInternal", ResultCode::Fail);
        EXPECT_EQ(m_pool->UpdateImageContents(UpdateOf(0, 0)), ResultCode::Fail);
    }

    // Image assets and pass templates store their descriptors, and the readers take any number for each field; the
    // back end would make its image from the numbers as they are.
    TEST_F(ImagePoolTest, DescriptorsNoImageCanHaveAreRefusedBeforeTheBackEnd)
    {
        ASSERT_EQ(InitPool(0b011), ResultCode::Success);
        // Each case spoils one field of a descriptor that is otherwise valid, so the expected
        // error can come from that field alone.
        struct Case
        {
            void (*m_break)(ImageDescriptor&);
            std::string m_error;
        };
        // The texts are compared whole. One of them prints Format::Count as 147, so it has to
        // follow when the number of formats changes.
        const Case cases[] = {
            { [](ImageDescriptor& d) { d.m_size.m_width = 0; }, "ImagePool: The image is 0 x 8 x 1 texels; an image has at least one in each direction." },
            { [](ImageDescriptor& d) { d.m_size.m_height = 0; }, "ImagePool: The image is 8 x 0 x 1 texels; an image has at least one in each direction." },
            { [](ImageDescriptor& d) { d.m_size.m_depth = 0; }, "ImagePool: The image is 8 x 8 x 0 texels; an image has at least one in each direction." },
            { [](ImageDescriptor& d) { d.m_mipLevels = 5; }, "ImagePool: The image has 5 mip levels, but one of 8 x 8 x 1 texels has at most 4." },
            { [](ImageDescriptor& d) { d.m_mipLevels = 0xFFFF; }, "ImagePool: The image has 65535 mip levels, but one of 8 x 8 x 1 texels has at most 4." },
            { [](ImageDescriptor& d) { d.m_format = Format::Count; }, "ImagePool: The image's format 147 names no format." },
            { [](ImageDescriptor& d) { d.m_format = static_cast<Format>(9999); }, "ImagePool: The image's format 9999 names no format." },
        };
        // These checks must hold with validation off too, since stored descriptors reach the pool
        // in either mode.
        for (const bool checks : { true, false })
        {
            const ValidationScope scope(checks);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_error + (checks ? " with validation" : " without validation"));
                ImageDescriptor descriptor = Image2D(3);
                c.m_break(descriptor);
                // Earlier cases share this log, so it is emptied to make the counts below belong
                // to the current case.
                m_rhi.Log().Clear();
                VqTest::RecordingTrace trace;
                EXPECT_EQ(InitImage(0b011, descriptor), ResultCode::InvalidArgument);
                EXPECT_EQ(m_rhi.Log().Count("ImagePool0.InitImageInternal") + m_rhi.Log().Count("ImagePool1.InitImageInternal"), 0);
                EXPECT_EQ(m_image->GetPool(), nullptr);
                EXPECT_EQ(m_pool->GetResourceCount(), 0u);
                // Exactly one message, although two devices were asked for: the descriptor is
                // refused once for the image and not once per device.
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ c.m_error });
                // Resets the image before the next case, which must start from an unregistered
                // one.
                m_image->Shutdown();
            }
        }
        // The longest side decides the length of the chain: 8 x 5, 4 x 2, 2 x 1 and 1 x 1 make
        // four mips, although a side of 5 alone would allow three.
        ImageDescriptor fullChain = Image2D(4);
        fullChain.m_size = Size(8, 5, 1);
        EXPECT_EQ(InitImage(0b011, fullChain), ResultCode::Success) << "the chain of the largest side";
        m_image->Shutdown();
        // For a 3D image the depth counts as a side as well: 32, 16, 8, 4, 2 and 1 make six mips,
        // where a width of 2 and height of 4 would give three.
        ImageDescriptor volume = Image2D(6);
        volume.m_dimension = ImageDimension::Image3D;
        volume.m_size = Size(2, 4, 32);
        EXPECT_EQ(InitImage(0b011, volume), ResultCode::Success);
    }

    TEST_F(ImagePoolTest, ContentUpdatesAreRefusedBeforeTheBackEnd)
    {
        ValidationScope validation;
        {
            VqTest::RecordingTrace trace;
            // The pool has not been initialised yet, which is reported as a wrong operation. Once
            // it has been, the same request fails because of its argument: the image is not
            // registered with the pool.
            EXPECT_EQ(m_pool->UpdateImageContents(UpdateOf(0, 0)), ResultCode::InvalidOperation);
        }
        ASSERT_EQ(InitPool(0b011), ResultCode::Success);
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(m_pool->UpdateImageContents(UpdateOf(0, 0)), ResultCode::InvalidArgument);
        }
        ASSERT_EQ(InitImage(0b011), ResultCode::Success);

        struct Case
        {
            uint16_t m_mip, m_arraySlice;
            std::string m_error;
        };
        // Indices start at 0, so with three mips and two slices the values 3 and 2 are the first
        // ones out of range. Each case breaks one index and keeps the other valid.
        const Case cases[] = {
            { 3, 0, "ImagePool: Updating subresource (array: 0, mip: 3), but the image dimensions are (arraySize: 2, mipLevels: 3)" },
            { 1, 2, "ImagePool: Updating subresource (array: 2, mip: 1), but the image dimensions are (arraySize: 2, mipLevels: 3)" },
        };
        // A mip or slice the image lacks is refused with validation off too: the back end would write past its memory.
        for (const bool checks : { true, false })
        {
            SCOPED_TRACE(checks ? "validation on" : "validation off");
            const ValidationScope scope(checks);
            for (const Case& c : cases)
            {
                VqTest::RecordingTrace trace;
                EXPECT_EQ(m_pool->UpdateImageContents(UpdateOf(c.m_mip, c.m_arraySlice)), ResultCode::InvalidArgument);
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ c.m_error });
            }
        }
        // Counts over both validation modes and the two earlier refusals; none of them may have
        // reached device 0.
        EXPECT_EQ(m_rhi.Log().Count("ImagePool0.UpdateImageContentsInternal"), 0);

        VqTest::RecordingTrace trace;
        ImageUpdateRequest missing = UpdateOf(0, 0);
        // The image lives on devices 0 and 1, so taking away the layout of device 1 leaves an
        // update that cannot be completed for one of its devices.
        missing.m_sourceSubresourceLayout.m_deviceImageSubresourceLayout.erase(1);
        EXPECT_EQ(m_pool->UpdateImageContents(missing), ResultCode::InvalidArgument);
        EXPECT_TRUE(trace.Saw("No DeviceImageSubresourceLayout found for device index 1\n"));
        EXPECT_EQ(m_rhi.Log().Count("ImagePool1.UpdateImageContentsInternal"), 0);
    }

    TEST_F(ImagePoolTest, DevicePoolRefusesUpdatesOutsideTheImageOrDuringAFrame)
    {
        ASSERT_EQ(InitPool(0b001), ResultCode::Success);
        ASSERT_EQ(InitImage(0b001), ResultCode::Success);
        DeviceImageUpdateRequest request;
        // Goes to the device pool without ImagePool in between, so the device pool has to make its
        // own range check.
        request.m_image = m_image->GetDeviceImage(0).get();
        request.m_imageSubresource = ImageSubresource(3, 0);

        for (const bool checks : { false, true })
        {
            SCOPED_TRACE(checks ? "validation on" : "validation off");
            const ValidationScope scope(checks);
            VqTest::RecordingTrace trace;
            EXPECT_EQ(DevicePool(0).UpdateImageContents(request), ResultCode::InvalidArgument);
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{
                "DeviceImagePool: Updating subresource (array: 0, mip: 3), but the image dimensions are (arraySize: 2, mipLevels: 3)" });
            EXPECT_EQ(m_rhi.Log().Count("ImagePool0.UpdateImageContentsInternal"), 0);
        }
        ValidationScope validation;
        // The last valid mip and slice, so that what is refused next is the timing and not the
        // subresource.
        request.m_imageSubresource = ImageSubresource(2, 1);
        // Between OnFrameCompile and OnFrameEnd the device pool turns down content updates. The
        // same request goes through once the frame has ended.
        DevicePool(0).OnFrameCompile();
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(DevicePool(0).UpdateImageContents(request), ResultCode::InvalidOperation);
        }
        DevicePool(0).OnFrameEnd();
        EXPECT_EQ(DevicePool(0).UpdateImageContents(request), ResultCode::Success);
        // One call in total: the update refused during the frame did not get to the back end.
        EXPECT_EQ(m_rhi.Log().Count("ImagePool0.UpdateImageContentsInternal"), 1);
    }
} // namespace ImagePoolTests
