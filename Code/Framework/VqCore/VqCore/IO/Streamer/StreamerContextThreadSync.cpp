/*
 * Guards a flag with a mutex, so a wake-up is not lost between check and wait.
 */
#include <VqCore/IO/Streamer/StreamerContextThreadSync.h>

namespace VQ::Platform
{
    void StreamerContextThreadSync::WakeUpSchedulingThread()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wakeUp = true;
        m_condition.notify_one();
    }

    void StreamerContextThreadSync::SuspendSchedulingThread()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate filters out spurious wake-ups.
        m_condition.wait(lock, [this] { return m_wakeUp; });
        m_wakeUp = false;
    }
} // namespace VQ::Platform
