/*
 * Registers the environment cube map pass data for serialization, adding only a position to
 * PassData; contexts other than a SerializeContext are ignored.
 */
#include <Lumora/RPI.Reflect/Pass/EnvironmentCubeMapPassData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void EnvironmentCubeMapPassData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<EnvironmentCubeMapPassData, PassData>()
                ->Version(0)
                ->Field("Position", &EnvironmentCubeMapPassData::m_position);
        }
    }
} // namespace VQ::RPI
