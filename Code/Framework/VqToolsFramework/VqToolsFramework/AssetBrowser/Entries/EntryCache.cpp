/*
 * Manages the process-wide entry cache through EnvironmentInstance, under one shared variable
 * name, and brings its containers back to their starting state. The constructor and
 * DestroyInstance both go through Clear, so a container added to the class must be added there
 * too.
 */
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>

#include <VqToolsFramework/AssetBrowser/EnvironmentInstance.h>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        template<class Container>
        void Reset(Container& container)
        {
            // Swapping in a new container lets the old bucket array go, which clear() need not do.
            // One bucket with a load factor of 4 holds four elements before it has to grow.
            Container fresh(1);
            fresh.max_load_factor(4.0f);
            container.swap(fresh);
        }
    } // namespace

    EntryCache::EntryCache()
    {
        Clear();
    }

    void EntryCache::Clear()
    {
        Reset(m_scanFolderIdMap);
        Reset(m_fileIdMap);
        Reset(m_sourceUuidMap);
        Reset(m_sourceIdMap);
        Reset(m_folderUuidMap);
        Reset(m_productAssetIdMap);
        Reset(m_scanFolderPathMap);
        Reset(m_pathToFileIdMap);
        Reset(m_dirtyThumbnailEntries);
    }

    void EntryCache::CreateInstance()
    {
        EnvironmentInstance<EntryCache>::Create(s_environmentVariableName);
    }

    void EntryCache::DestroyInstance()
    {
        // Emptied first: entries destroyed later must not find stale slots.
        if (EntryCache* cache = GetInstance())
        {
            cache->Clear();
        }
        EnvironmentInstance<EntryCache>::Destroy(s_environmentVariableName);
    }

    EntryCache* EntryCache::GetInstance()
    {
        return EnvironmentInstance<EntryCache>::Get(s_environmentVariableName);
    }
} // namespace VqToolsFramework::AssetBrowser
