#pragma once
// A hold on the asset manager for a thread of its own that asks it for assets
// and keeps their references between the questions. Asking `IsReady()` and
// then `Instance()` from such a thread races with the manager's destruction;
// a hold does not: while one lasts, destroying the manager first refuses new
// holds and then waits until the holders let go. A holder therefore asks
// `Get()` before every use, and ends its hold soon once that answers null,
// after releasing the references it kept. A hold taken on the destroying
// thread itself (a listener of the holder that ends the manager) is not
// waited for; `Get()` answers null to it from then on.

#include <VqCore/base.h>

#include <chrono>
#include <thread>

namespace VQ::Data
{
    class AssetManager;

    class AssetManagerHold
    {
    public:
        //! Holds the manager of the moment; holds nothing when there is none or it is being destroyed.
        AssetManagerHold();
        ~AssetManagerHold();

        AssetManagerHold(const AssetManagerHold&) = delete;
        AssetManagerHold& operator=(const AssetManagerHold&) = delete;

        //! The held manager while it is the current one and is not being destroyed; null otherwise.
        AssetManager* Get() const;
        //! Sleeps for the interval between two uses, or less once the held manager starts going, so that its
        //! destruction is not kept waiting for the rest of the sleep; answers whether Get() still gives it.
        bool SleepUnlessGoing(std::chrono::milliseconds interval) const;

    private:
        //! The caller holds the lock of the manager's slot.
        bool IsCurrentLocked() const;

        AssetManager* m_manager = nullptr;
        u64 m_generation = 0;
        std::thread::id m_thread;
    };
} // namespace VQ::Data
