#pragma once
// The copies a command list of one device records: between that device's
// buffers, images and query pools. The descriptors point at device objects
// owned elsewhere and take no references; they live only while a copy is
// recorded.

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/Origin.h>
#include <Lumora/RHI.Reflect/Size.h>

#include <cstdint>

namespace VQ::RHI
{
    class DeviceBuffer;
    class DeviceImage;
    class DeviceQueryPool;

    struct DeviceCopyBufferDescriptor
    {
        const DeviceBuffer* m_sourceBuffer = nullptr;
        uint32_t m_sourceOffset = 0;
        const DeviceBuffer* m_destinationBuffer = nullptr;
        uint32_t m_destinationOffset = 0;
        uint32_t m_size = 0;
    };

    struct DeviceCopyImageDescriptor
    {
        const DeviceImage* m_sourceImage = nullptr;
        ImageSubresource m_sourceSubresource;
        Origin m_sourceOrigin;
        Size m_sourceSize;
        const DeviceImage* m_destinationImage = nullptr;
        ImageSubresource m_destinationSubresource;
        Origin m_destinationOrigin;
    };

    struct DeviceCopyBufferToImageDescriptor
    {
        const DeviceBuffer* m_sourceBuffer = nullptr;
        uint32_t m_sourceOffset = 0;
        uint32_t m_sourceBytesPerRow = 0;
        uint32_t m_sourceBytesPerImage = 0;
        Format m_sourceFormat = Format::Unknown;
        Size m_sourceSize;
        const DeviceImage* m_destinationImage = nullptr;
        ImageSubresource m_destinationSubresource;
        Origin m_destinationOrigin;
    };

    struct DeviceCopyImageToBufferDescriptor
    {
        const DeviceImage* m_sourceImage = nullptr;
        ImageSubresource m_sourceSubresource;
        Origin m_sourceOrigin;
        Size m_sourceSize;
        const DeviceBuffer* m_destinationBuffer = nullptr;
        uint32_t m_destinationOffset = 0;
        uint32_t m_destinationBytesPerRow = 0;
        uint32_t m_destinationBytesPerImage = 0;
        Format m_destinationFormat = Format::Unknown;
    };

    //! The query range and the two destination values mean what the query code gives them; they are only carried.
    struct DeviceCopyQueryToBufferDescriptor
    {
        const DeviceQueryPool* m_sourceQueryPool = nullptr;
        uint32_t m_firstQuery = 0;
        uint32_t m_queryCount = 0;
        const DeviceBuffer* m_destinationBuffer = nullptr;
        uint32_t m_destinationOffset = 0;
        uint32_t m_destinationStride = 0;
    };

    enum class CopyItemType : uint32_t
    {
        Buffer = 0,
        Image,
        BufferToImage,
        ImageToBuffer,
        QueryToBuffer,
        Invalid
    };

    //! One copy as a command list of one device records it: the type says which descriptor is meant.
    struct DeviceCopyItem
    {
        DeviceCopyItem() = default;
        explicit DeviceCopyItem(const DeviceCopyBufferDescriptor& descriptor) : m_type(CopyItemType::Buffer), m_buffer(descriptor) {}
        explicit DeviceCopyItem(const DeviceCopyImageDescriptor& descriptor) : m_type(CopyItemType::Image), m_image(descriptor) {}
        explicit DeviceCopyItem(const DeviceCopyBufferToImageDescriptor& descriptor)
            : m_type(CopyItemType::BufferToImage), m_bufferToImage(descriptor) {}
        explicit DeviceCopyItem(const DeviceCopyImageToBufferDescriptor& descriptor)
            : m_type(CopyItemType::ImageToBuffer), m_imageToBuffer(descriptor) {}
        explicit DeviceCopyItem(const DeviceCopyQueryToBufferDescriptor& descriptor)
            : m_type(CopyItemType::QueryToBuffer), m_queryToBuffer(descriptor) {}

        CopyItemType m_type = CopyItemType::Invalid;
        DeviceCopyBufferDescriptor m_buffer;
        DeviceCopyImageDescriptor m_image;
        DeviceCopyBufferToImageDescriptor m_bufferToImage;
        DeviceCopyImageToBufferDescriptor m_imageToBuffer;
        DeviceCopyQueryToBufferDescriptor m_queryToBuffer;
    };
} // namespace VQ::RHI
