#pragma once
// The behavior method that raises one event of a reflected bus in one way:
// broadcast, send to one address, or queue either. It is checked and called
// like a method over a native function, except that an addressed kind takes
// the bus address as argument 0 where a member takes its object. The event
// sender of a reflected event holds one such method per kind the bus supports.

#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>

namespace VQ
{
    namespace Internal
    {
        enum class BehaviorEventType : u32
        {
            Broadcast = 0,
            Event = 1,
            QueueBroadcast = 2,
            QueueEvent = 3,
        };

        //! What a queued event keeps of one argument until the queue runs: a copy of the value. The caller's text
        //! lives only as long as its call (a script's string is collected after it), so text is kept as text, and
        //! a null text stays null.
        template<class T>
        struct QueuedArgument
        {
            static std::decay_t<T> Keep(BehaviorArgument& argument) { return std::decay_t<T>(BehaviorArgumentValue<T>(argument)); }
            static decltype(auto) Pass(std::decay_t<T>& kept)
            {
                if constexpr (std::is_rvalue_reference_v<T>)
                {
                    return std::move(kept);
                }
                else
                {
                    return static_cast<std::decay_t<T>&>(kept);
                }
            }
        };
        template<class T>
            requires std::is_same_v<std::remove_cvref_t<T>, const char*> || std::is_same_v<std::remove_cvref_t<T>, char*>
        struct QueuedArgument<T>
        {
            struct Text
            {
                VQStd::string m_text;
                bool m_null = true;
            };
            static Text Keep(BehaviorArgument& argument)
            {
                const char* text = BehaviorArgumentValue<T>(argument);
                return text ? Text{ VQStd::string(text), false } : Text{};
            }
            static std::remove_cvref_t<T> Pass(Text& kept) { return kept.m_null ? nullptr : kept.m_text.data(); }
        };

        class BehaviorEBusEvent : public BehaviorMethodImpl
        {
        public:
            VQ_CLASS_ALLOCATOR(BehaviorEBusEvent, SystemAllocator)

            template<class Bus, class R, class I, class... Args>
            BehaviorEBusEvent(VQStd::type_identity<Bus> bus, R (I::*function)(Args...), BehaviorContext* context, BehaviorEventType eventType,
                VQStd::string name)
                : BehaviorEBusEvent(bus, VQStd::type_identity<R(I*, Args...)>(), function, context, eventType, std::move(name))
            {
            }
            //! Queries of an interface are sent like any other event.
            template<class Bus, class R, class I, class... Args>
            BehaviorEBusEvent(VQStd::type_identity<Bus> bus, R (I::*function)(Args...) const, BehaviorContext* context,
                BehaviorEventType eventType, VQStd::string name)
                : BehaviorEBusEvent(bus, VQStd::type_identity<R(I*, Args...)>(), function, context, eventType, std::move(name))
            {
            }

            bool IsMember() const override { return false; }
            bool HasBusId() const override { return m_eventType == BehaviorEventType::Event || m_eventType == BehaviorEventType::QueueEvent; }
            const BehaviorParameter* GetBusIdArgument() const override { return HasBusId() ? GetArgument(0) : nullptr; }

            BehaviorEventType m_eventType = BehaviorEventType::Broadcast;

        private:
            //! F is the member function, const or not, of interface I returning R and taking Args.
            template<class Bus, class R, class I, class... Args, class F>
            BehaviorEBusEvent(VQStd::type_identity<Bus>, VQStd::type_identity<R(I*, Args...)>, F function, BehaviorContext* context,
                BehaviorEventType eventType, VQStd::string name);

            template<class Bus, class R, class I, class... Args, class F, std::size_t... K>
            static void Dispatch(F function, BehaviorEventType eventType, BehaviorArgument* result,
                VQStd::span<BehaviorArgument> arguments, std::index_sequence<K...>);
        };

