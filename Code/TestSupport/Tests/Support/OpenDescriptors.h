#pragma once
// How many file descriptors this process holds open, as the kernel lists them:
// a test reads it before and after the calls it checks, and a descriptor that
// a call lost (a socket or file overwritten without being closed) shows as one
// more.

#include <filesystem>
#include <iterator>

namespace VqTest
{
    inline long OpenDescriptors()
    {
        return static_cast<long>(
            std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
    }
} // namespace VqTest
