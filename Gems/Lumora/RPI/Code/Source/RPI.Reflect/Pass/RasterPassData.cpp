/*
 * Registers the settings of a raster pass on top of those of RenderPassData: which draw list it
 * uses and how that is sorted, and its viewport and scissor.
 */
#include <Lumora/RPI.Reflect/Pass/RasterPassData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void RasterPassData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Only fields that RasterPassData adds are listed; view binding and shader data
            // mappings are registered by RenderPassData, and the device index by PassData.
            serializeContext->Class<RasterPassData, RenderPassData>()
                ->Version(5)
                ->Field("DrawListTag", &RasterPassData::m_drawListTag)
                ->Field("PassSrgShaderAsset", &RasterPassData::m_passSrgShaderAsset)
                ->Field("Viewport", &RasterPassData::m_viewport)
                ->Field("Scissor", &RasterPassData::m_scissor)
                ->Field("DrawListSortType", &RasterPassData::m_drawListSortType)
                ->Field("ViewportScissorTargetOutputIndex", &RasterPassData::m_viewportScissorTargetOutputIndex)
                ->Field("EnableDrawItemsByDefault", &RasterPassData::m_enableDrawItemsByDefault);
        }
    }
} // namespace VQ::RPI
