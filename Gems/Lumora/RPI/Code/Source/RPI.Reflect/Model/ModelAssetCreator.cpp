/*
 * Builds a ModelAsset step by step. Begin opens the asset, the setters write straight into its
 * members, and End checks the LODs, works out the bounding box, marks the asset ready and hands it
 * out. The setters and End ask ValidateIsReady first and stop when it fails, so Begin has to come
 * before them. Clone feeds a loaded model through this same sequence, so a copy meets the same LOD
 * limit and data checks.
 */
#include <Lumora/RPI.Reflect/Model/ModelAssetCreator.h>

#include <Lumora/RPI.Reflect/Model/ModelLodAssetCreator.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    void ModelAssetCreator::Begin(const Data::AssetId& assetId)
    {
        BeginCommon(assetId);
    }

    void ModelAssetCreator::SetName(std::string_view name)
    {
        if (ValidateIsReady())
        {
            m_asset->m_name = VQ::Name(name);
        }
    }

    void ModelAssetCreator::AddMaterialSlot(const ModelMaterialSlot& materialSlot)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        const auto existing = m_asset->m_materialSlots.find(materialSlot.m_stableId);
        if (existing == m_asset->m_materialSlots.end())
        {
            m_asset->m_materialSlots.emplace(materialSlot.m_stableId, materialSlot);
            return;
        }
        if (existing->second.m_displayName != materialSlot.m_displayName)
        {
            ReportWarning("Material slot %u was already added with a different name.", materialSlot.m_stableId);
        }
        if (existing->second.m_defaultMaterialAsset.GetId() != materialSlot.m_defaultMaterialAsset.GetId())
        {
            ReportWarning("Material slot %u was already added with a different default MaterialAsset.", materialSlot.m_stableId);
        }
        // The last slot given for an id wins, even after a warning. Adding slot 7 as "Wood" and
        // then as "Metal" with the same default material warns once, about the name, and leaves
        // "Metal".
        existing->second = materialSlot;
    }

    void ModelAssetCreator::AddLodAsset(Data::Asset<ModelLodAsset>&& lodAsset)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        if (m_asset->m_lodAssets.size() >= ModelAsset::MaxLodCount)
        {
            ReportError("A model holds at most %d LODs.", static_cast<int>(ModelAsset::MaxLodCount));
            return;
        }
        // The order of adding is the order in the model, and it matters: ray queries and the
        // triangle count read only the first LOD.
        m_asset->m_lodAssets.push_back(std::move(lodAsset));
    }

    void ModelAssetCreator::AddTag(const VQ::Name& tag)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        VQStd::vector<VQ::Name>& tags = m_asset->m_tags;
        // A repeated tag is skipped without a message, and the tags keep the order in which they
        // were first added.
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
        {
            tags.push_back(tag);
        }
    }

    bool ModelAssetCreator::End(Data::Asset<ModelAsset>& result)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        if (m_asset->GetLodCount() == 0)
        {
            ReportError("No valid ModelLodAssets have been added to this ModelAsset.");
            return false;
        }
        // A model whose LOD has no data cannot be initialised later, so it is refused here, before
        // anything of it is handed out.
        const auto& lods = m_asset->m_lodAssets;
        for (std::size_t index = 0; index < lods.size(); ++index)
        {
            if (!lods[index].Get())
            {
                ReportError("LOD %d (%s) has no data: it is not loaded.", static_cast<int>(index), lods[index].ToString().c_str());
                return false;
            }
        }
        // The null box contains nothing, so the result is the union of the LOD boxes alone. The
        // loop can dereference each LOD because the check above has refused any without data.
        m_asset->m_aabb = VQ::Aabb::CreateNull();
        for (const Data::Asset<ModelLodAsset>& lod : lods)
        {
            m_asset->m_aabb.AddAabb(lod->GetAabb());
        }
        m_asset->SetReady();
        return EndCommon(result);
    }

    bool ModelAssetCreator::Clone(const Data::Asset<ModelAsset>& sourceAsset, Data::Asset<ModelAsset>& clonedResult, const Data::AssetId& cloneAssetId)
    {
        const ModelAsset* source = sourceAsset.Get();
        // Both statuses mean that the data is loaded. On this path clonedResult is left untouched.
        if (!source || (sourceAsset.GetStatus() != Data::AssetStatus::ReadyNotifyPending && sourceAsset.GetStatus() != Data::AssetStatus::Ready))
        {
            return false;
        }

        ModelAssetCreator creator;
        creator.Begin(cloneAssetId);
        creator.SetName(source->GetName().GetStringView());

        // The model keeps the clone id; its LODs and their buffers take the sub ids that follow.
        Data::AssetId workingId = cloneAssetId;
        for (const Data::Asset<ModelLodAsset>& lod : source->GetLodAssets())
        {
            Data::Asset<ModelLodAsset> clonedLod;
            if (!ModelLodAssetCreator::Clone(lod, clonedLod, workingId))
            {
                VQ_Error("ModelAssetCreator", false, "Cannot clone model lod asset for '%s'.", lod.GetHint().c_str());
                return false;
            }
            // If no cloned LOD is added here, End refuses the clone because its LOD count is 0.
            if (clonedLod.Get() && clonedLod.IsReady())
            {
                creator.AddLodAsset(std::move(clonedLod));
            }
        }
        for (const auto& [stableId, slot] : source->GetMaterialSlots())
        {
            creator.AddMaterialSlot(slot);
        }
        return creator.End(clonedResult);
    }
} // namespace VQ::RPI
