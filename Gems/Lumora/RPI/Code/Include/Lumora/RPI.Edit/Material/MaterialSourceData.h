#pragma once
// A `.material` source in memory: the material type it instantiates (the path
// of its `.materialtype` source, as written), the type version the values
// were written for, an optional parent material, a description, and the
// values of the properties it sets, keyed by full property id. The document
// is read and written through reflection; the older layout, with values
// grouped one level deep under "properties", is moved into "propertyValues"
// by UpgradeLegacyFormat right after a read.
//
// A source becomes a material product through a material asset creator, built
// either against the compiled material type and parent products
// (CreateMaterialAsset, an asset builder's processing step) or from the
// sources alone, the material type and every parent included
// (CreateMaterialAssetFromSourceData). Both block while products load, report
// through the trace and the creator's counters, and return no payload on
// failure.

#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <string_view>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialAsset;
    class MaterialAssetCreator;
    class MaterialTypeAsset;

    class MaterialSourceData
    {
    public:
        VQ_TYPE_INFO(MaterialSourceData, "{B8881D92-DF9F-4552-9F22-FF4421C45D9A}");

        //! No version recorded.
        static constexpr uint32_t UndefinedVersion = 0xFFFFFFFFu;

        using PropertyValueMap = VQStd::unordered_map<VQ::Name, MaterialPropertyValue, VQ::NameHash>;
        using PropertyGroupMap = VQStd::unordered_map<VQ::Name, PropertyValueMap, VQ::NameHash>;

        static void Reflect(VQ::ReflectContext* context);

        //! Inserts or overwrites the value of the id; an empty id changes nothing.
        void SetPropertyValue(const VQ::Name& propertyId, const MaterialPropertyValue& value);
        //! The value of the id, or one invalid value shared by every id without a value.
        const MaterialPropertyValue& GetPropertyValue(const VQ::Name& propertyId) const;
        const PropertyValueMap& GetPropertyValues() const { return m_propertyValues; }
        bool HasPropertyValue(const VQ::Name& propertyId) const;
        void RemovePropertyValue(const VQ::Name& propertyId);

        //! Moves the grouped values of the older layout into the property values, replacing values of
        //! the same id, and empties the grouped layout.
        void UpgradeLegacyFormat();

        using MaterialAssetResult = VQ::Outcome<VQ::Data::Asset<MaterialAsset>, void>;

        //! Builds against the material type product and, when there is a parent, the parent's product, starting
        //! from every final value of the parent. Textures are not loaded.
        MaterialAssetResult CreateMaterialAsset(
            const VQ::Data::AssetId& assetId, const VQStd::string& materialSourceFilePath, bool elevateWarnings) const;
        //! Builds from the material type's source and the whole chain of parent sources, the farthest parent's
        //! values first. On success every source read is added to `sourceDependencies` when it is given.
        MaterialAssetResult CreateMaterialAssetFromSourceData(const VQ::Data::AssetId& assetId, std::string_view materialSourceFilePath,
            bool elevateWarnings, VQStd::unordered_set<VQ::IO::Path>* sourceDependencies = nullptr) const;
        //! Hands this source's values to a begun creator, image file paths (resolved against the source file) as
        //! image references; invalid values and images that cannot be found are creator warnings.
        void ApplyPropertiesToAssetCreator(MaterialAssetCreator& materialAssetCreator, const std::string_view& materialSourceFilePath) const;
        //! A source that lists the default of every property of a loaded material type, for reference.
        static MaterialSourceData CreateAllPropertyDefaultsMaterial(
            const VQ::Data::Asset<MaterialTypeAsset>& materialType, const VQStd::string& materialTypeSourcePath);

        VQStd::string m_description;
        VQStd::string m_materialType;
        VQStd::string m_parentMaterial;
        uint32_t m_materialTypeVersion = UndefinedVersion;

    private:
        PropertyGroupMap m_propertiesOld;
        PropertyValueMap m_propertyValues;
        MaterialPropertyValue m_invalidValue;
    };
} // namespace VQ::RPI
