/*
 * Builds the scope attachment for a resolve: the image base is fixed to Resolve usage, Write
 * access and the Copy stage, and the resolve descriptor is kept beside it.
 */
#include <Lumora/RHI/ResolveScopeAttachment.h>

namespace VQ::RHI
{
    ResolveScopeAttachment::ResolveScopeAttachment(
        Scope& scope, FrameAttachment& frameAttachment, const ResolveScopeAttachmentDescriptor& descriptor)
        : ImageScopeAttachment(scope, frameAttachment, ScopeAttachmentUsage::Resolve, ScopeAttachmentAccess::Write,
              ScopeAttachmentStage::Copy, descriptor)
        , m_resolveDescriptor(descriptor)
    {
    }
} // namespace VQ::RHI
