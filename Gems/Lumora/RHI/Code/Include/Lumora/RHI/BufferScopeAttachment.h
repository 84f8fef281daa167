/*
 * Ties one use to a typed view and to the uses before and after it. Links, view and frame
 * attachment are kept by the base class; the methods here cast them without a check, so a buffer
 * use may only be linked to other buffer uses and given a BufferView.
 */
#pragma once
// A scope's use of a buffer frame attachment, with the view it is declared
// with. A view of no elements is asserted, a read-only clear reported; the use
// is made either way.

#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/ScopeAttachment.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ::RHI
{
    // Declared only, because that class's header includes this one; GetFrameAttachment() would
    // need the full type to downcast and so has no inline body.
    class BufferFrameAttachment;

    class BufferScopeAttachment final : public ScopeAttachment
    {
        friend class FrameGraphCompiler;

    public:
        VQ_RTTI(BufferScopeAttachment, "{8A3F5C27-1D6E-4B90-A2C4-7E9B0D3F1A56}", ScopeAttachment);
        VQ_CLASS_ALLOCATOR(BufferScopeAttachment, VQ::SystemAllocator)

        BufferScopeAttachment(Scope& scope, FrameAttachment& frameAttachment, ScopeAttachmentUsage usage, ScopeAttachmentAccess access,
            ScopeAttachmentStage stage, const BufferScopeAttachmentDescriptor& descriptor);

        const BufferScopeAttachmentDescriptor& GetDescriptor() const { return m_descriptor; }
        // Refers to the same member as GetDescriptor(), so nothing is sliced and the reference
        // lives as long as this attachment.
        const ScopeAttachmentDescriptor& GetScopeAttachmentDescriptor() const override { return m_descriptor; }

        BufferFrameAttachment& GetFrameAttachment();
        const BufferFrameAttachment& GetFrameAttachment() const;
        BufferScopeAttachment* GetPrevious() { return static_cast<BufferScopeAttachment*>(ScopeAttachment::GetPrevious()); }
        const BufferScopeAttachment* GetPrevious() const { return static_cast<const BufferScopeAttachment*>(ScopeAttachment::GetPrevious()); }
        BufferScopeAttachment* GetNext() { return static_cast<BufferScopeAttachment*>(ScopeAttachment::GetNext()); }
        const BufferScopeAttachment* GetNext() const { return static_cast<const BufferScopeAttachment*>(ScopeAttachment::GetNext()); }

        const BufferView* GetBufferView() const { return static_cast<const BufferView*>(GetResourceView()); }
        // The by-value parameter holds the view while its raw pointer is wrapped again as the base
        // type.
        void SetBufferView(ConstPtr<BufferView> view) { SetResourceView(ConstPtr<ResourceView>(view.get())); }

    private:
        BufferScopeAttachmentDescriptor m_descriptor;
    };
} // namespace VQ::RHI
