#pragma once
// A buffer or an image descriptor together with a view of it, so that a pass
// describes an attachment of either kind with one value. The two pairs share
// storage; the whole record is zero-filled first, because the hash reads all
// of its bytes. Not stored.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>

namespace VQ::RHI
{
    struct UnifiedAttachmentDescriptor
    {
        //! Uninitialised.
        UnifiedAttachmentDescriptor();
        //! The buffer with a view of all-zero fields.
        UnifiedAttachmentDescriptor(const BufferDescriptor& bufferDescriptor);
        UnifiedAttachmentDescriptor(const BufferDescriptor& bufferDescriptor, const BufferViewDescriptor& bufferViewDescriptor);
        //! The image with a view of every slice in its own format.
        UnifiedAttachmentDescriptor(const ImageDescriptor& imageDescriptor);
        UnifiedAttachmentDescriptor(const ImageDescriptor& imageDescriptor, const ImageViewDescriptor& imageViewDescriptor);
        UnifiedAttachmentDescriptor(const UnifiedAttachmentDescriptor& other);
        UnifiedAttachmentDescriptor& operator=(const UnifiedAttachmentDescriptor& other);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        AttachmentType m_type = AttachmentType::Uninitialized;
        // Each descriptor starts 8 bytes in; each view follows the larger of the two descriptors.
        union
        {
            BufferDescriptor m_bufferDescriptor;
            ImageDescriptor m_imageDescriptor;
        };
        union
        {
            BufferViewDescriptor m_bufferViewDescriptor;
            ImageViewDescriptor m_imageViewDescriptor;
        };
    };
    static_assert(sizeof(UnifiedAttachmentDescriptor) == 120, "the hash reads the record's bytes");
} // namespace VQ::RHI
