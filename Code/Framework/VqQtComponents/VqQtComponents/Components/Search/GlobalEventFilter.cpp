/*
 * Intercepts a wheel event ahead of its receiver, sends fresh copies to the widget at the pointer
 * and then up its parents, and swallows the original only once a copy is accepted. The copies pass
 * through the application's filters too, so a shared flag makes eventFilter let them through.
 */
#include <VqQtComponents/Components/Search/GlobalEventFilter.h>

#include <QApplication>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace VqQtComponents
{
    namespace
    {
        bool s_redirecting = false;

        // Scopes never nest, as eventFilter returns early while the flag is set; clearing it
        // outright on leaving is therefore enough.
        class RedirectScope
        {
        public:
            RedirectScope() { s_redirecting = true; }
            ~RedirectScope() { s_redirecting = false; }
        };
    } // namespace

    GlobalEventFilter::GlobalEventFilter(QObject* parent)
        : QObject(parent)
    {
    }

    bool GlobalEventFilter::eventFilter(QObject* watched, QEvent* event)
    {
        if (s_redirecting)
        {
            return false;
        }
        RedirectScope scope;
        if (event->type() != QEvent::Wheel)
        {
            return false;
        }
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->phase() != Qt::NoScrollPhase && wheel->phase() != Qt::ScrollBegin)
        {
            return false;
        }
        const QPoint global(int(std::lround(wheel->globalPosition().x())), int(std::lround(wheel->globalPosition().y())));
        QPointer<QWidget> target = QApplication::widgetAt(global);
        if (!target || target == watched)
        {
            return false;
        }
        while (target)
        {
            // Built anew for each target because the local position differs: global (500, 300)
            // over a widget whose corner is at (400, 250) gives (100, 50).
            QWheelEvent redirected(target->mapFromGlobal(global), global, wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                                   wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
            // Events start out accepted, so a receiver that ignored this one silently would
            // otherwise count as having taken it.
            redirected.setAccepted(false);
            QApplication::sendEvent(target, &redirected);
            if (redirected.isAccepted())
            {
                return true;
            }
            // A widget may close itself, or the panel it sits in, on the wheel: then there is no parent to ask.
            if (!target)
            {
                return false;
            }
            target = target->parentWidget();
        }
        return false;
    }
} // namespace VqQtComponents
