#pragma once
// The base of code that reacts to channel events. A listener chooses a priority
// (larger first, equal ones in connection order) and optionally a filter, and
// sees only events that pass the filter and that no earlier handler consumed;
// it consumes an event by returning true from OnInputChannelEventFiltered.
// None of the constructors connects unless asked to.

#include <VqFramework/Input/Buses/InputChannelNotificationBus.h>
#include <VqFramework/Input/Events/InputChannelEventFilter.h>

#include <VqCore/std/containers.h>

#include <limits>

namespace VqFramework
{
    class InputChannelEventListener : public InputChannelNotificationBus::Handler
    {
    public:
        static constexpr VQ::s32 GetPriorityFirst() { return std::numeric_limits<VQ::s32>::max(); }
        static constexpr VQ::s32 GetPriorityDefault() { return 0; }
        static constexpr VQ::s32 GetPriorityLast() { return std::numeric_limits<VQ::s32>::min(); }

        InputChannelEventListener();
        explicit InputChannelEventListener(bool autoConnect);
        explicit InputChannelEventListener(VQ::s32 priority);
        InputChannelEventListener(VQ::s32 priority, bool autoConnect);
        explicit InputChannelEventListener(VQStd::shared_ptr<InputChannelEventFilter> filter);
        InputChannelEventListener(VQStd::shared_ptr<InputChannelEventFilter> filter, VQ::s32 priority);
        InputChannelEventListener(VQStd::shared_ptr<InputChannelEventFilter> filter, VQ::s32 priority, bool autoConnect);
        ~InputChannelEventListener() override;

        //! Does nothing when already connected; the place among the handlers is fixed now.
        void Connect();
        void Disconnect();
        //! An empty pointer removes the filter; the next event already uses the new one.
        void SetFilter(VQStd::shared_ptr<InputChannelEventFilter> filter);

        VQ::s32 GetPriority() const override { return m_priority; }

    protected:
        void OnInputChannelEvent(const InputChannel& inputChannel, bool& hasBeenConsumed) final;
        //! True consumes the event.
        virtual bool OnInputChannelEventFiltered(const InputChannel& inputChannel) = 0;

    private:
        VQStd::shared_ptr<InputChannelEventFilter> m_filter;
        VQ::s32 m_priority = 0;
    };
} // namespace VqFramework
