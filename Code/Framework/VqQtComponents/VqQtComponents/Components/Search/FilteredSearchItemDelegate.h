#pragma once
// Paints the rows of a search type selector: the typed filter text highlighted
// in every row text (case-insensitive, the letters keep their case), and rows
// whose text holds seven hyphens as a 6-pixel separator line. Row texts are
// drawn as rich text, so the selector's "<i>No result found.</i>" shows italic.
//
// GUI thread only.

#include <QStyledItemDelegate>

namespace VqQtComponents
{
    class SearchTypeSelector;

    class FilteredSearchItemDelegate : public QStyledItemDelegate
    {
        Q_OBJECT
    public:
        explicit FilteredSearchItemDelegate(QWidget* parent = nullptr);

        void setSelector(SearchTypeSelector* selector) { m_selector = selector; }
        //! The row text as rich text, escaped, with every match of the filter wrapped in a highlight span.
        static QString highlightMatches(QString text, const QString& filter);

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    private:
        SearchTypeSelector* m_selector = nullptr;
    };
} // namespace VqQtComponents
