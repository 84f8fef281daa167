#pragma once
// A click on an element's button runs its handler while Qt is still inside the
// click on the button. Whatever ends the element meanwhile (the handler, or
// anything run by an event loop the handler starts itself, such as a question
// to the user) must leave the element's widget alive until that click is over.

#include <memory>

class QWidget;

namespace VqToolsFramework::ViewportUi::Internal
{
    //! Marks a button's click on a viewport UI element as being handled, for as long as it lives.
    class ViewportUiClickScope
    {
    public:
        ViewportUiClickScope();
        ~ViewportUiClickScope();
        ViewportUiClickScope(const ViewportUiClickScope&) = delete;
        ViewportUiClickScope& operator=(const ViewportUiClickScope&) = delete;
    };

    //! Keeps a widget of an ended element alive until the outermost click being handled is over, then lets it go
    //! from the event loop that delivered that click. Returns false, keeping nothing, when no click is running.
    bool KeepUntilClickIsOver(std::shared_ptr<QWidget> widget);
} // namespace VqToolsFramework::ViewportUi::Internal
