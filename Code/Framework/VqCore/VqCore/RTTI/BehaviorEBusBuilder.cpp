/*
 * Enters events, handler methods and virtual properties into a bus record, refuses those that
 * clash or have the wrong shape, and finishes the record when the builder is destroyed. Ownership
 * decides much of the order: a method handed in ends up either in the record or deleted, and a
 * record whose name was already registered stays with the builder, which deletes it. Events must
 * be entered before the virtual properties that name them, because a property points at senders
 * stored in the record.
 */
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorContextBus.h>

namespace VQ
{
    namespace
    {
        void DeleteSenderMethods(BehaviorEBusEventSender& sender)
        {
            delete sender.m_broadcast;
            delete sender.m_event;
            delete sender.m_queueBroadcast;
            delete sender.m_queueEvent;
            sender.m_broadcast = sender.m_event = sender.m_queueBroadcast = sender.m_queueEvent = nullptr;
        }
    } // namespace

    // Maps the bus name, and the deprecated name if there is one, to the same record. A bus "B"
    // with the deprecated name "A" gives two entries with one pointer, so a walk over
    // m_eBusesByName meets it twice. False means the main name was taken; nothing was added then
    // and the caller still has to free the record.
    bool BehaviorContext::RegisterBehaviorEBus(BehaviorEBus* bus)
    {
        if (!m_eBusesByName.emplace(bus->m_name, bus).second)
        {
            return false;
        }
        if (!bus->m_deprecatedName.empty())
        {
            // The result is not looked at: if this name is taken, the entry already there stays.
            m_eBusesByName.emplace(bus->m_deprecatedName, bus);
        }
        return true;
    }

    namespace Internal
    {
        EBusBuilderBase::EBusBuilderBase(BehaviorContext* context, BehaviorEBus* ebus, bool ownsBus)
            : EBusAttributes(context)
            , m_ebus(ebus)
            , m_ownsBus(ownsBus)
        {
            // Until an event or a handler is added, attributes go to the bus itself. With no
            // record there is no target, and Attribute drops the value.
            m_currentAttributes = ebus ? &ebus->m_attributes : nullptr;
        }

        // Empties the source, so that only the new builder finishes the reflection. The destructor
        // tests for the null m_context; if it were left set, both builders would do the closing
        // work.
        EBusBuilderBase::EBusBuilderBase(EBusBuilderBase&& other) noexcept
            : EBusAttributes(std::exchange(other.m_context, nullptr))
            , m_ebus(std::exchange(other.m_ebus, nullptr))
            , m_ownsBus(std::exchange(other.m_ownsBus, false))
        {
            m_currentAttributes = std::exchange(other.m_currentAttributes, nullptr);
            m_currentEventSender = std::exchange(other.m_currentEventSender, nullptr);
        }

        EBusBuilderBase::~EBusBuilderBase()
        {
            if (!m_context)
            {
                return; // moved from
            }
            // Comes before the early exits below, so the queue is run even for a duplicate bus or
            // while reflection is being removed.
            m_context->ExecuteQueuedOnDemandReflections();
            if (m_ownsBus)
            {
                delete m_ebus;
                return;
            }
            if (!m_ebus || m_context->IsRemovingReflection())
            {
                return;
            }
            for (auto& entry : m_ebus->m_events)
            {
                // Set creates the broadcast method on every bus but the other kinds only on some,
                // so the broadcast one stands for the event.
                if (MethodReturnsVqEventByReferenceOrPointer(entry.second.m_broadcast))
                {
                    ValidateVqEventDescription(m_context, entry.second.m_broadcast);
                }
            }
            BehaviorContextBus::Event(m_context, &BehaviorContextEvents::OnAddEBus, m_ebus->m_name.c_str(), m_ebus);
        }

