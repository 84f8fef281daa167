// libFuzzer entry point for the asset browser's entry payload of drags and the
// clipboard: any bytes must give only live entries of the tree (each once) or
// nothing, never a crash. The clipboard is shared with every program, so the
// payload is outside input.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

namespace
{
    //! A scan folder with one source and one product, under fixed identities the seeds use.
    struct Tree
    {
        Tree()
        {
            using namespace VqToolsFramework;
            m_rootOwner = std::make_unique<AssetBrowser::RootAssetBrowserEntry>();
            auto& m_root = *m_rootOwner;
            AssetDatabase::ScanFolderDatabaseEntry scanFolder;
            scanFolder.m_scanFolderID = 1;
            scanFolder.m_scanFolder = "/p/assets";
            m_root.AddScanFolder(scanFolder);
            AssetDatabase::FileDatabaseEntry file;
            file.m_fileID = 10;
            file.m_scanFolderPK = 1;
            file.m_fileName = "dir/a.png";
            m_root.AddFile(file);
            const VQ::Uuid guid = VQ::Uuid::CreateString("{A1B2C3D4-0000-1111-2222-333344445555}");
            AssetDatabase::SourceDatabaseEntry source;
            source.m_sourceID = 5;
            source.m_sourceGuid = guid;
            m_root.AddSource({ 10, source });
            AssetDatabase::ProductDatabaseEntry product;
            product.m_subID = 0x1f;
            product.m_productName = "pc/dir/a.png.img";
            m_root.AddProduct({ guid, product });
            m_root.VisitDown([this](const AssetBrowser::AssetBrowserEntry* entry) { m_live.insert(entry); return true; });
        }
        ~Tree()
        {
            m_rootOwner.reset();
            VqToolsFramework::AssetBrowser::EntryCache::DestroyInstance();
            VqToolsFramework::AssetBrowser::AssetBrowserFavoritesManager::DestroyInstance();
        }
        std::unique_ptr<VqToolsFramework::AssetBrowser::RootAssetBrowserEntry> m_rootOwner;
        std::set<const VqToolsFramework::AssetBrowser::AssetBrowserEntry*> m_live;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static Tree tree;

    VQStd::vector<const VqToolsFramework::AssetBrowser::AssetBrowserEntry*> entries;
    const bool found = VqToolsFramework::AssetBrowser::Utils::FromString(
        VQStd::string_view(reinterpret_cast<const char*>(data), size), entries);
    if (found == entries.empty())
    {
        __builtin_trap();
    }
    std::set<const VqToolsFramework::AssetBrowser::AssetBrowserEntry*> seen;
    for (const auto* entry : entries)
    {
        if (!tree.m_live.count(entry) || !seen.insert(entry).second)
        {
            __builtin_trap();
        }
    }
    return 0;
}
