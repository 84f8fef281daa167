#include <Lumora/RPI.Public/Model/ModelSystem.h>

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelAssetHandler.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelMaterialSlot.h>
#include <Lumora/RPI.Reflect/Model/MorphTargetMetaAsset.h>
#include <Lumora/RPI.Reflect/Model/SkinMetaAsset.h>

namespace VQ::RPI
{
    void ModelSystem::Reflect(VQ::ReflectContext* context)
    {
        ModelLodAsset::Reflect(context);
        ModelAsset::Reflect(context);
        ModelMaterialSlot::Reflect(context);
        MorphTargetMetaAsset::Reflect(context);
        SkinMetaAsset::Reflect(context);
    }

    void ModelSystem::GetAssetHandlers(VQStd::vector<std::unique_ptr<Data::AssetHandler>>& assetHandlers)
    {
        const auto add = [&assetHandlers](auto* handler)
        {
            handler->Register();
            assetHandlers.emplace_back(handler);
        };
        add(new AssetHandler<ModelLodAsset>());
        add(new ModelAssetHandler());
        add(new AssetHandler<MorphTargetMetaAsset>());
        add(new AssetHandler<SkinMetaAsset>());
    }
} // namespace VQ::RPI
