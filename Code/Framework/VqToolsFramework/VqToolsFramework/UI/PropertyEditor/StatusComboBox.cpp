/*
 * Stores the header text and the italic flag in plain setters and reads them only when painting,
 * so a change to either shows at the next repaint. Without a header, painting goes wholly to
 * QComboBox; the wheel reaches it only while the box has focus.
 */
#include <VqToolsFramework/UI/PropertyEditor/StatusComboBox.h>

#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

namespace VqToolsFramework
{
    StatusComboBox::StatusComboBox(QWidget* parent)
        : QComboBox(parent)
    {
    }

    void StatusComboBox::setItalic(bool italic)
    {
        m_italic = italic;
    }

    void StatusComboBox::setHeaderOverride(const QString& overrideString)
    {
        m_headerOverride = overrideString;
    }

    void StatusComboBox::wheelEvent(QWheelEvent* event)
    {
        if (hasFocus())
        {
            QComboBox::wheelEvent(event);
            return;
        }
        // Swallowed: the status must not change while the panel is scrolled over the box.
        event->accept();
    }

    void StatusComboBox::paintEvent(QPaintEvent* event)
    {
        if (m_headerOverride.isEmpty())
        {
            QComboBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Only this local style option gets the header text, so the box's real current item and
        // index stay as they are.
        option.currentText = m_headerOverride;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // Set after the frame and before the label, so the italics apply to the header text alone;
        // without a header this is never reached.
        if (m_italic)
        {
            QFont font = painter.font();
            font.setItalic(true);
            painter.setFont(font);
        }
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

    void StatusComboBox::showPopup()
    {
        QComboBox::showPopup();
    }
} // namespace VqToolsFramework
