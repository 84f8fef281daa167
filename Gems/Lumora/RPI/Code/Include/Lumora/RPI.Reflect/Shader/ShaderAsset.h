#pragma once
// The product of one compiled shader ("vqshader"): its name, pipeline kind,
// option layout and default option values, its draw list, and for every
// graphics API it was built for a list of supervariants, each with its
// resource-group layouts, pipeline layout, contracts, render states, per-stage
// attributes and root variant. At load it picks the running back end's data;
// at run time it answers layout queries, maps variant keys to baked variants
// through the shader's variant tree, and hands out variant assets, falling
// back to the root variant while a better one loads.

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Asset/AssetInitBus.h>
#include <Lumora/RPI.Reflect/Shader/IShaderVariantFinder.h>
#include <Lumora/RPI.Reflect/Shader/ShaderInputContract.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOutputContract.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantTreeAsset.h>

#include <Lumora/RHI.Reflect/NameHasher.h>
#include <Lumora/RHI.Reflect/PipelineLayoutDescriptor.h>
#include <Lumora/RHI.Reflect/PipelineStateType.h>
#include <Lumora/RHI.Reflect/RenderStates.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RHI.Reflect/ShaderStage.h>

#include <VqFramework/Archive/RWSpinLock.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/std/containers.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <span>

namespace VQ::RPI
{
    using ShaderStageAttributeArguments = VQStd::vector<VQStd::any>;
    using ShaderStageAttributeMap = VQStd::unordered_map<VQ::Name, ShaderStageAttributeArguments, VQ::RHI::NameHasher>;
    inline constexpr std::size_t ShaderStageCount = static_cast<std::size_t>(VQ::RHI::ShaderStage::Count);
    using ShaderStageAttributeMapList = VQStd::fixed_vector<ShaderStageAttributeMap, ShaderStageCount>;

    inline constexpr std::size_t ShaderResourceGroupLayoutLimit = 8;
    using ShaderResourceGroupLayoutList = VQStd::fixed_vector<VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>, ShaderResourceGroupLayoutLimit>;