        bool EBusBuilderBase::EnterEvent(const char* name, BehaviorEBusEventSender& sender)
        {
            // The map stores a copy of the sender, pointers included. Once it is entered, the
            // record owns the methods and the caller's sender must not delete them.
            if (!m_ebus->m_events.emplace(VQStd::string(name), sender).second)
            {
                VQ_Error("BehaviorContext", false,
                    "Reflection inserted a duplicate event: '%s' for bus '%s' - please check that you are not reflecting the same event "
                    "repeatedly. This will cause memory leaks.",
                    name, m_ebus->m_name.c_str());
                // The first event stays; nothing further attaches to the refused one.
                DeleteSenderMethods(sender);
                m_currentAttributes = nullptr;
                m_currentEventSender = nullptr;
                return false;
            }
            return true;
        }

        EBusBuilderBase* EBusBuilderBase::EventWithBusImpl(const char* name, const char* deprecatedName, BehaviorEBusEventSender& newEntry)
        {
            if (!m_ebus || !deprecatedName)
            {
                return this;
            }
            // The new event is already in the map, so a deprecated name equal to its own name is
            // caught here too.
            if (m_ebus->m_events.find(VQStd::string(deprecatedName)) != m_ebus->m_events.end())
            {
                VQ_Warning("BehaviorContext", false,
                    "Event %s is attempting to use %s as a deprecated name, but the deprecated name is already in use! The deprecated name is "
                    "ignored!",
                    name, deprecatedName);
                return this;
            }
            for (const auto& entry : m_ebus->m_events)
            {
                // The new event is left out by address, so newEntry has to be the sender stored in
                // the map and not a copy of it.
                if (&entry.second != &newEntry && entry.second.m_deprecatedName == deprecatedName)
                {
                    VQ_Warning("BehaviorContext", false,
                        "Event %s is attempting to use %s as a deprecated name, but the deprecated name is already used as a deprecated name "
                        "for the Event %s! The deprecated name is ignored!",
                        name, deprecatedName, entry.first.c_str());
                    return this;
                }
            }
            newEntry.m_deprecatedName = deprecatedName;
            return this;
        }

        void EBusBuilderBase::ApplyEventOverrides(BehaviorEBusEventSender& sender, const BehaviorParameterOverrides* overrides, std::size_t count)
        {
            for (std::size_t i = 0; i < count; ++i)
            {
                // The addressed method takes the bus id as argument 0, which shifts the event's
                // own arguments by one: overrides[0] describes argument 0 of m_broadcast and
                // argument 1 of m_event.
                if (sender.m_event)
                {
                    ApplyBehaviorParameterOverride(sender.m_event, i + 1, overrides[i]);
                }
                ApplyBehaviorParameterOverride(sender.m_broadcast, i, overrides[i]);
            }
        }

        // Takes ownership of both methods. m_ebus must not be null, which Handler checks first.
        // The creator has to return a BehaviorEBusHandler and the destructor's first argument has
        // to have the same type id, so that what one makes the other can take.
        EBusBuilderBase* EBusBuilderBase::HandlerImpl(BehaviorMethod* creator, BehaviorMethod* destructor)
        {
            const Uuid handlerType = VqTypeInfo<BehaviorEBusHandler>::Uuid();
            const BehaviorParameter* destroyed = destructor ? destructor->GetArgument(0) : nullptr;
            if (creator && destroyed && creator->GetResult()->m_typeId == handlerType && destroyed->m_typeId == handlerType)
            {
                delete m_ebus->m_createHandler;
                delete m_ebus->m_destroyHandler;
                m_ebus->m_createHandler = creator;
                m_ebus->m_destroyHandler = destructor;
                // Attributes given next describe the creator. The sender is cleared, or Attribute
                // would also add them to the methods of the last event.
                m_currentAttributes = &creator->m_attributes;
                m_currentEventSender = nullptr;
                return this;
            }
            VQ_Assert(false,
                "HandlerCreator my return a BehaviorEBusHandler* object and HandlerDestrcutor should have an argument that can handle "
                "BehaviorEBusHandler!");
            delete creator;
            delete destructor;
            delete m_ebus->m_createHandler;
            delete m_ebus->m_destroyHandler;
            m_ebus->m_createHandler = nullptr;
            m_ebus->m_destroyHandler = nullptr;
            // The attributes given next may have been meant for a creator deleted above.
            m_currentAttributes = nullptr;
            m_currentEventSender = nullptr;
            return this;
        }

