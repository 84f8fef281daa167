// libFuzzer entry point for the prefab drop check: any asset browser payload
// dragged onto the viewport or the outliner must give either nothing or only
// paths of prefabs the tree holds, with the procedural prefabs to detach among
// them, and the same verdict with and without the path lists; never a crash.
// The payload can come from any program through a drag, so it is outside input.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>
#include <VqToolsFramework/UI/Prefab/PrefabSaveHandler.h>

#include <QMimeData>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace
{
    //! A prefab source, a texture source, and a scene source with a model and a procedural prefab
    //! product, under the fixed identities the seeds use.
    struct Tree
    {
        Tree()
        {
            using namespace VqToolsFramework;
            m_root = std::make_unique<AssetBrowser::RootAssetBrowserEntry>();
            AssetDatabase::ScanFolderDatabaseEntry scanFolder;
            scanFolder.m_scanFolderID = 1;
            scanFolder.m_scanFolder = "/p/assets";
            m_root->AddScanFolder(scanFolder);
            const char* const files[] = { "Rock.PREFAB", "moss.png", "house.scene" };
            const char* const products[] = { "pc/rock.spawnable", "pc/moss.png.image", "pc/house.scene.procprefab" };
            for (int i = 0; i < 3; ++i)
            {
                AssetDatabase::FileDatabaseEntry file;
                file.m_fileID = 10 + i;
                file.m_scanFolderPK = 1;
                file.m_fileName = files[i];
                m_root->AddFile(file);
                char guid[64];
                std::snprintf(guid, sizeof(guid), "{D0D0D0D0-0000-0000-0000-00000000000%d}", i + 1);
                AssetDatabase::SourceDatabaseEntry source;
                source.m_sourceID = 100 + i;
                source.m_sourceGuid = VQ::Uuid::CreateString(guid);
                m_root->AddSource({ 10 + i, source });
                AssetDatabase::ProductDatabaseEntry product;
                product.m_subID = 0;
                product.m_productName = products[i];
                m_root->AddProduct({ source.m_sourceGuid, product });
                if (i == 2)
                {
                    product.m_subID = 1;
                    product.m_productName = "pc/house.scene.model";
                    m_root->AddProduct({ source.m_sourceGuid, product });
                }
            }
            m_root->VisitDown(
                [this](const AssetBrowser::AssetBrowserEntry* entry)
                {
                    const std::string path = entry->GetFullPath().Native().data();
                    if (path.size() >= 7 && (path.compare(path.size() - 7, 7, ".PREFAB") == 0 || path.find(".procprefab") != std::string::npos))
                    {
                        m_prefabPaths.insert(path);
                    }
                    return true;
                });
        }
        ~Tree()
        {
            m_root.reset();
            VqToolsFramework::AssetBrowser::EntryCache::DestroyInstance();
            VqToolsFramework::AssetBrowser::AssetBrowserFavoritesManager::DestroyInstance();
        }
        std::unique_ptr<VqToolsFramework::AssetBrowser::RootAssetBrowserEntry> m_root;
        std::set<std::string> m_prefabPaths;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static Tree tree;
    // Without the prefab services the handler stays off the buses; its check needs none of them.
    static VqToolsFramework::Prefab::PrefabSaveHandler handler;

    QMimeData mime;
    mime.setData(VqToolsFramework::AssetBrowser::AssetBrowserEntry::GetMimeType(),
        QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    VQStd::vector<VQStd::string> prefabs;
    VQStd::vector<VQStd::string> detach;
    const bool qualifies = handler.CanDragAndDropData(&mime, &prefabs, &detach);
    if (qualifies != handler.CanDragAndDropData(&mime) || qualifies == prefabs.empty())
    {
        __builtin_trap();
    }
    for (const VQStd::string& path : prefabs)
    {
        if (!tree.m_prefabPaths.count(path.c_str()))
        {
            __builtin_trap();
        }
    }
    for (const VQStd::string& path : detach)
    {
        if (std::find(prefabs.begin(), prefabs.end(), path) == prefabs.end())
        {
            __builtin_trap();
        }
    }
    return 0;
}
