/*
 * Stands between the channel notification bus and a derived listener. The shorter constructors all
 * delegate to the three-argument one, which stores filter and priority and then connects if asked.
 * Once connected, an event enters through OnInputChannelEvent, which looks at the consumed flag
 * first, then at the filter, and only then asks the derived class, whose answer becomes the new
 * flag.
 */
#include <VqFramework/Input/Events/InputChannelEventListener.h>

namespace VqFramework
{
    InputChannelEventListener::InputChannelEventListener()
        : InputChannelEventListener(nullptr, 0, false)
    {
    }

    InputChannelEventListener::InputChannelEventListener(bool autoConnect)
        : InputChannelEventListener(nullptr, 0, autoConnect)
    {
    }

    // The argument's type picks the overload: 1 gives priority 1 and no connection, while true
    // gives priority 0 and connects.
    InputChannelEventListener::InputChannelEventListener(VQ::s32 priority)
        : InputChannelEventListener(nullptr, priority, false)
    {
    }

    InputChannelEventListener::InputChannelEventListener(VQ::s32 priority, bool autoConnect)
        : InputChannelEventListener(nullptr, priority, autoConnect)
    {
    }

    InputChannelEventListener::InputChannelEventListener(VQStd::shared_ptr<InputChannelEventFilter> filter)
        : InputChannelEventListener(std::move(filter), 0, false)
    {
    }

    InputChannelEventListener::InputChannelEventListener(VQStd::shared_ptr<InputChannelEventFilter> filter, VQ::s32 priority)
        : InputChannelEventListener(std::move(filter), priority, false)
    {
    }

    InputChannelEventListener::InputChannelEventListener(VQStd::shared_ptr<InputChannelEventFilter> filter, VQ::s32 priority, bool autoConnect)
        : m_filter(std::move(filter))
        , m_priority(priority)
    {
        // Must follow the member initialisers, since connecting fixes the place among the handlers
        // by priority. An override of GetPriority in a derived class has no effect yet while this
        // constructor runs.
        if (autoConnect)
        {
            Connect();
        }
    }

    InputChannelEventListener::~InputChannelEventListener()
    {
        m_filter.reset();
        Disconnect();
    }

    void InputChannelEventListener::Connect()
    {
        if (!InputChannelNotificationBus::Handler::BusIsConnected())
        {
            InputChannelNotificationBus::Handler::BusConnect();
        }
    }

    void InputChannelEventListener::Disconnect()
    {
        InputChannelNotificationBus::Handler::BusDisconnect();
    }

    void InputChannelEventListener::SetFilter(VQStd::shared_ptr<InputChannelEventFilter> filter)
    {
        m_filter = std::move(filter);
    }

    void InputChannelEventListener::OnInputChannelEvent(const InputChannel& inputChannel, bool& hasBeenConsumed)
    {
        // Leaving early keeps the flag true; the assignment below could overwrite it with false
        // and hand a consumed event on to later handlers.
        if (hasBeenConsumed)
        {
            return;
        }
        // Hold the filter for the call: the listener may replace it while it handles the event.
        const VQStd::shared_ptr<InputChannelEventFilter> filter = m_filter;
        if (!filter || filter->DoesPassFilter(inputChannel))
        {
            hasBeenConsumed = OnInputChannelEventFiltered(inputChannel);
        }
    }
} // namespace VqFramework
