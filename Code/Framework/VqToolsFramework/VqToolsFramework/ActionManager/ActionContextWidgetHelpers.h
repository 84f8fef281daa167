#pragma once
// Let a widget join or leave an action context of the action manager, so that
// the context's shortcuts apply while the focus is in the widget. Without the
// hot key services (no editor host) both do nothing.

#include <VqCore/std/string/string.h>

class QWidget;

namespace VqToolsFramework
{
    //! Always true: the action manager is the one in use.
    bool IsNewActionManagerEnabled();

    //! Bindings asked for before the contexts exist are held until the action manager has registered them.
    void AssignWidgetToActionContextHelper(const VQStd::string& actionContextIdentifier, QWidget* widget);
    //! A widget not in the context is left alone; the outcome is not needed.
    void RemoveWidgetFromActionContextHelper(const VQStd::string& actionContextIdentifier, QWidget* widget);
} // namespace VqToolsFramework
