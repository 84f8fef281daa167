/*
 * Holds one compiled variant of a shader: its ids and a function per stage. A variant gets its
 * content in one of two ways: the creator fills it between Begin and End, or the handler reads the
 * reflected fields from a stream; both then run FinalizeAfterLoad. The creator marks the variant
 * ready after its stage functions pass the checks in End. The product sub id packs four indices
 * into 32 bits, and the supervariant index is read back from it rather than stored as a field.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderVariantAsset.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        // Layout of the sub id, from the low end: stable id in bits 0 to 16, sub product type in
        // 17 to 21, supervariant in 22 to 29, API index in 30 and 31. The fields fill all 32 bits,
        // so widening one means taking bits from another and changes the ids of existing products.
        constexpr uint32_t StableIdBits = 17;
        static_assert(ShaderVariantAsset::MaxStableId == (1u << StableIdBits) - 1);
        constexpr uint32_t SubProductTypeShift = 17;
        constexpr uint32_t SupervariantShift = 22;
        constexpr uint32_t ApiShift = 30;
        constexpr uint32_t SupervariantMask = 0xFF;
    } // namespace

    void ShaderVariantAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The stable id comes with the tree's reflection, the variant id and the stage functions from
            // their own owners, called beside this one.
            serializeContext->Class<ShaderVariantAsset, VQ::Data::AssetData>()
                ->Version(2)
                ->Field("StableId", &ShaderVariantAsset::m_stableId)
                ->Field("ShaderVariantId", &ShaderVariantAsset::m_shaderVariantId)
                ->Field("IsFullyBaked", &ShaderVariantAsset::m_isFullyBaked)
                ->Field("FunctionsByStage", &ShaderVariantAsset::m_functionsByStage);
        }
    }

    // For API 1, supervariant 2, stable id 5 and sub product type 3 the parts are 0x40000000,
    // 0x00800000, 0x5 and 0x00060000, together 0x40860005.
    uint32_t ShaderVariantAsset::MakeAssetProductSubId(
        uint32_t rhiApiUniqueIndex, uint32_t supervariantIndex, ShaderVariantStableId variantStableId, uint32_t subProductType)
    {
        const uint32_t stableId = variantStableId.GetIndex();
        VQ_Assert(rhiApiUniqueIndex <= 3, "Invalid rhiApiUniqueIndex [%u]", rhiApiUniqueIndex);
        VQ_Assert(supervariantIndex < 256, "Invalid supervariantIndex [%u]", supervariantIndex);
        VQ_Assert(subProductType < 32, "Invalid subProductType [%u]", subProductType);
        VQ_Assert(stableId < (1u << StableIdBits), "Invalid variantStableId [%u]", stableId);
        // Each value is cut to its own field: one that overflows would otherwise set the bits of its neighbour
        // and give this product the id of another.
        return (stableId & ((1u << StableIdBits) - 1)) | ((subProductType & 0x1Fu) << SubProductTypeShift)
            | ((supervariantIndex & SupervariantMask) << SupervariantShift) | ((rhiApiUniqueIndex & 0x3u) << ApiShift);
    }

    uint32_t ShaderVariantAsset::GetSupervariantIndex() const
    {
        // The shift drops the stable id and sub product type, the mask drops the API bits above:
        // 0x40860005 shifted by 22 is 0x102, and masked it is 2.
        return (GetId().m_subId >> SupervariantShift) & SupervariantMask;
    }

    const VQ::RHI::ShaderStageFunction* ShaderVariantAsset::GetShaderStageFunction(VQ::RHI::ShaderStage shaderStage) const
    {
        const uint32_t stage = static_cast<uint32_t>(shaderStage);
        VQ_Assert(stage < StageCount, "Invalid shader stage %u", stage);
        // The range is tested again after the assert, so where asserts do not stop execution a bad
        // stage yields null instead of a read past the array. Null also means that the variant has
        // no function for that stage.
        return stage < StageCount ? m_functionsByStage[stage].get() : nullptr;
    }

    void ShaderVariantAsset::SetReady()
    {
        ExchangeStatus(VQ::Data::AssetStatus::Ready);
    }

    VQ::Data::AssetHandler::LoadResult ShaderVariantAssetHandler::LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
        std::shared_ptr<VQ::Data::AssetDataStream> stream, const VQ::Data::AssetFilterCB& assetLoadFilterCB)
    {
        // Any base result other than LoadComplete is reported as an error, and the variant is not
        // finalized.
        if (Base::LoadAssetData(asset, stream, assetLoadFilterCB) != LoadResult::LoadComplete)
        {
            return LoadResult::Error;
        }
        auto* variant = VQ::RttiCast<ShaderVariantAsset>(asset.GetData());
        if (!variant)
        {
            return LoadResult::Error;
        }
        variant->FinalizeAfterLoad();
        return LoadResult::LoadComplete;
    }

    bool ShaderVariantAssetHandler::PostLoadInit(const VQ::Data::Asset<VQ::Data::AssetData>& asset)
    {
        auto* variant = VQ::RttiCast<ShaderVariantAsset>(asset.GetData());
        // Here the outcome of finalizing decides the answer; an asset of another type answers
        // false.
        return variant && variant->FinalizeAfterLoad();
    }

    void ShaderVariantAssetCreator::Begin(
        const VQ::Data::AssetId& assetId, const ShaderVariantId& shaderVariantId, ShaderVariantStableId stableId, bool isFullyBaked)
    {
        // BeginCommon has to come first, as the fields below are written through m_asset. If
        // either check fails, nothing is written.
        if (!BeginCommon(assetId) || !ValidateIsReady())
        {
            return;
        }
        m_asset->m_stableId = stableId;
        m_asset->m_shaderVariantId = shaderVariantId;
        m_asset->m_isFullyBaked = isFullyBaked;
    }

    void ShaderVariantAssetCreator::SetShaderFunction(
        VQ::RHI::ShaderStage shaderStage, VQStd::intrusive_ptr<VQ::RHI::ShaderStageFunction> shaderStageFunction)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        const uint32_t stage = static_cast<uint32_t>(shaderStage);
        VQ_Assert(stage < ShaderVariantAsset::StageCount, "Invalid shader stage %u", stage);
        if (stage < ShaderVariantAsset::StageCount)
        {
            // A second call for the same stage replaces the first function. Passing null leaves
            // the stage empty, which End treats as absent.
            m_asset->m_functionsByStage[stage] = std::move(shaderStageFunction);
        }
    }

    bool ShaderVariantAssetCreator::End(VQ::Data::Asset<ShaderVariantAsset>& result)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        // Finalized before the checks, which read the stage table directly. A failed check returns
        // before SetReady and EndCommon, so the variant is not marked ready here and result is
        // left untouched.
        m_asset->FinalizeAfterLoad();
        const auto has = [this](VQ::RHI::ShaderStage stage) { return m_asset->m_functionsByStage[static_cast<uint32_t>(stage)] != nullptr; };
        const bool draws = has(VQ::RHI::ShaderStage::Vertex) || has(VQ::RHI::ShaderStage::Geometry) || has(VQ::RHI::ShaderStage::Fragment);
        // A variant either draws or dispatches: vertex plus compute is refused, compute alone
        // passes.
        if (draws && has(VQ::RHI::ShaderStage::Compute))
        {
            ReportError("ShaderVariant contains both Draw functions and Dispatch functions.");
            return false;
        }
        // Fragment and geometry functions each need a vertex function, while a vertex function
        // alone is accepted.
        if (has(VQ::RHI::ShaderStage::Fragment) && !has(VQ::RHI::ShaderStage::Vertex))
        {
            ReportError("Shader Variant with StableId '%u' has a fragment function but no vertex function.", m_asset->m_stableId.GetIndex());
            return false;
        }
        if (has(VQ::RHI::ShaderStage::Geometry) && !has(VQ::RHI::ShaderStage::Vertex))
        {
            ReportError("Shader Variant with StableId '%u' has a geometry function but no vertex function.", m_asset->m_stableId.GetIndex());
            return false;
        }
        m_asset->SetReady();
        return EndCommon(result);
    }
} // namespace VQ::RPI
