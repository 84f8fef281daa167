#pragma once
// Copies between multi-device buffers, images and query pools, as the copy
// pass and the attachment readback describe them. Before a command list of
// one device records a copy, the descriptor is turned into its device form,
// which points at that device's objects; placement values are copied
// unchanged. An unset source or destination is an assertion and gives a null
// pointer in the device form; a multi-device object without an object for the
// device reports that and gives null too. The descriptors take no references.

#include <Lumora/RHI/DeviceCopyItem.h>

namespace VQ::RHI
{
    class Buffer;
    class Image;
    class QueryPool;

    struct CopyBufferDescriptor
    {
        DeviceCopyBufferDescriptor GetDeviceCopyBufferDescriptor(int deviceIndex) const;

        const Buffer* m_sourceBuffer = nullptr;
        uint32_t m_sourceOffset = 0;
        const Buffer* m_destinationBuffer = nullptr;
        uint32_t m_destinationOffset = 0;
        uint32_t m_size = 0;
    };

    struct CopyImageDescriptor
    {
        DeviceCopyImageDescriptor GetDeviceCopyImageDescriptor(int deviceIndex) const;

        const Image* m_sourceImage = nullptr;
        ImageSubresource m_sourceSubresource;
        Origin m_sourceOrigin;
        Size m_sourceSize;
        const Image* m_destinationImage = nullptr;
        ImageSubresource m_destinationSubresource;
        Origin m_destinationOrigin;
    };

    struct CopyBufferToImageDescriptor
    {
        DeviceCopyBufferToImageDescriptor GetDeviceCopyBufferToImageDescriptor(int deviceIndex) const;

        const Buffer* m_sourceBuffer = nullptr;
        uint32_t m_sourceOffset = 0;
        uint32_t m_sourceBytesPerRow = 0;
        uint32_t m_sourceBytesPerImage = 0;
        Format m_sourceFormat = Format::Unknown;
        Size m_sourceSize;
        const Image* m_destinationImage = nullptr;
        ImageSubresource m_destinationSubresource;
        Origin m_destinationOrigin;
    };

    struct CopyImageToBufferDescriptor
    {
        DeviceCopyImageToBufferDescriptor GetDeviceCopyImageToBufferDescriptor(int deviceIndex) const;

        const Image* m_sourceImage = nullptr;
        ImageSubresource m_sourceSubresource;
        Origin m_sourceOrigin;
        Size m_sourceSize;
        const Buffer* m_destinationBuffer = nullptr;
        uint32_t m_destinationOffset = 0;
        uint32_t m_destinationBytesPerRow = 0;
        uint32_t m_destinationBytesPerImage = 0;
        Format m_destinationFormat = Format::Unknown;
    };

    struct CopyQueryToBufferDescriptor
    {
        DeviceCopyQueryToBufferDescriptor GetDeviceCopyQueryToBufferDescriptor(int deviceIndex) const;

        const QueryPool* m_sourceQueryPool = nullptr;
        uint32_t m_firstQuery = 0;
        uint32_t m_queryCount = 0;
        const Buffer* m_destinationBuffer = nullptr;
        uint32_t m_destinationOffset = 0;
        uint32_t m_destinationStride = 0;
    };

    //! One copy between multi-device objects. An item that no one filled has the type Invalid and is not recorded.
    struct CopyItem
    {
        CopyItem() = default;
        explicit CopyItem(const CopyBufferDescriptor& descriptor) : m_type(CopyItemType::Buffer), m_buffer(descriptor) {}
        explicit CopyItem(const CopyImageDescriptor& descriptor) : m_type(CopyItemType::Image), m_image(descriptor) {}
        explicit CopyItem(const CopyBufferToImageDescriptor& descriptor) : m_type(CopyItemType::BufferToImage), m_bufferToImage(descriptor) {}
        explicit CopyItem(const CopyImageToBufferDescriptor& descriptor) : m_type(CopyItemType::ImageToBuffer), m_imageToBuffer(descriptor) {}
        explicit CopyItem(const CopyQueryToBufferDescriptor& descriptor) : m_type(CopyItemType::QueryToBuffer), m_queryToBuffer(descriptor) {}

        //! The descriptor of the item's type in the form of one device; Invalid stays Invalid.
        DeviceCopyItem GetDeviceCopyItem(int deviceIndex) const;

        CopyItemType m_type = CopyItemType::Invalid;
        CopyBufferDescriptor m_buffer;
        CopyImageDescriptor m_image;
        CopyBufferToImageDescriptor m_bufferToImage;
        CopyImageToBufferDescriptor m_imageToBuffer;
        CopyQueryToBufferDescriptor m_queryToBuffer;
        //! Where the producer that filled the item places it among its scope's items; -1 when it does not say.
        //! Only the producer reads it: the device form does not carry it.
        int32_t m_submitIndex = -1;
    };
} // namespace VQ::RHI