        template<class Bus, class R, class I, class... Args, class F>
        BehaviorEBusEvent::BehaviorEBusEvent(VQStd::type_identity<Bus>, VQStd::type_identity<R(I*, Args...)>, F function,
            BehaviorContext* context, BehaviorEventType eventType, VQStd::string name)
            : BehaviorMethodImpl(context, std::move(name), false, !std::is_void_v<R>)
            , m_eventType(eventType)
        {
            static_assert(sizeof...(Args) + 2 <= MaxParameters, "Too many parameters for a bus event");
            AddParameter<R>();
            if constexpr (Bus::HasId)
            {
                if (HasBusId())
                {
                    // The address type is described only, never reflected on demand.
                    m_parameters.push_back(DescribeBehaviorParameter<typename Bus::BusIdType>());
                    m_parameterMetadata.emplace_back();
                    m_firstArgumentIndex = 2;
                }
            }
            (AddParameter<Args>(), ...);
            m_invoker = [function, eventType](BehaviorArgument* result, VQStd::span<BehaviorArgument> arguments)
            { Dispatch<Bus, R, I, Args...>(function, eventType, result, arguments, std::index_sequence_for<Args...>{}); };
        }

        template<class Bus, class R, class I, class... Args, class F, std::size_t... K>
        void BehaviorEBusEvent::Dispatch(F function, BehaviorEventType eventType, BehaviorArgument* result,
            VQStd::span<BehaviorArgument> arguments, std::index_sequence<K...>)
        {
            // Arguments follow the address for the addressed kinds.
            auto callHandler = [&](I* handler, std::size_t first)
            {
                if constexpr (std::is_void_v<R>)
                {
                    (handler->*function)(BehaviorArgumentValue<Args>(arguments[first + K])...);
                }
                else if (result)
                {
                    StoreBehaviorResult<R>(*result, (handler->*function)(BehaviorArgumentValue<Args>(arguments[first + K])...));
                }
                else
                {
                    (handler->*function)(BehaviorArgumentValue<Args>(arguments[first + K])...);
                }
            };
            switch (eventType)
            {
            case BehaviorEventType::Broadcast:
                Bus::Broadcast([&](I* handler) { callHandler(handler, 0); });
                break;
            case BehaviorEventType::Event:
                if constexpr (Bus::HasId)
                {
                    Bus::Event(BehaviorArgumentValue<const typename Bus::BusIdType&>(arguments[0]), [&](I* handler) { callHandler(handler, 1); });
                }
                break;
            case BehaviorEventType::QueueBroadcast:
                if constexpr (Bus::QueueingEnabled)
                {
                    Bus::QueueFunction([function, ... kept = QueuedArgument<Args>::Keep(arguments[K])]() mutable
                        { Bus::Broadcast(function, QueuedArgument<Args>::Pass(kept)...); });
                }
                break;
            case BehaviorEventType::QueueEvent:
                if constexpr (Bus::QueueingEnabled && Bus::HasId)
                {
                    Bus::QueueFunction(
                        [function, id = typename Bus::BusIdType(BehaviorArgumentValue<const typename Bus::BusIdType&>(arguments[0])),
                            ... kept = QueuedArgument<Args>::Keep(arguments[1 + K])]() mutable
                        { Bus::Event(id, function, QueuedArgument<Args>::Pass(kept)...); });
                }
                break;
            }
        }
    } // namespace Internal

    template<class Bus, class Function>
    void BehaviorEBusEventSender::Set(Function function, const char* name, BehaviorContext* context)
    {
        using Internal::BehaviorEBusEvent;
        using Internal::BehaviorEventType;
        const VQStd::type_identity<Bus> bus;
        m_broadcast = new BehaviorEBusEvent(bus, function, context, BehaviorEventType::Broadcast, name);
        if constexpr (Bus::HasId)
        {
            m_event = new BehaviorEBusEvent(bus, function, context, BehaviorEventType::Event, name);
        }
        if constexpr (Bus::QueueingEnabled)
        {
            m_queueBroadcast = new BehaviorEBusEvent(bus, function, context, BehaviorEventType::QueueBroadcast, name);
            if constexpr (Bus::HasId)
            {
                m_queueEvent = new BehaviorEBusEvent(bus, function, context, BehaviorEventType::QueueEvent, name);
            }
        }
    }
} // namespace VQ
