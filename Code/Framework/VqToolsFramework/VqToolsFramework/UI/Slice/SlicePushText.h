#pragma once
// The texts the slice push dialog shows of entities and assets, made one way
// in all of its files.

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/Entity.h>

#include <QString>

namespace VqToolsFramework::SlicePushText
{
    //! Empty for a null entity.
    inline QString EntityName(const VQ::Entity* entity)
    {
        return entity ? QString::fromUtf8(entity->GetName().c_str()) : QString();
    }

    //! The asset's relative path as the catalog knows it; empty when nobody knows the id.
    inline QString AssetPath(const VQ::Data::AssetId& id)
    {
        VQStd::string path;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, id);
        return QString::fromUtf8(path.c_str());
    }
} // namespace VqToolsFramework::SlicePushText
