#pragma once
// Polls a condition until it holds or a generous deadline passes, so tests of
// the connection's threads stay robust on a loaded machine.

#include <chrono>
#include <thread>

namespace VqFrameworkTest
{
    template<class Condition>
    bool WaitFor(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
            {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
} // namespace VqFrameworkTest
