/*
 * Registers the output width, height and format of a render-to-texture pass, with PassData as the
 * direct base, so the RenderPassData fields are not part of this record.
 */
#include <Lumora/RPI.Reflect/Pass/RenderToTexturePassData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void RenderToTexturePassData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<RenderToTexturePassData, PassData>()
                ->Version(0)
                ->Field("OutputWidth", &RenderToTexturePassData::m_outputWidth)
                ->Field("OutputHeight", &RenderToTexturePassData::m_outputHeight)
                ->Field("OutputFormat", &RenderToTexturePassData::m_outputFormat);
        }
    }
} // namespace VQ::RPI
