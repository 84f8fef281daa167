#pragma once
// Builds a model asset: Begin; name, material slots, LODs (most detailed
// first, built beforehand by the LOD creator) and tags; End, which needs at
// least one LOD and takes the model's box from its LODs. Clone copies a ready
// model with every LOD and buffer cloned under the sub ids after the clone's.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <string_view>

namespace VQ::RPI
{
    class ModelAssetCreator : public AssetCreator<ModelAsset>
    {
    public:
        void Begin(const Data::AssetId& assetId);
        void SetName(std::string_view name);
        //! Adds the slot, or replaces the one with its stable id (warning when its name or default material differs).
        void AddMaterialSlot(const ModelMaterialSlot& materialSlot);
        //! At most ModelAsset::MaxLodCount; a further LOD is an error.
        void AddLodAsset(Data::Asset<ModelLodAsset>&& lodAsset);
        //! Ignored when an equal tag is already there.
        void AddTag(const VQ::Name& tag);
        //! Fails, handing out nothing, without a LOD or when a LOD added has no data.
        bool End(Data::Asset<ModelAsset>& result);

        //! Copies name, LODs and material slots of the ready source; tags and the fallback slot are not copied.
        static bool Clone(const Data::Asset<ModelAsset>& sourceAsset, Data::Asset<ModelAsset>& clonedResult, const Data::AssetId& cloneAssetId);
    };
} // namespace VQ::RPI
