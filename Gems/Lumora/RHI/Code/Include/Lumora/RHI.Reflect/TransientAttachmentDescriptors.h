#pragma once
// Requests for transient attachments: buffers and images that live for part
// of one frame in an aliased heap. The pool keys its caches on these hashes,
// which cover the attachment id's name hash (not its text) and the resource
// descriptor, and for images the queue classes and the optimised clear value.

#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/ClearValue.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

#include <VqCore/Name/Name.h>

namespace VQ::RHI
{
    using AttachmentId = VQ::Name;

    struct TransientBufferDescriptor
    {
        TransientBufferDescriptor() = default;
        TransientBufferDescriptor(const AttachmentId& attachmentId, const BufferDescriptor& bufferDescriptor);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        AttachmentId m_attachmentId;
        BufferDescriptor m_bufferDescriptor;
    };

    struct TransientImageDescriptor
    {
        TransientImageDescriptor() = default;
        //! The clear value is referenced, not copied: the caller keeps it alive while the descriptor is used.
        TransientImageDescriptor(const AttachmentId& attachmentId, const ImageDescriptor& imageDescriptor,
            HardwareQueueClassMask supportedQueueMask, const ClearValue* optimizedClearValue);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        AttachmentId m_attachmentId;
        ImageDescriptor m_imageDescriptor;
        HardwareQueueClassMask m_supportedQueueMask = HardwareQueueClassMask::Graphics;
        const ClearValue* m_optimizedClearValue = nullptr;
    };
} // namespace VQ::RHI
