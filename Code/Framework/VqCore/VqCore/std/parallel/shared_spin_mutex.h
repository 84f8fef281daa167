#pragma once
// A reader/writer spin lock in one 32-bit word: readers count in the low bits,
// a writer owns the sign bit and gets it only when no reader is inside.

#include <VqCore/std/parallel/spin_backoff.h>

#include <atomic>
#include <cstdint>

namespace VQStd
{
    class shared_spin_mutex
    {
    public:
        shared_spin_mutex() = default;
        shared_spin_mutex(const shared_spin_mutex&) = delete;
        shared_spin_mutex& operator=(const shared_spin_mutex&) = delete;

        bool try_lock()
        {
            std::int32_t expected = 0;
            return m_state.compare_exchange_strong(expected, WriterBit, std::memory_order_acquire);
        }

        void lock()
        {
            Internal::spin_backoff backoff;
            while (!try_lock())
            {
                backoff.pause();
            }
        }

        void unlock() { m_state.fetch_sub(WriterBit, std::memory_order_release); }

        void lock_shared()
        {
            // The reader keeps its count while it waits, so a writer cannot
            // enter again before the waiting readers are through.
            if (m_state.fetch_add(1, std::memory_order_acquire) < 0)
            {
                Internal::spin_backoff backoff;
                while (m_state.load(std::memory_order_acquire) < 0)
                {
                    backoff.pause();
                }
            }
        }

        void unlock_shared() { m_state.fetch_sub(1, std::memory_order_release); }

    private:
        static constexpr std::int32_t WriterBit = static_cast<std::int32_t>(0x80000000u);
        std::atomic<std::int32_t> m_state{ 0 };
    };
} // namespace VQStd
