#pragma once
// The base of code that reacts to typed text: served by priority like channel
// listeners, it sees only text no earlier handler consumed and consumes it by
// returning true from OnInputTextEventFiltered. It has no filter.

#include <VqFramework/Input/Buses/InputDeviceNotificationBus.h>

namespace VqFramework
{
    class InputTextEventListener : public InputTextNotificationBus::Handler
    {
    public:
        InputTextEventListener();
        explicit InputTextEventListener(bool autoConnect);
        explicit InputTextEventListener(VQ::s32 priority);
        InputTextEventListener(VQ::s32 priority, bool autoConnect);
        ~InputTextEventListener() override { Disconnect(); }

        void Connect();
        void Disconnect();

        VQ::s32 GetPriority() const override { return m_priority; }

    protected:
        void OnInputTextEvent(const VQStd::string& textUTF8, bool& hasBeenConsumed) final;
        virtual bool OnInputTextEventFiltered(const VQStd::string& textUTF8) = 0;

    private:
        VQ::s32 m_priority = 0;
    };
} // namespace VqFramework
