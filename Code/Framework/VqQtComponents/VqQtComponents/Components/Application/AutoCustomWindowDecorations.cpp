/*
 * Acts on the Show events that pass through the application object. eventFilter picks out the
 * widgets, shouldWrap decides, and wrap moves the window into a new wrapper that takes over its
 * former parent. The event itself is never consumed, so the widget still receives it. A guest can
 * be shown again later, so shouldWrap also has to recognise a window that already sits in its
 * wrapper.
 */
#include <VqQtComponents/Components/Application/AutoCustomWindowDecorations.h>

#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>

namespace VqQtComponents
{
    AutoCustomWindowDecorations::AutoCustomWindowDecorations(QObject* parent)
        : QObject(parent)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool AutoCustomWindowDecorations::eventFilter(QObject* watched, QEvent* event)
    {
        // isWidgetType makes the static_cast below valid. The group window of docked widgets is a
        // private Qt class, so it is matched by name.
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            qstrcmp(watched->metaObject()->className(), "QDockWidgetGroupWindow") != 0)
        {
            auto* widget = static_cast<QWidget*>(watched);
            if (shouldWrap(widget))
            {
                wrap(widget);
            }
        }
        return QObject::eventFilter(watched, event);
    }

    bool AutoCustomWindowDecorations::shouldWrap(QWidget* widget) const
    {
        if (qobject_cast<WindowDecorationWrapper*>(widget) || qobject_cast<QDockWidget*>(widget) || qobject_cast<QFileDialog*>(widget))
        {
            return false;
        }
        if (widget->property("HasNoWindowDecorations").toBool())
        {
            return false;
        }
        const QMetaObject* base = widget->metaObject()->superClass();
        if (base && qstrcmp(base->className(), "QWinWidget") == 0)
        {
            return false;
        }
        const Qt::WindowFlags flags = widget->windowFlags();
        // Qt::Popup is 0x9, and Tool (0xb), ToolTip (0xd) and SplashScreen (0xf) contain its bits,
        // so they are refused too. Dialog is 0x3, and 0x3 & 0x9 gives 0x1, so it passes.
        if (!(flags & Qt::Window) || (flags & Qt::FramelessWindowHint) || (widget->windowType() & Qt::Popup) == Qt::Popup)
        {
            return false;
        }
        const bool dialogKind = qobject_cast<QMessageBox*>(widget) || qobject_cast<QInputDialog*>(widget);
        if (!(m_mode == 2 || (m_mode == 1 && dialogKind)))
        {
            return false;
        }
        const auto* host = qobject_cast<WindowDecorationWrapper*>(widget->parentWidget());
        return !(host && host->guest() == widget);
    }

    void AutoCustomWindowDecorations::wrap(QWidget* widget)
    {
        const bool resized = widget->testAttribute(Qt::WA_Resized);
        const QSize size = widget->size();
        auto* wrapper = new WindowDecorationWrapper(
            WindowDecorationWrapper::OptionAutoAttach | WindowDecorationWrapper::OptionAutoTitleBarButtons, widget->parentWidget());
        // The flags are handed over because setParent without them clears the window type.
        widget->setParent(wrapper, widget->windowFlags());
        if (resized)
        {
            // The guest is hidden by the re-parenting, so its resize stays pending and the
            // wrapper would not hear of it: the wrapper is fitted around the guest here.
            widget->resize(size);
            wrapper->resize(size + wrapper->nonContentsSize());
        }
    }
} // namespace VqQtComponents
