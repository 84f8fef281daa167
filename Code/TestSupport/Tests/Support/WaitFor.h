#pragma once
// Polls a condition until it holds or a generous deadline passes, so tests of
// the connection's threads stay robust on a loaded machine. The pause between
// polls can be given: a condition that only an event loop can make true (a
// widget's timer, a queued signal) needs that loop run while it waits.

#include <chrono>
#include <thread>

namespace VqFrameworkTest
{
    inline void PauseBriefly()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    template<class Condition, class Pause = void (*)()>
    bool WaitFor(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(20), Pause pause = &PauseBriefly)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
            {
                return false;
            }
            pause();
        }
        return true;
    }
} // namespace VqFrameworkTest
