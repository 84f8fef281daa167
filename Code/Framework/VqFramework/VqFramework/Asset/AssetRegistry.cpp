#include <VqFramework/Asset/AssetRegistry.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    VQ::Uuid AssetRegistry::CreateUuidForName(const char* path)
    {
        if (path == nullptr || *path == '\0')
        {
            return VQ::Uuid::CreateNull();
        }
        VQStd::string key(path);
        // A to Z only, whatever locale the process selected: the keys in the catalog file were made by the asset
        // processor, and a host that adopted a Turkish user's locale would keep 'I' as 'I' and miss them.
        for (char& c : key)
        {
            c = c == '\\' ? '/' : VQ::StringFunc::Ascii::ToLower(c);
        }
        return VQ::Uuid::CreateName(std::string_view(key.data(), key.size()));
    }

    void AssetRegistry::RegisterAsset(VQ::Data::AssetId id, const VQ::Data::AssetInfo& assetInfo)
    {
        // An asset registered again under another path (a product that moved) leaves its old path; once it is
        // unregistered, nothing would remove that entry, and the old path would name an asset that is gone.
        if (auto previous = m_assetIdToInfo.find(id); previous != m_assetIdToInfo.end())
        {
            const VQ::Uuid oldKey = CreateUuidForName(previous->second.m_relativePath.c_str());
            auto oldEntry = m_assetPathToIdMap.find(oldKey);
            if (oldEntry != m_assetPathToIdMap.end() && oldEntry->second == id && oldKey != CreateUuidForName(assetInfo.m_relativePath.c_str()))
            {
                m_assetPathToIdMap.erase(oldEntry);
            }
        }
        SetAssetIdByPath(assetInfo.m_relativePath.c_str(), id);
        m_assetIdToInfo[id] = assetInfo;
    }

    void AssetRegistry::UnregisterAsset(VQ::Data::AssetId id)
    {
        auto found = m_assetIdToInfo.find(id);
        if (found != m_assetIdToInfo.end())
        {
            // The path may have passed to another asset since (a product rebuilt under a new id): it is that
            // asset's now, and stays.
            auto path = m_assetPathToIdMap.find(CreateUuidForName(found->second.m_relativePath.c_str()));
            if (path != m_assetPathToIdMap.end() && path->second == id)
            {
                m_assetPathToIdMap.erase(path);
            }
            m_assetIdToInfo.erase(found);
        }
        m_assetDependencies.erase(id);
    }

    void AssetRegistry::SetAssetIdByPath(const char* assetPath, const VQ::Data::AssetId& id)
    {
        if (assetPath == nullptr)
        {
            VQ_Assert(false, "Invalid asset path provided to SetAssetID!\n");
            return;
        }
        if (!id.IsValid())
        {
            VQ_Assert(false, "Invalid asset id provided to SetAssetID!\n");
            return;
        }
        m_assetPathToIdMap[CreateUuidForName(assetPath)] = id;
    }

    VQ::Data::AssetId AssetRegistry::GetAssetIdByPath(const char* assetPath) const
    {
        if (assetPath == nullptr || *assetPath == '\0')
        {
            return {};
        }
        auto found = m_assetPathToIdMap.find(CreateUuidForName(assetPath));
        return found != m_assetPathToIdMap.end() ? found->second : VQ::Data::AssetId();
    }

    void AssetRegistry::SetAssetDependencies(const VQ::Data::AssetId& id, const VQStd::vector<VQ::Data::ProductDependency>& dependencies)
    {
        m_assetDependencies[id] = dependencies;
    }

    void AssetRegistry::RegisterAssetDependency(const VQ::Data::AssetId& id, const VQ::Data::ProductDependency& dependency)
    {
        m_assetDependencies[id].push_back(dependency);
    }

    VQStd::vector<VQ::Data::ProductDependency> AssetRegistry::GetAssetDependencies(const VQ::Data::AssetId& id) const
    {
        auto found = m_assetDependencies.find(id);
        return found != m_assetDependencies.end() ? found->second : VQStd::vector<VQ::Data::ProductDependency>();
    }

    void AssetRegistry::AddRegistry(VQStd::shared_ptr<AssetRegistry> assetCatalog)
    {
        // Merged into itself, the erase of each listed asset's dependencies would drop them all: a registry
        // already holds everything it holds.
        if (!assetCatalog || assetCatalog.get() == this)
        {
            return;
        }
        for (const auto& [id, info] : assetCatalog->m_assetIdToInfo)
        {
            m_assetIdToInfo[id] = info;
            m_assetDependencies.erase(id);
        }
        for (const auto& [id, dependencies] : assetCatalog->m_assetDependencies)
        {
            m_assetDependencies[id] = dependencies;
        }
        for (const auto& [key, id] : assetCatalog->m_assetPathToIdMap)
        {
            m_assetPathToIdMap[key] = id;
        }
    }

    void AssetRegistry::Clear()
    {
        decltype(m_assetDependencies)().swap(m_assetDependencies);
        decltype(m_assetIdToInfo)().swap(m_assetIdToInfo);
        decltype(m_assetPathToIdMap)().swap(m_assetPathToIdMap);
    }

    void AssetRegistry::ReflectSerialize(VQ::SerializeContext* serializeContext)
    {
        if (serializeContext == nullptr)
        {
            return;
        }
        AssetSystem::ReflectCarriedTypes(serializeContext);
        serializeContext->Class<AssetRegistry>()
            ->Version(7)
            ->Field("m_assetIdToInfo", &AssetRegistry::m_assetIdToInfo)
            ->Field("m_assetPathToIdMap", &AssetRegistry::m_assetPathToIdMap)
            ->Field("m_assetDependencies", &AssetRegistry::m_assetDependencies);
    }
} // namespace VqFramework
