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
} // namespace VQ::RHI
