#pragma once
// The search bar above editor lists: a text field, a button that opens the type
// selector popup and a row of removable tags, one per active type filter. It
// filters nothing itself: it keeps the available type filters with their on/off
// state and publishes the text and the enabled filters (TextFilterChanged,
// TypeFilterChanged) for the view to apply to its own model. An index into the
// list of type filters identifies a filter everywhere.
//
// Its state goes to and from a QSettings group ("textFilter" and the array
// "typeFilters" of "category", "displayName", "enabled"); a favourites mode adds
// a selection-count tag and an add-to-favourites button for hosts that keep
// favourite searches; the tag row can move into a frame the host supplies.
//
// GUI thread only.

#include <VqQtComponents/Components/Search/FilterTags.h>
#include <VqQtComponents/Components/Search/SearchTypeFilter.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QMap>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

#include <chrono>

class FlowLayout;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QStyle;

namespace VqQtComponents
{
    class FilteredSearchItemDelegate;
    class SearchTypeSelector;

    class FilteredSearchWidget : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText NOTIFY placeholderTextChanged)
        Q_PROPERTY(QString textFilter READ textFilter WRITE SetTextFilter NOTIFY TextFilterChanged)
        Q_PROPERTY(bool textFilterFillsWidth READ textFilterFillsWidth WRITE setTextFilterFillsWidth NOTIFY textFilterFillsWidthChanged)
    public:
        struct Config
        {
        };

        //! customTypeSelector: a subclass makes its own selector and calls SetupOwnSelector.
        explicit FilteredSearchWidget(QWidget* parent = nullptr, bool customTypeSelector = false);
        ~FilteredSearchWidget() override;

        void SetTypeFilters(const SearchTypeFilterList& typeFilters);
        //! A filter without a display name is not added; the type button shows in any case.
        void AddTypeFilter(const SearchTypeFilter& typeFilter);
        void SetTypeFilterVisible(bool visible);
        void SetTextFilterVisible(bool visible);
        void SetupOwnSelector(SearchTypeSelector* selector);
        void SetUseFavorites(bool useFavorites);
        void UseAlternativeButtonContainer(QFrame* container);

        QString placeholderText() const;
        void setPlaceholderText(const QString& text);
        QString textFilter() const;
        bool hasStringFilter() const;
        //! Applies a new text at once, without the input delay; the current text emits nothing.
        void SetTextFilter(const QString& textFilter);
        void ClearTextFilter();
        void SetFilterInputInterval(std::chrono::milliseconds interval);

        int GetTypeFilterCount() const { return m_typeFilters.size(); }
        //! The index must be valid.
        void GetTypeFilterDetails(int index, QString& category, QString& displayName, bool& enabled) const;
        void SetFilterState(const QString& category, const QString& displayName, bool enabled);
        int FindFilterIndex(const QString& category, const QString& displayName) const;
        bool IsAnyFilterActive() const;
        void SetFilteredParentViewState();

        bool textFilterFillsWidth() const { return m_textFilterFillsWidth; }
        void setTextFilterFillsWidth(bool fillsWidth);
        void setLabelText(const QString& text);
        QString labelText() const;
        void clearLabelText();
        void SetSelectionCount(int count);

        QToolButton* assetTypeSelectorButton() const { return m_typeButton; }
        QToolButton* filterTypePushButton() const { return m_typeButton; }
        QLineEdit* filterLineEdit() const { return m_textSearch; }
        SearchTypeSelector* filterTypeSelector() const { return m_selector; }
        const SearchTypeFilterList& typeFilters() const { return m_typeFilters; }
        void AddWidgetToSearchWidget(QWidget* widget);
        void SetFilteredParentVisible(bool visible);
        void setEnabledFiltersVisible(bool visible);
        QWidget* filteredParent() const { return m_filteredParent; }
        QToolButton* addFavoriteButton() const { return m_addFavoriteButton; }
        FilterTextButton* textFilterButton() const { return m_textFilterButton; }

        static QString GetBackgroundColor() { return QStringLiteral("#565A5B"); }
        static QString GetSeparatorColor() { return QStringLiteral("#606060"); }
        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static bool polish(QStyle* style, QWidget* widget, const Config& config);
        static bool unpolish(QStyle* style, QWidget* widget, const Config& config);

    Q_SIGNALS:
        void TextFilterChanged(const QString& activeTextFilter);
        void TypeFilterChanged(const SearchTypeFilterList& activeTypeFilters);
        void placeholderTextChanged(const QString& placeholderText);
        void textFilterFillsWidthChanged(bool fillsWidth);
        void addFavoriteEntriesPressed();
        void addFavoriteSearchPressed();

    public Q_SLOTS:
        virtual void ClearTypeFilter();
        virtual void SetFilterStateByIndex(int index, bool enabled);
        void SetFilterState(int index, bool enabled);
        void readSettings(QSettings& settings, const QString& widgetName);
        void writeSettings(QSettings& settings, const QString& widgetName);

    protected:
        bool event(QEvent* event) override;
        virtual QFrame* createCriteriaButton(const SearchTypeFilter& filter, int index);
        virtual void SetupPaintDelegates();
        void emitTypeFilterChanged();

    private Q_SLOTS:
        void UpdateTextFilterWidth();
        void OnClearFilterContextMenu(const QPoint& pos);
        void OnSearchContextMenu(const QPoint& pos);
        void OnTextChanged(const QString& activeTextFilter);
        void UpdateTextFilter();

    private:
        void buildForm();
        void CreateTextFilterButton();
        void SetupContainerLayout();
        void RepositionFixedButtons();
        void createAddFavoriteSearchButton();
        void AddFavoritesButtonPressed();
        //! The favourites row, made anew when the host's container took the last one with it.
        QHBoxLayout* buttonLayout();

        SearchTypeFilterList m_typeFilters;
        ::FlowLayout* m_flowLayout = nullptr;
        QLineEdit* m_textSearch = nullptr;
        QToolButton* m_typeButton = nullptr;
        QHBoxLayout* m_textRowLayout = nullptr;
        QLabel* m_label = nullptr;
        QFrame* m_filteredLayoutFrame = nullptr;
        SearchTypeSelector* m_selector = nullptr;
        //! The tags and buttons below are made by this widget and deleted with it, but a host's
        //! container they were moved into may delete them first: hence guarded.
        QMap<int, QPointer<QFrame>> m_typeButtons;
        bool m_textFilterFillsWidth = true;
        bool m_enabledFiltersVisible = true;
        QPointer<FilterTextButton> m_textFilterButton;
        QPointer<SelectionCountButton> m_selectionCountButton;
        QPointer<QToolButton> m_addFavoriteButton;
        //! Owned by the container it is installed on, which may go before this widget.
        QPointer<QHBoxLayout> m_buttonLayout;
        //! An item of m_buttonLayout: it goes with that layout.
        QSpacerItem* m_buttonSpacer = nullptr;
        bool m_useFavorites = false;
        QTimer m_inputTimer;
        FilteredSearchItemDelegate* m_delegate = nullptr;
        QWidget* m_filteredParent = nullptr;
        QWidget* m_container = nullptr;
        int m_selectedCount = 0;
    };
} // namespace VqQtComponents
