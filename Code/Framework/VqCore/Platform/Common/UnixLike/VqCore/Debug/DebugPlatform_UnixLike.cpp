/*
 * Ignores text meant for a debugger and ends the process without running exit handlers or static
 * destructors.
 */
#include <VqCore/Debug/DebugPlatform.h>

#include <VqCore/base.h>

#include <unistd.h>

namespace VQ::Debug::Platform
{
    void OutputToDebugger(const char* window, const char* message)
    {
        VQ_UNUSED(window);
        VQ_UNUSED(message);
    }

    void Terminate(int exitCode)
    {
        _exit(exitCode);
    }
} // namespace VQ::Debug::Platform
