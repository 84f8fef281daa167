#pragma once
// The layout of a search bar's tags: items in rows from left to right, a new
// row when the next item would pass the right edge (less the margins). A margin
// of -1 keeps the default contents margins; a spacing of -1 takes the parent
// widget's layout spacing or else the style's spacing between push buttons.
//
// GUI thread only.

#include <QLayout>
#include <QList>
#include <QStyle>

namespace VqQtComponents
{
    class SearchTagFlowLayout : public QLayout
    {
    public:
        explicit SearchTagFlowLayout(int margin = -1, int horizontalSpacing = -1, int verticalSpacing = -1);
        ~SearchTagFlowLayout() override;

        void addItem(QLayoutItem* item) override;
        int count() const override { return m_items.size(); }
        QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
        QLayoutItem* takeAt(int index) override;
        Qt::Orientations expandingDirections() const override { return {}; }
        bool hasHeightForWidth() const override { return true; }
        int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), true); }
        QSize minimumSize() const override;
        QSize sizeHint() const override { return minimumSize(); }
        void setGeometry(const QRect& rect) override;

    private:
        int arrange(const QRect& rect, bool measureOnly) const;
        int spacing(int requested, QStyle::PixelMetric metric) const;

        QList<QLayoutItem*> m_items;
        int m_horizontalSpacing;
        int m_verticalSpacing;
    };
} // namespace VqQtComponents
