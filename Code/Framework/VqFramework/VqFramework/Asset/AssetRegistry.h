#pragma once
// The data store behind the asset catalog: for every compiled product its
// info, its direct product dependencies, and an index from its relative path
// to its id. The catalog file and every delta catalog are one registry
// written as an object stream. A registry has no lock of its own: its owner
// serializes every access.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class SerializeContext;
}

namespace VqFramework
{
    class AssetRegistry
    {
    public:
        VQ_TYPE_INFO(AssetRegistry, "{5DBC20D9-7143-48B3-ADEE-CCBD2FA6D443}");

        //! Writes the path entry and the info entry together.
        void RegisterAsset(VQ::Data::AssetId id, const VQ::Data::AssetInfo& assetInfo);
        //! Removes the path entry of the asset's path (whatever id it names), its info and its dependencies.
        void UnregisterAsset(VQ::Data::AssetId id);

        void SetAssetIdByPath(const char* assetPath, const VQ::Data::AssetId& id);
        VQ::Data::AssetId GetAssetIdByPath(const char* assetPath) const;

        void SetAssetDependencies(const VQ::Data::AssetId& id, const VQStd::vector<VQ::Data::ProductDependency>& dependencies);
        void RegisterAssetDependency(const VQ::Data::AssetId& id, const VQ::Data::ProductDependency& dependency);
        VQStd::vector<VQ::Data::ProductDependency> GetAssetDependencies(const VQ::Data::AssetId& id) const;

        //! Merges another registry over this one: an asset it registers keeps only the dependencies it lists.
        void AddRegistry(VQStd::shared_ptr<AssetRegistry> assetCatalog);

        //! Empties the maps and gives back their storage.
        void Clear();

        static void ReflectSerialize(VQ::SerializeContext* serializeContext);

        //! The key of a relative path: slashes and letter case do not matter.
        static VQ::Uuid CreateUuidForName(const char* path);

        VQStd::unordered_map<VQ::Data::AssetId, VQ::Data::AssetInfo> m_assetIdToInfo;
        VQStd::unordered_map<VQ::Data::AssetId, VQStd::vector<VQ::Data::ProductDependency>> m_assetDependencies;
        VQStd::unordered_map<VQ::Uuid, VQ::Data::AssetId> m_assetPathToIdMap;
    };
} // namespace VqFramework
