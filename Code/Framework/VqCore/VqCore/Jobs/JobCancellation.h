#pragma once
// Shared by the contexts whose jobs are cancelled together. Jobs of such a
// context that have not run yet are skipped once the flag is set (completion
// jobs still run); their dependents are still released.

#include <atomic>

namespace VQ
{
    class JobCancellation
    {
    public:
        void Cancel() { m_isCancelled.store(true, std::memory_order_release); }
        bool IsCancelled() const { return m_isCancelled.load(std::memory_order_acquire); }

    private:
        std::atomic<bool> m_isCancelled{ false };
    };
} // namespace VQ
