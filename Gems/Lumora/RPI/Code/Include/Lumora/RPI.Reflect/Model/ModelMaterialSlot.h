#pragma once
// A material slot of a model: the stable id meshes refer to, the name shown
// to users and the material used when nothing overrides the slot.

#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct ModelMaterialSlot
    {
        VQ_TYPE_INFO(ModelMaterialSlot, "{0E88A62A-D83D-4C1B-8DE7-CE972B8124B5}");
        static void Reflect(VQ::ReflectContext* context);

        using StableId = uint32_t;
        static constexpr StableId InvalidStableId = 0xFFFFFFFFu;

        StableId m_stableId = InvalidStableId;
        VQ::Name m_displayName;
        Data::Asset<MaterialAsset> m_defaultMaterialAsset;
    };

    using ModelMaterialSlotMap = VQStd::unordered_map<ModelMaterialSlot::StableId, ModelMaterialSlot>;
} // namespace VQ::RPI
