#pragma once
// What a scope producer sees of the frame's attachments while it compiles its
// resources: for one scope, the buffers, images and views it uses under an
// attachment id. Views exist once the frame-graph compiler has made them.
// Lives for one call and is not kept.

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>

namespace VQ::RHI
{
    class FrameGraphCompileContext
    {
    public:
        FrameGraphCompileContext(const FrameGraphAttachmentDatabase& attachmentDatabase, const ScopeId& scopeId);

        const ScopeId& GetScopeId() const { return m_scopeId; }
        bool IsAttachmentValid(const AttachmentId& attachmentId) const { return m_attachmentDatabase.IsAttachmentValid(attachmentId); }
        //! The number of uses of the attachment by the scope.
        size_t GetScopeAttachmentCount(const AttachmentId& attachmentId) const;

        //! Null without a buffer use or before its view exists.
        const BufferView* GetBufferView(const ScopeAttachment* scopeAttachment) const;
        const BufferView* GetBufferView(const AttachmentId& attachmentId) const;
        const BufferView* GetBufferView(const AttachmentId& attachmentId, ScopeAttachmentUsage usage) const;
        const Buffer* GetBuffer(const AttachmentId& attachmentId) const;

        const ImageView* GetImageView(const ScopeAttachment* scopeAttachment) const;
        const ImageView* GetImageView(const AttachmentId& attachmentId) const;
        const ImageView* GetImageView(const AttachmentId& attachmentId, const ImageViewDescriptor& viewDescriptor, ScopeAttachmentUsage usage) const;
        const Image* GetImage(const AttachmentId& attachmentId) const;

        BufferDescriptor GetBufferDescriptor(const AttachmentId& attachmentId) const { return m_attachmentDatabase.GetBufferDescriptor(attachmentId); }
        ImageDescriptor GetImageDescriptor(const AttachmentId& attachmentId) const { return m_attachmentDatabase.GetImageDescriptor(attachmentId); }

    private:
        ScopeId m_scopeId;
        const FrameGraphAttachmentDatabase& m_attachmentDatabase;
    };
} // namespace VQ::RHI
