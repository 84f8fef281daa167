#pragma once
// Paints each entry of a palette view through a hidden swatch sized to the cell,
// gamma-adjusted when the view asks for it.

#include <QAbstractItemDelegate>

namespace VqQtComponents
{
    class PaletteView;
    class Swatch;

    class PaletteItemDelegate : public QAbstractItemDelegate
    {
        Q_OBJECT
    public:
        explicit PaletteItemDelegate(PaletteView* view);

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    private:
        PaletteView* m_view;
        Swatch* m_swatch;
    };
} // namespace VqQtComponents
