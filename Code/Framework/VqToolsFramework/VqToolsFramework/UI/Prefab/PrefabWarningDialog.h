#pragma once
// The one way the prefab UI tells the user that an operation failed: a modal
// warning box with a single OK button over the window the user works in.

class QWidget;

namespace VqToolsFramework::Prefab
{
    //! The application's active window, or the editor main window when none is active; may be null.
    QWidget* GetPrefabDialogParent();

    //! Blocks until the user dismissed the box.
    void ShowPrefabWarningDialog(const char* title, const char* text);
} // namespace VqToolsFramework::Prefab
