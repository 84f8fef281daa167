/*
 * Registers the mip chain downsampling pass data for serialization, adding a single shader asset
 * to PassData; contexts other than a SerializeContext are ignored.
 */
#include <Lumora/RPI.Reflect/Pass/DownsampleMipChainPassData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void DownsampleMipChainPassData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<DownsampleMipChainPassData, PassData>()
                ->Version(0)
                ->Field("ShaderAsset", &DownsampleMipChainPassData::m_shaderAsset);
        }
    }
} // namespace VQ::RPI
