#include <RHI/TestImagesAndBuffers.h>

#include <Lumora/RHI/RHISystemInterface.h>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    void TestImage::InitOnDevices(MultiDevice::DeviceMask deviceMask, const ImageDescriptor& descriptor)
    {
        SetDescriptor(descriptor);
        MultiDeviceObject::Init(deviceMask);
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
