/*
 * Ties an image to one scope: the constructor has the load-store action validated, the getters
 * hand back the base's frame attachment as its image type, and a render target can be asked
 * whether its scope resolves it.
 */
#include <Lumora/RHI/ImageFrameAttachment.h>
#include <Lumora/RHI/ImageScopeAttachment.h>
#include <Lumora/RHI/ResolveScopeAttachment.h>
#include <Lumora/RHI/Scope.h>

namespace VQ::RHI
{
    ImageScopeAttachment::ImageScopeAttachment(Scope& scope, FrameAttachment& frameAttachment, ScopeAttachmentUsage usage,
        ScopeAttachmentAccess access, ScopeAttachmentStage stage, const ImageScopeAttachmentDescriptor& descriptor)
        : ScopeAttachment(scope, frameAttachment, usage, access, stage)
        , m_descriptor(descriptor)
    {
        ValidateClear(descriptor.m_loadStoreAction, true);
    }

    // The cast is unchecked and the constructor accepts the base type, so whoever creates this
    // object must pass an ImageFrameAttachment.
    ImageFrameAttachment& ImageScopeAttachment::GetFrameAttachment()
    {
        return static_cast<ImageFrameAttachment&>(ScopeAttachment::GetFrameAttachment());
    }

    const ImageFrameAttachment& ImageScopeAttachment::GetFrameAttachment() const
    {
        return static_cast<const ImageFrameAttachment&>(ScopeAttachment::GetFrameAttachment());
    }

    bool ImageScopeAttachment::IsBeingResolved() const
    {
        if (GetUsage() != ScopeAttachmentUsage::RenderTarget)
        {
            return false;
        }
        // Matching is by attachment id within this scope alone; a resolve made in another scope is
        // not seen.
        for (const ResolveScopeAttachment* resolve : GetScope().GetResolveAttachments())
        {
            if (resolve->GetDescriptor().m_resolveAttachmentId == m_descriptor.m_attachmentId)
            {
                return true;
            }
        }
        return false;
    }
} // namespace VQ::RHI
