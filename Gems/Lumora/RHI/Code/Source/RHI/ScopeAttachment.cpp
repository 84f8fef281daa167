/*
 * Ties a frame attachment to a scope together with its usage, access and stage, and checks clear
 * actions against that access.
 */
#include <Lumora/RHI/ScopeAttachment.h>
#include <Lumora/RHI/SwapChainFrameAttachment.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    // Both references are kept as plain pointers, so the scope and the frame attachment must
    // outlive this object.
    ScopeAttachment::ScopeAttachment(Scope& scope, FrameAttachment& frameAttachment, ScopeAttachmentUsage usage,
        ScopeAttachmentAccess access, ScopeAttachmentStage stage)
        : m_scope(&scope)
        , m_frameAttachment(&frameAttachment)
        , m_usage(usage)
        , m_access(access)
        , m_stage(stage)
        , m_isSwapChainAttachment(RttiCast<SwapChainFrameAttachment>(&frameAttachment) != nullptr)
    {
    }

    ScopeAttachment::~ScopeAttachment() = default;

    const char* ScopeAttachment::GetTypeName() const
    {
        return ToString(m_usage, m_access);
    }

    void ScopeAttachment::ValidateClear(const AttachmentLoadStoreAction& action, bool checkStencil) const
    {
        // The stencil action counts only on request: a read-only attachment that clears just its
        // stencil is reported with checkStencil set and passes without it.
        const bool clears = action.m_loadAction == AttachmentLoadAction::Clear ||
            (checkStencil && action.m_loadActionStencil == AttachmentLoadAction::Clear);
        VQ_Error("FrameScheduler", CheckBitsAny(m_access, ScopeAttachmentAccess::Write) || !clears,
            "Attempting to clear an attachment that is read-only");
    }
} // namespace VQ::RHI
