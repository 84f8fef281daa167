#pragma once
// What another thread of this process is doing, as the system reports it: how
// a test sees that a thread has come to wait on a lock, blocked or spinning,
// without waiting for it for a fixed time.

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace VqTest
{
    //! The system's id of the calling thread.
    inline pid_t CurrentThreadId()
    {
        return static_cast<pid_t>(::syscall(SYS_gettid));
    }

    //! Whether the thread sleeps in a futex wait now: a mutex or a condition it waits for.
    inline bool IsBlockedOnFutex(pid_t thread)
    {
        std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
        std::string first;
        if (!(file >> first))
        {
            return false;
        }
        long number = -1;
        const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), number);
        return error == std::errc() && end == first.data() + first.size() && number == SYS_futex;
    }

    //! The clock ticks the thread has spent on a processor, in user and system mode; -1 when it is gone.
    inline long CpuTicks(pid_t thread)
    {
        std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::size_t nameEnd = text.rfind(')');
        if (nameEnd == std::string::npos)
        {
            return -1;
        }
        // After the name: state, then fields 4 to 13, then utime and stime.
        std::istringstream fields(text.substr(nameEnd + 1));
        std::string field;
        long user = 0;
        long system = 0;
        for (int index = 3; index <= 15 && fields >> field; ++index)
        {
            if (index == 14 || index == 15)
            {
                long value = 0;
                if (std::from_chars(field.data(), field.data() + field.size(), value).ec != std::errc())
                {
                    return -1;
                }
                (index == 14 ? user : system) = value;
            }
        }
        return user + system;
    }

    //! Whether the thread waits on a lock: blocked on a futex, or spinning, which a thread doing a little work
    //! and then taking a free lock never does long enough to be given two clock ticks.
    inline bool IsWaitingOnALock(pid_t thread)
    {
        return IsBlockedOnFutex(thread) || CpuTicks(thread) >= 2;
    }
} // namespace VqTest
