#include <VqCore/EBus/EBusSharedDispatchMutex.h>

#include <VqCore/std/parallel/spin_backoff.h>

namespace VQ
{
    using Backoff = VQStd::Internal::spin_backoff;

    void EBusSharedDispatchMutex::lock()
    {
        Backoff backoff;
        s32 expected = 0;
        while (!m_word.compare_exchange_weak(expected, ExclusiveBit, std::memory_order_acquire, std::memory_order_relaxed))
        {
            expected = 0;
            backoff.pause();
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
            backoff.pause();
        }
    }

    void EBusSharedDispatchMutex::unlock_shared()
    {
        m_word.fetch_sub(1, std::memory_order_release);
    }
} // namespace VQ
