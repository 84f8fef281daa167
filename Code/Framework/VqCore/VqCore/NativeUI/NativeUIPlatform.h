#pragma once
// The platform half of the native UI system's blocking dialog.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::NativeUI::Platform
{
    //! With dialogs enabled, shows the message in the desktop's error dialog and
    //! waits until the user closes it. The message reaches the dialog tool as
    //! one argument of its own, never through a shell. Title and options are
    //! not shown on this platform, and the chosen option is always empty.
    VQStd::string DisplayBlockingDialog(
        bool dialogsEnabled, VQStd::string_view title, VQStd::string_view message, const VQStd::vector<VQStd::string>& options);
} // namespace VQ::NativeUI::Platform
