/*
 * Keeps a ring of samples together with a running total, so that an average is read without
 * walking the ring. A push updates ring and summary through separate loads and stores, so only one
 * thread at a time may push. The scope helper turns the time spent in a block into one sample.
 */
#pragma once
// The last 128 measurements of one kind, with the all-time minimum and
// maximum. The scheduler thread pushes; the summary fields are indivisible so
// that statistics can be read from another thread as advisory snapshots.

#include <VqCore/base.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

namespace VQ::IO
{
    template<class T>
    class MovingWindow
    {
    public:
        static constexpr u32 WindowSize = 128;

        void PushEntry(T sample)
        {
            const u64 count = m_count.load(std::memory_order_relaxed);
            const u32 slot = static_cast<u32>(count % WindowSize);
            // The sample leaving the ring is taken off the total before its slot is overwritten.
            // At a count of 130 that is slot 2; while the ring is still filling, the slot holds 0
            // and nothing is taken off.
            m_total.store(m_total.load(std::memory_order_relaxed) - m_samples[slot] + sample, std::memory_order_relaxed);
            m_samples[slot] = sample;
            m_count.store(count + 1, std::memory_order_relaxed);
            m_minimum.store(std::min(m_minimum.load(std::memory_order_relaxed), sample), std::memory_order_relaxed);
            m_maximum.store(std::max(m_maximum.load(std::memory_order_relaxed), sample), std::memory_order_relaxed);
        }

        T CalculateAverage() const
        {
            // Divides by the samples actually held: 3 after 3 pushes, 128 after 500. An empty
            // window divides by 1 and so averages 0.
            const u64 count = std::min<u64>(std::max<u64>(m_count.load(std::memory_order_relaxed), 1), WindowSize);
            return static_cast<T>(m_total.load(std::memory_order_relaxed) / static_cast<T>(count));
        }
        T GetTotal() const { return m_total.load(std::memory_order_relaxed); }
        T GetMinimum() const { return m_minimum.load(std::memory_order_relaxed); }
        T GetMaximum() const { return m_maximum.load(std::memory_order_relaxed); }
        u64 GetNumRecorded() const { return m_count.load(std::memory_order_relaxed); }

    private:
        T m_samples[WindowSize] = {};
        // Minimum and maximum start at the opposite ends of the range, so the first sample
        // replaces both. Until then the getters return these extremes.
        std::atomic<T> m_minimum{ std::numeric_limits<T>::max() };
        std::atomic<T> m_maximum{ std::numeric_limits<T>::lowest() };
        std::atomic<T> m_total{ 0 };
        std::atomic<u64> m_count{ 0 };
    };

    //! Pushes the microseconds spent in its scope into a window, on every path out.
    template<class Window>
    class TimedWindowScope
    {
    public:
        // The window is held by reference and has to outlive the scope.
        explicit TimedWindowScope(Window& window)
            : m_window(window)
            , m_start(std::chrono::steady_clock::now())
        {
        }
        ~TimedWindowScope()
        {
            const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_start);
            // Whole microseconds, rounded down: 1999 nanoseconds count as 1.
            m_window.PushEntry(static_cast<s64>(elapsed.count() / 1000));
        }
        TimedWindowScope(const TimedWindowScope&) = delete;
        TimedWindowScope& operator=(const TimedWindowScope&) = delete;

    private:
        Window& m_window;
        std::chrono::steady_clock::time_point m_start;
    };
} // namespace VQ::IO
