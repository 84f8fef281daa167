/*
 * Resolves attachment ids to views and resources for one scope by querying the attachment database
 * with the stored scope id. The overloads that take an id find a scope attachment and pass it to
 * the pointer overload, which casts it to the buffer or image kind and reads its view. GetBuffer
 * and GetImage go one step further, from the view to its resource. FrameGraphCompiler sets these
 * views before it compiles the scopes, and a failed lookup ends in null or zero.
 */
#include <Lumora/RHI/FrameGraphCompileContext.h>

namespace VQ::RHI
{
    FrameGraphCompileContext::FrameGraphCompileContext(const FrameGraphAttachmentDatabase& attachmentDatabase, const ScopeId& scopeId)
        : m_scopeId(scopeId)
        , m_attachmentDatabase(attachmentDatabase)
    {
    }

    size_t FrameGraphCompileContext::GetScopeAttachmentCount(const AttachmentId& attachmentId) const
    {
        const VQStd::vector<ScopeAttachment*>* list = m_attachmentDatabase.FindScopeAttachmentList(m_scopeId, attachmentId);
        return list != nullptr ? list->size() : 0;
    }

    const BufferView* FrameGraphCompileContext::GetBufferView(const ScopeAttachment* scopeAttachment) const
    {
        // The cast doubles as a type test: an image attachment asked for as a buffer gives null,
        // not a wrong view.
        const auto* bufferUse = RttiCast<const BufferScopeAttachment>(scopeAttachment);
        return bufferUse != nullptr ? bufferUse->GetBufferView() : nullptr;
    }

    const BufferView* FrameGraphCompileContext::GetBufferView(const AttachmentId& attachmentId) const
    {
        return GetBufferView(m_attachmentDatabase.FindScopeAttachment(m_scopeId, attachmentId));
    }

    const BufferView* FrameGraphCompileContext::GetBufferView(const AttachmentId& attachmentId, ScopeAttachmentUsage usage) const
    {
        return GetBufferView(m_attachmentDatabase.FindScopeAttachment(m_scopeId, attachmentId, usage));
    }

    const Buffer* FrameGraphCompileContext::GetBuffer(const AttachmentId& attachmentId) const
    {
        const BufferView* view = GetBufferView(attachmentId);
        // The downcast is unchecked and relies on a buffer view's resource being a Buffer.
        return view != nullptr ? static_cast<const Buffer*>(&view->GetResource()) : nullptr;
    }

    const ImageView* FrameGraphCompileContext::GetImageView(const ScopeAttachment* scopeAttachment) const
    {
        const auto* imageUse = RttiCast<const ImageScopeAttachment>(scopeAttachment);
        return imageUse != nullptr ? imageUse->GetImageView() : nullptr;
    }

    const ImageView* FrameGraphCompileContext::GetImageView(const AttachmentId& attachmentId) const
    {
        return GetImageView(m_attachmentDatabase.FindScopeAttachment(m_scopeId, attachmentId));
    }

    const ImageView* FrameGraphCompileContext::GetImageView(
        const AttachmentId& attachmentId, const ImageViewDescriptor& viewDescriptor, ScopeAttachmentUsage usage) const
    {
        // Descriptor and usage narrow the lookup itself; the view returned is the one set on the
        // use that was found.
        return GetImageView(m_attachmentDatabase.FindScopeAttachment(m_scopeId, attachmentId, viewDescriptor, usage));
    }

    const Image* FrameGraphCompileContext::GetImage(const AttachmentId& attachmentId) const
    {
        const ImageView* view = GetImageView(attachmentId);
        return view != nullptr ? static_cast<const Image*>(&view->GetResource()) : nullptr;
    }
} // namespace VQ::RHI
