#pragma once
// How many file descriptors this process holds open, as the kernel lists them:
// a test reads it before and after the calls it checks, and a descriptor that
// a call lost (a socket or file overwritten without being closed) shows as one
// more. OpenDescriptorsOn tells which file a descriptor was left open on.

#include <filesystem>
#include <iterator>
#include <system_error>

namespace VqTest
{
    inline long OpenDescriptors()
    {
        return static_cast<long>(
            std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
    }

    //! How many descriptors of this process are open on the file; -1 when there is no such file.
    inline long OpenDescriptorsOn(const std::filesystem::path& file)
    {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::canonical(file, error);
        if (error)
        {
            return -1;
        }
        long count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        {
            std::error_code linkError;
            if (std::filesystem::read_symlink(entry.path(), linkError) == target)
            {
                ++count;
            }
        }
        return count;
    }
} // namespace VqTest
