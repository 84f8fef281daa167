// Bundle packs: the manifest and catalog a pack may carry, their announcement
// when the pack opens or, when they could not be read then, once the system
// components are active; and the search for level folders in a pack.
#include <VqFramework/Archive/Archive.h>

#include <VqFramework/Archive/ArchiveNotifications.h>
#include <VqFramework/Archive/ZipDirFind.h>
#include <VqFramework/Asset/AssetBundleManifest.h>
#include <VqFramework/Asset/AssetRegistry.h>
#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <deque>

namespace VQ::IO
{
    namespace
    {
        // Deserialises one pack entry into a T. The id of T goes to the loader as the expected
        // type, which is what the static_cast relies on, and the shared pointer takes ownership of
        // the loaded object. Unreadable content gives null.
        template<class T>
        VQStd::shared_ptr<T> LoadFromEntry(CCachedFileData& fileData, SerializeContext* context)
        {
            const void* content = fileData.GetData(true, true);
            if (!content)
            {
                return nullptr;
            }
            // The stream reads straight from the buffer that fileData owns, so the caller's
            // reference to fileData has to last until the load is done. The length is the
            // uncompressed size because GetData hands out decompressed content.
            MemoryStream stream(content, fileData.GetFileEntry()->lSizeUncompressed);
            const Uuid typeId = VqTypeInfo<T>::Uuid();
            return VQStd::shared_ptr<T>(static_cast<T*>(Utils::LoadObjectFromStream(stream, context, &typeId)));
        }
    } // namespace

    // Looks in this one pack only, not through the pack list. Null covers a pack without a
    // manifest, unreadable content and a serialize context that does not exist yet; the caller
    // cannot tell these apart.
    VQStd::shared_ptr<VqFramework::AssetBundleManifest> Archive::GetBundleManifest(ZipDir::CachePtr zip)
    {
        CCachedFileDataPtr fileData = GetFileData(zip, VqFramework::AssetBundleManifest::s_manifestFileName);
        if (!fileData)
        {
            return nullptr;
        }
        SerializeContext* context = VqFramework::AssetSystem::GetMessageSerializeContext();
        if (!context)
        {
            return nullptr;
        }
        return LoadFromEntry<VqFramework::AssetBundleManifest>(*fileData, context);
    }

    VQStd::shared_ptr<VqFramework::AssetRegistry> Archive::GetBundleCatalog(ZipDir::CachePtr zip, const VQStd::string& catalogName)
    {
        // An empty name means the manifest names no catalog, so the pack is not searched.
        CCachedFileDataPtr fileData = catalogName.empty() ? nullptr : GetFileData(zip, PathView(catalogName));
        if (!fileData)
        {
            return nullptr;
        }
        SerializeContext* context = VqFramework::AssetSystem::GetMessageSerializeContext();
        VQ_Assert(context, "Failed to retrieve serialize context.");
        return LoadFromEntry<VqFramework::AssetRegistry>(*fileData, context);
    }

    // Works in two passes: the first reads manifests and catalogs under the pack lock and collects
    // the results, the second broadcasts them in the order the packs were recorded.
    void Archive::OnSystemEntityActivated()
    {
        struct Announcement
        {
            PendingBundleOpen m_pending;
            VQStd::shared_ptr<VqFramework::AssetBundleManifest> m_manifest;
            VQStd::shared_ptr<VqFramework::AssetRegistry> m_catalog;
        };
        VQStd::vector<Announcement> announcements;
        {
            std::unique_lock<RWSpinLock> lock(m_csZips);
            for (auto pending = m_pendingBundleOpens.begin(); pending != m_pendingBundleOpens.end();)
            {
                NestedArchivePtr nestedArchive = OpenArchive(pending->m_strFileName, pending->m_bindRoot, pending->m_flags);
                if (!nestedArchive)
                {
                    // A pack that does not open keeps its record for a later call. With records A,
                    // B and C where only B fails, A and C are announced and B stays in the list.
                    ++pending;
                    continue;
                }
                ZipDir::CachePtr zip = static_cast<NestedArchive*>(nestedArchive.get())->GetCache();
                VQStd::shared_ptr<VqFramework::AssetBundleManifest> manifest = GetBundleManifest(zip);
                // The catalog name comes from the manifest, so without a manifest both pointers
                // are null; the record is still announced and removed, and handlers can receive
                // null for either.
                VQStd::shared_ptr<VqFramework::AssetRegistry> catalog = manifest ? GetBundleCatalog(zip, manifest->m_catalogName) : nullptr;
                // The record is moved out before the erase destroys it; erase then returns the
                // next record, so the loop does not advance here.
                announcements.push_back({ std::move(*pending), std::move(manifest), std::move(catalog) });
                pending = m_pendingBundleOpens.erase(pending);
            }
        }
        // Announced with the lock released and the records already taken off the list: a handler
        // may use the archive, and a pack it opens waits for the next replay.
        for (const Announcement& announcement : announcements)
        {
            ArchiveNotificationBus::Broadcast(&ArchiveNotifications::OnBundleOpened, announcement.m_pending.m_strFileName.c_str(),
                announcement.m_manifest, FixedMaxPath(announcement.m_pending.m_nextBundle), announcement.m_catalog);
        }
    }

    // A folder that holds a level is not searched further down. With levels/a/level.pak and
    // levels/b/c/level.pak, the queue goes levels, a, b, c and the result is levels/a, levels/b/c.
    // The zip must not be null.
    VQStd::vector<Path> Archive::ScanForLevels(ZipDir::CachePtr zip)
    {
        VQStd::vector<Path> levelDirs;
        ZipDir::FindDir findLevels(zip->GetRoot());
        if (!findLevels.FindFirst("levels"))
        {
            return levelDirs;
        }
        std::deque<Path> folders;
        Path current("levels", '/');
        while (true)
        {
            ZipDir::FindFile findPak(zip->GetRoot());
            if (findPak.FindExact((current / "level.pak").Native()))
            {
                levelDirs.push_back(current);
            }
            else
            {
                ZipDir::FindDir findSubfolders(zip->GetRoot());
                for (bool found = findSubfolders.FindFirst((current / "*").Native()); found; found = findSubfolders.FindNext())
                {
                    // The finder gives the bare folder name, so it is joined to the current path
                    // to stay relative to the pack root.
                    folders.push_back(current / findSubfolders.GetDirName());
                }
            }
            if (folders.empty())
            {
                return levelDirs;
            }
            // Taking from the front while subfolders are added at the back is what makes the
            // search breadth first.
            current = std::move(folders.front());
            folders.pop_front();
        }
    }
} // namespace VQ::IO
