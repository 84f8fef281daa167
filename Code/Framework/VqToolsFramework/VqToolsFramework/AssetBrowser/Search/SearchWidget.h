#pragma once
// The search bar of the asset browser and the asset picker. It owns the
// standard filter tree and keeps it in step with what the user types and
// ticks: the owner filters with GetFilter and filters again whenever it emits
// updatedSignal. Tags let views find the parts: "String", "AssetTypes",
// "ProjectAssets", "UnusableProducts" and "Folder".

#include <VqToolsFramework/AssetBrowser/Search/Filter.h>

#include <VqQtComponents/Components/Search/FilteredSearchWidget.h>

namespace VqToolsFramework::AssetBrowser
{
    class SearchWidget : public VqQtComponents::FilteredSearchWidget
    {
        Q_OBJECT
    public:
        explicit SearchWidget(QWidget* parent = nullptr);

        //! Builds the root filter's content; called once by the owner.
        void Setup(bool stringFilter, bool assetTypeFilter, bool useFavorites = false);

        void ToggleEngineFilter(bool checked);
        void ToggleUnusableProductsFilter(bool checked);
        bool GetIsEngineFilterActive() const;
        bool GetIsUnusableProductsFilterActive() const;
        bool GetIsFolderFilterActive() const;
        void AddFolderFilter();
        void RemoveFolderFilter();

        QSharedPointer<CompositeFilter> GetFilter() const { return m_filter; }
        QSharedPointer<CompositeFilter> GetStringFilter() const { return m_stringFilter; }
        QSharedPointer<CompositeFilter> GetTypesFilter() const { return m_typesFilter; }
        QSharedPointer<CompositeFilter> GetEngineFilter() const { return m_engineFilter; }
        QSharedPointer<CompositeFilter> GetUnusableProductsFilter() const { return m_unusableProductsFilter; }
        QSharedPointer<CompositeFilter> GetFolderFilter() const { return m_folderFilter; }

        void SetFilterString(const QString& searchString);

        //! The asset types listed under the settings key of excluded types; malformed ids give the null id.
        static VQStd::vector<VQ::Uuid> BuildAssetTypeList();

    private:
        void OnTextChanged(const QString& text);
        void OnTypeFilterChanged(const VqQtComponents::SearchTypeFilterList& activeTypeFilters);
        void BuildTypeEntries();
        void Toggle(const QSharedPointer<CompositeFilter>& composite, bool on);
        bool IsActive(const QSharedPointer<CompositeFilter>& composite) const;

        QSharedPointer<CompositeFilter> m_filter;
        QSharedPointer<CompositeFilter> m_stringFilter;
        QSharedPointer<CompositeFilter> m_typesFilter;
        QSharedPointer<CompositeFilter> m_engineFilter;
        QSharedPointer<CompositeFilter> m_unusableProductsFilter;
        QSharedPointer<CompositeFilter> m_folderFilter;
        //! Counts the searches begun, so that one resumed after a newer one began knows to stop.
        unsigned m_textSearches = 0;
        unsigned m_typeSearches = 0;
        unsigned m_setups = 0;
    };
} // namespace VqToolsFramework::AssetBrowser
