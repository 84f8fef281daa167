#pragma once
// The tick bus: the application's per-tick broadcast. Handlers are called in
// ascending tick order (equal orders in connection order); calls queued on the
// bus run at the start of the next tick.

#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/ReflectContext.h>

#include <chrono>
#include <mutex>

namespace VQ
{
    //! A point on the steady clock, as handed to tick handlers and scripts.
    class ScriptTimePoint
    {
    public:
        using TimePoint = std::chrono::steady_clock::time_point;

        ScriptTimePoint()
            : m_timePoint(std::chrono::steady_clock::now())
        {
        }
        explicit ScriptTimePoint(TimePoint timePoint)
            : m_timePoint(timePoint)
        {
        }
        explicit ScriptTimePoint(std::chrono::nanoseconds sinceEpoch)
            : m_timePoint(sinceEpoch)
        {
        }

        const TimePoint& Get() const { return m_timePoint; }

        //! Scripts read a time point as text, seconds or milliseconds (the script system reflects it).
        static void Reflect(ReflectContext* context);

        TimePoint m_timePoint;
    };

    class TickEvents : public EBusTraits
    {
    public:
        //! The order of handlers that do not choose one.
        static constexpr int DefaultTickOrder = 1000;

        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::MultipleOrdered;
        static constexpr bool QueueingEnabled = true;
        using QueueMutexType = std::recursive_mutex;

        struct HandlerOrderCompare
        {
            bool operator()(TickEvents* left, TickEvents* right) const { return left->GetTickOrder() < right->GetTickOrder(); }
        };

        virtual ~TickEvents() = default;

        virtual void OnTick(float deltaTime, ScriptTimePoint time) = 0;
        //! Smaller orders tick first.
        virtual int GetTickOrder();

        //! Deprecated: override `GetTickOrder` instead.
        s32 m_tickOrder = DefaultTickOrder;
    };

    using TickBus = EBus<TickEvents>;

    //! The application's system tick: runs whether or not the simulation ticks.
    class SystemTickEvents : public EBusTraits
    {
    public:
        static constexpr bool QueueingEnabled = true;
        using QueueMutexType = std::recursive_mutex;

        virtual ~SystemTickEvents() = default;

        virtual void OnSystemTick() = 0;
        virtual void OnSystemTickDelta(float deltaTime) { VQ_UNUSED(deltaTime); }
    };

    using SystemTickBus = EBus<SystemTickEvents>;

    //! What the application answers about the current simulation tick.
    class TickRequests : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;

        virtual ~TickRequests() = default;

        //! Seconds.
        virtual float GetTickDeltaTime() = 0;
        virtual ScriptTimePoint GetTimeAtCurrentTick() = 0;
    };

    using TickRequestBus = EBus<TickRequests>;
} // namespace VQ
