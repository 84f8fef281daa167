/*
 * Turns a bus type and its functions into behavior methods, leaving the checks that need no
 * template to ordinary member functions. EBus fills in what the bus type supports, registers the
 * record and returns the builder by value; operator-> then lets calls be chained on that
 * temporary. The temporary lives to the end of the full expression and its destructor does the
 * closing work, so everything has to be added before then. The calls share m_currentAttributes and
 * m_currentEventSender, which makes their order matter. Without a record, the calls that add
 * something do nothing.
 */
#pragma once
// Reflection of an event bus into the behavior context, included by reflect
// functions only: the bus call makes the bus record, and its builder adds
// events (one sender each), the script handler's creator and destructor,
// virtual properties and attributes. Attributes attach to what was added
// last: the bus itself, the last event (each of its dispatch methods gets its
// own copy) or the handler creator. Removing reflection empties the builder.

#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorEBusEvent.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VQ
{
    namespace Internal
    {
        // Holds the place where attributes go next. After an event is added, m_currentEventSender
        // gives its methods and m_currentAttributes the sender's own list; for a bus or a handler
        // creator the sender is null. The calls for a single kind return EBusAttributes*, so after
        // one of them the chain can add attributes but no more events.
        class EBusAttributes
        {
        public:
            explicit EBusAttributes(BehaviorContext* context)
                : m_context(context)
            {
            }

            template<class V>
            EBusAttributes* Attribute(Crc32 id, const V& value);
            template<class V>
            EBusAttributes* BroadcastAttribute(Crc32 id, const V& value);
            template<class V>
            EBusAttributes* EventAttribute(Crc32 id, const V& value);
            template<class V>
            EBusAttributes* QueueBroadcastAttribute(Crc32 id, const V& value);
            template<class V>
            EBusAttributes* QueueEventAttribute(Crc32 id, const V& value);

            void SetEBusEventSender(BehaviorEBusEventSender* sender) { m_currentEventSender = sender; }

            BehaviorAttributeList* m_currentAttributes = nullptr;
            BehaviorContext* m_context = nullptr;
            BehaviorEBusEventSender* m_currentEventSender = nullptr;

        protected:
            // Skips a null method, which is how a kind the bus does not support is passed over.
            // Each call creates its own attribute, so no two lists share one.
            template<class V>
            void AppendTo(BehaviorMethod* method, Crc32 id, const V& value)
            {
                if (method)
                {
                    method->m_attributes.emplace_back(id, CreateAttribute(V(value)));
                }
            }
        };

        class EBusBuilderBase : public EBusAttributes
        {
        public:
            EBusBuilderBase(BehaviorContext* context, BehaviorEBus* ebus, bool ownsBus);
            EBusBuilderBase(EBusBuilderBase&& other) noexcept;
            EBusBuilderBase(const EBusBuilderBase&) = delete;
            EBusBuilderBase& operator=(const EBusBuilderBase&) = delete;
            //! Runs the queued on-demand reflections, checks the events that
            //! return a VQ::Event and announces the bus.
            ~EBusBuilderBase();

            EBusBuilderBase* operator->() { return this; }

            template<class Bus, class Function, std::size_t N>
            EBusBuilderBase* EventWithBus(const char* name, Function function, const char* deprecatedName,
                const BehaviorParameterOverridesArray<N>& argumentOverrides);
            template<class Bus, class Function>
            EBusBuilderBase* EventWithBus(const char* name, Function function, const char* deprecatedName = nullptr);
            //! Gives the new event the deprecated name unless it is taken.
            EBusBuilderBase* EventWithBusImpl(const char* name, const char* deprecatedName, BehaviorEBusEventSender& newEntry);

            template<class H>
            EBusBuilderBase* Handler(BehaviorEBusHandler* (*creator)() = &CreateBehaviorHandler<H>,
                void (*destructor)(BehaviorEBusHandler*) = &DestroyBehaviorHandler<H>);
            //! Takes both methods when they have the handler shape; otherwise deletes them.
            EBusBuilderBase* HandlerImpl(BehaviorMethod* creator, BehaviorMethod* destructor);
            EBusBuilderBase* VirtualProperty(const char* name, const char* getterEvent, const char* setterEvent);

            BehaviorEBus* m_ebus = nullptr;

        protected:
            // Not private: Clang checks the access of Handler's default arguments
            // from the derived builder that instantiates them.
            template<class H>
            static BehaviorEBusHandler* CreateBehaviorHandler()
            {
                return new H();
            }
            template<class H>
            static void DestroyBehaviorHandler(BehaviorEBusHandler* handler)
            {
                delete handler;
            }

        private:
            //! Enters the sender unless the name is taken; true when entered.
            bool EnterEvent(const char* name, BehaviorEBusEventSender& sender);
            void ApplyEventOverrides(BehaviorEBusEventSender& sender, const BehaviorParameterOverrides* overrides, std::size_t count);
            //! A second reflection of a bus gets a record that nobody else keeps.
            bool m_ownsBus = false;
        };
    } // namespace Internal

    // Carries the bus type, so that it need not be repeated for each event. Its methods hide those
    // of the base and return EBusBuilder*, which keeps Event available along the chain; the base
    // versions return a pointer to a class that has no Event.
    template<class Bus>
    class BehaviorContext::EBusBuilder : public Internal::EBusBuilderBase
    {
    public:
        using EBusBuilderBase::EBusBuilderBase;

        EBusBuilder* operator->() { return this; }

        template<class Function>
        EBusBuilder* Event(const char* name, Function function, const char* deprecatedName = nullptr)
        {
            EventWithBus<Bus>(name, function, deprecatedName);
            return this;
        }
        template<class Function, std::size_t N>
        EBusBuilder* Event(const char* name, Function function, const char* deprecatedName,
            const BehaviorParameterOverridesArray<N>& argumentOverrides)
        {
            EventWithBus<Bus>(name, function, deprecatedName, argumentOverrides);
            return this;
        }
        template<class H>
        EBusBuilder* Handler()
        {
            EBusBuilderBase::Handler<H>();
            return this;
        }
        template<class H>
        EBusBuilder* Handler(BehaviorEBusHandler* (*creator)(), void (*destructor)(BehaviorEBusHandler*))
        {
            EBusBuilderBase::Handler<H>(creator, destructor);
            return this;
        }
        EBusBuilder* VirtualProperty(const char* name, const char* getterEvent, const char* setterEvent)
        {
            EBusBuilderBase::VirtualProperty(name, getterEvent, setterEvent);
            return this;
        }
        template<class V>
        EBusBuilder* Attribute(Crc32 id, const V& value)
        {
            EBusAttributes::Attribute(id, value);
            return this;
        }
    };

    // Stores the value once per target. After an event on an addressed bus with a queue that makes
    // five attributes: one on each of the four methods and one in the sender's own list. On a bus
    // with neither, the broadcast method and the sender's list get one each, two in all.
    template<class V>
    Internal::EBusAttributes* Internal::EBusAttributes::Attribute(Crc32 id, const V& value)
    {
        // Leaves before CreateAttribute, so nothing is allocated that no list would own. m_context
        // is used without a test, so a builder that has been moved from must not be called.
        if (m_context->IsRemovingReflection())
        {
            return this;
        }
        if (m_currentEventSender)
        {
            BroadcastAttribute(id, value);
            EventAttribute(id, value);
            QueueBroadcastAttribute(id, value);
            QueueEventAttribute(id, value);
        }
        if (m_currentAttributes)
        {
            m_currentAttributes->emplace_back(id, CreateAttribute(V(value)));
        }
        return this;
    }

    template<class V>
    Internal::EBusAttributes* Internal::EBusAttributes::BroadcastAttribute(Crc32 id, const V& value)
    {
        if (m_currentEventSender)
        {
            AppendTo(m_currentEventSender->m_broadcast, id, value);
        }
        return this;
    }

    // Reaches the addressed method alone; the sender's own list gets nothing. On a bus without ids
    // m_event is null and the value is dropped.
    template<class V>
    Internal::EBusAttributes* Internal::EBusAttributes::EventAttribute(Crc32 id, const V& value)
    {
        if (m_currentEventSender && !m_context->IsRemovingReflection())
        {
            AppendTo(m_currentEventSender->m_event, id, value);
        }
        return this;
    }

    template<class V>
    Internal::EBusAttributes* Internal::EBusAttributes::QueueBroadcastAttribute(Crc32 id, const V& value)
    {
        if (m_currentEventSender && !m_context->IsRemovingReflection())
        {
            AppendTo(m_currentEventSender->m_queueBroadcast, id, value);
        }
        return this;
    }

    // The method this one needs exists only on a bus with both ids and a queue; elsewhere the
    // value is dropped.
    template<class V>
    Internal::EBusAttributes* Internal::EBusAttributes::QueueEventAttribute(Crc32 id, const V& value)
    {
        if (m_currentEventSender && !m_context->IsRemovingReflection())
        {
            AppendTo(m_currentEventSender->m_queueEvent, id, value);
        }
        return this;
    }

    template<class Bus, class Function, std::size_t N>
    Internal::EBusBuilderBase* Internal::EBusBuilderBase::EventWithBus(const char* name, Function function, const char* deprecatedName,
        const BehaviorParameterOverridesArray<N>& argumentOverrides)
    {
        if (!m_ebus)
        {
            return this;
        }
        // Set creates the methods before the name is checked. If the name is taken, EnterEvent
        // deletes them; otherwise the map's copy owns them and this local goes away without
        // freeing them.
        BehaviorEBusEventSender sender;
        sender.Set<Bus>(function, name, m_context);
        if (!EnterEvent(name, sender))
        {
            return this;
        }
        // From here on the stored sender is used: a deprecated name written to the local one would
        // be lost, and the builder keeps this address for the attributes that follow.
        BehaviorEBusEventSender& entered = m_ebus->m_events.find(VQStd::string(name))->second;
        EventWithBusImpl(name, deprecatedName, entered);
        ApplyEventOverrides(entered, argumentOverrides.data(), N);
        m_currentAttributes = &entered.m_attributes;
        m_currentEventSender = &entered;
        return this;
    }

    template<class Bus, class Function>
    Internal::EBusBuilderBase* Internal::EBusBuilderBase::EventWithBus(const char* name, Function function, const char* deprecatedName)
    {
        // For a function with two arguments N is 2, and ApplyEventOverrides runs its loop twice
        // over value-initialized overrides.
        constexpr std::size_t N = BehaviorFunctionTraits<Function>::NumArgs;
        return EventWithBus<Bus>(name, function, deprecatedName, BehaviorParameterOverridesArray<N>{});
    }

    // Wraps the creator and the destructor as methods and passes them to HandlerImpl, which keeps
    // or deletes them. A bus "B" gets "B::CreateHandler" and "B::DestroyHandler".
    template<class H>
    Internal::EBusBuilderBase* Internal::EBusBuilderBase::Handler(
        BehaviorEBusHandler* (*creator)(), void (*destructor)(BehaviorEBusHandler*))
    {
        if (!m_ebus)
        {
            return this;
        }
        // Tested before anything is allocated or replaced, so the record keeps the handler it had.
        if (!creator || !destructor)
        {
            VQ_Assert(false, "Both creator and destructor should be provided!");
            return this;
        }
        BehaviorMethod* create = new BehaviorMethodImpl(creator, m_context, m_ebus->m_name + "::CreateHandler");
        BehaviorMethod* destroy = new BehaviorMethodImpl(destructor, m_context, m_ebus->m_name + "::DestroyHandler");
        // Each call starts with a new reflector, so this record no longer keeps alive the types
        // reflected for a previous handler.
        delete m_ebus->m_handlerReflector;
        m_ebus->m_handlerReflector = new ScopedBehaviorOnDemandReflector(*m_context);
        // A handler whose events carry types reflected on demand names them here.
        if constexpr (requires(OnDemandReflectionOwner& owner) { H::ReflectEventTypes(owner); })
        {
            H::ReflectEventTypes(*m_ebus->m_handlerReflector);
        }
        return HandlerImpl(create, destroy);
    }

    namespace Internal
    {
        // Gives the bus's QueueFunction a plain signature that a behavior method can wrap. An
        // empty function is dropped here, because there would be nothing to call when the queue is
        // run.
        template<class Bus>
        void QueueBehaviorFunction(const BehaviorQueuedFunction& function)
        {
            if (function)
            {
                Bus::QueueFunction(function);
            }
        }
    } // namespace Internal

    template<class Bus>
    BehaviorContext::EBusBuilder<Bus> BehaviorContext::EBus(const char* name, const char* deprecatedName, const char* toolTip)
    {
        BehaviorEBus* bus = BuildBehaviorEBus(name, deprecatedName, toolTip);
        bool owned = false;
        if (bus)
        {
            // A bus without ids keeps the default m_idParam from the record's constructor and a
            // null m_getCurrentId. The branch is resolved at compile time, so such a bus need not
            // declare BusIdType.
            if constexpr (Bus::HasId)
            {
                bus->m_idParam = Internal::DescribeBehaviorParameter<typename Bus::BusIdType>();
                bus->m_getCurrentId = new Internal::BehaviorMethodImpl(&Bus::GetCurrentBusId, this, VQStd::string(Bus::GetName()) + "::GetCurrentBusId");
            }
            // On a bus without queueing m_queueFunction stays null, and QueueBehaviorFunction is
            // not instantiated for it here.
            if constexpr (Bus::QueueingEnabled)
            {
                bus->m_queueFunction =
                    new Internal::BehaviorMethodImpl(&Internal::QueueBehaviorFunction<Bus>, this, VQStd::string(Bus::GetName()) + "::QueueFunction");
            }
            // A name that is already registered leaves the record without another owner, so the
            // builder is told to delete it. Calls chained on the builder still work on this record
            // until then.
            owned = !RegisterBehaviorEBus(bus);
        }
        return EBusBuilder<Bus>(this, bus, owned);
    }
} // namespace VQ
