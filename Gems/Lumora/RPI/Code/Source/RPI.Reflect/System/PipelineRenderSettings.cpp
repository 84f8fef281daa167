/*
 * Registers the size, format and multisample state of a pipeline's render settings for
 * serialization; a context of another kind is left alone. The quoted names identify the fields in
 * saved data.
 */
#include <Lumora/RPI.Reflect/System/PipelineRenderSettings.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void PipelineRenderSettings::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PipelineRenderSettings>()
                ->Version(0)
                ->Field("Size", &PipelineRenderSettings::m_size)
                ->Field("Format", &PipelineRenderSettings::m_format)
                ->Field("MultisampleState", &PipelineRenderSettings::m_multisampleState);
        }
    }
} // namespace VQ::RPI
