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
        if (EntryCache* cache = EntryCache::GetInstance())
        {
            cache->m_folderUuidMap.erase(m_folderUuid);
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
        child->m_relativePath = m_isScanFolder ? VQ::IO::Path(child->m_name, '/')
                                               : (VQ::IO::Path(m_relativePath) / child->m_name.c_str()).NormalizedCopy();
        child->m_visiblePath = (VQ::IO::Path(m_visiblePath) / child->m_name.c_str()).NormalizedCopy();
        child->m_displayPath = QString::fromUtf8(VQStd::string(child->m_relativePath.ParentPath().Native()).c_str());
        child->SetFullPath((VQ::IO::Path(m_fullPath) / child->m_name.c_str()).NormalizedCopy());
        child->PathsUpdated();
    }
} // namespace VqToolsFramework::AssetBrowser
