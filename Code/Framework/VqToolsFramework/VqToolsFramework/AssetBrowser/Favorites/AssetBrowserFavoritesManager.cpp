/*
 * Keeps the ordered list of favourites, answers the requests of the favourites bus and mirrors the
 * list into QSettings. m_favorites holds the order shown, m_owned holds the objects themselves,
 * and m_favoriteEntriesCache leads from an entry to its item. A change normally ends in
 * SaveFavorites, which rewrites the project's group and then announces FavoritesChanged;
 * m_suppressSave holds back both steps while several changes are made. Loading waits for
 * OnAssetBrowserComponentReady, because stored paths are resolved through the entry cache.
 */
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/EnvironmentInstance.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesModel.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesView.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserThumbnailView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Utils/EnginePaths.h>

#include <QSettings>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        //! Opens the favourites group of the current project.
        void EnterProjectGroup(QSettings& settings)
        {
            // Both groups stay open until the caller's QSettings object is destroyed. The second
            // one keeps the lists of differently named projects apart.
            settings.beginGroup(QStringLiteral("AssetBrowserFavorites"));
            settings.beginGroup(AssetBrowserFavoritesManager::GetProjectName());
        }
    } // namespace

    void AssetBrowserFavoritesManager::CreateInstance()
    {
        EnvironmentInstance<AssetBrowserFavoritesManager>::Create(s_environmentVariableName);
    }

    void AssetBrowserFavoritesManager::DestroyInstance()
    {
        EnvironmentInstance<AssetBrowserFavoritesManager>::Destroy(s_environmentVariableName);
    }

    AssetBrowserFavoritesManager* AssetBrowserFavoritesManager::GetInstance()
    {
        return EnvironmentInstance<AssetBrowserFavoritesManager>::Get(s_environmentVariableName);
    }

    AssetBrowserFavoritesManager::AssetBrowserFavoritesManager()
    {
        m_favoriteEntriesCache.max_load_factor(4.0f);
        VqFramework::AssetCatalogEventBus::Handler::BusConnect();
        AssetBrowserFavoriteRequestBus::Handler::BusConnect();
        AssetBrowserComponentNotificationBus::Handler::BusConnect();
    }

    AssetBrowserFavoritesManager::~AssetBrowserFavoritesManager()
    {
        // The views outlive a browser that is deactivated: they hear that the list is empty, while the requests are
        // still answered, before the favourites they show are freed.
        m_favoriteEntriesCache.clear();
        m_favorites.clear();
        // The broadcast makes a listening model call GetFavorites on this object and receive the
        // emptied list. The items are still in m_owned at this point and are freed after the body,
        // when the members are destroyed.
        AssetBrowserFavoritesNotificationBus::Broadcast(&AssetBrowserFavoritesNotifications::FavoritesChanged);
        AssetBrowserComponentNotificationBus::Handler::BusDisconnect();
        AssetBrowserFavoriteRequestBus::Handler::BusDisconnect();
        VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
    }

    QString AssetBrowserFavoritesManager::GetProjectName()
    {
        const auto name = VQ::Utils::GetProjectName();
        return name.empty() ? QStringLiteral("unknown") : QString::fromUtf8(name.c_str());
    }

    void AssetBrowserFavoritesManager::OnAssetBrowserComponentReady()
    {
        LoadFavorites();
    }

    // Only the guid is used, to find the source entry. Unlike ForgetEntry, this path rewrites the
    // store; a source that is no favourite ends quietly in RemoveEntryFromFavorites.
    void AssetBrowserFavoritesManager::OnCatalogAssetRemoved(const VQ::Data::AssetId& assetId, const VQ::Data::AssetInfo&)
    {
        if (const SourceAssetBrowserEntry* source = SourceAssetBrowserEntry::GetSourceByUuid(assetId.m_guid))
        {
            RemoveEntryFromFavorites(source);
        }
    }

    // Neither writes nor announces, which is left to the caller. The items remain in m_owned.
    // Taking the last element each time means that no erase has to shift others.
    void AssetBrowserFavoritesManager::ClearFavorites()
    {
        m_favoriteEntriesCache.clear();
        while (!m_favorites.empty())
        {
            Retire(m_favorites.end() - 1);
        }
    }

    // Only the raw pointer leaves the list, as m_owned has held the object since it was added. The
    // position is invalid afterwards, and the caller has to drop an entry's key from
    // m_favoriteEntriesCache itself.
    void AssetBrowserFavoritesManager::Retire(VQStd::vector<AssetBrowserFavoriteItem*>::iterator position)
    {
        // Kept alive: views may still hold the item until they hear that the list changed.
        m_favorites.erase(position);
    }

    void AssetBrowserFavoritesManager::LoadFavorites()
    {
        // SaveFavorites starts by emptying the very group that is read here. Without the flag,
        // adding the first favourite would replace the stored list with a list of one.
        m_suppressSave = true;
        ClearFavorites();
        QSettings settings;
        EnterProjectGroup(settings);
        // A list that was not stored yet has size 0 and loads as empty; a claimed size of 1000000
        // is cut to 4096.
        const int count = std::min(settings.beginReadArray(QStringLiteral("Items")), MaxStoredItems);
        for (int i = 0; i < count; ++i)
        {
            settings.setArrayIndex(i);
            const QString entryPath = settings.value(QStringLiteral("entryPath")).toString();
            if (!entryPath.isEmpty())
            {
                const VQ::IO::FixedMaxPath path = VQ::IO::FixedMaxPath(entryPath.toUtf8().constData(), '/').NormalizedCopy();
                EntryCache* cache = EntryCache::GetInstance();
                if (!cache)
                {
                    // Without the cache only entry favourites are skipped; elements that hold
                    // searches are still loaded.
                    continue;
                }
                // Two lookups lead to the entry: path to file id, then file id to entry. A path
                // that fails either one is left out of the list, and stays in the store only until
                // the next write.
                auto fileId = cache->m_pathToFileIdMap.find(VQStd::string(path.c_str()));
                if (fileId == cache->m_pathToFileIdMap.end())
                {
                    continue;
                }
                auto entry = cache->m_fileIdMap.find(fileId->second);
                if (entry == cache->m_fileIdMap.end() || !entry->second)
                {
                    continue;
                }
                // A path stored twice yields one favourite, since AddFavoriteAsset ignores an
                // entry it already knows.
                AddFavoriteAsset(entry->second);
            }
            if (settings.value(QStringLiteral("favoriteSearch"), false).toBool())
            {
                auto item = std::make_unique<SearchAssetBrowserFavoriteItem>();
                item->LoadSettings(settings);
                // The raw pointer has to be taken before the move on the next line, which leaves
                // item null.
                m_favorites.push_back(item.get());
                m_owned.push_back(std::move(item));
                SaveFavorites();
            }
        }
        settings.endArray();
        m_suppressSave = false;
        // The suppressed saves announced nothing, so listeners are told once here, with the whole
        // list in place.
        AssetBrowserFavoritesNotificationBus::Broadcast(&AssetBrowserFavoritesNotifications::FavoritesChanged);
    }

    bool AssetBrowserFavoritesManager::GetIsFavoriteAsset(const AssetBrowserEntry* entry)
    {
        return m_favoriteEntriesCache.count(entry) > 0;
    }

    void AssetBrowserFavoritesManager::AddFavoriteAsset(const AssetBrowserEntry* entry)
    {
        if (!entry || GetIsFavoriteAsset(entry))
        {
            return;
        }
        auto item = std::make_unique<EntryAssetBrowserFavoriteItem>();
        item->SetEntry(entry);
        AssetBrowserFavoriteItem* raw = item.get();
        m_owned.push_back(std::move(item));
        m_favorites.push_back(raw);
        // Recorded before the change is announced: a listener that asks, or adds the entry again, finds it.
        m_favoriteEntriesCache[entry] = raw;
        SaveFavorites();
    }

    void AssetBrowserFavoritesManager::AddFavoriteSearchButtonPressed(SearchWidget* searchWidget)
    {
        if (!searchWidget)
        {
            return;
        }
        auto item = std::make_unique<SearchAssetBrowserFavoriteItem>();
        item->SetupFromSearchWidget(searchWidget);
        item->SetName(item->GetDefaultName());
        // A widget with only a toggle set, say the folder filter, counts as filtering nothing: the
        // new item is then freed by its unique_ptr without having entered the list.
        if (!item->IsFilterActive())
        {
            return;
        }
        m_favorites.push_back(item.get());
        m_owned.push_back(std::move(item));
        SaveFavorites();
    }

    void AssetBrowserFavoritesManager::AddFavoriteEntriesButtonPressed(QWidget* sourceWindow)
    {
        VQStd::vector<const AssetBrowserEntry*> entries;
        if (auto* tree = qobject_cast<AssetBrowserTreeView*>(sourceWindow))
        {
            entries = tree->GetSelectedAssets(true);
        }
        if (auto* table = qobject_cast<AssetBrowserTableView*>(sourceWindow))
        {
            entries = table->GetSelectedAssets();
        }
        if (auto* thumbnails = qobject_cast<AssetBrowserThumbnailView*>(sourceWindow))
        {
            entries = thumbnails->GetSelectedAssets(true);
        }
        AddFavoriteEntries(entries);
    }

    void AssetBrowserFavoritesManager::AddFavoriteEntries(const VQStd::vector<const AssetBrowserEntry*>& entries)
    {
        if (entries.empty())
        {
            return;
        }
        // Adding five entries thus costs one write and one announcement instead of five. The flag
        // is not a counter: a call from inside another suppressed stretch would switch saving back
        // on too early.
        m_suppressSave = true;
        for (const AssetBrowserEntry* entry : entries)
        {
            AddFavoriteAsset(entry);
        }
        m_suppressSave = false;
        SaveFavorites();
    }

    void AssetBrowserFavoritesManager::AddFavoriteItem(AssetBrowserFavoriteItem* item)
    {
        m_favorites.push_back(item);
        // An item that the manager already owns must not get a second unique_ptr, or it would be
        // deleted twice. For a new item, ownership passes to the manager here.
        if (std::none_of(m_owned.begin(), m_owned.end(), [item](const auto& owned) { return owned.get() == item; }))
        {
            m_owned.emplace_back(item);
        }
        SaveFavorites();
    }

    // The pointer serves only as a key and is not dereferenced here, which matters as the entry is
    // already being destroyed.
    void AssetBrowserFavoritesManager::ForgetEntry(const AssetBrowserEntry* entry)
    {
        // Entries also go without a catalog event (folders, sources without products, a folder's whole
        // contents, a reset of the tree); a favourite must not keep pointing at them. The stored element
        // stays until the next write, as one that a load cannot resolve does.
        const auto indexed = m_favoriteEntriesCache.find(entry);
        if (indexed == m_favoriteEntriesCache.end())
        {
            return;
        }
        const auto position = std::find(m_favorites.begin(), m_favorites.end(), indexed->second);
        m_favoriteEntriesCache.erase(indexed);
        if (position != m_favorites.end())
        {
            Retire(position);
        }
        AssetBrowserFavoritesNotificationBus::Broadcast(&AssetBrowserFavoritesNotifications::FavoritesChanged);
    }

    void AssetBrowserFavoritesManager::RemoveEntryFromFavorites(const AssetBrowserEntry* entry)
    {
        auto indexed = m_favoriteEntriesCache.find(entry);
        if (indexed == m_favoriteEntriesCache.end())
        {
            return;
        }
        auto position = std::find(m_favorites.begin(), m_favorites.end(), indexed->second);
        if (position == m_favorites.end())
        {
            VQ_Assert(false, "Unknown favorite item");
            return;
        }
        Retire(position);
        m_favoriteEntriesCache.erase(indexed);
        SaveFavorites();
    }

    // Entry favourites go through their entry, so that the map loses its key together with the
    // list. Searches are not in the map and are found by pointer; a null item is not found and
    // ends in the assertion.
    void AssetBrowserFavoritesManager::RemoveFromFavorites(const AssetBrowserFavoriteItem* item)
    {
        if (item && item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Entry)
        {
            RemoveEntryFromFavorites(static_cast<const EntryAssetBrowserFavoriteItem*>(item)->GetEntry());
            return;
        }
        auto position = std::find(m_favorites.begin(), m_favorites.end(), item);
        if (position == m_favorites.end())
        {
            VQ_Assert(false, "Unknown favorite item");
            return;
        }
        Retire(position);
        SaveFavorites();
    }

    void AssetBrowserFavoritesManager::ViewEntryInAssetBrowser(AssetBrowserFavoritesView* targetWindow, const AssetBrowserEntry* favorite)
    {
        auto indexed = m_favoriteEntriesCache.find(favorite);
        if (indexed == m_favoriteEntriesCache.end() || !targetWindow || !targetWindow->GetModel())
        {
            return;
        }
        targetWindow->GetModel()->Select(indexed->second);
    }

    VQStd::vector<AssetBrowserFavoriteItem*> AssetBrowserFavoritesManager::GetFavorites()
    {
        return m_favorites;
    }

    void AssetBrowserFavoritesManager::SaveFavorites()
    {
        // A suppressed call skips the announcement as well as the write, so whoever sets the flag
        // has to make up for both as needed.
        if (m_suppressSave)
        {
            return;
        }
        QSettings settings;
        EnterProjectGroup(settings);
        // An empty key makes remove() clear the current group, here this project's favourites.
        // Otherwise old keys would survive: an element that held an entry and now holds a search
        // would keep its entryPath and load as both.
        settings.remove(QString());
        settings.beginWriteArray(QStringLiteral("Items"));
        for (int i = 0; i < static_cast<int>(m_favorites.size()); ++i)
        {
            settings.setArrayIndex(i);
            AssetBrowserFavoriteItem* item = m_favorites[i];
            switch (item->GetFavoriteType())
            {
            case AssetBrowserFavoriteItem::FavoriteType::Entry:
                // The path is asked of the live entry, so an entry has to be forgotten before it
                // is gone. An item without an entry writes no path, and loading its element adds
                // nothing.
                if (const AssetBrowserEntry* entry = static_cast<EntryAssetBrowserFavoriteItem*>(item)->GetEntry())
                {
                    settings.setValue(QStringLiteral("entryPath"), QString::fromUtf8(entry->GetFullPath().c_str()));
                }
                break;
            case AssetBrowserFavoriteItem::FavoriteType::Search:
                settings.setValue(QStringLiteral("favoriteSearch"), true);
                static_cast<SearchAssetBrowserFavoriteItem*>(item)->SaveSettings(settings);
                break;
            }
        }
        settings.endArray();
        AssetBrowserFavoritesNotificationBus::Broadcast(&AssetBrowserFavoritesNotifications::FavoritesChanged);
    }
} // namespace VqToolsFramework::AssetBrowser
