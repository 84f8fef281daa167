/*
 * Keeps two links in step: the event's pointer to a handler and the handler's own event pointer
 * and index. A connected handler sits in one of two lists, the slots that a signal walks or the
 * add list that holds connections made while a signal runs. The sign of its index tells which, so
 * connecting and disconnecting need no search. Signal brackets its walk with BeginSignal and
 * EndSignal, and the outermost EndSignal moves the add list into slots. Entries are set to null
 * rather than erased, because erasing would shift the indices that other handlers hold.
 */
#include <VqCore/EBus/Event.h>

#include <VqCore/Debug/Report.h>

namespace VQ::Internal
{
    EventBase::EventBase(EventBase&& other) noexcept
    {
        TakeOver(other);
    }

    EventBase& EventBase::operator=(EventBase&& other) noexcept
    {
        // Moving an event onto itself would otherwise disconnect its own handlers first and leave
        // nothing to take.
        if (this != &other)
        {
            // The old handlers must be released before their list is overwritten, or they would
            // keep pointing here with indices that now belong to other handlers.
            DisconnectAllHandlers();
            TakeOver(other);
        }
        return *this;
    }

    EventBase::~EventBase()
    {
        // The flag is a local variable of the innermost running Signal. Setting it makes that
        // Signal return without reading a member again, and it passes the news on to the signals
        // around it.
        if (m_destroyedWhileSignalling)
        {
            *m_destroyedWhileSignalling = true;
        }
        DisconnectAllHandlers();
    }

    // Expects this event to hold no handlers, since its lists are overwritten. Whole lists move
    // over, so each handler's index stays valid and only its event pointer has to be rewritten.
    void EventBase::TakeOver(EventBase& other)
    {
        m_handlers = std::move(other.m_handlers);
        m_addList = std::move(other.m_addList);
        m_freeSlots = std::move(other.m_freeSlots);
        // A moved-from container is only promised to be valid, not empty, so the clearing makes
        // sure the other event no longer refers to these handlers.
        other.m_handlers.clear();
        other.m_addList.clear();
        other.m_freeSlots.clear();
        BindHandlerEventPointers();
        // A signal that runs while its event is moved stays with the object it was called on and ends there
        // (other's flag is that signal's and is left to it). This event's own state is whether one of its own
        // signals runs: if none does, nothing would ever place the handlers that other's signal collected, and a
        // flag taken over would stay set, holding every later connection in the add list for good.
        if (!m_updating)
        {
            EndSignal(false);
        }
    }

    void EventBase::BindHandlerEventPointers()
    {
        for (EventHandlerBase* handler : m_handlers)
        {
            if (handler)
            {
                handler->m_event = this;
            }
        }
        for (EventHandlerBase* handler : m_addList)
        {
            if (handler)
            {
                handler->m_event = this;
            }
        }
    }

    void EventBase::ClaimHandlers(EventBase& other)
    {
        if (&other == this)
        {
            return;
        }
        // Disconnect clears entries in the lists being read, so the handlers are gathered first
        // and moved in a second pass.
        VQStd::vector<EventHandlerBase*> claimed;
        for (EventHandlerBase* handler : other.m_handlers)
        {
            if (handler)
            {
                claimed.push_back(handler);
            }
        }
        for (EventHandlerBase* handler : other.m_addList)
        {
            if (handler)
            {
                claimed.push_back(handler);
            }
        }
        for (EventHandlerBase* handler : claimed)
        {
            other.Disconnect(*handler);
            // Disconnect has just set the handler's event to null and Connect fills in only the
            // index, so the new owner must be written here.
            handler->m_event = this;
            Connect(*handler);
        }
    }

    bool EventBase::HasHandlerConnected() const
    {
        // The size of the list says nothing about connections, because freed slots stay in it as
        // null. Handlers still waiting in the add list count as connected too.
        for (const EventHandlerBase* handler : m_handlers)
        {
            if (handler)
            {
                return true;
            }
        }
        for (const EventHandlerBase* handler : m_addList)
        {
            if (handler)
            {
                return true;
            }
        }
        return false;
    }

    // Stores the handler and sets its index, but not its event pointer, which the caller must have
    // set to this event.
    void EventBase::Connect(EventHandlerBase& handler)
    {
        if (m_updating)
        {
            // A free slot ahead of the walk would get the new handler called in the running
            // signal, so it waits in the add list. The complement keeps these indices negative
            // even for entry 0: entry 0 is stored as -1, entry 2 as -3.
            handler.m_index = ~static_cast<s32>(m_addList.size());
            m_addList.push_back(&handler);
            return;
        }
        if (!m_freeSlots.empty())
        {
            // The slot freed last is reused first, so call order need not follow connection order
            // once a handler has left.
            const s64 slot = m_freeSlots.back();
            m_freeSlots.pop_back();
            handler.m_index = static_cast<s32>(slot);
            VQ_Assert(m_handlers[slot] == nullptr, "Replacing non nullptr event");
            m_handlers[slot] = &handler;
            return;
        }
        const std::size_t count = m_handlers.size();
        if (count == m_handlers.capacity())
        {
            // Grows by half, with count + 1 as the floor for small sizes: 4 becomes 6, but 1 + 1 /
            // 2 is still 1, so the floor raises it to 2.
            m_handlers.reserve(std::max(count + 1, count + count / 2));
        }
        handler.m_index = static_cast<s32>(count);
        m_handlers.push_back(&handler);
    }

