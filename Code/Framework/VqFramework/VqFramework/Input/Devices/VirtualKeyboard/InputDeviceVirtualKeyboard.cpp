#include <VqFramework/Input/Devices/VirtualKeyboard/InputDeviceVirtualKeyboard.h>

#include <VqFramework/Input/Utils/DeviceChannels.h>
#include <VqFramework/Input/Utils/ReflectDeviceConstants.h>
#include <VqFramework/Input/Utils/TextEntryAddress.h>

#include <VqCore/Debug/Report.h>

namespace VqFramework
{
    InputDeviceVirtualKeyboard::InputDeviceVirtualKeyboard(const InputDeviceId& inputDeviceId, ImplementationFactory* implementationFactory)
        : InputDevice(inputDeviceId)
        , m_implementationRequestHandler(*this)
    {
        Internal::CreateChannels(*this, Command::All, m_commandChannelsById, m_allChannelsById);
        if (implementationFactory)
        {
            m_implementation = implementationFactory->Create(*this);
        }
        Internal::ClaimTextEntryAddress(*this, GetInputDeviceId());
    }

    InputDeviceVirtualKeyboard::~InputDeviceVirtualKeyboard()
    {
        // Destroyed by a listener of its own tick: that tick stops where it is.
        Internal::MarkDeviceGone(m_tickingImplementation);
        Internal::ReleaseTextEntryAddress(*this);
        m_implementation.reset();
        // Unlisted first: a held channel sends its Ended event as it is destroyed, and a listener may walk
        // the device's channels then.
        m_allChannelsById.clear();
        Internal::DeleteChannels(m_commandChannelsById);
    }

    void InputDeviceVirtualKeyboard::TickInputDevice()
    {
        Internal::TickImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation);
    }

    void InputDeviceVirtualKeyboard::TextEntryStart(const VirtualKeyboardOptions& options)
    {
        if (m_implementation)
        {
            m_implementation->TextEntryStart(options);
        }
    }

    void InputDeviceVirtualKeyboard::TextEntryStop()
    {
        if (m_implementation)
        {
            m_implementation->TextEntryStop();
        }
    }

    void InputDeviceVirtualKeyboard::Implementation::ProcessRawEventQueues()
    {
        // Listeners run inside the delivery and the platform may queue more meanwhile: the
        // queues are taken whole first, and what arrives during the delivery waits for the next tick.
        VQStd::vector<VQStd::string> texts;
        texts.swap(m_rawTextEventQueue);
        VQStd::vector<InputChannelId> commands;
        commands.swap(m_rawCommandEventQueue);
        for (const VQStd::string& text : texts)
        {
            m_inputDevice.BroadcastInputTextEvent(text);
            if (Internal::DeviceGoneDuringTick())
            {
                return; // a listener destroyed the keyboard, and the queues went with it
            }
        }

        for (const InputChannelId& commandId : commands)
        {
            const auto found = m_inputDevice.m_commandChannelsById.find(commandId);
            if (found != m_inputDevice.m_commandChannelsById.end() && found->second)
            {
                m_inputDevice.BroadcastInputChannelEvent(*found->second);
                if (Internal::DeviceGoneDuringTick())
                {
                    return;
                }
            }
            else
            {
                VQ_Warning("InputDeviceVirtualKeyboard::Implementation::ProcessRawEventQueues", false, "Raw input event queued with unrecognized id: %s",
                    commandId.GetName());
            }
        }
    }

    void InputDeviceVirtualKeyboard::Reflect(VQ::ReflectContext* context)
    {
        Internal::ReflectDeviceConstants<InputDeviceVirtualKeyboard, Id, Command::All>(context, "InputDeviceVirtualKeyboard");
    }
} // namespace VqFramework
