/*
 * Computes subresource layouts from an image's descriptor alone, optionally padding the rows, and
 * builds multi-device images and buffers by making one device object per device in a mask. The
 * devices come from RHISystemInterface, so it must be up before InitOnDevices is called.
 */
#include <RHI/TestImagesAndBuffers.h>

#include <Lumora/RHI/RHISystemInterface.h>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    void TestDeviceImage::GetSubresourceLayoutsInternal(
        const ImageSubresourceRange& range, DeviceImageSubresourceLayout* subresourceLayouts, uint64_t* totalSizeInBytes) const
    {
        m_lastLayoutRange = range;
        uint64_t total = 0;
        // Both ends of the range are inclusive and mips vary fastest: for slices 0 to 1 and mips 0
        // to 2, slice 1 mip 1 is the fifth layout written.
        for (uint32_t arraySlice = range.m_arraySliceMin; arraySlice <= range.m_arraySliceMax; ++arraySlice)
        {
            for (uint32_t mipSlice = range.m_mipSliceMin; mipSlice <= range.m_mipSliceMax; ++mipSlice)
            {
                DeviceImageSubresourceLayout layout = GetImageSubresourceLayout(
                    GetDescriptor(), ImageSubresource(static_cast<uint16_t>(mipSlice), static_cast<uint16_t>(arraySlice)));
                if (m_rowPitchAlignment != 0)
                {
                    // Rounds up to the next multiple: 100 bytes at alignment 256 become 256. The
                    // image size is then recomputed from the padded row, so 4 rows give 1024
                    // bytes.
                    layout.m_bytesPerRow = (layout.m_bytesPerRow + m_rowPitchAlignment - 1) / m_rowPitchAlignment * m_rowPitchAlignment;
                    layout.m_bytesPerImage = layout.m_bytesPerRow * layout.m_rowCount;
                }
                // Either output may be null, so a caller can ask for the total size alone.
                if (subresourceLayouts != nullptr)
                {
                    *subresourceLayouts++ = layout;
                }
                // Widened before multiplying so that large volumes don't overflow 32 bits; 1024
                // bytes per image at depth 3 add 3072.
                total += uint64_t(layout.m_bytesPerImage) * layout.m_size.m_depth;
            }
        }
        if (totalSizeInBytes != nullptr)
        {
            *totalSizeInBytes = total;
        }
    }

    void TestImage::InitOnDevices(MultiDevice::DeviceMask deviceMask, const ImageDescriptor& descriptor)
    {
        SetDescriptor(descriptor);
        MultiDeviceObject::Init(deviceMask);
        // Each device object gets the same descriptor as the multi-device image, and gets it
        // before it is bound to its device.
        IterateDevices(deviceMask, [this, &descriptor](int deviceIndex) {
            Ptr<TestDeviceImage> deviceImage(new TestDeviceImage);
            deviceImage->SetDescriptor(descriptor);
            deviceImage->Init(*RHISystemInterface::Get()->GetDevice(deviceIndex));
            m_deviceObjects[deviceIndex] = deviceImage.get();
            return true;
        });
    }

    void TestBuffer::InitOnDevices(MultiDevice::DeviceMask deviceMask, const BufferDescriptor& descriptor)
    {
        SetDescriptor(descriptor);
        MultiDeviceObject::Init(deviceMask);
        IterateDevices(deviceMask, [this, &descriptor](int deviceIndex) {
            Ptr<TestDeviceBuffer> deviceBuffer(new TestDeviceBuffer);
            deviceBuffer->SetDescriptor(descriptor);
            deviceBuffer->Init(*RHISystemInterface::Get()->GetDevice(deviceIndex));
            m_deviceObjects[deviceIndex] = deviceBuffer.get();
            return true;
        });
    }
} // namespace VqTest::Rhi
