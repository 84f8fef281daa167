#include <VqQtComponents/Components/Widgets/ColorPicker/AddSwatch.h>

#include <VqQtComponents/Components/Style.h>

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

namespace VqQtComponents::Internal
{
    AddSwatch::AddSwatch(QWidget* parent)
        : QFrame(parent)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        m_icon.addPixmap(Style::cachedPixmap(QStringLiteral(":/ColorPickerDialog/Palette/add-normal.png")), QIcon::Normal, QIcon::Off);
    }

    void AddSwatch::mouseReleaseEvent(QMouseEvent* event)
    {
        QFrame::mouseReleaseEvent(event);
        // The click is this cell's: a listener may delete the cell or what holds it, and an accepted
        // release is not handed on to a parent that may be gone.
        event->accept();
        Q_EMIT clicked();
    }

    void AddSwatch::keyReleaseEvent(QKeyEvent* event)
    {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && !event->isAutoRepeat())
        {
            Q_EMIT clicked();
            return;
        }
        event->ignore();
    }

    void AddSwatch::paintEvent(QPaintEvent*)
    {
        QPainter painter(this);
        QStyleOptionFrame option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
        if (!m_icon.isNull())
        {
            QRect iconRect(QPoint(0, 0), m_iconSize);
            iconRect.moveCenter(rect().center());
            m_icon.paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        }
    }
} // namespace VqQtComponents::Internal
