#pragma once
// The lock of buses that let several threads dispatch at once: one interlocked
// word, taken shared by dispatches and exclusively by connect and disconnect.

#include <VqCore/base.h>

#include <atomic>

namespace VQ
{
    class EBusSharedDispatchMutex
    {
    public:
        EBusSharedDispatchMutex() = default;
        EBusSharedDispatchMutex(const EBusSharedDispatchMutex&) = delete;
        EBusSharedDispatchMutex& operator=(const EBusSharedDispatchMutex&) = delete;

        void lock();
        void unlock();
        void lock_shared();
        void unlock_shared();

    private:
        static constexpr s32 ExclusiveBit = static_cast<s32>(0x80000000u);
        std::atomic<s32> m_word{ 0 };
    };
} // namespace VQ
