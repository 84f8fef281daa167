/*
 * Separates the users of the favourites from the object that owns the list. Callers broadcast
 * requests, which a single handler answers. Changes come back as a notification without data,
 * after which a listener asks for the list again through GetFavorites.
 */
#pragma once
// Requests to the favourites manager, and its announcement that the list changed.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>

class QWidget;

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;
    class AssetBrowserFavoriteItem;
    class AssetBrowserFavoritesView;
    class SearchWidget;

    class AssetBrowserFavoriteRequests : public VQ::EBusTraits
    {
    public:
        // Several requests return a value, so a second handler would leave it unclear whose answer
        // counts.
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual ~AssetBrowserFavoriteRequests() = default;

        virtual bool GetIsFavoriteAsset(const AssetBrowserEntry* entry) = 0;
        virtual void AddFavoriteAsset(const AssetBrowserEntry* entry) = 0;
        //! Saves the widget's search, unless it filters nothing.
        virtual void AddFavoriteSearchButtonPressed(SearchWidget* searchWidget) = 0;
        //! Adds every selected entry of an asset browser view.
        virtual void AddFavoriteEntriesButtonPressed(QWidget* sourceWindow) = 0;
        virtual void RemoveEntryFromFavorites(const AssetBrowserEntry* entry) = 0;
        virtual void RemoveFromFavorites(const AssetBrowserFavoriteItem* item) = 0;
        virtual void ViewEntryInAssetBrowser(AssetBrowserFavoritesView* targetWindow, const AssetBrowserEntry* favorite) = 0;
        virtual void SaveFavorites() = 0;
        // The vector is a copy, but the items it points to still belong to the handler: callers
        // must not delete them.
        virtual VQStd::vector<AssetBrowserFavoriteItem*> GetFavorites() = 0;
    };
    using AssetBrowserFavoriteRequestBus = VQ::EBus<AssetBrowserFavoriteRequests>;

    class AssetBrowserFavoritesNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~AssetBrowserFavoritesNotifications() = default;
        // Carries no details of the change, so a listener has to re-read the whole list.
        virtual void FavoritesChanged() {}
    };
    using AssetBrowserFavoritesNotificationBus = VQ::EBus<AssetBrowserFavoritesNotifications>;
} // namespace VqToolsFramework::AssetBrowser
