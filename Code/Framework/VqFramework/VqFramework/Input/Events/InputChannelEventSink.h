#pragma once
// Swallows channel events while it exists: it runs before every listener of a
// smaller priority and marks the events that pass its filter (all of them
// without a filter) as consumed. It sets the flag from its filter alone, so an
// event that an earlier handler consumed but that fails the filter leaves the
// sink unconsumed.

#include <VqFramework/Input/Buses/InputChannelNotificationBus.h>
#include <VqFramework/Input/Events/InputChannelEventFilter.h>

#include <VqCore/std/containers.h>

#include <limits>

namespace VqFramework
{
    class InputChannelEventSink : public InputChannelNotificationBus::Handler
    {
    public:
        InputChannelEventSink();
        explicit InputChannelEventSink(VQStd::shared_ptr<InputChannelEventFilter> filter);
        ~InputChannelEventSink() override;

        void SetFilter(VQStd::shared_ptr<InputChannelEventFilter> filter) { m_filter = std::move(filter); }

        void OnInputChannelEvent(const InputChannel& inputChannel, bool& hasBeenConsumed) override;
        VQ::s32 GetPriority() const override { return std::numeric_limits<VQ::s32>::max(); }

    private:
        VQStd::shared_ptr<InputChannelEventFilter> m_filter;
    };
} // namespace VqFramework
