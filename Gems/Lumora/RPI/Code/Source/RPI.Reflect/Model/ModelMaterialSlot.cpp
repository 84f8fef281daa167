/*
 * Registers the material slot's stable id, display name and default material asset for
 * serialization; a context that is not a SerializeContext is left alone, because the cast then
 * yields null.
 */
#include <Lumora/RPI.Reflect/Model/ModelMaterialSlot.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void ModelMaterialSlot::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ModelMaterialSlot>()
                ->Version(0)
                ->Field("StableId", &ModelMaterialSlot::m_stableId)
                ->Field("DisplayName", &ModelMaterialSlot::m_displayName)
                ->Field("DefaultMaterialAsset", &ModelMaterialSlot::m_defaultMaterialAsset);
        }
    }
} // namespace VQ::RPI
