/*
 * Holds the lock in one atomic byte, 0 for free and 1 for held; waiting threads retry with growing
 * numbers of yields.
 */
#pragma once
// A one-byte lock for very short critical sections (a use count, a flag).

#include <VqCore/std/parallel/spin_backoff.h>

#include <atomic>

namespace VQStd
{
    class spin_mutex
    {
    public:
        spin_mutex() = default;
        spin_mutex(const spin_mutex&) = delete;
        spin_mutex& operator=(const spin_mutex&) = delete;

        bool try_lock()
        {
            unsigned char expected = 0;
            // Acquire pairs with the release store in unlock, so a new holder sees the previous
            // holder's writes.
            return m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire);
        }

        // Not recursive: a thread that already holds the lock would spin here forever.
        void lock()
        {
            Internal::spin_backoff backoff;
            while (!try_lock() && !try_lock())
            {
                backoff.pause();
            }
        }

        void unlock() { m_state.store(0, std::memory_order_release); }

    private:
        std::atomic<unsigned char> m_state{ 0 };
    };
} // namespace VQStd
