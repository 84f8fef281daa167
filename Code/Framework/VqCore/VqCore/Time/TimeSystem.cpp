#include <VqCore/Time/TimeSystem.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace VQ
{
    namespace
    {
        void OnSimulationTickScaleChanged(const float& scale)
        {
            if (ITime* time = Interface<ITime>::Get())
            {
                time->SetSimulationTickScale(scale);
            }
        }

        void OnSimulationTickDeltaOverrideChanged(const TimeMs& timeMs)
        {
            if (ITime* time = Interface<ITime>::Get())
            {
                time->SetSimulationTickDeltaOverride(timeMs);
            }
        }

        void OnSimulationTickRateChanged(const int& rate)
        {
            VQ_Warning("tick", false, "Simulation tick rate limiting is currently disabled. Setting will not be applied.");
            if (ITime* time = Interface<ITime>::Get())
            {
                time->SetSimulationTickRate(rate);
            }
        }

        ConsoleDataWrapper<float, ThreadSafety::UseStdAtomic> t_simulationTickScale(1.0f, &OnSimulationTickScaleChanged,
            "t_simulationTickScale",
            "A scalar amount to adjust time passage by, 1.0 == realtime, 0.5 == half realtime, 2.0 == doubletime",
            ConsoleFunctorFlags::Null);

        ConsoleDataWrapper<TimeMs, ThreadSafety::UseStdAtomic> t_simulationTickDeltaOverride(TimeMs{ 0 },
            &OnSimulationTickDeltaOverrideChanged, "t_simulationTickDeltaOverride",
            "If > 0, overrides the simulation tick delta time with the provided value (Milliseconds) and ignores any "
            "t_simulationTickScale value.",
            ConsoleFunctorFlags::Null);

        ConsoleDataWrapper<int, ThreadSafety::UseStdAtomic> t_simulationTickRate(0, &OnSimulationTickRateChanged,
            "t_simulationTickRate",
            "The minimum rate to force the game simulation tick to run. 0 for as fast as possible. 30 = ~33ms, 60 = ~16ms",
            ConsoleFunctorFlags::Null);

        //! A scaled reading as whole microseconds: at least one, as the clock must move, and
        //! never past the end of the type. A NaN product (the console accepts "nan") is the floor.
        template<class Real>
        s64 ScaledMicroseconds(Real product)
        {
            constexpr Real end = static_cast<Real>(std::numeric_limits<s64>::max());
            if (!(product > Real(1)))
            {
                return 1;
            }
            return product >= end ? std::numeric_limits<s64>::max() : static_cast<s64>(product);
        }

        //! The console takes any 64-bit count of milliseconds; the microseconds stop at the type's ends.
        TimeUs MillisecondsToMicroseconds(TimeMs timeMs)
        {
            s64 microseconds = 0;
            if (__builtin_mul_overflow(static_cast<s64>(timeMs), s64{ 1000 }, &microseconds))
            {
                microseconds = static_cast<s64>(timeMs) > 0 ? std::numeric_limits<s64>::max() : std::numeric_limits<s64>::min();
            }
            return TimeUs{ microseconds };
        }

        //! The accumulated time stops at its end instead of wrapping round to a time long gone.
        s64 SaturatingAdd(s64 total, s64 delta)
        {
            s64 sum = 0;
            return __builtin_add_overflow(total, delta, &sum) ? (delta > 0 ? std::numeric_limits<s64>::max() : std::numeric_limits<s64>::min()) : sum;
        }
    } // namespace

    TimeSystem::TimeSystem(ClockFunction clock, Registration registration)
        : m_clock(clock ? clock : &VQStd::GetTimeNowMicroSecond)
    {
        const s64 now = Now();
        m_lastElapsedTimeReadingUs = now;
        m_lastRealTimeReadingUs = now;
        m_lastSimulationTickTimeUs = now;
        if (registration == Registration::Private)
        {
            return;
        }

        const auto registered = ::VQ::Interface<ITime>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
        m_registered = registered.IsSuccess();
        // A refused second instance must not take the single-handler bus from the registered one.
        if (m_registered)
        {
            BusConnect();
            // The console variables outlive any one time system. The registered one runs by what they already
            // say: otherwise a replacement ran unsteered while the console showed a setting, and typing that
            // same value again, which the console treats as unchanged, could never put it in force.
            m_simulationTickDeltaOverrideUs = MillisecondsToMicroseconds(t_simulationTickDeltaOverride.Get());
            SetSimulationTickRate(t_simulationTickRate.Get());
        }
    }

    TimeSystem::~TimeSystem()
    {
        BusDisconnect();
        if (m_registered)
        {
            const auto unregistered = ::VQ::Interface<ITime>::Unregister(this);
            VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.IsSuccess() ? "" : unregistered.GetError().c_str());
        }
    }

    s64 TimeSystem::Now() const { return m_clock(); }

    TimeMs TimeSystem::GetElapsedTimeMs() { return TimeMs{ static_cast<s64>(GetElapsedTimeUs()) / 1000 }; }

    TimeUs TimeSystem::GetElapsedTimeUs()
    {
        std::lock_guard<std::mutex> lock(m_readingMutex);
        const s64 now = Now();
        s64 delta = now - m_lastElapsedTimeReadingUs;
        const float scale = t_simulationTickScale.Get();
        if (scale != 1.0f)
        {
            // A slowed clock still moves by at least one microsecond per reading.
            delta = ScaledMicroseconds(scale * static_cast<float>(delta));
        }
        m_accumulatedElapsedTimeUs = SaturatingAdd(m_accumulatedElapsedTimeUs, delta);
        m_lastElapsedTimeReadingUs = now;
        return TimeUs{ m_accumulatedElapsedTimeUs };
    }

    TimeMs TimeSystem::GetRealElapsedTimeMs() { return TimeMs{ static_cast<s64>(GetRealElapsedTimeUs()) / 1000 }; }

    TimeUs TimeSystem::GetRealElapsedTimeUs()
    {
        std::lock_guard<std::mutex> lock(m_readingMutex);
        const s64 now = Now();
        m_accumulatedRealTimeUs += now - m_lastRealTimeReadingUs;
        m_lastRealTimeReadingUs = now;
        return TimeUs{ m_accumulatedRealTimeUs };
    }

    void TimeSystem::SetElapsedTimeMsDebug(TimeMs) {}
    void TimeSystem::SetElapsedTimeUsDebug(TimeUs) {}

    TimeUs TimeSystem::GetSimulationTickDeltaTimeUs() const { return m_simulationTickDeltaTimeUs; }
    TimeUs TimeSystem::GetRealTickDeltaTimeUs() const { return m_realTickDeltaTimeUs; }
    TimeUs TimeSystem::GetLastSimulationTickTime() const { return TimeUs{ m_lastSimulationTickTimeUs }; }

    void TimeSystem::SetSimulationTickDeltaOverride(TimeMs timeMs)
    {
        m_simulationTickDeltaOverrideUs = MillisecondsToMicroseconds(timeMs);
        // The variable is stored even when the override was already in force (set in microseconds): the console
        // must show it, or typing the value it still showed would count as no change and never be applied. A
        // change runs the variable's callback, which comes back here and stores the same value, a no-op.
        if (m_registered)
        {
            t_simulationTickDeltaOverride = timeMs;
        }
    }

    void TimeSystem::SetSimulationTickDeltaOverride(TimeUs timeUs)
    {
        // The console shows the whole milliseconds. Its callback sets those first; the exact microseconds follow.
        if (m_registered)
        {
            t_simulationTickDeltaOverride = TimeMs{ static_cast<s64>(timeUs) / 1000 };
        }
        m_simulationTickDeltaOverrideUs = timeUs;
    }
    TimeUs TimeSystem::GetSimulationTickDeltaOverride() const { return m_simulationTickDeltaOverrideUs; }

    void TimeSystem::SetSimulationTickScale(float scale)
    {
        // Storing runs the variable's change callback, which comes back here with the same value and ends at
        // this check. Every change is stored, however small: a scale of 1.0005 asked for is the scale to run at.
        // A NaN is never equal to itself, so it counts as unchanged against a NaN, or the callback would
        // call back again without end.
        const float current = t_simulationTickScale.Get();
        if (std::isnan(scale) ? std::isnan(current) : scale == current)
        {
            return;
        }
        t_simulationTickScale = scale;
    }

    float TimeSystem::GetSimulationTickScale() const { return t_simulationTickScale.Get(); }

    void TimeSystem::SetSimulationTickRate(int rate)
    {
        // The magnitude of the lowest int is not an int: it stops at the highest.
        const int magnitude = rate == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(rate);
        m_simulationTickRate = static_cast<u32>(magnitude);
        if (magnitude == 0)
        {
            m_simulationTickLimitTimeUs = TimeUs{ 0 };
        }
        else
        {
            const double period = static_cast<double>(1.0f / static_cast<float>(magnitude));
            m_simulationTickLimitTimeUs = TimeUs{ static_cast<s64>(period * 1000000.0) };
        }
        // As for the override, the console shows the rate asked for; its callback comes back with the same rate.
        if (m_registered)
        {
            t_simulationTickRate = rate;
        }
    }

    int TimeSystem::GetSimulationTickRate() const { return static_cast<int>(m_simulationTickRate); }

    TimeUs TimeSystem::AdvanceTickDeltaTimes()
    {
        const s64 now = Now();
        const s64 realDelta = now - m_lastSimulationTickTimeUs;
        m_realTickDeltaTimeUs = TimeUs{ realDelta };

        if (static_cast<s64>(m_simulationTickDeltaOverrideUs) > 0)
        {
            m_simulationTickDeltaTimeUs = m_simulationTickDeltaOverrideUs;
        }
        else
        {
            s64 simulationDelta = realDelta;
            const float scale = t_simulationTickScale.Get();
            if (std::fabs(scale - 1.0f) > 0.001f)
            {
                simulationDelta = ScaledMicroseconds(static_cast<double>(scale) * static_cast<double>(realDelta));
            }
            m_simulationTickDeltaTimeUs = TimeUs{ simulationDelta };
        }

        m_lastSimulationTickTimeUs = now;
        return m_simulationTickDeltaTimeUs;
    }

    void TimeSystem::ApplyTickRateLimiterIfNeeded() {}

    void TimeSystem::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<TimeSystem>(nullptr)->Version(1);
        }
    }
} // namespace VQ
