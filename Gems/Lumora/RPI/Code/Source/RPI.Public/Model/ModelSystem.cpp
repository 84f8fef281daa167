/*
 * Registers the model asset types with the engine and runs the two instance databases that turn
 * loaded assets into Model and ModelLod objects. Reflect and GetAssetHandlers cover the asset
 * side, while Init gives each database the functions that create and delete its instances and keys
 * it by the id of the asset type. Init must run before an instance is asked for, and Shutdown
 * takes both databases down again.
 */
#include <Lumora/RPI.Public/Model/ModelSystem.h>

#include <Lumora/RPI.Public/Model/Model.h>
#include <Lumora/RPI.Public/Model/ModelLod.h>

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelAssetHandler.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelMaterialSlot.h>
#include <Lumora/RPI.Reflect/Model/MorphTargetMetaAsset.h>
#include <Lumora/RPI.Reflect/Model/SkinMetaAsset.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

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
            // The unique_ptr built here takes over the raw pointer, so the handler lives as long
            // as the caller keeps the list.
            assetHandlers.emplace_back(handler);
        };
        add(new AssetHandler<ModelLodAsset>());
        add(new ModelAssetHandler());
        add(new AssetHandler<MorphTargetMetaAsset>());
        add(new AssetHandler<SkinMetaAsset>());
    }

    void ModelSystem::Init()
    {
        VQ::Data::InstanceHandler<ModelLod> lodHandler;
        // This database uses the create function with a parameter: the caller's modelAsset is
        // passed on untouched to ModelLod::CreateInternal, while Model below needs nothing beyond
        // its own asset.
        lodHandler.m_createFunctionWithParam = [](VQ::Data::AssetData* assetData, const VQStd::any* modelAsset) -> VQ::Data::Instance<ModelLod>
        {
            // The database hands over data of its asset type; anything else is refused rather than cast.
            auto* lodAsset = VQ::RttiCast<ModelLodAsset>(assetData);
            if (!lodAsset)
            {
                return nullptr;
            }
            return ModelLod::CreateInternal(VQ::Data::Asset<ModelLodAsset>(lodAsset, VQ::Data::AssetLoadBehavior::Default), modelAsset);
        };
        lodHandler.m_deleteFunction = [](ModelLod* lod) { delete lod; };
        VQ::Data::InstanceDatabase<ModelLod>::Create(VQ::VqTypeInfo<ModelLodAsset>::Uuid(), lodHandler, true);

        VQ::Data::InstanceHandler<Model> modelHandler;
        modelHandler.m_createFunction = [](VQ::Data::AssetData* assetData) -> VQ::Data::Instance<Model>
        {
            // A failed cast gives null, and the null instance returned for it tells the caller
            // that nothing was created.
            auto* modelAsset = VQ::RttiCast<ModelAsset>(assetData);
            if (!modelAsset)
            {
                return nullptr;
            }
            return Model::CreateInternal(VQ::Data::Asset<ModelAsset>(modelAsset, VQ::Data::AssetLoadBehavior::Default));
        };
        modelHandler.m_deleteFunction = [](Model* model) { delete model; };
        VQ::Data::InstanceDatabase<Model>::Create(VQ::VqTypeInfo<ModelAsset>::Uuid(), modelHandler, true);
    }

    void ModelSystem::Shutdown()
    {
        // The reverse of the order in Init, so the ModelLod database still exists while the Model
        // database is torn down.
        VQ::Data::InstanceDatabase<Model>::Destroy();
        VQ::Data::InstanceDatabase<ModelLod>::Destroy();
    }
} // namespace VQ::RPI
