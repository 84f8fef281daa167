#pragma once
// The material product (.vqmaterial): the material type it is an instance of,
// the version of that type its values follow, and one final value per property
// of the type's layout, in layout order. Only the values are stored, so a
// product is valid only together with the layout of the type it references.
//
// Everything that needs the type (names, enum names, image paths, version
// updates) is settled once by Finalize, which the creator calls; loading never
// resolves anything. The shader and layout accessors forward to the material
// type and need it loaded: reading an unloaded type is the asset reference's
// "is not loaded" assertion. A loaded product waits on the asset-init bus for
// the next simulation tick, which disconnects it again.

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Asset/AssetInitBus.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <utility>

namespace VQ::RPI
{
    class MaterialAsset
        : public VQ::Data::AssetData
        , public AssetInitBus::Handler
    {
        friend class MaterialAssetCreator;
        friend class MaterialVersionUpdates;

    public:
        VQ_RTTI(MaterialAsset, "{522C7BE0-501D-463E-92C6-15184A2B7AD8}", VQ::Data::AssetData);
        VQ_CLASS_ALLOCATOR(MaterialAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "MaterialAsset";
        static constexpr const char* Group = "Material";
        static constexpr const char* Extension = "vqmaterial";
        //! The version of a material that does not say which version of its type it follows.
        static constexpr uint32_t UnspecifiedMaterialTypeVersion = 0xFFFFFFFFu;

        using MessageCallback = VQStd::function<void(const char*)>;
        using NamedPropertyValues = VQStd::vector<std::pair<VQ::Name, MaterialPropertyValue>>;

        static void Reflect(VQ::ReflectContext* context);

        MaterialAsset();
        ~MaterialAsset() override;

        const VQ::Data::Asset<MaterialTypeAsset>& GetMaterialTypeAsset() const { return m_materialTypeAsset; }
        uint32_t GetMaterialTypeVersion() const { return m_materialTypeVersion; }
        //! The values set by name and not yet finalized, in the order they were set.
        const NamedPropertyValues& GetRawPropertyValues() const { return m_namedPropertyValues; }

        const ShaderCollection& GetGeneralShaderCollection() const;
        const MaterialFunctorList& GetMaterialFunctors() const;
        const MaterialTypeAsset::MaterialPipelineMap& GetMaterialPipelinePayloads() const;
        const MaterialTypeAsset::SrgLayoutPtr& GetMaterialSrgLayout(SupervariantIndex supervariantIndex) const;
        const MaterialTypeAsset::SrgLayoutPtr& GetMaterialSrgLayout(const VQ::Name& supervariantName) const;
        const MaterialTypeAsset::SrgLayoutPtr& GetMaterialSrgLayout() const;
        const MaterialTypeAsset::SrgLayoutPtr& GetObjectSrgLayout(
            SupervariantIndex supervariantIndex, ShaderCollection::Item::DrawItemType drawItemType) const;
        const MaterialTypeAsset::SrgLayoutPtr& GetObjectSrgLayout(
            const VQ::Name& supervariantName, ShaderCollection::Item::DrawItemType drawItemType) const;
        const MaterialTypeAsset::SrgLayoutPtr& GetObjectSrgLayout(ShaderCollection::Item::DrawItemType drawItemType) const;
        const MaterialPropertiesLayout* GetMaterialPropertiesLayout() const;
        //! The final values; asserts (and still returns them) when their count does not match the type's layout.
        const VQStd::vector<MaterialPropertyValue>& GetPropertyValues() const;

        //! Prepares the material type's derived data once; false while the type is not ready (retry later).
        bool InitializeNonSerializedData();

        //! Turns the values set by name into the final list. Empty callbacks report to the trace.
        void Finalize(const MessageCallback& reportWarning = {}, const MessageCallback& reportError = {});
        //! Brings the values set by name from this material's version to its type's, and records the type's version.
        void ApplyVersionUpdates(const MessageCallback& reportError = {});

        //! Ready, then PostLoadInit.
        void SetReady();
        //! Leaves the asset-init bus; true when the material type is ready.
        bool PostLoadInit() override;

    private:
        //! The material type, or an empty one after the "is not loaded" assertion.
        const MaterialTypeAsset& MaterialType() const;

        VQ::Data::Asset<MaterialTypeAsset> m_materialTypeAsset;
        VQStd::vector<MaterialPropertyValue> m_propertyValues;
        //! Values set by name while building, in the order they were set; empty in every finished asset.
        NamedPropertyValues m_namedPropertyValues;
        uint32_t m_materialTypeVersion = UnspecifiedMaterialTypeVersion;
        bool m_typeDataInitialized = false;
    };

    class MaterialAssetHandler final : public AssetHandler<MaterialAsset>
    {
        using Base = AssetHandler<MaterialAsset>;

    public:
        VQ_RTTI(MaterialAssetHandler, "{949DFEF5-6E19-4C81-8CF0-C764F474CCDD}");
        VQ_CLASS_ALLOCATOR(MaterialAssetHandler, VQ::SystemAllocator)

        //! The generic read, then a wait for the next PostLoadInit.
        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, std::shared_ptr<VQ::Data::AssetDataStream> stream,
            const VQ::Data::AssetFilterCB& assetLoadFilterCB) override;
    };
} // namespace VQ::RPI
