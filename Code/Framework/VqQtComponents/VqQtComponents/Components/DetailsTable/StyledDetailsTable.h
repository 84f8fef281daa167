#pragma once
// The view, delegate and style of a details table. Selecting a row expands it:
// below its cells a full-width block shows the row's details; clicking the
// selected row again collapses it (a right-button press keeps it for the context
// menu). Rows with values for no column show only their details. While nothing
// is selected and the view is at the bottom, new entries scroll it like a log.
// Copy puts the selected row on the clipboard as tab-separated text and as HTML.
//
// GUI thread only.

#include <QHash>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

namespace VqQtComponents
{
    class StyledDetailsTableView : public QTableView
    {
        Q_OBJECT
    public:
        explicit StyledDetailsTableView(QWidget* parent = nullptr);

        void copySelectionToClipboard();
        void ResetDelegate();
        void updateItemSelection(const QItemSelection& selection);
        void setModel(QAbstractItemModel* model) override;

    protected:
        QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;
        void keyPressEvent(QKeyEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        bool m_scrollOnInsert = false;
        QTimer m_layoutTimer;
    };

    class StyledDetailsTableDelegate : public QStyledItemDelegate
    {
        Q_OBJECT
    public:
        explicit StyledDetailsTableDelegate(StyledDetailsTableView* view);

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        //! Paints the details blocks queued while the cells painted, then forgets them.
        void paintPendingDetails(QPainter* painter);
        void reset();
        //! The details block of the row: its option and its height (0 without details).
        bool detailsBlock(const QStyleOptionViewItem& option, const QModelIndex& index, QStyleOptionViewItem& block) const;

    protected:
        void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

    private:
        void measureRow(const QStyleOptionViewItem& option, const QModelIndex& index) const;

        StyledDetailsTableView* m_view;
        mutable QHash<int, QStyleOptionViewItem> m_pendingDetails;
        mutable QHash<int, QHash<int, int>> m_measuredCells;
        mutable QHash<int, int> m_rowTextHeights;
    };

    class StyledTableStyle : public QProxyStyle
    {
        Q_OBJECT
    public:
        void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget = nullptr) const override;
        QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    };
} // namespace VqQtComponents
