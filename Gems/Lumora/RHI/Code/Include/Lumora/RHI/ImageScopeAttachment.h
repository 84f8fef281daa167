#pragma once
// A scope's use of an image frame attachment, with the view it is declared
// with. A read-only use that clears (colour or stencil) is reported; the use
// is made either way.

#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI/ScopeAttachment.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ::RHI
{
    class ImageFrameAttachment;

    class ImageScopeAttachment : public ScopeAttachment
    {
        friend class FrameGraphCompiler;

    public:
        VQ_RTTI(ImageScopeAttachment, "{4E9D1B73-6C25-4F0A-B8E3-2D7A5C9F0B14}", ScopeAttachment);
        VQ_CLASS_ALLOCATOR(ImageScopeAttachment, VQ::SystemAllocator)

        ImageScopeAttachment(Scope& scope, FrameAttachment& frameAttachment, ScopeAttachmentUsage usage, ScopeAttachmentAccess access,
            ScopeAttachmentStage stage, const ImageScopeAttachmentDescriptor& descriptor);

        const ImageScopeAttachmentDescriptor& GetDescriptor() const { return m_descriptor; }
        const ScopeAttachmentDescriptor& GetScopeAttachmentDescriptor() const override { return m_descriptor; }

        ImageFrameAttachment& GetFrameAttachment();
        const ImageFrameAttachment& GetFrameAttachment() const;
        ImageScopeAttachment* GetPrevious() { return static_cast<ImageScopeAttachment*>(ScopeAttachment::GetPrevious()); }
        const ImageScopeAttachment* GetPrevious() const { return static_cast<const ImageScopeAttachment*>(ScopeAttachment::GetPrevious()); }
        ImageScopeAttachment* GetNext() { return static_cast<ImageScopeAttachment*>(ScopeAttachment::GetNext()); }
        const ImageScopeAttachment* GetNext() const { return static_cast<const ImageScopeAttachment*>(ScopeAttachment::GetNext()); }

        const ImageView* GetImageView() const { return static_cast<const ImageView*>(GetResourceView()); }
        void SetImageView(ConstPtr<ImageView> view) { SetResourceView(ConstPtr<ResourceView>(view.get())); }

        //! A render target that a resolve use of the same scope resolves.
        bool IsBeingResolved() const;

    private:
        ImageScopeAttachmentDescriptor m_descriptor;
    };
} // namespace VQ::RHI
