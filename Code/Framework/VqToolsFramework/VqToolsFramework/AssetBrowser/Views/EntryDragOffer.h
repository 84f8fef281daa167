#pragma once
// How the asset browser's folder views treat a drag over the view itself:
// drags of asset browser entries are the views' own business (drops onto
// items are the models'), any other drag is offered, with a fresh context, to
// the features listening at the asset browser's drag context. Main thread only.

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>

#include <VqQtComponents/Components/Widgets/DragAndDropBus.h>

#include <QMimeData>

namespace VqToolsFramework::AssetBrowser
{
    //! Whether the data carries asset browser entries.
    inline bool CarriesEntries(const QMimeData* data)
    {
        return data && data->hasFormat(AssetBrowserEntry::GetMimeType());
    }

    //! Accepts an entry drag; hands any other to the handlers' operation (DragEnter or DragMove), which decide.
    template<class DragEvent>
    void AcceptEntriesOrOffer(DragEvent* event, void (VqQtComponents::DragAndDropEvents::*offer)(DragEvent*, VqQtComponents::DragAndDropContextBase&))
    {
        if (CarriesEntries(event->mimeData()))
        {
            event->accept();
            return;
        }
        VqQtComponents::DragAndDropContextBase context;
        VqQtComponents::DragAndDropEventsBus::Event(AssetBrowserTreeView::DragContextId, offer, event, context);
    }
} // namespace VqToolsFramework::AssetBrowser
