#pragma once
// Platform hooks of the debug layer.

namespace VQ::Debug::Platform
{
    //! Sends text to an attached debugger's output; a no-op where none is reachable.
    void OutputToDebugger(const char* window, const char* message);

    //! Ends the process at once with the exit code, without running exit handlers.
    [[noreturn]] void Terminate(int exitCode);
} // namespace VQ::Debug::Platform
