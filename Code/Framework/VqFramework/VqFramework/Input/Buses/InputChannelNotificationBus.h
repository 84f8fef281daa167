#pragma once
// Every state change of every channel, broadcast to the whole program. Handlers
// are served from the highest priority down, equal priorities in connection
// order; each sees the consumed flag as earlier handlers left it. The priority is
// read once, when a handler connects.

#include <VqCore/EBus/EBus.h>

namespace VqFramework
{
    class InputChannel;

    class InputChannelNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::MultipleOrdered;

        struct HandlerOrderCompare
        {
            bool operator()(const InputChannelNotifications* left, const InputChannelNotifications* right) const
            {
                return left->GetPriority() > right->GetPriority();
            }
        };

        virtual ~InputChannelNotifications() = default;

        virtual void OnInputChannelEvent(const InputChannel& inputChannel, bool& hasBeenConsumed) = 0;
        virtual VQ::s32 GetPriority() const { return 0; }
    };

    using InputChannelNotificationBus = VQ::EBus<InputChannelNotifications>;
} // namespace VqFramework
