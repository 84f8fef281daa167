/*
 * Ties a buffer view to a scope's use of a frame attachment, and hands the base class's attachment
 * back under its buffer type.
 */
#include <Lumora/RHI/BufferFrameAttachment.h>
#include <Lumora/RHI/BufferScopeAttachment.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    BufferScopeAttachment::BufferScopeAttachment(Scope& scope, FrameAttachment& frameAttachment, ScopeAttachmentUsage usage,
        ScopeAttachmentAccess access, ScopeAttachmentStage stage, const BufferScopeAttachmentDescriptor& descriptor)
        : ScopeAttachment(scope, frameAttachment, usage, access, stage)
        , m_descriptor(descriptor)
    {
        const BufferViewDescriptor& view = descriptor.m_bufferViewDescriptor;
        // Zero in either field fails: 16-byte elements with a count of 0 cover no bytes.
        VQ_Assert(view.m_elementSize != 0 && view.m_elementCount != 0, "Invalid buffer view for attachment.");
        ValidateClear(descriptor.m_loadStoreAction, false);
    }

    // In both overloads static_cast checks nothing at run time, so the FrameAttachment given to
    // the constructor must really be a BufferFrameAttachment.
    BufferFrameAttachment& BufferScopeAttachment::GetFrameAttachment()
    {
        return static_cast<BufferFrameAttachment&>(ScopeAttachment::GetFrameAttachment());
    }

    const BufferFrameAttachment& BufferScopeAttachment::GetFrameAttachment() const
    {
        return static_cast<const BufferFrameAttachment&>(ScopeAttachment::GetFrameAttachment());
    }
} // namespace VQ::RHI
