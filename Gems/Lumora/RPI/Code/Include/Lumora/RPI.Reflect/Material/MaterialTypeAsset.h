#pragma once
// The material type product (.vqmaterialtype): everything a material of the
// type needs at run time that no single material decides. Its properties'
// layout and defaults, the general shaders and functors, one payload per
// material pipeline, the shaders that supply the material and object SRG
// layouts, the version with its updates, the UV names and the shader parameter
// layout. A loaded asset finishes on the next simulation tick (PostLoadInit)
// and follows reloads of its shaders for as long as it lives.

#include <Lumora/RPI.Reflect/Material/MaterialShaderParameterLayout.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Asset/AssetInitBus.h>
#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>
#include <Lumora/RPI.Reflect/Material/MaterialVersionUpdate.h>
#include <Lumora/RPI.Reflect/Material/ShaderCollection.h>

#include <Lumora/RHI.Reflect/NameHasher.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RHI.Reflect/ShaderSemantic.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <array>

namespace VQ::RPI
{
    //! The UV name that a material type gives one UV stream input.
    struct UvNamePair
    {
        VQ_RTTI(VQ::RPI::UvNamePair, "{587B2D44-3C26-4B8A-A1C3-3F6E8F8A1D52}");
        VQ_CLASS_ALLOCATOR(UvNamePair, VQ::SystemAllocator);

        UvNamePair() = default;
        UvNamePair(const VQ::RHI::ShaderSemantic& shaderInput, const VQ::Name& uvName)
            : m_shaderInput(shaderInput)
            , m_uvName(uvName)
        {
        }
        virtual ~UvNamePair() = default;

        static void Reflect(VQ::ReflectContext* context);

        VQ::RHI::ShaderSemantic m_shaderInput;
        VQ::Name m_uvName;
    };

    using MaterialUvNameMap = VQStd::vector<UvNamePair>;

