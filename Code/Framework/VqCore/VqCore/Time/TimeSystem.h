#pragma once
// The time system: the owner (the component application) keeps one for the
// life of the application and calls AdvanceTickDeltaTimes before each tick's
// broadcast and ApplyTickRateLimiterIfNeeded after it. The console variables
// t_simulationTickScale, t_simulationTickDeltaOverride and
// t_simulationTickRate steer it; the scale lives only in its variable.
//
// The elapsed-time queries may come from any thread (the networking threads
// stamp what they send with them): each one reads the clock and moves its
// accumulator under a lock, so concurrent readers neither lose nor count twice
// the time between readings. The tick's deltas and settings are the main
// thread's, without a lock.

#include <VqCore/Time/ITime.h>

#include <mutex>

namespace VQ
{
    class ReflectContext;

    class TimeSystem : public ITimeRequestBus::Handler
    {
    public:
        VQ_RTTI(VQ::TimeSystem, "{CE1C5E4F-7DC1-4248-B10C-AC55E8924A48}", ITime)

        //! Known to the serialize context at version 1 without fields; never created by it,
        //! since a new time system would offer itself as the process's ITime.
        static void Reflect(ReflectContext* context);

        //! A microsecond clock; the platform's steady clock by default.
        using ClockFunction = s64 (*)();

        //! Whether a new time system offers itself as the process's ITime.
        enum class Registration
        {
            Offer,  //!< register as ITime and connect to its bus; a conflict is reported
            Private //!< a clock of the owner's own: neither registered nor connected
        };

        //! Starts the clock and, unless private, registers as ITime and connects to the ITime bus.
        explicit TimeSystem(ClockFunction clock = nullptr, Registration registration = Registration::Offer);
        ~TimeSystem() override;

        TimeSystem(const TimeSystem&) = delete;
        TimeSystem& operator=(const TimeSystem&) = delete;

        TimeMs GetElapsedTimeMs() override;
        TimeUs GetElapsedTimeUs() override;
        TimeMs GetRealElapsedTimeMs() override;
        TimeUs GetRealElapsedTimeUs() override;
        //! Kept for callers of the interface; the elapsed time cannot be set.
        void SetElapsedTimeMsDebug(TimeMs time) override;
        void SetElapsedTimeUsDebug(TimeUs time) override;
        TimeUs GetSimulationTickDeltaTimeUs() const override;
        TimeUs GetRealTickDeltaTimeUs() const override;
        TimeUs GetLastSimulationTickTime() const override;
        void SetSimulationTickDeltaOverride(TimeMs timeMs) override;
        void SetSimulationTickDeltaOverride(TimeUs timeUs) override;
        TimeUs GetSimulationTickDeltaOverride() const override;
        void SetSimulationTickScale(float scale) override;
        float GetSimulationTickScale() const override;
        void SetSimulationTickRate(int rate) override;
        int GetSimulationTickRate() const override;

        //! Measures this tick and returns its simulation delta.
        TimeUs AdvanceTickDeltaTimes();
        //! No tick-rate limiter is applied in this build.
        void ApplyTickRateLimiterIfNeeded();

        //! The shortest tick the tick rate asks for (0: no limit).
        TimeUs GetMinimumSimulationTickPeriodUs() const { return m_simulationTickLimitTimeUs; }

    private:
        s64 Now() const;

        ClockFunction m_clock;
        //! Guards the two reading-and-accumulator pairs below.
        std::mutex m_readingMutex;
        s64 m_lastElapsedTimeReadingUs;
        s64 m_accumulatedElapsedTimeUs = 0;
        s64 m_lastRealTimeReadingUs;
        s64 m_accumulatedRealTimeUs = 0;
        TimeUs m_simulationTickDeltaTimeUs{ 0 };
        TimeUs m_realTickDeltaTimeUs{ 0 };
        s64 m_lastSimulationTickTimeUs;
        TimeUs m_simulationTickDeltaOverrideUs{ 0 };
        TimeUs m_simulationTickLimitTimeUs{ 0 };
        u32 m_simulationTickRate = 0;
        bool m_registered = false;
    };
} // namespace VQ
