#include <VqCore/EBus/EBusSharedDispatchMutex.h>

#include <thread>

namespace VQ
{
    namespace
    {
        // Yields 1, 2, 4 ... 32 times between attempts, then once per attempt.
        class Backoff
        {
        public:
            void Wait()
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
    } // namespace

    void EBusSharedDispatchMutex::lock()
    {
        Backoff backoff;
        s32 expected = 0;
        while (!m_word.compare_exchange_weak(expected, ExclusiveBit, std::memory_order_acquire, std::memory_order_relaxed))
        {
            expected = 0;
            backoff.Wait();
        }
    }

    void EBusSharedDispatchMutex::unlock()
    {
        m_word.fetch_sub(ExclusiveBit, std::memory_order_release);
    }

    void EBusSharedDispatchMutex::lock_shared()
    {
        if (m_word.fetch_add(1, std::memory_order_acquire) >= 0)
        {
            return;
        }
        Backoff backoff;
        while (m_word.load(std::memory_order_acquire) < 0)
        {
            backoff.Wait();
        }
    }

    void EBusSharedDispatchMutex::unlock_shared()
    {
        m_word.fetch_sub(1, std::memory_order_release);
    }
} // namespace VQ
