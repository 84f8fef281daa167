#pragma once
// The behavior context's record of a reflected event bus: its handler,
// queue and current-id methods, its events (each a sender of four methods)
// and its virtual properties. The record owns every method it holds.

#include <VqCore/RTTI/BehaviorMethod.h>

namespace VQ
{
    //! The queue-function method takes the function it queues as an argument, so the type needs an identity.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<void(void*, int)>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<void(void*, int)>);

    //! Keeps the on-demand reflections made through it alive; adds nothing.
    class ScopedBehaviorOnDemandReflector : public OnDemandReflectionOwner
    {
    public:
        explicit ScopedBehaviorOnDemandReflector(BehaviorContext& context);
    };

    //! What a bus's queue-function method queues: a call without arguments.
    using BehaviorQueuedFunction = VQStd::function<void()>;
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<BehaviorQueuedFunction>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<BehaviorQueuedFunction>);

    //! The four ways of raising one bus event; the bus record owns them.
    struct BehaviorEBusEventSender
    {
        //! Creates the methods the bus supports, each named after the event
        //! (BehaviorEBusEvent.h): broadcast always, the addressed kinds on
        //! addressed buses, the queued kinds on buses with a queue.
        template<class Bus, class Function>
        void Set(Function function, const char* name, BehaviorContext* context);

        BehaviorMethod* m_broadcast = nullptr;
        BehaviorMethod* m_event = nullptr;
        BehaviorMethod* m_queueBroadcast = nullptr;
        BehaviorMethod* m_queueEvent = nullptr;
        VQStd::string m_deprecatedName;
        BehaviorAttributeList m_attributes;
    };

    class BehaviorEBus
    {
    public:
        //! What the queue-function method queues: called later, on the thread that runs the bus's queue, with the two values given with it.
        using QueueFunctionType = void (*)(void* userData, int reference);

        //! A getter and a setter event of m_events, not owned.
        struct VirtualProperty
        {
            VirtualProperty(BehaviorEBusEventSender* getter, BehaviorEBusEventSender* setter)
                : m_getter(getter)
                , m_setter(setter)
            {
            }

            BehaviorEBusEventSender* m_getter;
            BehaviorEBusEventSender* m_setter;
        };

        static void* operator new(std::size_t size);
        static void operator delete(void* address, std::size_t size);

        BehaviorEBus();
        BehaviorEBus(const BehaviorEBus&) = delete;
        BehaviorEBus& operator=(const BehaviorEBus&) = delete;
        ~BehaviorEBus();

        BehaviorMethod* m_createHandler = nullptr;
        BehaviorMethod* m_destroyHandler = nullptr;
        VQStd::string m_name;
        VQStd::string m_deprecatedName;
        VQStd::string m_toolTip;
        BehaviorMethod* m_queueFunction = nullptr;
        BehaviorParameter m_idParam;
        BehaviorMethod* m_getCurrentId = nullptr;
        VQStd::unordered_map<VQStd::string, BehaviorEBusEventSender> m_events;
        VQStd::unordered_map<VQStd::string, VirtualProperty> m_virtualProperties;
        BehaviorAttributeList m_attributes;
        ScopedBehaviorOnDemandReflector* m_handlerReflector = nullptr;
    };
} // namespace VQ
