#pragma once
// The process's simulation clock. Elapsed times follow the simulation tick
// scale; the real times beside them do not. Tick deltas are the ones the
// application's tick hands to its tick handlers. Times are whole milliseconds
// or microseconds, as distinct types so that an overload cannot take one for
// the other. The one instance is found through `VQ::Interface<ITime>` or the
// single-handler `ITimeRequestBus`.

#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    //! Signed 64-bit milliseconds.
    enum class TimeMs : s64
    {
    };
    //! Signed 64-bit microseconds.
    enum class TimeUs : s64
    {
    };

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<TimeMs>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<TimeMs>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<TimeUs>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<TimeUs>);

    class ITime
    {
    public:
        VQ_RTTI(ITime, "{89D22C98-1450-44F1-952F-41284CC355F9}")

        virtual ~ITime() = default;

        virtual TimeMs GetElapsedTimeMs() = 0;
        //! Scaled time since the clock started; each call advances it.
        virtual TimeUs GetElapsedTimeUs() = 0;
        virtual TimeMs GetRealElapsedTimeMs() = 0;
        virtual TimeUs GetRealElapsedTimeUs() = 0;
        virtual void SetElapsedTimeMsDebug(TimeMs time) = 0;
        virtual void SetElapsedTimeUsDebug(TimeUs time) = 0;
        virtual TimeUs GetSimulationTickDeltaTimeUs() const = 0;
        virtual TimeUs GetRealTickDeltaTimeUs() const = 0;
        //! The clock reading of the last tick.
        virtual TimeUs GetLastSimulationTickTime() const = 0;
        //! A positive override replaces every simulation tick delta.
        virtual void SetSimulationTickDeltaOverride(TimeMs timeMs) = 0;
        virtual void SetSimulationTickDeltaOverride(TimeUs timeUs) = 0;
        virtual TimeUs GetSimulationTickDeltaOverride() const = 0;
        virtual void SetSimulationTickScale(float scale) = 0;
        virtual float GetSimulationTickScale() const = 0;
        virtual void SetSimulationTickRate(int rate) = 0;
        virtual int GetSimulationTickRate() const = 0;
    };

    struct ITimeRequests : EBusTraits
    {
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
    };

    using ITimeRequestBus = EBus<ITime, ITimeRequests>;
} // namespace VQ
