#pragma once
// The popup of the filtered search widget: a menu without actions that shows a
// small search field above a tree of checkable filter rows grouped under their
// categories. Ticking a row reports the filter's index; the search field narrows
// the rows with a case-insensitive wildcard, and "No result found." shows when
// nothing is left. Each opening sizes the popup to its rows and places it below
// its parent button, or above it when there is more room there.
//
// Subclasses customise rows through filterItemOut, initItem and GetNumFixedItems.
// The no-result check runs from the event loop after model changes, never inside them.
//
// GUI thread only.

#include <VqQtComponents/Components/Search/SearchTypeFilter.h>

#include <QMenu>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <functional>

class QLineEdit;
class QStandardItem;
class QStandardItemModel;
class QVBoxLayout;

namespace VqQtComponents
{
    class SearchTypeSelector;

    class SearchTypeSelectorTreeView : public QTreeView
    {
        Q_OBJECT
    public:
        using QTreeView::QTreeView;
    };

    class SearchTypeSelectorFilterModel : public QSortFilterProxyModel
    {
        Q_OBJECT
    public:
        explicit SearchTypeSelectorFilterModel(SearchTypeSelector* selector);

        void setNoResultRow(int row) { m_noResultRow = row; }
        bool showsNoResult() const { return m_showNoResult; }

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

    private Q_SLOTS:
        void onRowCountChanged();

    private:
        int visibleLeaves(const QModelIndex& parent) const;

        //! Null once the selector is gone: a selector closed during a tick leaves this model to the tree until the
        //! tick is over.
        QPointer<SearchTypeSelector> m_selector;
        int m_noResultRow = -1;
        bool m_showNoResult = false;
    };

    class SearchTypeSelector : public QMenu
    {
        Q_OBJECT
        Q_PROPERTY(int fixedWidth READ fixedWidth WRITE setFixedWidth)
        Q_PROPERTY(int heightEstimatePadding READ heightEstimatePadding WRITE setHeightEstimatePadding)
        Q_PROPERTY(bool lineEditSearchVisible READ lineEditSearchVisible WRITE setLineEditSearchVisible)
        Q_PROPERTY(int searchLayoutMargin READ searchLayoutMargin WRITE setSearchLayoutMargin)
    public:
        //! The item role that holds a filter row's index in the list given to Setup.
        static constexpr int FilterIndexRole = Qt::UserRole + 1;

        explicit SearchTypeSelector(QWidget* parent = nullptr);
        ~SearchTypeSelector() override;

        //! Rebuilds the rows; the width becomes the widest display name plus 100.
        void Setup(const SearchTypeFilterList& filters);
        void RepopulateDataModel(const SearchTypeFilterList& filters);
        void estimateTableHeight(int numCategories, int numFilters);
        void maximizeGeometryToFitScreen();

        SearchTypeSelectorTreeView* GetTree() const { return m_tree; }
        QStandardItemModel* model() const { return m_model; }
        SearchTypeSelectorFilterModel* filterModel() const { return m_filterModel; }
        QLineEdit* searchField() const { return m_searchField; }
        QString filterString() const { return m_filterString; }
        //! -1 for rows without an index (categories, the no-result row).
        static int getUnfilteredDataIndex(QStandardItem* item);
        //! True while a tick is being reported through TypeToggled.
        bool isReportingToggle() const { return m_reportingToggle; }
        int estimatedTableHeight() const { return m_estimatedTableHeight; }

        int fixedWidth() const { return m_fixedWidth; }
        //! Takes effect at the next opening.
        void setFixedWidth(int width);
        int heightEstimatePadding() const { return m_heightEstimatePadding; }
        void setHeightEstimatePadding(int padding);
        bool lineEditSearchVisible() const { return m_lineEditSearchVisible; }
        void setLineEditSearchVisible(bool visible);
        int searchLayoutMargin() const { return m_searchLayoutMargin; }
        void setSearchLayoutMargin(int margin);

        //! True hides the row; the base keeps the text filter's decision.
        virtual bool filterItemOut(const QModelIndex& sourceIndex, bool filteredByBase);
        virtual void initItem(QStandardItem* item, const SearchTypeFilter& filter, int unfilteredDataIndex);
        //! Rows that are always there and so are no search results.
        virtual int GetNumFixedItems();

    Q_SIGNALS:
        void TypeToggled(int id, bool enabled);

    protected:
        bool event(QEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;
        void showEvent(QShowEvent* event) override;

    private Q_SLOTS:
        void FilterTextChanged(const QString& newFilter);

    private:
        void onItemChanged(QStandardItem* item);
        void applySearchLayoutMargins();

        SearchTypeSelectorTreeView* m_tree = nullptr;
        QStandardItemModel* m_model = nullptr;
        SearchTypeSelectorFilterModel* m_filterModel = nullptr;
        QString m_filterString;
        bool m_repopulating = false;
        //! True while TypeToggled is out: the model is still inside the change being reported.
        bool m_reportingToggle = false;
        //! Counts the rebuilds asked for: one put off until a toggle ends is dropped if a newer one came since.
        quint64 m_rebuildRequests = 0;
        //! The rebuild asked for while a toggle was being reported, run once that toggle's event is over.
        std::function<void()> m_putOffRebuild;
        int m_fixedWidth = 256;
        QLineEdit* m_searchField = nullptr;
        QVBoxLayout* m_searchLayout = nullptr;
        int m_estimatedTableHeight = 0;
        int m_maxItemWidth = 256;
        int m_heightEstimatePadding = 10;
        int m_searchLayoutMargin = 4;
        bool m_lineEditSearchVisible = true;
    };
} // namespace VqQtComponents
