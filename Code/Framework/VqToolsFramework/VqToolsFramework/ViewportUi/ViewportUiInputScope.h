#pragma once
// A click on an element's button, or a key typed in its text field, runs the
// element's handler while Qt is still inside that input on the widget.
// Whatever ends the element meanwhile (the handler, or anything run by an event
// loop the handler starts itself, such as a question to the user) must leave
// the element's widget alive until that input is over.

#include <memory>

class QWidget;

namespace VqToolsFramework::ViewportUi::Internal
{
    //! Marks a click or key on a viewport UI element as being handled, for as long as it lives.
    class ViewportUiInputScope
    {
    public:
        ViewportUiInputScope();
        ~ViewportUiInputScope();
        ViewportUiInputScope(const ViewportUiInputScope&) = delete;
        ViewportUiInputScope& operator=(const ViewportUiInputScope&) = delete;
    };

    //! Keeps a widget of an ended element alive until the outermost input being handled is over, then lets it go
    //! from the event loop that delivered that input. Returns false, keeping nothing, when no input is running.
    bool KeepUntilInputIsOver(std::shared_ptr<QWidget> widget);
} // namespace VqToolsFramework::ViewportUi::Internal