    class alignas(16) ShaderAsset final
        : public VQ::Data::AssetData
        , public ShaderVariantFinderNotificationBus::Handler
        , public AssetInitBus::Handler
    {
        friend class ShaderAssetCreator;
        friend class ShaderAssetHandler;

    public:
        VQ_RTTI(ShaderAsset, "{823395A3-D570-49F4-99A9-D820CD1DEF98}", VQ::Data::AssetData)
        VQ_CLASS_ALLOCATOR(ShaderAsset, VQ::SystemAllocator)
        //! The asset, its supervariants and its per-API data; the contracts, layouts and variant types
        //! are reflected by their own owners beside it.
        static void Reflect(VQ::ReflectContext* context);

        static constexpr const char* DisplayName = "Shader";
        static constexpr const char* Group = "Shader";
        static constexpr const char* Extension = "vqshader";

        //! Back end in bits 30-31, supervariant in 22-29, sub-product type below; out-of-range fields are reported.
        static uint32_t MakeProductAssetSubId(uint32_t rhiApiUniqueIndex, uint32_t supervariantIndex, uint32_t subProductType);
        static SupervariantIndex GetSupervariantIndexFromProductAssetSubId(uint32_t assetProducSubId);
        static SupervariantIndex GetSupervariantIndexFromAssetId(const VQ::Data::AssetId& assetId);

        struct Supervariant
        {
            VQ_TYPE_INFO(Supervariant, "{850826EF-B267-4752-92F6-A85E4175CAB8}")

            VQ::Name m_name;
            ShaderResourceGroupLayoutList m_srgLayoutList;
            VQStd::intrusive_ptr<VQ::RHI::PipelineLayoutDescriptor> m_pipelineLayoutDescriptor;
            ShaderInputContract m_inputContract;
            ShaderOutputContract m_outputContract;
            VQ::RHI::RenderStates m_renderStates;
            ShaderStageAttributeMapList m_attributeMaps;
            VQ::Data::Asset<ShaderVariantAsset> m_rootShaderVariantAsset{ VQ::Data::AssetLoadBehavior::PreLoad };
            bool m_useSpecializationConstants = false;
        };

        struct ShaderApiDataContainer
        {
            VQ_TYPE_INFO(ShaderApiDataContainer, "{C636722C-60B9-421C-ACAD-9750BF634A27}")

            VQ::Crc32 m_APIType;
            VQStd::vector<Supervariant> m_supervariants;
        };

        ShaderAsset() = default;
        ~ShaderAsset() override;

        const VQ::Name& GetName() const { return m_name; }
        VQ::RHI::PipelineStateType GetPipelineStateType() const { return static_cast<VQ::RHI::PipelineStateType>(m_pipelineStateType); }
        const VQ::Name& GetDrawListName() const { return m_drawListName; }
        //! Asserts and answers null when the asset has no layout.
        const ShaderOptionGroupLayout* GetShaderOptionGroupLayout() const;
        //! The stored defaults, with every option they leave out at its declared default.
        ShaderOptionGroup GetDefaultShaderOptions() const;

        //! With the shader system's supervariant name S, "<name>S" first, then the name itself; null when neither exists.
        SupervariantIndex GetSupervariantIndex(const VQ::Name& supervariantName) const;
        //! The default supervariant's name for an index past the end.
        const VQ::Name& GetSupervariantName(SupervariantIndex supervariantIndex) const;

        //! Reports and answers null for an index past the current API's supervariants.
        const Supervariant* GetSupervariant(SupervariantIndex supervariantIndex) const;
        Supervariant* GetSupervariant(SupervariantIndex supervariantIndex);
        //! The selected API's data, the first entry before a selection.
        const ShaderApiDataContainer& GetCurrentShaderApiData() const;
        ShaderApiDataContainer& GetCurrentShaderApiData();
        //! Picks the running back end's data and checks every supervariant's stage attributes.
        bool SelectShaderApiData();

        //! The best baked variant of the key; the root while the variant tree is unknown, whose load this may queue.
        ShaderVariantSearchResult FindVariantStableId(const ShaderVariantId& shaderVariantId);
        //! The finder's variant of the key, queued for loading when absent; may be an empty reference.
        VQ::Data::Asset<ShaderVariantAsset> GetVariantAsset(const ShaderVariantId& shaderVariantId, SupervariantIndex supervariantIndex);
        //! The baked variant when loaded and ready, else the supervariant's root variant (queueing the load when the tree is known).
        VQ::Data::Asset<ShaderVariantAsset> GetVariantAsset(ShaderVariantStableId shaderVariantStableId, SupervariantIndex supervariantIndex) const;
        VQ::Data::Asset<ShaderVariantAsset> GetRootVariantAsset(SupervariantIndex supervariantIndex) const;
        //! Replaces the current API's root variant with the same id; false when none has it.
        bool UpdateRootShaderVariantAsset(VQ::Data::Asset<ShaderVariantAsset> newRootVariant);
        bool IsFullySpecialized(SupervariantIndex supervariantIndex) const;
        bool UseSpecializationConstants(SupervariantIndex supervariantIndex) const;

        const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& FindShaderResourceGroupLayout(
            const VQ::Name& shaderResourceGroupName, SupervariantIndex supervariantIndex) const;
        const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& FindShaderResourceGroupLayout(
            uint32_t bindingSlot, SupervariantIndex supervariantIndex) const;
        //! In the system supervariant: the one named as the shader system's supervariant, else the default.
        const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& FindShaderResourceGroupLayout(const VQ::Name& shaderResourceGroupName) const;
        const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& FindShaderResourceGroupLayout(uint32_t bindingSlot) const;
        const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& FindFallbackShaderResourceGroupLayout(
            SupervariantIndex supervariantIndex = DefaultSupervariantIndex) const;
        std::span<const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>> GetShaderResourceGroupLayouts(
            SupervariantIndex supervariantIndex = DefaultSupervariantIndex) const;
        //! The layout bound at slot 0.
        const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& GetDrawSrgLayout(
            SupervariantIndex supervariantIndex = DefaultSupervariantIndex) const;
        const VQ::RHI::PipelineLayoutDescriptor* GetPipelineLayoutDescriptor(SupervariantIndex supervariantIndex = DefaultSupervariantIndex) const;
        const ShaderInputContract& GetInputContract(SupervariantIndex supervariantIndex = DefaultSupervariantIndex) const;
        const ShaderOutputContract& GetOutputContract(SupervariantIndex supervariantIndex = DefaultSupervariantIndex) const;
        const VQ::RHI::RenderStates& GetRenderStates(SupervariantIndex supervariantIndex = DefaultSupervariantIndex) const;
        std::optional<ShaderStageAttributeArguments> GetAttribute(const VQ::RHI::ShaderStage& shaderStage, const VQ::Name& attributeName,
            SupervariantIndex supervariantIndex = DefaultSupervariantIndex) const;

        void SetReady();

    private:
        // AssetInitBus
        bool PostLoadInit() override;
        // ShaderVariantFinderNotificationBus
        void OnShaderVariantTreeAssetReady(VQ::Data::Asset<ShaderVariantTreeAsset> shaderVariantTreeAsset, bool isError) override;
        void OnShaderVariantAssetReady(VQ::Data::Asset<ShaderVariantAsset> shaderVariantAsset, bool isError) override;

        //! The supervariant for the index, reporting an invalid one.
        const Supervariant* FindSupervariant(SupervariantIndex supervariantIndex) const;
        SupervariantIndex GetSystemSupervariantIndex() const;

        VQ::Name m_name;
        //! A PipelineStateType, stored as its number.
        uint32_t m_pipelineStateType = static_cast<uint32_t>(VQ::RHI::PipelineStateType::Count);
        VQStd::intrusive_ptr<ShaderOptionGroupLayout> m_shaderOptionGroupLayout;
        ShaderVariantId m_defaultShaderOptionValueOverrides;
        VQStd::vector<ShaderApiDataContainer> m_perAPIShaderData;
        VQ::Name m_drawListName;

        static constexpr std::size_t InvalidAPITypeIndex = std::numeric_limits<std::size_t>::max();
        std::size_t m_currentAPITypeIndex = InvalidAPITypeIndex;

        VQ::Data::Asset<ShaderVariantTreeAsset> m_shaderVariantTree{ VQ::Data::AssetLoadBehavior::QueueLoad };
        mutable VQ::IO::RWSpinLock m_variantTreeMutex;
        bool m_shaderVariantTreeLoadWasRequested = false;
        bool m_isFullySpecialized = false;
    };

    class ShaderAssetHandler final : public AssetHandler<ShaderAsset>
    {
        using Base = AssetHandler<ShaderAsset>;

    public:
        VQ_CLASS_ALLOCATOR(ShaderAssetHandler, VQ::SystemAllocator)

        //! The generic read, the API selection, then a wait for the next PostLoadInit.
        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, std::shared_ptr<VQ::Data::AssetDataStream> stream,
            const VQ::Data::AssetFilterCB& assetLoadFilterCB) override;
    };
} // namespace VQ::RPI
