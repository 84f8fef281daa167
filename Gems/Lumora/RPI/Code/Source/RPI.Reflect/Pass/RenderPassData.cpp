/*
 * Registers the view binding flag and shader data mappings that RasterPassData and
 * SlowClearPassData inherit, with PassData named as the base for the common pass settings.
 */
#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void RenderPassData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<RenderPassData, PassData>()
                ->Version(2)
                ->Field("BindViewSrg", &RenderPassData::m_bindViewSrg)
                ->Field("ShaderDataMappings", &RenderPassData::m_shaderDataMappings);
        }
    }
} // namespace VQ::RPI
