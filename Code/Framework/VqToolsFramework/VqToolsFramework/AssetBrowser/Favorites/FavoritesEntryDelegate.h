#pragma once
// Paints the favourites: entry favourites as the asset browser paints
// entries, saved searches with a search icon and their name.

#include <VqToolsFramework/AssetBrowser/Views/EntryDelegate.h>

#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetBrowser
{
    class FavoritesEntryDelegate : public EntryDelegate
    {
        Q_OBJECT
    public:
        explicit FavoritesEntryDelegate(QWidget* parent = nullptr);

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        void paintAssetBrowserFavoriteSearch(
            QPainter* painter, int column, const VQStd::string& name, const QStyleOptionViewItem& option, QStyle* style) const;
    };
} // namespace VqToolsFramework::AssetBrowser
