#include <Lumora/RPI.Public/Pass/RenderPass.h>

#include <Lumora/RPI.Public/Pass/PassAttachment.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    RHI::RenderAttachmentConfiguration RenderPass::GetRenderAttachmentConfiguration() const
    {
        if (!m_renderAttachmentConfiguration)
        {
            VQ_Assert(false, "Null RenderAttachmentConfiguration for pass [%s]", GetName().GetCStr());
            return {};
        }
        return *m_renderAttachmentConfiguration;
    }

    bool RenderPass::BuildSubpassLayout(RHI::RenderAttachmentLayoutBuilder::SubpassAttachmentLayoutBuilder& subpassLayoutBuilder)
    {
        // The first subpass has nothing before it to read from.
        if (HasSubpassInput() && subpassLayoutBuilder.GetSubpassIndex() == 0)
        {
            ReplaceSubpassInputs(0);
        }
        const PassAttachmentBindingList& bindings = GetAttachmentBindings();
        for (size_t index = 0; index < bindings.size(); ++index)
        {
            const PassAttachmentBinding& binding = bindings[index];
            if (!binding.m_attachment)
            {
                continue;
            }
            const RHI::Format format = binding.m_attachment->m_descriptor.m_imageDescriptor.m_format;
            const VQ::Name attachmentId = binding.m_attachment->GetAttachmentId();
            const RHI::AttachmentLoadStoreAction& loadStore = binding.m_unifiedScopeDesc.m_loadStoreAction;
            switch (binding.m_scopeAttachmentUsage)
            {
            case RHI::ScopeAttachmentUsage::RenderTarget:
                subpassLayoutBuilder.RenderTargetAttachment(format, attachmentId, loadStore, false, nullptr);
                break;
            case RHI::ScopeAttachmentUsage::DepthStencil:
                subpassLayoutBuilder.DepthStencilAttachment(
                    format, attachmentId, loadStore, binding.GetAttachmentAccess(), binding.m_scopeAttachmentStage, nullptr);
                break;
            case RHI::ScopeAttachmentUsage::Resolve:
            {
                if (index == 0)
                {
                    VQ_Assert(false, "A Resolve attachment can not be in the first slot binding.");
                    break;
                }
                const PassAttachmentBinding& resolved = bindings[index - 1];
                if (resolved.m_scopeAttachmentUsage != RHI::ScopeAttachmentUsage::RenderTarget || !resolved.m_attachment)
                {
                    VQ_Assert(false, "A Resolve attachment must be declared immediately after a RenderTarget attachment.");
                    break;
                }
                subpassLayoutBuilder.ResolveAttachment(resolved.m_attachment->GetAttachmentId(), attachmentId);
                break;
            }
            case RHI::ScopeAttachmentUsage::SubpassInput:
                if (subpassLayoutBuilder.GetSubpassIndex() == 0)
                {
                    VQ_Assert(false, "The first subpass can't have attachments used as SubpassInput");
                    break;
                }
                if (binding.m_unifiedScopeDesc.GetType() != RHI::AttachmentType::Image)
                {
                    VQ_Assert(false, "Only image attachments are allowed as SubpassInput.");
                    break;
                }
                subpassLayoutBuilder.SubpassInputAttachment(attachmentId,
                    const_cast<PassAttachmentBinding&>(binding).m_unifiedScopeDesc.GetImageViewDescriptor().m_aspectFlags, loadStore, nullptr);
                break;
            case RHI::ScopeAttachmentUsage::ShadingRate:
                subpassLayoutBuilder.ShadingRateAttachment(format, attachmentId, nullptr);
                break;
            default:
                break;
            }
        }
        return true;
    }
} // namespace VQ::RPI
