/*
 * Narrows the generic frame attachment to buffers: the base class hands out the resource and the
 * first and last use per device, and the accessors cast these to the buffer types. The casts are
 * unchecked, so the resource has to be a Buffer and its uses BufferScopeAttachment objects. Only
 * the descriptor is held here.
 */
#pragma once
// A buffer used by the scopes of one frame: imported (with its buffer) or
// transient (its buffer made per device by the frame-graph compiler).

#include <Lumora/RHI/Buffer.h>
#include <Lumora/RHI/BufferScopeAttachment.h>
#include <Lumora/RHI/FrameAttachment.h>
#include <Lumora/RHI.Reflect/TransientAttachmentDescriptors.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ::RHI
{
    class BufferFrameAttachment final : public FrameAttachment
    {
    public:
        VQ_RTTI(BufferFrameAttachment, "{2E6463F2-AB93-46C4-AD3C-30C3DD0B7151}", FrameAttachment);
        VQ_CLASS_ALLOCATOR(BufferFrameAttachment, VQ::SystemAllocator)

        BufferFrameAttachment(const AttachmentId& attachmentId, Ptr<Buffer> buffer);
        explicit BufferFrameAttachment(const TransientBufferDescriptor& descriptor);

        // Reads the attachment's own copy and does not go through GetBuffer(), so it needs no
        // buffer to exist yet.
        const BufferDescriptor& GetBufferDescriptor() const { return m_bufferDescriptor; }
        // A null resource stays null through the cast.
        Buffer* GetBuffer() { return static_cast<Buffer*>(GetResource()); }
        const Buffer* GetBuffer() const { return static_cast<const Buffer*>(GetResource()); }

        BufferScopeAttachment* GetFirstScopeAttachment(int deviceIndex)
        {
            // The qualifier is needed: this method hides the base one, and an unqualified call
            // would recurse without end.
            return static_cast<BufferScopeAttachment*>(FrameAttachment::GetFirstScopeAttachment(deviceIndex));
        }
        const BufferScopeAttachment* GetFirstScopeAttachment(int deviceIndex) const
        {
            return static_cast<const BufferScopeAttachment*>(FrameAttachment::GetFirstScopeAttachment(deviceIndex));
        }
        BufferScopeAttachment* GetLastScopeAttachment(int deviceIndex)
        {
            return static_cast<BufferScopeAttachment*>(FrameAttachment::GetLastScopeAttachment(deviceIndex));
        }
        const BufferScopeAttachment* GetLastScopeAttachment(int deviceIndex) const
        {
            return static_cast<const BufferScopeAttachment*>(FrameAttachment::GetLastScopeAttachment(deviceIndex));
        }

    private:
        BufferDescriptor m_bufferDescriptor;
    };
} // namespace VQ::RHI
