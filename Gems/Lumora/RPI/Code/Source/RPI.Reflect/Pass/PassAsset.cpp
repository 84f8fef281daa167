/*
 * Holds the template of a pass as asset data and registers it for serialization.
 */
#include <Lumora/RPI.Reflect/Pass/PassAsset.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void PassAsset::SetPassTemplateForTestingOnly(const PassTemplate& passTemplate)
    {
        // The asset gets its own copy, so later changes to the caller's template do not reach it.
        m_passTemplate = std::make_unique<PassTemplate>(passTemplate);
    }

    void PassAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PassAsset, Data::AssetData>()
                ->Version(1)
                ->Field("PassTemplate", &PassAsset::m_passTemplate);
        }
    }
} // namespace VQ::RPI
