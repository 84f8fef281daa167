#pragma once
// The library's table: a QTreeView set up as a table of rows (whole-row selection,
// drag and drop, left-aligned header) with a header drawn by the style. With
// expansion on and a TableViewModel under the view (through any number of sorting
// proxies), the selected row grows to show its texts word-wrapped to their column
// widths while the other rows keep one line. The style's table hooks are statics of
// TableView, configured by "TableViewConfig.ini". It is no tree: the tree-view style
// module leaves it alone. GUI thread only.

#include <VqQtComponents/Components/Widgets/ScrollBar.h>

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QColor>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

class QSettings;

namespace VqQtComponents
{
    class Style;
    class TableViewModel;

    class TableView : public QTreeView
    {
        Q_OBJECT
        Q_PROPERTY(bool expandOnSelection READ expandOnSelection WRITE setExpandOnSelection)
    public:
        struct Config
        {
            int borderWidth;          //!< "HeaderView/BorderWidth": the separator left of each section
            QColor borderColor;       //!< "HeaderView/BorderColor"
            double focusBorderWidth;  //!< "HeaderView/FocusBorderWidth"
            QColor focusBorderColor;  //!< "HeaderView/FocusBorderColor"
            QColor focusFillColor;    //!< "HeaderView/FocusFillColor"
        };

        explicit TableView(QWidget* parent = nullptr);

        bool expandOnSelection() const;
        //! On: single selection and the selected row expanded; off: the previous selection mode, and no row expanded.
        void setExpandOnSelection(bool expand);
        //! Expands the index's row (the selection itself is not changed).
        void selectRow(const QModelIndex& index);
        //! Measures the first selected row again while expansion is on; does nothing while it is off.
        void handleResize();
        bool dataModelSupportsIsSelectedRole() const;
        TableViewModel* getTableViewModel() const;
        //! The index in the innermost model; invalid when that is no TableViewModel.
        QModelIndex mapToTableViewModel(QModelIndex index) const;

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static bool polish(Style* style, QWidget* widget, const ScrollBar::Config& scrollBarConfig, const Config& config);
        static bool unpolish(Style* style, QWidget* widget, const ScrollBar::Config& scrollBarConfig, const Config& config);
        //! The section with separators left of it, while the pointer is over the header.
        static bool drawHeader(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                               const Config& config);
        //! No focus rectangles under this style.
        static bool drawFrameFocusRect(const Style* style, const QStyleOption* option, QPainter* painter, const Config& config);
        static QRect itemViewItemRect(const Style* style, QStyle::SubElement element, const QStyleOptionViewItem* option,
                                      const QWidget* widget, const Config& config);
        //! Header sections of horizontal headers; (-1, -1) for anything else.
        static QSize sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget, const Config& config);

    protected:
        void resizeEvent(QResizeEvent* event) override;
        void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
        void updateGeometries() override;

    private:
        bool m_expandOnSelection = false;
        QAbstractItemView::SelectionMode m_previousSelectionMode;
    };

    //! The model under an expanding table: remembers the selected row and its height and
    //! answers the size-hint and is-selected roles for them. Derived models answer the rest.
    class TableViewModel : public QAbstractTableModel
    {
        Q_OBJECT
    public:
        enum
        {
            IsSelectedRole = Qt::UserRole + 1
        };
        //! The expanded row follows its item when rows come, go or move before it, and goes with it.
        explicit TableViewModel(QObject* parent = nullptr);

        //! The row is clamped to the last row; a negative row stores none.
        void setSelectedRowHeight(int row, int height);
        int selectedRowHeight() const;
        QVariant data(const QModelIndex& index, int role) const override;

    public Q_SLOTS:
        void resetInternalData();

    private:
        int m_selectedRow = -1;
        int m_selectedRowHeight = -1;
        // The expanded row's item while the model lays its rows out anew (a model sorting itself).
        QPersistentModelIndex m_selectedBeforeLayout;
        bool m_followingLayoutChange = false;
    };

    //! Measures rows and wraps the selected row's text.
    class TableViewItemDelegate : public QStyledItemDelegate
    {
        Q_OBJECT
    public:
        explicit TableViewItemDelegate(TableView* view);

        virtual QRect itemViewItemRect(const Style* style, QStyle::SubElement element, const QStyleOptionViewItem* option,
                                       const QWidget* widget, const TableView::Config& config) const;
        virtual void geometriesUpdating(TableView* view);
        virtual void clearCachedValues();
        virtual int sizeHintForSelectedIndex(const QModelIndex& index, const TableView* view) const;

        int unexpandedRowHeight(const QModelIndex& index, const QWidget* widget) const;
        int sizeHintForSelectedRow(const QModelIndex& index, const TableView* view) const;
        bool isSelected(const QModelIndex& index) const;

    protected:
        void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

    private:
        mutable int m_unexpandedRowHeight = -1;
        QPointer<TableView> m_view;
    };
} // namespace VqQtComponents
