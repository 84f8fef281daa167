#include <VqFramework/Input/Events/InputChannelEventSink.h>

namespace VqFramework
{
    InputChannelEventSink::InputChannelEventSink()
        : InputChannelEventSink(nullptr)
    {
    }

    InputChannelEventSink::InputChannelEventSink(VQStd::shared_ptr<InputChannelEventFilter> filter)
        : m_filter(std::move(filter))
    {
        InputChannelNotificationBus::Handler::BusConnect();
    }

    InputChannelEventSink::~InputChannelEventSink()
    {
        InputChannelNotificationBus::Handler::BusDisconnect();
        m_filter.reset();
    }

    void InputChannelEventSink::OnInputChannelEvent(const InputChannel& inputChannel, bool& hasBeenConsumed)
    {
        // Hold the filter for the call: whoever owns the sink may replace it while the filter decides.
        const VQStd::shared_ptr<InputChannelEventFilter> filter = m_filter;
        hasBeenConsumed = filter ? filter->DoesPassFilter(inputChannel) : true;
    }
} // namespace VqFramework
