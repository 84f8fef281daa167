/*
 * Loads models and supplies a fallback for those the catalog lacks. A missing id is answered with
 * one fixed fallback id, registered with size 0, so its load arrives without data and the geometry
 * is made in code. A stream with data goes to the base handler.
 */
#include <Lumora/RPI.Reflect/Model/ModelAssetHandler.h>

#include <Lumora/RPI.Reflect/Model/ModelAssetHelpers.h>

#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    // Every missing model is given this one id, so they share a single fallback asset.
    const Data::AssetId ModelAssetHandler::s_defaultModelAssetId{ VQ::Uuid::CreateString("{D676DD3C-0560-4F39-99E0-B6DCBC7CEDAA}"), 0 };

    Data::AssetHandler::LoadResult ModelAssetHandler::LoadAssetData(
        const Data::Asset<Data::AssetData>& asset, std::shared_ptr<Data::AssetDataStream> stream, const Data::AssetFilterCB& assetLoadFilterCB)
    {
        // A null stream and an empty one are treated alike, whichever asset id is being loaded.
        if (stream && stream->GetLength() > 0)
        {
            return AssetHandler<ModelAsset>::LoadAssetData(asset, stream, assetLoadFilterCB);
        }
        if (ModelAsset* model = VQ::RttiCast<ModelAsset>(asset.GetData()))
        {
            ModelAssetHelpers::CreateUnitX(model);
            // Without its one LOD the fallback could not be made: that is a failed load, not an empty model.
            if (model->GetLodCount() == 0)
            {
                return Data::AssetHandler::LoadResult::Error;
            }
        }
        return Data::AssetHandler::LoadResult::LoadComplete;
    }

    Data::AssetId ModelAssetHandler::AssetMissingInCatalog(const Data::Asset<Data::AssetData>& asset)
    {
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
        {
            const auto text = asset.GetId().ToFixedString();
            VQ_Printf("Model", "Model id %.*s not found in asset catalog, using fallback model.\n", static_cast<int>(text.size()), text.c_str());
        }

        // Only the guid is sent, so the request does not say which sub id was missing.
        VqFramework::AssetSystem::AssetSystemRequestBus::Broadcast(
            &VqFramework::AssetSystem::AssetSystemRequests::EscalateAssetByUuid, asset.GetId().m_guid);

        // Size 0 makes the manager load the fallback from an empty stream, which LoadAssetData turns into the unit X.
        Data::AssetInfo info;
        info.m_assetId = s_defaultModelAssetId;
        info.m_assetType = VQ::VqTypeInfo<ModelAsset>::Uuid();
        info.m_sizeBytes = 0;
        info.m_relativePath = "default_fallback_model";
        // Registration comes before the return, so that the id handed back can be found in the
        // catalog. It is repeated with the same values on each miss.
        Data::AssetCatalogRequestBus::Broadcast(&Data::AssetCatalogRequests::RegisterAsset, s_defaultModelAssetId, info);

        return s_defaultModelAssetId;
    }
} // namespace VQ::RPI
