/*
 * Overrides the popup, wheel, paint and event handling of QComboBox. The header override is the
 * one piece of state added: SetHeaderOverride stores it and schedules a repaint, and paintEvent
 * and event both branch on whether it is empty. An empty string therefore gives back the stock
 * painting and tooltip. The items and the current index are never touched by it.
 */
#include <VqToolsFramework/UI/PropertyEditor/DHQComboBox.h>

#include <QAbstractItemView>
#include <QEvent>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace VqToolsFramework
{
    DHQComboBox::DHQComboBox(QWidget* parent)
        : QComboBox(parent)
    {
        view()->setTextElideMode(Qt::ElideNone);
    }

    void DHQComboBox::SetHeaderOverride(const QString& overrideString)
    {
        m_headerOverride = overrideString;
        update();
    }

    void DHQComboBox::showPopup()
    {
        // Measured anew on each opening, so items changed since the last one count. With texts 40,
        // 95 and 60 wide, margins of 1 and a frame of 1, the minimum is 95 + 1 + 1 + 2 = 99; an
        // empty list leaves just margins and frame.
        int widest = 0;
        const QFontMetrics metrics = view()->fontMetrics();
        for (int i = 0; i < count(); ++i)
        {
            widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
        }
        const QMargins margins = view()->contentsMargins();
        view()->setMinimumWidth(widest + margins.left() + margins.right() + 2 * view()->frameWidth());
        QComboBox::showPopup();
    }

    void DHQComboBox::wheelEvent(QWheelEvent* event)
    {
        if (hasFocus())
        {
            QComboBox::wheelEvent(event);
        }
        else
        {
            // An ignored wheel event goes on to the parent widget, which lets a surrounding scroll
            // area scroll.
            event->ignore();
        }
    }

    void DHQComboBox::paintEvent(QPaintEvent* event)
    {
        if (m_headerOverride.isEmpty())
        {
            QComboBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText = m_headerOverride;
        // Otherwise the current item's icon would be drawn beside a text that does not belong to
        // it.
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        QFont italic = painter.font();
        italic.setItalic(true);
        painter.setFont(italic);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

    bool DHQComboBox::event(QEvent* event)
    {
        if (event->type() == QEvent::ToolTip && !m_headerOverride.isEmpty())
        {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QStringLiteral("<i>- Multiple selected -</i>"), this);
            // Reports the event as handled, so the base class does not show the widget's own
            // tooltip.
            return true;
        }
        return QComboBox::event(event);
    }
} // namespace VqToolsFramework
