#pragma once
// One baked variant of a shader for one back end and one supervariant: a
// compiled function per pipeline stage, and the option values and stable id
// it was compiled for. Variants other than the root travel as products of
// their own, addressed by the shader's source guid and a sub id that packs the
// back end, the supervariant and the stable id.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantKey.h>

#include <Lumora/RHI.Reflect/ShaderStageFunction.h>

#include <VqCore/Asset/AssetCommon.h>

#include <array>
#include <cstdint>

namespace VQ::RPI
{
    class ShaderVariantAsset final : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(ShaderVariantAsset, "{51BED815-36D8-410E-90F0-1FA9FF765FBA}", VQ::Data::AssetData)
        VQ_CLASS_ALLOCATOR(ShaderVariantAsset, VQ::SystemAllocator)
        static void Reflect(VQ::ReflectContext* context);

        static constexpr const char* DisplayName = "ShaderVariant";
        static constexpr const char* Group = "Shader";
        static constexpr const char* Extension = "vqshadervariant";
        static constexpr uint32_t StageCount = static_cast<uint32_t>(VQ::RHI::ShaderStage::Count);

        //! Stable id in bits 0-16, sub-product type in 17-21, supervariant in 22-29, back end in 30-31. Fields
        //! past their width are reported and combined unmasked.
        //! The largest stable id the product sub id holds.
        static constexpr uint32_t MaxStableId = 0x1FFFF;
        static uint32_t MakeAssetProductSubId(
            uint32_t rhiApiUniqueIndex, uint32_t supervariantIndex, ShaderVariantStableId variantStableId, uint32_t subProductType = 0);

        ShaderVariantAsset() = default;
        ~ShaderVariantAsset() override = default;

        ShaderVariantStableId GetStableId() const { return m_stableId; }
        const ShaderVariantId& GetShaderVariantId() const { return m_shaderVariantId; }
        //! Bits 22-29 of the asset's own sub id.
        uint32_t GetSupervariantIndex() const;
        //! Null for a stage the variant does not have, and for a stage past the last.
        const VQ::RHI::ShaderStageFunction* GetShaderStageFunction(VQ::RHI::ShaderStage shaderStage) const;
        bool IsFullyBaked() const { return m_isFullyBaked; }

        void SetReady();
        bool FinalizeAfterLoad() { return true; }

    private:
        friend class ShaderVariantAssetCreator;

        ShaderVariantStableId m_stableId;
        ShaderVariantId m_shaderVariantId;
        bool m_isFullyBaked = false;
        std::array<VQStd::intrusive_ptr<VQ::RHI::ShaderStageFunction>, StageCount> m_functionsByStage;
    };

    class ShaderVariantAssetHandler final : public AssetHandler<ShaderVariantAsset>
    {
        using Base = AssetHandler<ShaderVariantAsset>;

    public:
        VQ_CLASS_ALLOCATOR(ShaderVariantAssetHandler, VQ::SystemAllocator)

        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, std::shared_ptr<VQ::Data::AssetDataStream> stream,
            const VQ::Data::AssetFilterCB& assetLoadFilterCB) override;
        //! Whether the asset holds a loaded variant.
        bool PostLoadInit(const VQ::Data::Asset<VQ::Data::AssetData>& asset);
    };

    class ShaderVariantAssetCreator final : public AssetCreator<ShaderVariantAsset>
    {
    public:
        void Begin(const VQ::Data::AssetId& assetId, const ShaderVariantId& shaderVariantId, ShaderVariantStableId stableId, bool isFullyBaked);
        //! Replaces the stage's function; a stage past the last is reported and ignored.
        void SetShaderFunction(VQ::RHI::ShaderStage shaderStage, VQStd::intrusive_ptr<VQ::RHI::ShaderStageFunction> shaderStageFunction);
        //! Refuses a variant mixing draw and dispatch stages, or drawing without a vertex function.
        bool End(VQ::Data::Asset<ShaderVariantAsset>& result);
    };
} // namespace VQ::RPI
