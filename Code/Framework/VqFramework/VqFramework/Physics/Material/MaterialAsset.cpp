/*
 * Fills a material asset in memory and describes its stored form to the reflection contexts.
 * SetData replaces the three fields that Reflect names for the serializer.
 */
#include <VqFramework/Physics/Material/MaterialAsset.h>

#include <VqCore/Asset/AssetReferenceScript.h>
#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace Physics
{
    namespace
    {
        void ReflectAssetPhysicsMaterialAsset(VQ::Data::Asset<MaterialAsset>)
        {
        }
    } // namespace

    void MaterialAsset::SetData(VQStd::string_view materialType, VQ::u32 version, const MaterialProperties& materialProperties)
    {
        m_materialType = materialType;
        m_version = version;
        // A caller may pass the map it got from GetMaterialProperties, which is this member
        // itself; it already holds the wanted content, so no copy is made.
        if (&materialProperties != &m_materialProperties)
        {
            m_materialProperties = materialProperties;
        }
        // Comes last, so that the status turns to Ready only once all three fields hold the new
        // content.
        ExchangeStatus(VQ::Data::AssetStatus::Ready);
    }

    void MaterialAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The 6 is the version of this class's serialized layout; the "Version" field is
            // separate data, the material type's version as passed to SetData. The field names
            // identify the values in stored files, so renaming one affects files already written.
            serialize->Class<MaterialAsset, VQ::Data::AssetData>()
                ->Version(6)
                ->Field("MaterialType", &MaterialAsset::m_materialType)
                ->Field("Version", &MaterialAsset::m_version)
                ->Field("MaterialProperties", &MaterialAsset::m_materialProperties);
            // Other classes hold references to material assets as fields.
            VQ::ReflectAssetReference<MaterialAsset>(*serialize);

            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<MaterialAsset>("Physics MaterialAsset", "")->ClassElement(VQ::Crc32("EditorData"), "");
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // Makes the reference type, with its queries, known to scripts.
            behavior->Method("ReflectAssetPhysicsMaterialAsset", &ReflectAssetPhysicsMaterialAsset);
        }
    }
} // namespace Physics
