/*
 * Describes an image used as a frame attachment, either imported as an existing resource or
 * transient and known by its descriptor alone.
 */
#include <Lumora/RHI/ImageFrameAttachment.h>

namespace VQ::RHI
{
    ImageFrameAttachment::ImageFrameAttachment(const AttachmentId& attachmentId, Ptr<Image> image)
        : FrameAttachment(attachmentId, HardwareQueueClassMask::All, AttachmentLifetimeType::Imported)
        , m_imageDescriptor(image ? image->GetDescriptor() : ImageDescriptor())
    {
        SetResource(Ptr<Resource>(image.get()), -1);
    }

    ImageFrameAttachment::ImageFrameAttachment(const TransientImageDescriptor& descriptor)
        : FrameAttachment(descriptor.m_attachmentId, descriptor.m_supportedQueueMask, AttachmentLifetimeType::Transient)
        , m_imageDescriptor(descriptor.m_imageDescriptor)
    {
        if (descriptor.m_optimizedClearValue != nullptr)
        {
            // The descriptor only points to the clear value, so it is copied and need not outlive
            // this constructor.
            m_hasOptimizedClearValue = true;
            m_optimizedClearValue = *descriptor.m_optimizedClearValue;
        }
    }

    ClearValue ImageFrameAttachment::GetOptimizedClearValue(int deviceIndex) const
    {
        if (m_hasOptimizedClearValue)
        {
            return m_optimizedClearValue;
        }
        // Without an explicit value, the first use on this device that clears colour or stencil
        // decides; later clears with other values are not looked at. If no use clears, a default
        // value is returned.
        for (const ImageScopeAttachment* use = GetFirstScopeAttachment(deviceIndex); use != nullptr; use = use->GetNext())
        {
            const AttachmentLoadStoreAction& action = use->GetDescriptor().m_loadStoreAction;
            if (action.m_loadAction == AttachmentLoadAction::Clear || action.m_loadActionStencil == AttachmentLoadAction::Clear)
            {
                return action.m_clearValue;
            }
        }
        return ClearValue();
    }
} // namespace VQ::RHI
