/*
 * Ties a slot of a pass to the attachment it works on. A binding is made from a slot description;
 * UpdateConnection then picks an attachment from a fallback, a connected binding or the one set
 * directly, and hands it to SetAttachment, which takes or refuses it as a whole. The view in
 * m_unifiedScopeDesc is what these steps share: its type comes from the slot, or else from the
 * first attachment accepted, and later attachments must match it. The list at the end owns the
 * bindings and reuses their storage after a clear.
 */
#include <Lumora/RPI.Public/Pass/PassAttachmentBinding.h>

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Image/Image.h>

#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/RHIUtils.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    PassAttachmentBinding::PassAttachmentBinding() = default;

    PassAttachmentBinding::PassAttachmentBinding(const PassSlot& slot)
        : m_name(slot.m_name)
        , m_shaderInputName(slot.m_shaderInputName)
        , m_slotType(slot.m_slotType)
        , m_scopeAttachmentUsage(slot.m_scopeAttachmentUsage)
        , m_scopeAttachmentStage(slot.m_scopeAttachmentStage)
        , m_shaderInputArrayIndex(slot.m_shaderInputArrayIndex)
    {
        m_shaderImageDimensionsConstant = slot.m_shaderImageDimensionsConstant;
        m_unifiedScopeDesc.m_loadStoreAction = slot.m_loadStoreAction;
        // With both views given, the image view wins. With neither, the type is left for
        // SetAttachment to derive from the attachment.
        if (slot.m_imageViewDesc)
        {
            m_unifiedScopeDesc.SetAsImage(*slot.m_imageViewDesc);
        }
        else if (slot.m_bufferViewDesc)
        {
            m_unifiedScopeDesc.SetAsBuffer(*slot.m_bufferViewDesc);
        }
        // Has to run last: it reads the view type set above, and the slot type and usage through
        // GetAttachmentAccess.
        ValidateDeviceFormats(slot.m_formatFallbacks);
    }

    VQ::RHI::ScopeAttachmentAccess PassAttachmentBinding::GetAttachmentAccess() const
    {
        return VQ::RHI::AdjustAccessBasedOnUsage(RPI::GetAttachmentAccess(m_slotType), m_scopeAttachmentUsage);
    }

    void PassAttachmentBinding::SetAttachment(const Ptr<PassAttachment>& attachment)
    {
        // Null detaches and nothing more: the view, its attachment id and m_originalAttachment
        // stay as they are.
        if (!attachment)
        {
            m_attachment = attachment;
            return;
        }

        // Worked out on a copy: an attachment of the other kind is refused before the binding or the attachment
        // changes, so the binding goes on with what it had and the attachment gains no bind flags from it.
        VQ::RHI::UnifiedScopeAttachmentDescriptor scopeDesc = m_unifiedScopeDesc;
        scopeDesc.m_attachmentId = attachment->GetAttachmentId();
        if (scopeDesc.GetType() == VQ::RHI::AttachmentType::Uninitialized)
        {
            if (attachment->m_lifetime == VQ::RHI::AttachmentLifetimeType::Imported)
            {
                if (!attachment->m_importedResource)
                {
                    VQ_Assert(false, "Imported pass attachment should have the m_importedResource set");
                }
                else if (const Image* image = dynamic_cast<const Image*>(attachment->m_importedResource.get()))
                {
                    VQ::RHI::ImageViewDescriptor viewDescriptor;
                    // An image without a view of its own is bound with a default view descriptor.
                    if (image->GetImageView())
                    {
                        viewDescriptor = image->GetImageView()->GetDescriptor();
                    }
                    scopeDesc.SetAsImage(viewDescriptor);
                }
                else if (const Buffer* buffer = dynamic_cast<const Buffer*>(attachment->m_importedResource.get()))
                {
                    scopeDesc.SetAsBuffer(buffer->GetBufferViewDescriptor());
                }
            }
            else if (attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Image)
            {
                scopeDesc.SetAsImage(attachment->m_descriptor.m_imageViewDescriptor);
            }
            else if (attachment->GetAttachmentType() == VQ::RHI::AttachmentType::Buffer)
            {
                scopeDesc.SetAsBuffer(attachment->m_descriptor.m_bufferViewDescriptor);
            }
        }
        // Also refuses an imported attachment without a resource when the slot gave no view,
        // because the type is then still Uninitialized.
        if (scopeDesc.GetType() != attachment->GetAttachmentType())
        {
            VQ_Error("PassSystem", false, "Attachment must have same type as unified scope descriptor");
            return;
        }

        m_attachment = attachment;
        m_unifiedScopeDesc = scopeDesc;
        attachment->ValidateDeviceFormats({});
        // Called after the members are set, since the attachment is handed this binding and may
        // read its new view.
        attachment->OnAttached(*this);
    }

    void PassAttachmentBinding::SetOriginalAttachment(const Ptr<PassAttachment>& attachment)
    {
        SetAttachment(attachment);
        // Equal pointers mean that SetAttachment accepted it. After a refusal the former original
        // attachment is kept, while null clears both.
        if (m_attachment == attachment)
        {
            m_originalAttachment = attachment;
        }
    }

    // Drops the attachments but leaves m_connectedBinding, m_fallbackBinding and the view
    // untouched.
    void PassAttachmentBinding::Clear()
    {
        m_attachment = nullptr;
        m_originalAttachment = nullptr;
    }

    // Order of choice: the fallback's attachment for an output when asked for, then the connected
    // binding's, then the one set directly. A chosen source that holds no attachment does not pass
    // the choice on to the next.
    void PassAttachmentBinding::UpdateConnection(bool useFallback)
    {
        Ptr<PassAttachment> candidate;
        if (useFallback && m_fallbackBinding && m_slotType == PassSlotType::Output)
        {
            candidate = m_fallbackBinding->m_attachment;
        }
        else if (m_connectedBinding)
        {
            candidate = m_connectedBinding->m_attachment;
        }
        else
        {
            candidate = m_originalAttachment;
        }

        // A source without an attachment leaves the binding with what it had.
        if (!candidate)
        {
            return;
        }
        // The id is compared too, because the same attachment under a new id must pass through
        // SetAttachment again to refresh the scope descriptor.
        if (candidate == m_attachment && m_unifiedScopeDesc.m_attachmentId == candidate->GetAttachmentId())
        {
            return;
        }
        SetAttachment(candidate);
    }

    void PassAttachmentBinding::ValidateDeviceFormats(const VQStd::vector<VQ::RHI::Format>& formatFallbacks)
    {
        const VQ::RHI::ScopeAttachmentAccess access = GetAttachmentAccess();
        const VQ::RHI::AttachmentType type = m_unifiedScopeDesc.GetType();
        if (type == VQ::RHI::AttachmentType::Buffer)
        {
            const VQStd::string location = VQStd::string("BufferViewDescriptor on PassAttachmentBinding [") + m_name.GetCStr() + "]";
            VQ::RHI::BufferViewDescriptor& view = m_unifiedScopeDesc.GetBufferViewDescriptor();
            view.m_elementFormat = VQ::RHI::ValidateFormat(view.m_elementFormat, location.c_str(), formatFallbacks,
                VQ::RHI::GetCapabilities(m_scopeAttachmentUsage, access, type));
        }
        else if (type == VQ::RHI::AttachmentType::Image)
        {
            const VQStd::string location = VQStd::string("ImageViewDescriptor on PassAttachmentBinding [") + m_name.GetCStr() + "]";
            VQ::RHI::ImageViewDescriptor& view = m_unifiedScopeDesc.GetImageViewDescriptor();
            view.m_overrideFormat = VQ::RHI::ValidateFormat(view.m_overrideFormat, location.c_str(), formatFallbacks,
                VQ::RHI::GetCapabilities(m_scopeAttachmentUsage, access, type));
        }
    }

    // Storage left by clear() is overwritten before more is allocated: after three bindings and a
    // clear, the next push reuses the first object. Bindings are allocated singly, so growth does
    // not move them and pointers to them stay valid.
    void PassAttachmentBindingList::push_back(const PassAttachmentBinding& binding)
    {
        if (m_size < m_bindings.size())
        {
            *m_bindings[m_size] = binding;
        }
        else
        {
            m_bindings.push_back(std::make_unique<PassAttachmentBinding>(binding));
        }
        ++m_size;
    }

    void PassAttachmentBindingList::clear()
    {
        // Releases the attachment references, which the retained objects would otherwise keep
        // alive.
        for (size_t index = 0; index < m_size; ++index)
        {
            m_bindings[index]->Clear();
        }
        m_size = 0;
    }
} // namespace VQ::RPI
