#include <VqFramework/Input/Devices/VirtualKeyboard/InputDeviceVirtualKeyboard.h>

#include <VqFramework/Input/Utils/DeviceChannels.h>
#include <VqFramework/Input/Utils/ReflectDeviceConstants.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <vector>

namespace VqFramework
{
    namespace
    {
        //! Every virtual keyboard in creation order. Scripts build theirs at the id the system's keyboard has,
        //! and a text-entry address holds one handler: the first keyboard at an id keeps it, a later one waits
        //! for it instead of pushing the first off the address for good.
        std::vector<InputDeviceVirtualKeyboard*>& TextEntryClaimants()
        {
            // Never destroyed: keyboards of static objects may leave after the end of main.
            static auto* const claimants = new std::vector<InputDeviceVirtualKeyboard*>();
            return *claimants;
        }
    } // namespace

    InputDeviceVirtualKeyboard::InputDeviceVirtualKeyboard(const InputDeviceId& inputDeviceId, ImplementationFactory* implementationFactory)
        : InputDevice(inputDeviceId)
        , m_implementationRequestHandler(*this)
    {
        Internal::CreateChannels(*this, Command::All, m_commandChannelsById, m_allChannelsById);
        if (implementationFactory)
        {
            m_implementation = implementationFactory->Create(*this);
        }
        std::vector<InputDeviceVirtualKeyboard*>& claimants = TextEntryClaimants();
        const bool addressFree = std::none_of(claimants.begin(), claimants.end(),
            [this](const InputDeviceVirtualKeyboard* other) { return other->GetInputDeviceId() == GetInputDeviceId(); });
        claimants.push_back(this);
        if (addressFree)
        {
            InputTextEntryRequestBus::Handler::BusConnect(GetInputDeviceId());
        }
    }

    InputDeviceVirtualKeyboard::~InputDeviceVirtualKeyboard()
    {
        // Destroyed by a listener of its own tick: that tick stops where it is.
        Internal::MarkDeviceGone(m_tickingImplementation);
        const bool held = InputTextEntryRequestBus::Handler::BusIsConnected();
        InputTextEntryRequestBus::Handler::BusDisconnect(GetInputDeviceId());
        std::vector<InputDeviceVirtualKeyboard*>& claimants = TextEntryClaimants();
        claimants.erase(std::remove(claimants.begin(), claimants.end(), this), claimants.end());
        if (held)
        {
            // The keyboard that has waited longest at the id answers there now.
            const auto next = std::find_if(claimants.begin(), claimants.end(),
                [this](const InputDeviceVirtualKeyboard* other) { return other->GetInputDeviceId() == GetInputDeviceId(); });
            if (next != claimants.end())
            {
                (*next)->InputTextEntryRequestBus::Handler::BusConnect(GetInputDeviceId());
            }
        }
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
