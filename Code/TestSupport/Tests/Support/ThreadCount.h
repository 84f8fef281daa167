#pragma once
// Counts the threads of this process by name, as the system lists them: how a
// test sees that a start made one worker and a stop left none behind.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace VqTest
{
    //! Threads of this process whose name starts with the prefix.
    inline std::size_t CountThreadsNamed(const std::string& prefix)
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        {
            std::ifstream comm(entry.path() / "comm");
            std::string name;
            std::getline(comm, name);
            count += name.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }

    //! The threads of the prefix that are still running: threads already joined may linger in the task list for a
    //! moment, so the count is given up to 200 ms to fall to 0.
    inline std::size_t SettledThreadCount(const std::string& prefix)
    {
        std::size_t count = CountThreadsNamed(prefix);
        for (int attempt = 0; attempt < 40 && count != 0; ++attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            count = CountThreadsNamed(prefix);
        }
        return count;
    }

    //! Joined threads may linger in the task list for a moment after their join returned.
    inline bool ThreadCountSettlesAt(const std::string& prefix, std::size_t expected)
    {
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            if (CountThreadsNamed(prefix) == expected)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
} // namespace VqTest
