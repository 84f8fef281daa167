#pragma once
// The asset browser views' deferred refresh: any number of requests between
// two turns of the event loop cost one layoutChanged of the view's model (when
// it has one) and one repaint. UI thread only.

class QAbstractItemView;

namespace VqToolsFramework::AssetBrowser
{
    //! Queues the refresh unless pending says one is queued already. pending belongs to the view: it is set
    //! here and cleared when the refresh runs; nothing runs once the view is gone.
    void QueueRelayout(QAbstractItemView* view, bool& pending);
} // namespace VqToolsFramework::AssetBrowser