    // Works during a signal as well: the walk skips null slots, and a slot freed now is not
    // refilled before the outermost signal ends, since Connect uses the add list until then.
    void EventBase::Disconnect(EventHandlerBase& handler)
    {
        VQ_Assert(handler.m_event == this, "Trying to remove a handler bound to a different event");
        if (handler.m_index < 0)
        {
            // Undoes the complement, so -3 gives entry 2 again. The entry is not added to the free
            // slots, which hold positions in m_handlers only.
            const std::size_t entry = static_cast<std::size_t>(~handler.m_index);
            if (entry < m_addList.size())
            {
                VQ_Assert(m_addList[entry] == &handler, "Entry does not refer to handle");
                m_addList[entry] = nullptr;
            }
            else
            {
                VQ_Assert(false, "Entry does not refer to handle");
            }
        }
        else
        {
            const std::size_t slot = static_cast<std::size_t>(handler.m_index);
            if (slot < m_handlers.size())
            {
                VQ_Assert(m_handlers[slot] == &handler, "Entry does not refer to handle");
                m_handlers[slot] = nullptr;
                m_freeSlots.push_back(static_cast<s64>(slot));
            }
            else
            {
                VQ_Assert(false, "Entry does not refer to handle");
            }
        }
        handler.m_event = nullptr;
    }

    void EventBase::DisconnectAllHandlers()
    {
        for (EventHandlerBase* handler : m_handlers)
        {
            if (handler)
            {
                if (handler->m_event != this)
                {
                    VQ_Assert(false, "Entry event does not match");
                    if (handler->m_event)
                    {
                        handler->m_event->Disconnect(*handler);
                    }
                }
                handler->m_event = nullptr;
            }
        }
        for (EventHandlerBase* handler : m_addList)
        {
            if (!handler)
            {
                // Entries of handlers that left while the event signalled are cleared, not removed.
                continue;
            }
            if (handler->m_event != this)
            {
                VQ_Assert(false, "Entry event does not match");
                if (handler->m_event)
                {
                    handler->m_event->Disconnect(*handler);
                }
            }
            handler->m_event = nullptr;
        }
        // Emptying the slots also ends a walk in progress, as Signal compares its position with
        // the current size on every step. m_updating is left alone, so that signal still finishes
        // through EndSignal.
        m_handlers = {};
        m_addList = {};
        m_freeSlots = {};
    }

    bool EventBase::BeginSignal() const
    {
        const bool wasSignalling = m_updating;
        // Stays set through nested signals. The returned old value must go back to EndSignal,
        // which uses it to recognise the outermost one.
        m_updating = true;
        return wasSignalling;
    }

    void EventBase::EndSignal(bool wasSignalling) const
    {
        if (wasSignalling)
        {
            // A nested signal leaves the add list to the outermost one, which is still walking the slots.
            return;
        }
        for (EventHandlerBase* handler : m_addList)
        {
            if (!handler)
            {
                // Connected and disconnected again during the signal.
                continue;
            }
            // Fills the gaps first and then appends. With slot 4 free, six slots and an add list
            // of A, null, B, handler A gets slot 4 and B gets the new slot 6.
            if (!m_freeSlots.empty())
            {
                const s64 slot = m_freeSlots.back();
                m_freeSlots.pop_back();
                VQ_Assert(m_handlers[slot] == nullptr, "Callback already registered");
                m_handlers[slot] = handler;
                handler->m_index = static_cast<s32>(slot);
            }
            else
            {
                handler->m_index = static_cast<s32>(m_handlers.size());
                m_handlers.push_back(handler);
            }
        }
        m_addList.clear();
        m_updating = false;
    }

    // Defined here so that the Signal template can report an empty callback without Event.h
    // including the report header.
    void EventBase::ReportBadCall()
    {
        VQ_Assert(false, "Bad function call!");
    }

    void EventHandlerBase::ConnectTo(EventBase& event, bool hasCallback)
    {
        if (!hasCallback)
        {
            VQ_Assert(false, "Handler callback is null");
            return;
        }
        if (m_event)
        {
            VQ_Assert(false, "Handler is already registered to an event, binding a handler to multiple events is unsupported");
            // A handler held in two events' slots would be called after its
            // destruction by the one it no longer tracks: move the connection.
            if (m_event == &event)
            {
                return;
            }
            m_event->Disconnect(*this);
        }
        // Must be set before Connect, which leaves the event pointer to its caller, and after the
        // Disconnect above, which sets it to null.
        m_event = &event;
        event.Connect(*this);
    }

    void EventHandlerBase::Disconnect()
    {
        if (m_event)
        {
            m_event->Disconnect(*this);
        }
    }

    // The handler must not be connected when this is called, as its old event would keep an entry
    // for it; move assignment therefore disconnects first.
    void EventHandlerBase::TakeConnection(EventHandlerBase& from)
    {
        m_event = from.m_event;
        m_index = from.m_index;
        // Finds the entry through the event and index copied just above, so it has to run after
        // them.
        SwapEventHandlerPointers(from);
        from.m_event = nullptr;
        from.m_index = 0;
    }

    // Despite the name, nothing is swapped: the one entry that held `from` is redirected to this
    // handler, which keeps its place in the call order. An unconnected source has no entry, hence
    // the early return.
    void EventHandlerBase::SwapEventHandlerPointers(EventHandlerBase& from)
    {
        if (!m_event)
        {
            return;
        }
        EventHandlerBase** entry = nullptr;
        if (m_index < 0)
        {
            const std::size_t i = static_cast<std::size_t>(~m_index);
            entry = i < m_event->m_addList.size() ? &m_event->m_addList[i] : nullptr;
        }
        else
        {
            const std::size_t i = static_cast<std::size_t>(m_index);
            entry = i < m_event->m_handlers.size() ? &m_event->m_handlers[i] : nullptr;
        }
        VQ_Assert(entry && *entry == &from, "From handle does not match");
        if (entry)
        {
            *entry = this;
        }
    }
} // namespace VQ::Internal
