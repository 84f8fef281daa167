/*
 * Gives the calling process's id, as getpid reports it.
 */
#include <VqCore/Platform/Platform.h>

#include <unistd.h>

namespace VQ::Platform
{
    ProcessId GetCurrentProcessId()
    {
        return static_cast<ProcessId>(getpid());
    }
} // namespace VQ::Platform
