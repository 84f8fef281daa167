/*
 * Registers the two baking hints with the serializer, so that they can be stored and read back
 * under the names given here; any other kind of context is left alone.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupHints.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void ShaderOptionGroupHints::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderOptionGroupHints>()
                ->Version(4)
                ->Field("BakePrecedingVariants", &ShaderOptionGroupHints::m_bakePrecedingVariants)
                ->Field("BakeEmptyAsDefault", &ShaderOptionGroupHints::m_bakeEmptyAsDefault);
        }
    }
} // namespace VQ::RPI
