/*
 * Connects the input buses to script functions by event index. Each constructor registers its
 * events under the FN_ values of its class, and each bus callback passes the matching index to
 * Call. Index, registered name and argument types must therefore agree between the two places.
 */
#include <VqFramework/Input/Buses/InputBehaviorHandlers.h>

#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Input/Devices/InputDevice.h>

namespace VqFramework
{
    InputChannelNotificationBusBehaviorHandler::InputChannelNotificationBusBehaviorHandler()
    {
        // FN_MAX comes last in the enum, so the table grows with it; a new event still needs its
        // own SetEvent.
        m_events.resize(FN_MAX);
        // The flag is registered as a plain bool, not a reference, so a script gets a value and
        // cannot mark the event as consumed.
        SetEvent<void, const InputChannel&, bool>(FN_OnInputChannelEvent, "OnInputChannelEvent");
    }

    void InputChannelNotificationBusBehaviorHandler::OnInputChannelEvent(const InputChannel& inputChannel, bool& hasBeenConsumed)
    {
        if (!hasBeenConsumed)
        {
            Call(FN_OnInputChannelEvent, inputChannel, false);
        }
    }

    InputDeviceNotificationBusBehaviorHandler::InputDeviceNotificationBusBehaviorHandler()
    {
        m_events.resize(FN_MAX);
        SetEvent<void, const InputDevice&>(FN_OnInputDeviceConnectedEvent, "OnInputDeviceConnectedEvent");
        SetEvent<void, const InputDevice&>(FN_OnInputDeviceDisconnectedEvent, "OnInputDeviceDisconnectedEvent");
    }

    void InputDeviceNotificationBusBehaviorHandler::OnInputDeviceConnectedEvent(const InputDevice& inputDevice)
    {
        Call(FN_OnInputDeviceConnectedEvent, inputDevice);
    }

    void InputDeviceNotificationBusBehaviorHandler::OnInputDeviceDisconnectedEvent(const InputDevice& inputDevice)
    {
        Call(FN_OnInputDeviceDisconnectedEvent, inputDevice);
    }

    InputSystemNotificationBusBehaviorHandler::InputSystemNotificationBusBehaviorHandler()
    {
        m_events.resize(FN_MAX);
        SetEvent<void>(FN_OnPreInputUpdate, "OnPreInputUpdate");
        SetEvent<void>(FN_OnPostInputUpdate, "OnPostInputUpdate");
    }

    void InputSystemNotificationBusBehaviorHandler::OnPreInputUpdate()
    {
        Call(FN_OnPreInputUpdate);
    }

    void InputSystemNotificationBusBehaviorHandler::OnPostInputUpdate()
    {
        Call(FN_OnPostInputUpdate);
    }
} // namespace VqFramework
