#pragma once
// Build the morph-target and skin meta assets of a model in memory, following
// the shared creator protocol; neither reports errors of its own.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Model/MorphTargetMetaAsset.h>
#include <Lumora/RPI.Reflect/Model/SkinMetaAsset.h>

namespace VQ::RPI
{
    class MorphTargetMetaAssetCreator : public AssetCreator<MorphTargetMetaAsset>
    {
    public:
        void Begin(const Data::AssetId& assetId);
        void AddMorphTarget(const MorphTargetMetaAsset::MorphTarget& morphTarget);
        bool End(Data::Asset<MorphTargetMetaAsset>& result);
        //! True when no morph target was added, and when the creator cannot go on.
        bool IsEmpty();
    };

    class SkinMetaAssetCreator : public AssetCreator<SkinMetaAsset>
    {
    public:
        void Begin(const Data::AssetId& assetId);
        void SetJointNameToIndexMap(const SkinMetaAsset::JointNameToIndexMap& map);
        bool End(Data::Asset<SkinMetaAsset>& result);
    };
} // namespace VQ::RPI