        // Either event name may be null, which leaves that side of the property null. For example,
        // a getter without arguments that returns a float pairs with a setter taking one float,
        // while a setter taking an int is refused. Each check returns before the emplace, so a
        // refused property changes nothing. The attribute target is left alone: an Attribute call
        // that follows still goes to the last event, the handler creator or the bus.
        EBusBuilderBase* EBusBuilderBase::VirtualProperty(const char* name, const char* getterEvent, const char* setterEvent)
        {
            if (!m_ebus)
            {
                return this;
            }
            const char* busName = m_ebus->m_name.c_str();
            BehaviorEBusEventSender* getter = nullptr;
            BehaviorEBusEventSender* setter = nullptr;
            if (getterEvent)
            {
                auto found = m_ebus->m_events.find(VQStd::string(getterEvent));
                if (found == m_ebus->m_events.end())
                {
                    VQ_Error("BehaviorContext", false,
                        "EBus %s, VirtualProperty %s getter event %s is not reflected. Make sure VirtualProperty is reflected after the Event!",
                        busName, name, getterEvent);
                    return this;
                }
                // Points into m_events, so the entry has to stay there for as long as the property
                // is used.
                getter = &found->second;
                if (!getter->m_broadcast->HasResult())
                {
                    VQ_Error("BehaviorContext", false, "EBus %s, VirtualProperty %s getter %s should return result", busName, name, getterEvent);
                    return this;
                }
                // Counted on the broadcast method, because m_event would count the bus id as well.
                if (getter->m_broadcast->GetNumArguments() != 0)
                {
                    VQ_Error("BehaviorContext", false, "EBus %s, VirtualProperty %s getter %s can not have arguments only result", busName, name,
                        getterEvent);
                    return this;
                }
            }
            if (setterEvent)
            {
                auto found = m_ebus->m_events.find(VQStd::string(setterEvent));
                if (found == m_ebus->m_events.end())
                {
                    VQ_Error("BehaviorContext", false,
                        "EBus %s, VirtualProperty %s setter event %s is not reflected. Make sure VirtualProperty is reflected after the Event!",
                        busName, name, setterEvent);
                    return this;
                }
                setter = &found->second;
                if (setter->m_broadcast->HasResult())
                {
                    VQ_Error("BehaviorContext", false, "EBus %s, VirtualProperty %s setter %s should not return result", busName, name, setterEvent);
                    return this;
                }
                if (setter->m_broadcast->GetNumArguments() != 1)
                {
                    VQ_Error("BehaviorContext", false, "EBus %s, VirtualProperty %s setter %s can have only one argument", busName, name, setterEvent);
                    return this;
                }
            }
            // Only the type ids are compared, not the traits, and only when both sides are given.
            if (getter && setter && getter->m_broadcast->GetResult()->m_typeId != setter->m_broadcast->GetArgument(0)->m_typeId)
            {
                VQ_Error("BehaviorContext", false,
                    "EBus %s, VirtualProperty %s getter %s return [%s] and setter %s input argument [%s] types don't match ", busName, name,
                    getterEvent, getter->m_broadcast->GetResult()->m_typeId.ToFixedString().c_str(), setterEvent,
                    setter->m_broadcast->GetArgument(0)->m_typeId.ToFixedString().c_str());
                return this;
            }
            m_ebus->m_virtualProperties.emplace(VQStd::string(name), BehaviorEBus::VirtualProperty(getter, setter));
            return this;
        }
    } // namespace Internal
} // namespace VQ
