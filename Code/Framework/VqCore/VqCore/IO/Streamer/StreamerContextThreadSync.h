#pragma once
// An auto-reset event on which the scheduler thread sleeps: a wake-up given
// while nobody waits stays pending, and several wake-ups collapse into one.

#include <condition_variable>
#include <mutex>

namespace VQ::Platform
{
    class StreamerContextThreadSync
    {
    public:
        void WakeUpSchedulingThread();
        void SuspendSchedulingThread();

    private:
        std::mutex m_mutex;
        bool m_wakeUp = false;
        std::condition_variable m_condition;
    };
} // namespace VQ::Platform
