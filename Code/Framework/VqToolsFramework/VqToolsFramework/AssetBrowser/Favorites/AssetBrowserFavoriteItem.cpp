/*
 * Turns the state of the search widget into a saved search and back, and moves that saved search
 * to and from QSettings. An item is filled either from the widget or from the store; after that it
 * can be named, applied to a widget or written out again. The order of the type filters is kept
 * throughout, and loading and saving have to use the same setting keys. No settings group is
 * opened here for the item itself: the caller first places the QSettings object on the right array
 * element.
 */
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoriteItem.h>

#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>

#include <QSettings>

#include <algorithm>

namespace VqToolsFramework::AssetBrowser
{
    // Leaves m_name alone, so an item refreshed from the widget keeps the name it was given.
    void SearchAssetBrowserFavoriteItem::SetupFromSearchWidget(SearchWidget* searchWidget)
    {
        m_unusableProductsFilterActive = searchWidget->GetIsUnusableProductsFilterActive();
        m_folderFilterActive = searchWidget->GetIsFolderFilterActive();
        m_projectSourceFilterActive = searchWidget->GetIsEngineFilterActive();
        m_searchTerm = searchWidget->textFilter();
        // The same item can be filled more than once; without the clear, a second call would
        // append the widget's filters after the old ones.
        m_typeFilters.clear();
        for (int i = 0; i < searchWidget->GetTypeFilterCount(); ++i)
        {
            SavedTypeFilter filter;
            searchWidget->GetTypeFilterDetails(i, filter.m_categoryKey, filter.m_displayName, filter.m_enabled);
            m_typeFilters.append(filter);
        }
    }

    void SearchAssetBrowserFavoriteItem::WriteToSearchWidget(SearchWidget* searchWidget) const
    {
        searchWidget->ToggleUnusableProductsFilter(m_unusableProductsFilterActive);
        searchWidget->ToggleEngineFilter(m_projectSourceFilterActive);
        if (m_folderFilterActive)
        {
            searchWidget->AddFolderFilter();
        }
        else
        {
            searchWidget->RemoveFolderFilter();
        }
        // Disabled filters are passed on too, with their state false. Filters that are missing
        // from the saved list are not touched, which is why the caller clears the widget first.
        for (const SavedTypeFilter& filter : m_typeFilters)
        {
            searchWidget->SetFilterState(filter.m_categoryKey, filter.m_displayName, filter.m_enabled);
        }
        searchWidget->SetFilterString(m_searchTerm);
    }

    bool SearchAssetBrowserFavoriteItem::IsFilterActive() const
    {
        if (!m_searchTerm.isEmpty())
        {
            return true;
        }
        for (const SavedTypeFilter& filter : m_typeFilters)
        {
            if (filter.m_enabled)
            {
                return true;
            }
        }
        return false;
    }

    // With the term "rock", Material and Mesh enabled and Script disabled, the result is
    // "S:rock&F:Material|F:Mesh"; without the term it is "F:Material|F:Mesh". With neither, the
    // name is empty.
    QString SearchAssetBrowserFavoriteItem::GetDefaultName() const
    {
        QString name;
        if (!m_searchTerm.isEmpty())
        {
            name += QStringLiteral("S:") + m_searchTerm;
        }
        // Tells the first enabled filter, which needs '&' if a term precedes it, from the later
        // ones, which take '|'.
        bool first = true;
        for (const SavedTypeFilter& filter : m_typeFilters)
        {
            if (!filter.m_enabled)
            {
                continue;
            }
            if (first)
            {
                if (!name.isEmpty())
                {
                    name += QLatin1Char('&');
                }
                first = false;
            }
            else
            {
                name += QLatin1Char('|');
            }
            name += QStringLiteral("F:") + filter.m_displayName;
        }
        return name;
    }

    void SearchAssetBrowserFavoriteItem::LoadSettings(QSettings& settings)
    {
        m_name = settings.value(QStringLiteral("name")).toString();
        m_searchTerm = settings.value(QStringLiteral("searchTerm")).toString();
        m_unusableProductsFilterActive = settings.value(QStringLiteral("unusableProductsFilterActive"), false).toBool();
        m_projectSourceFilterActive = settings.value(QStringLiteral("projectSourceFilterActive"), false).toBool();
        m_folderFilterActive = settings.value(QStringLiteral("folderFilterActive"), false).toBool();
        // A hand-edited store may claim any size; only as many as could have been written are read.
        const int count = std::min(settings.beginReadArray(QStringLiteral("typeFilters")), 4096);
        m_typeFilters.clear();
        for (int j = 0; j < count; ++j)
        {
            settings.setArrayIndex(j);
            SavedTypeFilter filter;
            filter.m_categoryKey = settings.value(QStringLiteral("categoryKey")).toString();
            filter.m_displayName = settings.value(QStringLiteral("displayName")).toString();
            filter.m_enabled = settings.value(QStringLiteral("enabled"), false).toBool();
            m_typeFilters.append(filter);
        }
        // Closes the nested array, so that the caller's settings object is back on the element of
        // the outer array it had selected.
        settings.endArray();
    }

    void SearchAssetBrowserFavoriteItem::SaveSettings(QSettings& settings)
    {
        settings.setValue(QStringLiteral("name"), m_name);
        settings.setValue(QStringLiteral("searchTerm"), m_searchTerm);
        settings.setValue(QStringLiteral("unusableProductsFilterActive"), m_unusableProductsFilterActive);
        settings.setValue(QStringLiteral("projectSourceFilterActive"), m_projectSourceFilterActive);
        settings.setValue(QStringLiteral("folderFilterActive"), m_folderFilterActive);
        // The size is given up front, so an empty filter list is stored as well, as an array of
        // size 0.
        settings.beginWriteArray(QStringLiteral("typeFilters"), m_typeFilters.size());
        for (int j = 0; j < m_typeFilters.size(); ++j)
        {
            settings.setArrayIndex(j);
            settings.setValue(QStringLiteral("categoryKey"), m_typeFilters[j].m_categoryKey);
            settings.setValue(QStringLiteral("displayName"), m_typeFilters[j].m_displayName);
            settings.setValue(QStringLiteral("enabled"), m_typeFilters[j].m_enabled);
        }
        settings.endArray();
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_AssetBrowserFavoriteItem.cpp"
