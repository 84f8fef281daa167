#pragma once
// The process's time system over a clock that only moves when the test says
// so; it reads 0 ms when created. The networking threads read it while the
// test moves it.

#include <VqCore/Time/TimeSystem.h>

#include <atomic>

namespace VqNetworkingTest
{
    class ManualClock
    {
    public:
        ManualClock()
            : m_time((s_nowUs = 0, &Read))
        {
        }

        void SetMs(VQ::s64 ms) { s_nowUs = ms * 1000; }
        void AdvanceMs(VQ::s64 ms) { s_nowUs += ms * 1000; }

    private:
        static VQ::s64 Read() { return s_nowUs; }

        inline static std::atomic<VQ::s64> s_nowUs{ 0 };
        VQ::TimeSystem m_time;
    };
} // namespace VqNetworkingTest
