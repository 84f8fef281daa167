#pragma once
// Starting and stopping text entry on a device that takes typed text (the
// keyboard, the on-screen keyboard), addressed by that device's id.

#include <VqFramework/Input/Devices/InputDeviceId.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    class InputTextEntryRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = InputDeviceId;

        //! How an on-screen keyboard should look; devices hand it to their implementation unread.
        struct VirtualKeyboardOptions
        {
            VQStd::string m_initialText;
            VQ::s32 m_maxTextLength = 0;
        };

        virtual bool HasTextEntryStarted() const { return false; }
        virtual void TextEntryStart(const VirtualKeyboardOptions& options) { VQ_UNUSED(options); }
        virtual void TextEntryStop() {}

        virtual ~InputTextEntryRequests() = default;
    };
    using InputTextEntryRequestBus = VQ::EBus<InputTextEntryRequests>;
} // namespace VqFramework
