#pragma once
// The data of a physics material file (extension "physicsmaterial"): the
// material type it was authored for, that type's version and the named
// property values. The file is an object stream of this class, read and
// written by the generic asset handler that the material system component
// registers; an engine reads it through material slots and materials.

#include <VqFramework/Physics/Material/MaterialPropertyValue.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace Physics
{
    class MaterialAsset : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(Physics::MaterialAsset, "{E4EF58EE-B1D1-46C8-BE48-BB62B8247386}", VQ::Data::AssetData);
        VQ_CLASS_ALLOCATOR(MaterialAsset, VQ::SystemAllocator);

        using MaterialProperties = VQStd::unordered_map<VQStd::string, MaterialPropertyValue>;

        //! The file's extension, without its dot.
        static constexpr const char* FileExtension = "physicsmaterial";

        static void Reflect(VQ::ReflectContext* context);

        MaterialAsset() = default;

        //! Replaces the content and makes the asset ready, whatever its status was.
        void SetData(VQStd::string_view materialType, VQ::u32 version, const MaterialProperties& materialProperties);

        const VQStd::string& GetMaterialType() const { return m_materialType; }
        VQ::u32 GetVersion() const { return m_version; }
        const MaterialProperties& GetMaterialProperties() const { return m_materialProperties; }

    private:
        VQStd::string m_materialType;
        VQ::u32 m_version = 0;
        MaterialProperties m_materialProperties;
    };
} // namespace Physics
