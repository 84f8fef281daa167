#include <Lumora/RPI.Public/Pass/RenderPass.h>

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
} // namespace VQ::RPI
