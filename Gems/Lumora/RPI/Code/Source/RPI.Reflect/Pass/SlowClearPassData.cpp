/*
 * Registers the clear value of a slow clear pass, which is the one field it adds to those of
 * RenderPassData.
 */
#include <Lumora/RPI.Reflect/Pass/SlowClearPassData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void SlowClearPassData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<SlowClearPassData, RenderPassData>()
                ->Version(0)
                ->Field("ClearValue", &SlowClearPassData::m_clearValue);
        }
    }
} // namespace VQ::RPI
