/*
 * Hands typed text from the text notification bus to a derived class as long as no handler has
 * consumed it, with the constructors all ending in the two-argument one.
 */
#include <VqFramework/Input/Events/InputTextEventListener.h>

namespace VqFramework
{
    InputTextEventListener::InputTextEventListener()
        : InputTextEventListener(0, false)
    {
    }

    InputTextEventListener::InputTextEventListener(bool autoConnect)
        : InputTextEventListener(0, autoConnect)
    {
    }

    InputTextEventListener::InputTextEventListener(VQ::s32 priority)
        : InputTextEventListener(priority, false)
    {
    }

    InputTextEventListener::InputTextEventListener(VQ::s32 priority, bool autoConnect)
        : m_priority(priority)
    {
        // The priority is already stored here, as connecting needs it to place the handler.
        if (autoConnect)
        {
            Connect();
        }
    }

    void InputTextEventListener::Connect()
    {
        if (!InputTextNotificationBus::Handler::BusIsConnected())
        {
            InputTextNotificationBus::Handler::BusConnect();
        }
    }

    void InputTextEventListener::Disconnect()
    {
        InputTextNotificationBus::Handler::BusDisconnect();
    }

    void InputTextEventListener::OnInputTextEvent(const VQStd::string& textUTF8, bool& hasBeenConsumed)
    {
        // The derived class's answer is assigned, not combined, so without this test a false would
        // undo an earlier handler's consumption.
        if (!hasBeenConsumed)
        {
            hasBeenConsumed = OnInputTextEventFiltered(textUTF8);
        }
    }
} // namespace VqFramework
