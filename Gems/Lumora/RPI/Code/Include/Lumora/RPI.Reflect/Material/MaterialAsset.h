#pragma once
// The material product as the model products refer to it: its identity, so
// material slots can hold a typed reference to the default material. The
// material data itself belongs to the material products.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ::RPI
{
    class MaterialAsset : public Data::AssetData
    {
    public:
        VQ_RTTI(MaterialAsset, "{522C7BE0-501D-463E-92C6-15184A2B7AD8}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(MaterialAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "MaterialAsset";
        static constexpr const char* Group = "Material";
        static constexpr const char* Extension = "vqmaterial";

        MaterialAsset() = default;
        ~MaterialAsset() override = default;
    };
} // namespace VQ::RPI
