#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void ReflectMaterialDynamicMetadata(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Enum<MaterialPropertyVisibility>()
                ->Value("Enabled", MaterialPropertyVisibility::Enabled)
                ->Value("Disabled", MaterialPropertyVisibility::Disabled)
                ->Value("Hidden", MaterialPropertyVisibility::Hidden);
            serialize->Enum<MaterialPropertyGroupVisibility>()
                ->Value("Enabled", MaterialPropertyGroupVisibility::Enabled)
                ->Value("Hidden", MaterialPropertyGroupVisibility::Hidden);
        }
    }
} // namespace VQ::RPI
