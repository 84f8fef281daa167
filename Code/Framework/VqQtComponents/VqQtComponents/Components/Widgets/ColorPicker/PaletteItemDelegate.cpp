#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteItemDelegate.h>

#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteModel.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteView.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/Swatch.h>

#include <QStyleOptionFrame>

namespace VqQtComponents
{
    PaletteItemDelegate::PaletteItemDelegate(PaletteView* view)
        : QAbstractItemDelegate(view)
        , m_view(view)
        , m_swatch(new Swatch(view))
    {
        m_swatch->hide();
    }

    void PaletteItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        VQ::Color color = index.data(PaletteModel::ColorRole).value<VQ::Color>();
        if (m_view->isGammaEnabled())
        {
            color = AdjustGamma(color, static_cast<float>(m_view->gamma()));
        }
        m_swatch->setColor(color);
        m_swatch->setFixedSize(option.rect.size());
        QStyleOptionFrame frame;
        frame.initFrom(m_swatch);
        frame.state = option.state;
        // drawSwatch moves the painter to the cell, so the frame is given in the swatch's
        // own coordinates; the cell's position would place it twice as far.
        frame.rect = QRect(QPoint(0, 0), option.rect.size());
        m_swatch->drawSwatch(&frame, painter, option.rect.topLeft());
    }

    QSize PaletteItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
    {
        return option.rect.size();
    }
} // namespace VqQtComponents
