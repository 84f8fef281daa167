#pragma once
// The archive's reader/writer spin lock: one signed 32-bit word changed only
// by indivisible read-modify-write operations. A reader adds 1 and, when a
// writer held the word (it was negative), waits until it is no longer
// negative; a writer swaps 0 for 0x80000000, so it waits until no reader and
// no writer holds it. Waiters back off by yielding 1, 2, 4 ... 32 times, then
// once per retry. Usable with std::shared_lock and std::unique_lock; not
// recursive.

#include <VqCore/base.h>

#include <atomic>
#include <shared_mutex>
#include <thread>

namespace VQ::IO
{
    class RWSpinLock
    {
    public:
        void lock_shared()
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
        void unlock_shared() { m_word.fetch_sub(1, std::memory_order_release); }

        void lock()
        {
            Backoff backoff;
            s32 expected = 0;
            while (!m_word.compare_exchange_weak(expected, WriterBit, std::memory_order_acquire, std::memory_order_relaxed))
            {
                expected = 0;
                backoff.Wait();
            }
        }
        void unlock() { m_word.fetch_sub(WriterBit, std::memory_order_release); }

    private:
        static constexpr s32 WriterBit = static_cast<s32>(0x80000000u);

        struct Backoff
        {
            void Wait()
            {
                if (m_count <= 32)
                {
                    for (int index = 0; index < m_count; ++index)
                    {
                        std::this_thread::yield();
                    }
                    m_count *= 2;
                }
                else
                {
                    std::this_thread::yield();
                }
            }
            int m_count = 1;
        };

        std::atomic<s32> m_word{ 0 };
    };
} // namespace VQ::IO
