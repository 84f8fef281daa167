#pragma once
// The one list of favourites of the process, kept per user and per project in
// the application's QSettings store, loaded when the asset browser is ready
// and written at every change. Entry favourites are stored by their full path
// and found again through the entry cache; saved searches by their state.
// UI thread only.
//
// Items that leave the list are kept alive until the manager goes, since the
// list model re-reads the list only when told it changed.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoriteItem.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoriteRequestBus.h>

#include <VqFramework/Asset/AssetCatalogBus.h>

#include <memory>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserFavoritesManager
        : public VqFramework::AssetCatalogEventBus::Handler
        , public AssetBrowserFavoriteRequestBus::Handler
        , public AssetBrowserComponentNotificationBus::Handler
    {
    public:
        static constexpr const char* s_environmentVariableName = "AssetBrowserFavoritesManager";
        //! Stored arrays longer than this are read only this far: the store may have been edited by hand.
        static constexpr int MaxStoredItems = 4096;

        static void CreateInstance();
        static void DestroyInstance();
        static AssetBrowserFavoritesManager* GetInstance();

        AssetBrowserFavoritesManager();
        ~AssetBrowserFavoritesManager() override;

        void OnCatalogAssetRemoved(const VQ::Data::AssetId& assetId, const VQ::Data::AssetInfo& assetInfo) override;

        void AddFavoriteAsset(const AssetBrowserEntry* entry) override;
        void AddFavoriteSearchButtonPressed(SearchWidget* searchWidget) override;
        void AddFavoriteEntriesButtonPressed(QWidget* sourceWindow) override;
        void RemoveEntryFromFavorites(const AssetBrowserEntry* entry) override;
        void RemoveFromFavorites(const AssetBrowserFavoriteItem* item) override;
        bool GetIsFavoriteAsset(const AssetBrowserEntry* entry) override;
        void ViewEntryInAssetBrowser(AssetBrowserFavoritesView* targetWindow, const AssetBrowserEntry* favorite) override;
        VQStd::vector<AssetBrowserFavoriteItem*> GetFavorites() override;
        void SaveFavorites() override;

        void OnAssetBrowserComponentReady() override;

        void LoadFavorites();
        void ClearFavorites();
        void AddFavoriteItem(AssetBrowserFavoriteItem* item);
        //! Adds the entries as favourites with one write of the store.
        void AddFavoriteEntries(const VQStd::vector<const AssetBrowserEntry*>& entries);
        //! Called by an entry that is being destroyed: its favourite leaves the list without a write of the store.
        void ForgetEntry(const AssetBrowserEntry* entry);
        static QString GetProjectName();

    private:
        //! Moves the item out of the list into the set kept until destruction.
        void Retire(VQStd::vector<AssetBrowserFavoriteItem*>::iterator position);

        VQStd::vector<AssetBrowserFavoriteItem*> m_favorites;
        bool m_suppressSave = false;
        VQStd::unordered_map<const AssetBrowserEntry*, AssetBrowserFavoriteItem*> m_favoriteEntriesCache;
        VQStd::vector<std::unique_ptr<AssetBrowserFavoriteItem>> m_owned;
    };
} // namespace VqToolsFramework::AssetBrowser
