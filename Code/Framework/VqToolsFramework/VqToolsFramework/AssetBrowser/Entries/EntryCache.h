#pragma once
// The one index of the entry tree, by database ids, guids, asset ids and
// paths. It lives in an environment variable so that every module of the
// process sees the same cache. The entries belong to the tree, never to the
// cache. Main thread only.
//
// Lookups never insert: identities read from drag or clipboard data come
// from outside and must not grow the maps.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;
    class FolderAssetBrowserEntry;
    class SourceAssetBrowserEntry;
    class ProductAssetBrowserEntry;

    class EntryCache
    {
    public:
        static constexpr const char* s_environmentVariableName = "AssetBrowserEntryCache";

        //! A second instance while one exists is a usage error (assertion, the first stays).
        static void CreateInstance();
        static void DestroyInstance();
        //! Null when there is no cache.
        static EntryCache* GetInstance();

        //! Empties every map and gives each a single bucket again.
        void Clear();

        template<class K, class V>
        using Map = VQStd::unordered_map<K, V>;

        Map<VQ::s64, FolderAssetBrowserEntry*> m_scanFolderIdMap;
        Map<VQ::s64, AssetBrowserEntry*> m_fileIdMap;
        Map<VQ::Uuid, SourceAssetBrowserEntry*> m_sourceUuidMap;
        Map<VQ::s64, SourceAssetBrowserEntry*> m_sourceIdMap;
        Map<VQ::Uuid, FolderAssetBrowserEntry*> m_folderUuidMap;
        Map<VQ::Data::AssetId, ProductAssetBrowserEntry*> m_productAssetIdMap;
        Map<VQ::s64, VQStd::string> m_scanFolderPathMap;
        Map<VQStd::string, VQ::s64> m_pathToFileIdMap;
        VQStd::unordered_set<AssetBrowserEntry*> m_dirtyThumbnailEntries;

        EntryCache();
    };
} // namespace VqToolsFramework::AssetBrowser
