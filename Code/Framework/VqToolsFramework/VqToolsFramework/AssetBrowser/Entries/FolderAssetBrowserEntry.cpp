/*
 * Keeps a folder known to the entry cache for as long as it lives and passes its paths on to its
 * children. The constructor enters it under a fresh random id, by which GetFolderByUuid finds it;
 * the destructor takes out that slot and those the root added for its file record and scan folder.
 * The cache must therefore exist before the first folder is made.
 */
#include <VqToolsFramework/AssetBrowser/Entries/FolderAssetBrowserEntry.h>

#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Thumbnails/FolderThumbnail.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::AssetBrowser
{
    FolderAssetBrowserEntry::FolderAssetBrowserEntry()
        : m_folderUuid(VQ::Uuid::CreateRandom())
    {
        EntryCache* cache = EntryCache::GetInstance();
        VQ_Assert(cache, "A folder entry needs the entry cache");
        if (cache)
        {
            cache->m_folderUuidMap[m_folderUuid] = this;
        }
    }

    FolderAssetBrowserEntry::~FolderAssetBrowserEntry()
    {
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return;
        }
        cache->m_folderUuidMap.erase(m_folderUuid);
        // A folder also goes with an ancestor's removal, whose own file record is the only one removed: the
        // slots that name this folder by its file record or as a scan folder must go with it, or they dangle.
        const auto byPath = cache->m_pathToFileIdMap.find(VQStd::string(m_fullPath.NormalizedCopy().c_str()));
        if (byPath != cache->m_pathToFileIdMap.end())
        {
            const auto byId = cache->m_fileIdMap.find(byPath->second);
            if (byId != cache->m_fileIdMap.end() && byId->second == this)
            {
                cache->m_fileIdMap.erase(byId);
                cache->m_pathToFileIdMap.erase(byPath);
            }
        }
        // The whole map is walked because several scan folder ids may name one folder. Erasing
        // returns the next iterator, so the loop advances in either case.
        for (auto scanFolder = cache->m_scanFolderIdMap.begin(); scanFolder != cache->m_scanFolderIdMap.end();)
        {
            scanFolder = scanFolder->second == this ? cache->m_scanFolderIdMap.erase(scanFolder) : std::next(scanFolder);
        }
    }

    const FolderAssetBrowserEntry* FolderAssetBrowserEntry::GetFolderByUuid(const VQ::Uuid& folderUuid)
    {
        EntryCache* cache = EntryCache::GetInstance();
        if (!cache)
        {
            return nullptr;
        }
        auto found = cache->m_folderUuidMap.find(folderUuid);
        return found != cache->m_folderUuidMap.end() ? found->second : nullptr;
    }

    Thumbnailer::SharedThumbnailKey FolderAssetBrowserEntry::CreateThumbnailKey()
    {
        return VQStd::make_shared<FolderThumbnailKey>(m_fullPath.c_str());
    }

    void FolderAssetBrowserEntry::UpdateChildPaths(AssetBrowserEntry* child) const
    {
        // Relative paths start anew below a scan folder: its child "textures" gets "textures", and
        // "wood.png" in that gets "textures/wood.png" with the display path "textures". The scan
        // folder's own name stays out.
        child->m_relativePath = m_isScanFolder ? VQ::IO::Path(child->m_name, '/')
                                               : (VQ::IO::Path(m_relativePath) / child->m_name.c_str()).NormalizedCopy();
        child->m_visiblePath = (VQ::IO::Path(m_visiblePath) / child->m_name.c_str()).NormalizedCopy();
        child->m_displayPath = QString::fromUtf8(VQStd::string(child->m_relativePath.ParentPath().Native()).c_str());
        child->SetFullPath((VQ::IO::Path(m_fullPath) / child->m_name.c_str()).NormalizedCopy());
        // Told last, when all four paths of the child are in place.
        child->PathsUpdated();
    }
} // namespace VqToolsFramework::AssetBrowser
