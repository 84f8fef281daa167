/*
 * Registers the fullscreen triangle pass data for serialization, adding a shader asset and a
 * stencil reference to RenderPassData; contexts other than a SerializeContext are ignored.
 */
#include <Lumora/RPI.Reflect/Pass/FullscreenTrianglePassData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void FullscreenTrianglePassData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<FullscreenTrianglePassData, RenderPassData>()
                ->Version(0)
                ->Field("ShaderAsset", &FullscreenTrianglePassData::m_shaderAsset)
                ->Field("StencilRef", &FullscreenTrianglePassData::m_stencilRef);
        }
    }
} // namespace VQ::RPI
