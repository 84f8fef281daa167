#pragma once
// The favourites of the asset browser: single entries of the entry tree, and
// saved searches (the state of the search widget).

#include <VqCore/RTTI/RTTI.h>

#include <QList>
#include <QObject>
#include <QString>

class QSettings;

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;
    class SearchWidget;

    class AssetBrowserFavoriteItem : public QObject
    {
        Q_OBJECT
    public:
        VQ_RTTI(AssetBrowserFavoriteItem, "{A9A7F4B4-5C5E-4B6B-8E63-2F6E8B5E9A01}");

        enum class FavoriteType : VQ::u32
        {
            Entry = 0,
            Search = 1,
        };

        ~AssetBrowserFavoriteItem() override = default;
        virtual FavoriteType GetFavoriteType() const = 0;
    };

    class EntryAssetBrowserFavoriteItem : public AssetBrowserFavoriteItem
    {
        Q_OBJECT
    public:
        VQ_RTTI(EntryAssetBrowserFavoriteItem, "{5E2D7C36-3A1B-4F0E-9C4A-7B1D2E3F4A02}");

        FavoriteType GetFavoriteType() const override { return FavoriteType::Entry; }
        const AssetBrowserEntry* GetEntry() const { return m_entry; }
        void SetEntry(const AssetBrowserEntry* entry) { m_entry = entry; }

    private:
        const AssetBrowserEntry* m_entry = nullptr;
    };

    class SearchAssetBrowserFavoriteItem : public AssetBrowserFavoriteItem
    {
        Q_OBJECT
    public:
        VQ_RTTI(SearchAssetBrowserFavoriteItem, "{C7B3E1F2-8D4A-4E5B-A6C7-9D0E1F2A3B03}");

        //! One type filter of the search widget as it was saved.
        struct SavedTypeFilter
        {
            QString m_categoryKey;
            QString m_displayName;
            bool m_enabled = false;
        };

        FavoriteType GetFavoriteType() const override { return FavoriteType::Search; }

        void SetupFromSearchWidget(SearchWidget* searchWidget);
        //! Applies the saved search; the caller clears the widget's filters first.
        void WriteToSearchWidget(SearchWidget* searchWidget) const;
        //! A search term or an enabled type filter; the three toggles do not count.
        bool IsFilterActive() const;
        //! "S:<term>" then "&F:<name>|F:<name>..." for the enabled type filters.
        QString GetDefaultName() const;
        QString GetName() const { return m_name; }
        void SetName(QString name) { m_name = std::move(name); }
        const QString& GetSearchTerm() const { return m_searchTerm; }
        const QList<SavedTypeFilter>& GetTypeFilters() const { return m_typeFilters; }

        //! Reads and writes the search keys inside the settings' current array element.
        void LoadSettings(QSettings& settings);
        void SaveSettings(QSettings& settings);

    private:
        QString m_name;
        QString m_searchTerm;
        bool m_unusableProductsFilterActive = false;
        bool m_projectSourceFilterActive = false;
        bool m_folderFilterActive = false;
        QList<SavedTypeFilter> m_typeFilters;
    };
} // namespace VqToolsFramework::AssetBrowser
