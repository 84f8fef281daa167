#pragma once
// Builds a shader's variant tree from its finalized option layout and the
// variants to bake. Each variant's option values become a path from the root,
// one level per option up to the last one it sets, where slot 0 of a level
// stands for "not set" and slot v + 1 for stored value v; the path's end
// carries the variant's stable id. The tree is then laid out depth first as
// blocks of sibling slots, the form the tree's search reads.
//
// Errors (an unknown option or value, an option with more than 1000 values)
// are counted, and End then returns no asset. The layout is only read and
// must outlive End.

#include <Lumora/RPI.Edit/Shader/ShaderVariantListSourceData.h>
#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantTreeAsset.h>

#include <VqCore/Outcome/Outcome.h>

#include <string>

namespace VQ::RPI
{
    class ShaderVariantTreeAssetCreator final : public AssetCreator<ShaderVariantTreeAsset>
    {
    public:
        using VariantInfo = ShaderVariantListSourceData::VariantInfo;

        //! Fails at the first stable id that is 0, 0xFFFFFFFF or already used, naming its position.
        static VQ::Outcome<void, std::string> ValidateStableIdsAreUnique(const VQStd::vector<VariantInfo>& variantInfos);

        void Begin(const VQ::Data::AssetId& assetId);
        void SetShaderOptionGroupLayout(const ShaderOptionGroupLayout& shaderOptionGroupLayout);
        //! The root variant, then the given ones; a second call replaces the list.
        void SetVariantInfos(const VQStd::vector<VariantInfo>& variantInfos);
        bool End(VQ::Data::Asset<ShaderVariantTreeAsset>& result);

    private:
        struct ShaderVariantIdWithStableId
        {
            ShaderVariantId m_shaderVariantId;
            ShaderVariantStableId m_stableId;
        };

        bool EndInternal(VQ::Data::Asset<ShaderVariantTreeAsset>& result);
        bool BuildTree(const VQStd::vector<ShaderVariantIdWithStableId>& shaderVariantIds);

        const ShaderOptionGroupLayout* m_shaderOptionGroupLayout = nullptr;
        VQStd::vector<VariantInfo> m_variantInfos;
    };
} // namespace VQ::RPI
