#pragma once
// A lightweight signal: an event owns a vector of handler pointers, each
// handler knows its event and its slot. No global state, no lock: an event and
// its handlers belong to one thread at a time. Connect and disconnect are
// constant time; handlers may connect or disconnect while the event signals.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>

#include <deque>
#include <utility>

namespace VQ
{
    namespace Internal
    {
        class EventHandlerBase;

        //! The parameter-independent half of an event: slots, add list, free slots.
        class EventBase
        {
        public:
            EventBase() = default;
            EventBase(const EventBase&) = delete;
            EventBase& operator=(const EventBase&) = delete;
            EventBase(EventBase&& other) noexcept;
            EventBase& operator=(EventBase&& other) noexcept;
            ~EventBase();

            bool HasHandlerConnected() const;
            void DisconnectAllHandlers();
            //! Moves every handler of other to this event, after this event's own, in other's order.
            void ClaimHandlers(EventBase& other);

            void Connect(EventHandlerBase& handler);
            void Disconnect(EventHandlerBase& handler);

        protected:
            //! Marks the start of a signal; returns whether a signal was already running.
            bool BeginSignal() const;
            //! Ends the outermost signal: moves the handlers connected meanwhile into slots.
            void EndSignal(bool wasSignalling) const;
            static void ReportBadCall();

            mutable VQStd::vector<EventHandlerBase*> m_handlers;
            mutable VQStd::vector<EventHandlerBase*> m_addList;
            mutable std::deque<s64> m_freeSlots;
            mutable bool m_updating = false;
            //! The innermost running signal's flag, set when a handler destroys the event.
            mutable bool* m_destroyedWhileSignalling = nullptr;

        private:
            friend class EventHandlerBase;
            void TakeOver(EventBase& other);
            void BindHandlerEventPointers();
        };

        //! The parameter-independent half of a handler: its event and its index.
        class EventHandlerBase
        {
        public:
            bool IsConnected() const { return m_event != nullptr; }
            void Disconnect();

        protected:
            EventHandlerBase() = default;
            ~EventHandlerBase() { Disconnect(); }
            EventHandlerBase(const EventHandlerBase&) = delete;
            EventHandlerBase& operator=(const EventHandlerBase&) = delete;

            void ConnectTo(EventBase& event, bool hasCallback);
            //! Takes over `from`'s connection; `from` ends disconnected.
            void TakeConnection(EventHandlerBase& from);

        private:
            friend class EventBase;
            void SwapEventHandlerPointers(EventHandlerBase& from);

            EventBase* m_event = nullptr;
            //! A slot index when >= 0; ~i names entry i of the event's add list.
            s32 m_index = 0;
        };
    } // namespace Internal

    template<class... Params>
    class EventHandler;

    template<class... Params>
    class Event : public Internal::EventBase
    {
    public:
        using Handler = EventHandler<Params...>;

        Event() = default;
        Event(Event&&) noexcept = default;
        Event& operator=(Event&&) noexcept = default;

        //! Calls every connected handler; handlers connected meanwhile join afterwards.
        void Signal(const Params&... args) const;
    };

    template<class... Params>
    class EventHandler : public Internal::EventHandlerBase
    {
    public:
        using Callback = VQStd::function<void(Params...)>;

        EventHandler() = default;
        explicit EventHandler(Callback callback)
            : m_callback(std::move(callback))
        {
        }
        EventHandler(EventHandler&& other) noexcept
            : m_callback(std::move(other.m_callback))
        {
            TakeConnection(other);
        }
        EventHandler& operator=(EventHandler&& other) noexcept
        {
            if (this != &other)
            {
                Disconnect();
                m_callback = std::move(other.m_callback);
                TakeConnection(other);
            }
            return *this;
        }
        ~EventHandler() { Disconnect(); }

        void Connect(Event<Params...>& event) { ConnectTo(event, static_cast<bool>(m_callback)); }

    private:
        friend class Event<Params...>;
        const Callback& GetCallback() const { return m_callback; }

        Callback m_callback;
    };

    template<class... Params>
    void Event<Params...>::Signal(const Params&... args) const
    {
        // A handler may destroy the event (its owner goes away on the notification):
        // then nothing of it may be touched again, here or in the signals around this one.
        bool destroyed = false;
        bool* const outerDestroyed = std::exchange(m_destroyedWhileSignalling, &destroyed);
        const bool wasSignalling = BeginSignal();
        // Index-based: slots never move while signalling, and a handler that
        // disconnects everything empties the vector and ends the walk.
        for (std::size_t i = 0; i < m_handlers.size(); ++i)
        {
            if (Internal::EventHandlerBase* base = m_handlers[i])
            {
                const auto& callback = static_cast<EventHandler<Params...>*>(base)->GetCallback();
                if (callback)
                {
                    callback(args...);
                    if (destroyed)
                    {
                        if (outerDestroyed)
                        {
                            *outerDestroyed = true;
                        }
                        return;
                    }
                }
                else
                {
                    ReportBadCall();
                }
            }
        }
        m_destroyedWhileSignalling = outerDestroyed;
        EndSignal(wasSignalling);
    }
} // namespace VQ
