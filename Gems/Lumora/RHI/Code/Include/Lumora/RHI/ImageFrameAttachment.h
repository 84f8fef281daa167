#pragma once
// An image used by the scopes of one frame: imported (with its image) or
// transient (its image made per device by the frame-graph compiler, created
// with the clear value it is best cleared with).

#include <Lumora/RHI/FrameAttachment.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImageScopeAttachment.h>
#include <Lumora/RHI.Reflect/ClearValue.h>
#include <Lumora/RHI.Reflect/TransientAttachmentDescriptors.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ::RHI
{
    class ImageFrameAttachment : public FrameAttachment
    {
    public:
        VQ_RTTI(ImageFrameAttachment, "{F620A6ED-C33A-4487-9BF7-12F652B8B1E3}", FrameAttachment);
        VQ_CLASS_ALLOCATOR(ImageFrameAttachment, VQ::SystemAllocator)

        ImageFrameAttachment(const AttachmentId& attachmentId, Ptr<Image> image);
        explicit ImageFrameAttachment(const TransientImageDescriptor& descriptor);

        const ImageDescriptor& GetImageDescriptor() const { return m_imageDescriptor; }
        Image* GetImage() { return static_cast<Image*>(GetResource()); }
        const Image* GetImage() const { return static_cast<const Image*>(GetResource()); }

        //! The transient descriptor's clear value, else that of the first use on
        //! the device that clears (colour or stencil), else the default.
        ClearValue GetOptimizedClearValue(int deviceIndex) const;

        ImageScopeAttachment* GetFirstScopeAttachment(int deviceIndex)
        {
            return static_cast<ImageScopeAttachment*>(FrameAttachment::GetFirstScopeAttachment(deviceIndex));
        }
        const ImageScopeAttachment* GetFirstScopeAttachment(int deviceIndex) const
        {
            return static_cast<const ImageScopeAttachment*>(FrameAttachment::GetFirstScopeAttachment(deviceIndex));
        }
        ImageScopeAttachment* GetLastScopeAttachment(int deviceIndex)
        {
            return static_cast<ImageScopeAttachment*>(FrameAttachment::GetLastScopeAttachment(deviceIndex));
        }
        const ImageScopeAttachment* GetLastScopeAttachment(int deviceIndex) const
        {
            return static_cast<const ImageScopeAttachment*>(FrameAttachment::GetLastScopeAttachment(deviceIndex));
        }

    private:
        ImageDescriptor m_imageDescriptor;
        bool m_hasOptimizedClearValue = false;
        ClearValue m_optimizedClearValue;
    };
} // namespace VQ::RHI
