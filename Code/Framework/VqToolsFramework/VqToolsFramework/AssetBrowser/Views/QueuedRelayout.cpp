/*
 * Defers a view's relayout to a zero-delay timer, with the caller's flag standing for the one in
 * flight.
 */
#include <VqToolsFramework/AssetBrowser/Views/QueuedRelayout.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QTimer>

namespace VqToolsFramework::AssetBrowser
{
    void QueueRelayout(QAbstractItemView* view, bool& pending)
    {
        if (pending)
        {
            return;
        }
        pending = true;
        // The view is the timer's context object, so destroying it cancels the call before the
        // captured references could dangle.
        QTimer::singleShot(0, view,
            [view, &pending]()
            {
                // Cleared before the signal, so a request made by a slot of layoutChanged queues
                // another refresh instead of being dropped.
                pending = false;
                if (QAbstractItemModel* shown = view->model())
                {
                    Q_EMIT shown->layoutChanged();
                }
                view->viewport()->update();
            });
    }
} // namespace VqToolsFramework::AssetBrowser
