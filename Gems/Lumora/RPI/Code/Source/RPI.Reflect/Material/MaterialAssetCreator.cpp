/*
 * Builds a MaterialAsset in memory from a material type and values given by name. Begin sets the
 * type, the setters collect the version and the named values in any order, and End lets
 * MaterialAsset::Finalize resolve them against the type's layout. Names and value types are
 * therefore not checked when they are set, and problems with them are reported from End.
 */
#include <Lumora/RPI.Reflect/Material/MaterialAssetCreator.h>

#include "ImageAssetReference.h"

#include <algorithm>

namespace VQ::RPI
{
    void MaterialAssetCreator::Begin(const VQ::Data::AssetId& assetId, const VQ::Data::Asset<MaterialTypeAsset>& materialType)
    {
        if (!BeginCommon(assetId) || !ValidateIsReady())
        {
            return;
        }
        m_asset->m_materialTypeAsset = materialType;
        // Loading a material must load its type first, whatever the caller's reference said.
        m_asset->m_materialTypeAsset.SetAutoLoadBehavior(VQ::Data::AssetLoadBehavior::PreLoad);
        if (!m_asset->m_materialTypeAsset.GetData())
        {
            ReportError("MaterialTypeAsset is null, the MaterialAsset cannot be finalized");
        }
    }

    void MaterialAssetCreator::SetMaterialTypeVersion(uint32_t version)
    {
        if (ValidateIsReady())
        {
            m_asset->m_materialTypeVersion = version;
        }
    }

    // The last value set for a name wins, and its entry moves to the end: a=1, b=2, a=3 leaves
    // b=2, a=3.
    void MaterialAssetCreator::SetPropertyValue(const VQ::Name& name, const MaterialPropertyValue& value)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        MaterialAsset::NamedPropertyValues& values = m_asset->m_namedPropertyValues;
        values.erase(std::remove_if(values.begin(), values.end(), [&name](const auto& entry) { return entry.first == name; }), values.end());
        values.emplace_back(name, value);
    }

    void MaterialAssetCreator::SetPropertyValue(const VQ::Name& name, const VQ::Data::Asset<ImageAsset>& imageAsset)
    {
        SetPropertyValue(name, MaterialPropertyValue(imageAsset));
    }

    void MaterialAssetCreator::SetPropertyValue(const VQ::Name& name, const VQ::Data::Asset<StreamingImageAsset>& imageAsset)
    {
        // Converted because the data type check in Finalize recognizes an image only as
        // Asset<ImageAsset>.
        SetPropertyValue(name, AsImageAsset(imageAsset));
    }

    void MaterialAssetCreator::SetPropertyValue(const VQ::Name& name, const VQ::Data::Asset<AttachmentImageAsset>& imageAsset)
    {
        SetPropertyValue(name, AsImageAsset(imageAsset));
    }

    bool MaterialAssetCreator::End(VQ::Data::Asset<MaterialAsset>& result)
    {
        if (!ValidateIsReady())
        {
            // A failed build ends here too, so that the next Begin starts from nothing.
            return m_asset.GetData() != nullptr && EndCommon(result);
        }
        m_asset->Finalize([this](const char* message) { ReportWarning("%s", message); }, [this](const char* message) { ReportError("%s", message); });
        // Finalize reads these names, so clearing them any earlier would leave just the type's
        // defaults.
        m_asset->m_namedPropertyValues.clear();
        m_asset->SetReady();
        return EndCommon(result);
    }
} // namespace VQ::RPI
