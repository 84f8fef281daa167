/*
 * Describes a buffer to the frame either as imported, with an existing resource attached, or as
 * transient, from a descriptor alone.
 */
#include <Lumora/RHI/BufferFrameAttachment.h>

namespace VQ::RHI
{
    // A null buffer is not dereferenced: the descriptor falls back to a default one.
    BufferFrameAttachment::BufferFrameAttachment(const AttachmentId& attachmentId, Ptr<Buffer> buffer)
        : FrameAttachment(attachmentId, HardwareQueueClassMask::All, AttachmentLifetimeType::Imported)
        , m_bufferDescriptor(buffer ? buffer->GetDescriptor() : BufferDescriptor())
    {
        SetResource(Ptr<Resource>(buffer.get()), -1);
    }

    BufferFrameAttachment::BufferFrameAttachment(const TransientBufferDescriptor& descriptor)
        : FrameAttachment(descriptor.m_attachmentId, HardwareQueueClassMask::All, AttachmentLifetimeType::Transient)
        , m_bufferDescriptor(descriptor.m_bufferDescriptor)
    {
    }
} // namespace VQ::RHI
