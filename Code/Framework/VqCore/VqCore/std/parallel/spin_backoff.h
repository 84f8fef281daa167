#pragma once
// The back-off shared by the spin locks: yield 1, 2, 4 ... 32 times between
// attempts, then once per attempt.

#include <thread>

namespace VQStd::Internal
{
    class spin_backoff
    {
    public:
        void pause()
        {
            if (m_count > 32)
            {
                std::this_thread::yield();
                return;
            }
            for (int i = 0; i < m_count; ++i)
            {
                std::this_thread::yield();
            }
            m_count *= 2;
        }

    private:
        int m_count = 1;
    };
} // namespace VQStd::Internal
