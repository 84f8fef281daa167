/*
 * Makes the property and group visibility enums known to serialization and to scripting.
 * Serialization gets named enum values, while scripts get one numeric constant for each value. A
 * new visibility needs an entry in both blocks to be available on both sides.
 */
#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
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
            // Groups have no Disabled value, unlike properties.
            serialize->Enum<MaterialPropertyGroupVisibility>()
                ->Value("Enabled", MaterialPropertyGroupVisibility::Enabled)
                ->Value("Hidden", MaterialPropertyGroupVisibility::Hidden);
        }
        // Functor scripts pass visibilities as these read-only numbers.
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The enum's name is part of each constant's name because Enabled and Hidden occur in
            // both enums and would otherwise collide.
            behavior->Enum<static_cast<uint32_t>(MaterialPropertyVisibility::Enabled)>("MaterialPropertyVisibility_Enabled");
            behavior->Enum<static_cast<uint32_t>(MaterialPropertyVisibility::Disabled)>("MaterialPropertyVisibility_Disabled");
            behavior->Enum<static_cast<uint32_t>(MaterialPropertyVisibility::Hidden)>("MaterialPropertyVisibility_Hidden");
            behavior->Enum<static_cast<uint32_t>(MaterialPropertyGroupVisibility::Enabled)>("MaterialPropertyGroupVisibility_Enabled");
            behavior->Enum<static_cast<uint32_t>(MaterialPropertyGroupVisibility::Hidden)>("MaterialPropertyGroupVisibility_Hidden");
        }
    }
} // namespace VQ::RPI