    class alignas(16) MaterialTypeAsset
        : public VQ::Data::AssetData
        , public VQ::Data::AssetBus::MultiHandler
        , public AssetInitBus::Handler
    {
        friend class MaterialTypeAssetCreator;
        friend class MaterialTypeAssetHandler;

    public:
        VQ_RTTI(MaterialTypeAsset, "{CD7803AB-9C4C-4A33-9A14-7412F1665464}", VQ::Data::AssetData);
        VQ_CLASS_ALLOCATOR(MaterialTypeAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "MaterialTypeAsset";
        static constexpr const char* Group = "Material";
        static constexpr const char* Extension = "vqmaterialtype";
        static constexpr uint32_t DrawItemTypeCount = 5;

        //! The data of one material pipeline: its internal properties, their defaults, its own shaders and functors.
        struct MaterialPipelinePayload
        {
            VQ_TYPE_INFO(VQ::RPI::MaterialTypeAsset::MaterialPipelinePayload, "{4A1C2B5F-92D7-4E0B-8C3A-7D6E5F4B3A21}");

            VQStd::intrusive_ptr<MaterialPropertiesLayout> m_materialPropertiesLayout;
            VQStd::vector<MaterialPropertyValue> m_defaultPropertyValues;
            ShaderCollection m_shaderCollection;
            MaterialFunctorList m_materialFunctors;
        };
        using MaterialPipelineMap = VQStd::unordered_map<VQ::Name, MaterialPipelinePayload, VQ::RHI::NameHasher>;
        using ShaderItemCallback = VQStd::function<bool(const VQ::Name& materialPipelineName, ShaderCollection::Item& item, uint32_t itemIndex)>;

        static void Reflect(VQ::ReflectContext* context);

        MaterialTypeAsset() = default;
        ~MaterialTypeAsset() override;

        uint32_t GetVersion() const { return m_version; }
        const MaterialVersionUpdates& GetMaterialVersionUpdates() const { return m_materialVersionUpdates; }
        const ShaderCollection& GetGeneralShaderCollection() const { return m_generalShaderCollection; }
        const MaterialFunctorList& GetMaterialFunctors() const { return m_materialFunctors; }
        const MaterialPipelineMap& GetMaterialPipelinePayloads() const { return m_materialPipelinePayloads; }
        const MaterialPropertiesLayout* GetMaterialPropertiesLayout() const { return m_materialPropertiesLayout.get(); }
        const VQStd::vector<MaterialPropertyValue>& GetDefaultPropertyValues() const { return m_defaultPropertyValues; }
        const MaterialShaderParameterLayout& GetMaterialShaderParameterLayout() const { return m_materialShaderParameterLayout; }
        const VQ::Data::Asset<ShaderAsset>& GetShaderAssetForMaterialSrg() const { return m_shaderWithMaterialSrg; }
        const VQ::Data::Asset<ShaderAsset>& GetShaderAssetForObjectSrg(ShaderCollection::Item::DrawItemType drawItemType) const;
        //! A copy: the caller owns it.
        MaterialUvNameMap GetUvNameMap() const { return m_uvNameMap; }

        using SrgLayoutPtr = VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>;
        const SrgLayoutPtr& GetMaterialSrgLayout(SupervariantIndex supervariantIndex) const;
        const SrgLayoutPtr& GetMaterialSrgLayout(const VQ::Name& supervariantName) const;
        const SrgLayoutPtr& GetMaterialSrgLayout() const;
        const SrgLayoutPtr& GetObjectSrgLayout(SupervariantIndex supervariantIndex, ShaderCollection::Item::DrawItemType drawItemType) const;
        const SrgLayoutPtr& GetObjectSrgLayout(const VQ::Name& supervariantName, ShaderCollection::Item::DrawItemType drawItemType) const;
        const SrgLayoutPtr& GetObjectSrgLayout(ShaderCollection::Item::DrawItemType drawItemType) const;

        //! Runs the name through every version update in order; true when any renamed it.
        bool ApplyPropertyRenames(VQ::Name& propertyId) const;

        //! The general items first (with the empty pipeline name), then each pipeline's; every item is visited.
        void ForAllShaderItems(const ShaderItemCallback& callback);

        //! Builds the items' option groups once their shaders are ready; false while one is not.
        bool InitializeNonSerializedData();
        //! The creator's finish: ready at once, and initialised.
        void SetReady();

        bool PostLoadInit() override;
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset) override;

    private:
        void ReinitializeAsset(const VQ::Data::Asset<VQ::Data::AssetData>& asset);
        const SrgLayoutPtr& FindSrgLayout(const VQ::Data::Asset<ShaderAsset>& shader, uint32_t bindingSlot, SupervariantIndex supervariantIndex) const;
        const SrgLayoutPtr& FindSrgLayout(const VQ::Data::Asset<ShaderAsset>& shader, uint32_t bindingSlot, const VQ::Name& supervariantName) const;

        uint32_t m_version = 1;
        MaterialVersionUpdates m_materialVersionUpdates;
        ShaderCollection m_generalShaderCollection;
        MaterialFunctorList m_materialFunctors;
        VQ::Data::Asset<ShaderAsset> m_shaderWithMaterialSrg;
        std::array<VQ::Data::Asset<ShaderAsset>, DrawItemTypeCount> m_shaderWithObjectSrg;
        VQStd::intrusive_ptr<MaterialPropertiesLayout> m_materialPropertiesLayout;
        VQStd::vector<MaterialPropertyValue> m_defaultPropertyValues;
        MaterialPipelineMap m_materialPipelinePayloads;
        MaterialUvNameMap m_uvNameMap;
        MaterialShaderParameterLayout m_materialShaderParameterLayout;

        bool m_isNonSerializedDataInitialized = false;
    };

    class MaterialTypeAssetHandler final : public AssetHandler<MaterialTypeAsset>
    {
        using Base = AssetHandler<MaterialTypeAsset>;

    public:
        VQ_RTTI(MaterialTypeAssetHandler, "{08568C59-CB7A-4F8F-AFCD-0B69F645B43F}");
        VQ_CLASS_ALLOCATOR(MaterialTypeAssetHandler, VQ::SystemAllocator)

        //! The generic read, then a wait for the next PostLoadInit.
        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, std::shared_ptr<VQ::Data::AssetDataStream> stream,
            const VQ::Data::AssetFilterCB& assetLoadFilterCB) override;
    };
} // namespace VQ::RPI
