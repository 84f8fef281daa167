#include <VqToolsFramework/UI/UICore/ClickableLabel.h>

#include <VqCore/Debug/Report.h>

#include <QEvent>
#include <QMouseEvent>

namespace VqToolsFramework
{
    ClickableLabel::ClickableLabel(QWidget* parent)
        : QLabel(parent)
    {
    }

    void ClickableLabel::mousePressEvent(QMouseEvent* event)
    {
        QLabel::mousePressEvent(event);
        m_pressed = true;
        // Holds the release for this label even when it happens elsewhere.
        grabMouse();
    }

    void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
    {
        QLabel::mouseReleaseEvent(event);
        releaseMouse();
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2)
        {
            VQ_Printf("ClickableLabel", "UnderMouse: %i\n", testAttribute(Qt::WA_UnderMouse) ? 1 : 0);
            VQ_Printf("ClickableLabel", "Pressed: %i\n", m_pressed ? 1 : 0);
        }
        const bool click = m_pressed && QRect(0, 0, width(), height()).contains(event->pos());
        m_pressed = false;
        if (click)
        {
            // The click is this label's: a handler may delete the label or what holds it, and an
            // accepted release is not handed on to a parent that may be gone.
            event->accept();
            emit clicked();
        }
    }

    void ClickableLabel::hideEvent(QHideEvent* event)
    {
        QLabel::hideEvent(event);
        AbandonPress();
    }

    void ClickableLabel::changeEvent(QEvent* event)
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::EnabledChange && !isEnabled())
        {
            AbandonPress();
        }
    }

    void ClickableLabel::AbandonPress()
    {
        // A hidden or disabled label is sent no release, and the grab of its press would keep every later
        // mouse event of the application for good.
        if (!m_pressed)
        {
            return;
        }
        m_pressed = false;
        if (QWidget::mouseGrabber() == this)
        {
            releaseMouse();
        }
    }
} // namespace VqToolsFramework
