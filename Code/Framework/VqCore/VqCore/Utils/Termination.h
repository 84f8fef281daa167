#pragma once
// Ending the process abnormally and the last-resort error message box.

namespace VQ::Utils
{
    //! Ends the process at once, without running exit handlers.
    [[noreturn]] void RequestAbnormalTermination();
    //! Shows a native message box where the platform has one; nothing on this platform.
    void NativeErrorMessageBox(const char* title, const char* message);
} // namespace VQ::Utils
