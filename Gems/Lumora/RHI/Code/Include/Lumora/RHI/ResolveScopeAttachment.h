#pragma once
// The target of a multisample resolve in a scope: an image use that writes by
// copy, whatever the descriptor's load actions, naming the attachment it
// resolves.

#include <Lumora/RHI/ImageScopeAttachment.h>

#include <VqCore/Memory/PoolAllocator.h>

namespace VQ::RHI
{
    class ResolveScopeAttachment final : public ImageScopeAttachment
    {
    public:
        VQ_RTTI(ResolveScopeAttachment, "{B06C4E28-3A91-4D7F-9E52-1F8C6A0D3B79}", ImageScopeAttachment);
        VQ_CLASS_ALLOCATOR(ResolveScopeAttachment, VQ::PoolAllocator)

        ResolveScopeAttachment(Scope& scope, FrameAttachment& frameAttachment, const ResolveScopeAttachmentDescriptor& descriptor);

        const ResolveScopeAttachmentDescriptor& GetDescriptor() const { return m_resolveDescriptor; }

    private:
        ResolveScopeAttachmentDescriptor m_resolveDescriptor;
    };
} // namespace VQ::RHI
