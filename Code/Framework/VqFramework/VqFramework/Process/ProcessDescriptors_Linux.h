#pragma once
// Closing the descriptors the launcher, the watcher and the communicators own.

#include <VqFramework/Process/ProcessLauncher.h>

namespace VqFramework::Internal
{
    //! Closes a descriptor other than -1 and sets it to -1.
    void CloseFileDescriptor(int& descriptor);
    //! The child's ends of its pipes in the data.
    void CloseChildDescriptors(ProcessData& processData);
} // namespace VqFramework::Internal
