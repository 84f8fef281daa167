#include <Lumora/RHI/CopyItem.h>

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/QueryPool.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    namespace
    {
        // The device objects stay owned by their multi-device objects: only their addresses are kept.
        const DeviceBuffer* DeviceOf(const Buffer* buffer, int deviceIndex)
        {
            return buffer ? buffer->GetDeviceBuffer(deviceIndex).get() : nullptr;
        }
        const DeviceImage* DeviceOf(const Image* image, int deviceIndex)
        {
            return image ? image->GetDeviceImage(deviceIndex).get() : nullptr;
        }
        const DeviceQueryPool* DeviceOf(const QueryPool* queryPool, int deviceIndex)
        {
            return queryPool ? queryPool->GetDeviceQueryPool(deviceIndex).get() : nullptr;
        }
    } // namespace

    DeviceCopyBufferDescriptor CopyBufferDescriptor::GetDeviceCopyBufferDescriptor(int deviceIndex) const
    {
        VQ_Assert(m_sourceBuffer, "Not initialized with source Buffer\n");
        VQ_Assert(m_destinationBuffer, "Not initialized with destination Buffer\n");
        DeviceCopyBufferDescriptor descriptor;
        descriptor.m_sourceBuffer = DeviceOf(m_sourceBuffer, deviceIndex);
        descriptor.m_sourceOffset = m_sourceOffset;
        descriptor.m_destinationBuffer = DeviceOf(m_destinationBuffer, deviceIndex);
        descriptor.m_destinationOffset = m_destinationOffset;
        descriptor.m_size = m_size;
        return descriptor;
    }

    DeviceCopyImageDescriptor CopyImageDescriptor::GetDeviceCopyImageDescriptor(int deviceIndex) const
    {
        VQ_Assert(m_sourceImage, "Not initialized with source Image\n");
        VQ_Assert(m_destinationImage, "Not initialized with destination Image\n");
        DeviceCopyImageDescriptor descriptor;
        descriptor.m_sourceImage = DeviceOf(m_sourceImage, deviceIndex);
        descriptor.m_sourceSubresource = m_sourceSubresource;
        descriptor.m_sourceOrigin = m_sourceOrigin;
        descriptor.m_sourceSize = m_sourceSize;
        descriptor.m_destinationImage = DeviceOf(m_destinationImage, deviceIndex);
        descriptor.m_destinationSubresource = m_destinationSubresource;
        descriptor.m_destinationOrigin = m_destinationOrigin;
        return descriptor;
    }

    DeviceCopyBufferToImageDescriptor CopyBufferToImageDescriptor::GetDeviceCopyBufferToImageDescriptor(int deviceIndex) const
    {
        VQ_Assert(m_sourceBuffer, "Not initialized with source Buffer\n");
        VQ_Assert(m_destinationImage, "Not initialized with destination Image\n");
        DeviceCopyBufferToImageDescriptor descriptor;
        descriptor.m_sourceBuffer = DeviceOf(m_sourceBuffer, deviceIndex);
        descriptor.m_sourceOffset = m_sourceOffset;
        descriptor.m_sourceBytesPerRow = m_sourceBytesPerRow;
        descriptor.m_sourceBytesPerImage = m_sourceBytesPerImage;
        descriptor.m_sourceFormat = m_sourceFormat;
        descriptor.m_sourceSize = m_sourceSize;
        descriptor.m_destinationImage = DeviceOf(m_destinationImage, deviceIndex);
        descriptor.m_destinationSubresource = m_destinationSubresource;
        descriptor.m_destinationOrigin = m_destinationOrigin;
        return descriptor;
    }

    DeviceCopyImageToBufferDescriptor CopyImageToBufferDescriptor::GetDeviceCopyImageToBufferDescriptor(int deviceIndex) const
    {
        VQ_Assert(m_sourceImage, "Not initialized with source Image\n");
        VQ_Assert(m_destinationBuffer, "Not initialized with destination Buffer\n");
        DeviceCopyImageToBufferDescriptor descriptor;
        descriptor.m_sourceImage = DeviceOf(m_sourceImage, deviceIndex);
        descriptor.m_sourceSubresource = m_sourceSubresource;
        descriptor.m_sourceOrigin = m_sourceOrigin;
        descriptor.m_sourceSize = m_sourceSize;
        descriptor.m_destinationBuffer = DeviceOf(m_destinationBuffer, deviceIndex);
        descriptor.m_destinationOffset = m_destinationOffset;
        descriptor.m_destinationBytesPerRow = m_destinationBytesPerRow;
        descriptor.m_destinationBytesPerImage = m_destinationBytesPerImage;
        descriptor.m_destinationFormat = m_destinationFormat;
        return descriptor;
    }

    DeviceCopyQueryToBufferDescriptor CopyQueryToBufferDescriptor::GetDeviceCopyQueryToBufferDescriptor(int deviceIndex) const
    {
        VQ_Assert(m_sourceQueryPool, "Not initialized with source QueryPool\n");
        VQ_Assert(m_destinationBuffer, "Not initialized with destination Buffer\n");
        DeviceCopyQueryToBufferDescriptor descriptor;
        descriptor.m_sourceQueryPool = DeviceOf(m_sourceQueryPool, deviceIndex);
        descriptor.m_firstQuery = m_firstQuery;
        descriptor.m_queryCount = m_queryCount;
        descriptor.m_destinationBuffer = DeviceOf(m_destinationBuffer, deviceIndex);
        descriptor.m_destinationOffset = m_destinationOffset;
        descriptor.m_destinationStride = m_destinationStride;
        return descriptor;
    }

    DeviceCopyItem CopyItem::GetDeviceCopyItem(int deviceIndex) const
    {
        switch (m_type)
        {
        case CopyItemType::Buffer:
            return DeviceCopyItem(m_buffer.GetDeviceCopyBufferDescriptor(deviceIndex));
        case CopyItemType::Image:
            return DeviceCopyItem(m_image.GetDeviceCopyImageDescriptor(deviceIndex));
        case CopyItemType::BufferToImage:
            return DeviceCopyItem(m_bufferToImage.GetDeviceCopyBufferToImageDescriptor(deviceIndex));
        case CopyItemType::ImageToBuffer:
            return DeviceCopyItem(m_imageToBuffer.GetDeviceCopyImageToBufferDescriptor(deviceIndex));
        case CopyItemType::QueryToBuffer:
            return DeviceCopyItem(m_queryToBuffer.GetDeviceCopyQueryToBufferDescriptor(deviceIndex));
        case CopyItemType::Invalid:
            break;
        }
        return DeviceCopyItem();
    }
} // namespace VQ::RHI
