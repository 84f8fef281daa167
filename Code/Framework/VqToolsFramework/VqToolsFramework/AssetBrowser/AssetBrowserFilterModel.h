#pragma once
// The sorting and filtering proxy that every asset browser view puts over the
// asset browser model. An entry filter tree decides which rows show (a folder
// may stay because something below it matches); a fixed set of source columns
// shows; siblings are ordered folders first, then by the sort mode; names are
// highlighted with the search text. Any number of filter changes within 20 ms
// cost one model reset. The first reset after SetFilter waits until the
// asset browser's entries exist. Main thread only.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Search/Filter.h>

#include <VqCore/std/containers.h>

#include <QCollator>
#include <QSortFilterProxyModel>

namespace VqToolsFramework::AssetBrowser
{
    //! Item-data roles of the asset browser's grid presentations.
    inline constexpr int IsExpandableRole = Qt::UserRole + 1000;
    inline constexpr int IsTopLevelRole = Qt::UserRole + 1001;
    inline constexpr int IsExactMatchRole = Qt::UserRole + 1002;
    inline constexpr int IsVisibleRole = Qt::UserRole + 1003;

    class AssetBrowserFilterModel
        : public QSortFilterProxyModel
        , public AssetBrowserComponentNotificationBus::Handler
    {
        Q_OBJECT

    public:
        //! tableColumns adds the type, size, vertex and dimension columns to the display name (and path) column.
        explicit AssetBrowserFilterModel(QObject* parent = nullptr, bool tableColumns = false);
        ~AssetBrowserFilterModel() override;

        //! Resets the rows now when the entries exist, else once the asset browser is ready.
        void SetFilter(FilterConstType filter);
        //! The first column of the row that shows the asset browser model's index, whichever column the index
        //! names; invalid for an invalid index or a row the filter hides.
        QModelIndex MapRowFromSource(const QModelIndex& sourceIndex) const;
        //! The filter given last; null before the first SetFilter.
        FilterConstType GetFilter() const { return m_filter; }
        //! The text filter found in the filter tree when it was given or last recomputed; null when none was found.
        QSharedPointer<const StringFilter> GetStringFilter() const { return m_stringFilter; }
        //! The text marked in names; the views repaint, nothing is reset.
        void SetSearchString(const QString& searchString) { m_searchString = searchString; }

        void SetSortMode(AssetBrowserEntry::AssetEntrySortMode sortMode) { m_sortMode = sortMode; }
        AssetBrowserEntry::AssetEntrySortMode GetSortMode() const { return m_sortMode; }
        void SetSortOrder(Qt::SortOrder sortOrder) { m_sortOrder = sortOrder; }
        Qt::SortOrder GetSortOrder() const { return m_sortOrder; }

        // AssetBrowserComponentNotificationBus
        void OnAssetBrowserComponentReady() override;

        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

        //! Finds the text filter, resets the rows and announces the change.
        void FilterUpdatedSlotImmediate();

    Q_SIGNALS:
        void filterChanged();

    public Q_SLOTS:
        //! Coalesces updates: one recomputation 20 ms after the first.
        void filterUpdatedSlot();

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
        bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;
        //! The negated entry ordering, so that the default descending order lists folders first.
        bool lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const override;

    private:
        //! The first text filter alone in a group directly below the filter's root, or none.
        void FindStringFilter();
        //! The display name, the path while the list view's switch shows it, and the table's own columns.
        void ShowColumnsOfTheListView();

        VQStd::unordered_set<int> m_shownColumns;
        bool m_alreadyRecomputingFilters = false;
        FilterConstType m_filter;
        QSharedPointer<const StringFilter> m_stringFilter;
        QCollator m_collator;
        bool m_invalidateFilter = false;
        bool m_tableColumns;
        AssetBrowserEntry::AssetEntrySortMode m_sortMode = AssetBrowserEntry::AssetEntrySortMode::Name;
        Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
        QString m_searchString;
    };
} // namespace VqToolsFramework::AssetBrowser
