/*
 * Creates the keyboard's channels and moves raw platform input into them. On a tick the device
 * runs its implementation, which queues key states and text and then drains them: text goes out as
 * broadcasts, key states go to the channels. Requests such as text entry are forwarded to the
 * implementation and do nothing when there is none. Listeners called on the way may destroy the
 * device, so the code after a broadcast checks for that before touching members.
 */
#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>

#include <VqFramework/Input/Utils/ProcessRawInputEventQueues.h>
#include <VqFramework/Input/Utils/ReflectDeviceConstants.h>
#include <VqFramework/Input/Utils/TextEntryAddress.h>


#include <utility>

namespace VqFramework
{
    ModifierKeyMask GetCorrespondingModifierKeyMask(const InputChannelId& channelId)
    {
        using Key = InputDeviceKeyboard::Key;
        static constexpr std::pair<InputChannelId, ModifierKeyMask> s_modifiers[] = {
            { Key::ModifierAltL, ModifierKeyMask::AltL },
            { Key::ModifierAltR, ModifierKeyMask::AltR },
            { Key::ModifierCtrlL, ModifierKeyMask::CtrlL },
            { Key::ModifierCtrlR, ModifierKeyMask::CtrlR },
            { Key::ModifierShiftL, ModifierKeyMask::ShiftL },
            { Key::ModifierShiftR, ModifierKeyMask::ShiftR },
            { Key::ModifierSuperL, ModifierKeyMask::SuperL },
            { Key::ModifierSuperR, ModifierKeyMask::SuperR },
        };
        // Key::ModifierShiftR matches the sixth pair and gives ShiftR; Key::Escape matches none
        // and falls through to None.
        for (const auto& [id, mask] : s_modifiers)
        {
            if (id == channelId)
            {
                return mask;
            }
        }
        return ModifierKeyMask::None;
    }

    // The channels are made before the factory runs, so an implementation finds all of them on the
    // device it is handed.
    InputDeviceKeyboard::InputDeviceKeyboard(const InputDeviceId& inputDeviceId, ImplementationFactory* implementationFactory)
        : InputDevice(inputDeviceId)
        , m_modifierKeyStates(VQStd::make_shared<ModifierKeyStates>())
        , m_implementationRequestHandler(*this)
    {
        for (const InputChannelId& channelId : Key::All)
        {
            auto* channel = new InputChannelDigitalWithSharedModifierKeyStates(channelId, *this, m_modifierKeyStates, GetCorrespondingModifierKeyMask(channelId));
            // Both maps hold the same pointer; the destructor deletes it once, through
            // m_keyChannelsById.
            m_channelsById[channelId] = channel;
            m_keyChannelsById[channelId] = channel;
        }
        if (implementationFactory)
        {
            m_implementation = implementationFactory->Create(*this);
        }
        Internal::ClaimTextEntryAddress(*this, GetInputDeviceId());
    }

    InputDeviceKeyboard::~InputDeviceKeyboard()
    {
        // Destroyed by a listener of its own tick: that tick stops where it is.
        Internal::MarkDeviceGone(m_tickingImplementation);
        Internal::ReleaseTextEntryAddress(*this);
        // The implementation may still reach the channels while it goes.
        m_implementation.reset();
        // Unlisted first: a held channel sends its Ended event as it is destroyed, and a listener may walk
        // the device's channels then.
        m_channelsById.clear();
        // This map still lists every channel, and it is the one that owns them.
        for (auto& entry : m_keyChannelsById)
        {
            delete entry.second;
        }
        m_keyChannelsById.clear();
    }

    // Without an implementation the caller's string is left as it was.
    void InputDeviceKeyboard::GetPhysicalKeyOrButtonText(const InputChannelId& inputChannelId, VQStd::string& o_keyOrButtonText) const
    {
        if (m_implementation)
        {
            m_implementation->GetPhysicalKeyOrButtonText(inputChannelId, o_keyOrButtonText);
        }
    }

    void InputDeviceKeyboard::TickInputDevice()
    {
        Internal::TickImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation);
    }

    VQ::u32 InputDeviceKeyboard::GetAssignedLocalUserId() const
    {
        // Without an implementation the base answers with the device index.
        return m_implementation ? m_implementation->GetAssignedLocalUserId() : InputDevice::GetAssignedLocalUserId();
    }

    void InputDeviceKeyboard::TextEntryStart(const VirtualKeyboardOptions& options)
    {
        if (m_implementation)
        {
            m_implementation->TextEntryStart(options);
        }
    }

    void InputDeviceKeyboard::TextEntryStop()
    {
        if (m_implementation)
        {
            m_implementation->TextEntryStop();
        }
    }

    void InputDeviceKeyboard::Implementation::QueueRawKeyEvent(const InputChannelId& inputChannelId, bool rawKeyState)
    {
        // The first event of a key creates its queue. A press and release between two ticks is
        // kept as true, false, so the short tap is not lost.
        m_rawKeyEventQueuesById[inputChannelId].push_back(rawKeyState);
    }

    void InputDeviceKeyboard::Implementation::QueueRawTextEvent(const VQStd::string& textUTF8)
    {
        m_rawTextEventQueue.push_back(textUTF8);
    }

    void InputDeviceKeyboard::Implementation::ProcessRawEventQueues()
    {
        // What the platform queues while listeners handle these events waits for the next tick.
        VQStd::vector<VQStd::string> texts;
        texts.swap(m_rawTextEventQueue);
        for (const VQStd::string& text : texts)
        {
            m_inputDevice.BroadcastInputTextEvent(text);
            // The listener may have destroyed the device and this object with it. Only the local
            // texts may be touched then, and the texts and keys still waiting are dropped.
            if (Internal::DeviceGoneDuringTick())
            {
                return;
            }
        }
        // Key states go to the concrete digital channels, not to the general channel map.
        ProcessRawInputEventQueues(m_rawKeyEventQueuesById, m_inputDevice.m_keyChannelsById);
    }

    void InputDeviceKeyboard::Implementation::ResetInputChannelStates()
    {
        m_inputDevice.ResetInputChannelStates();
    }

    void InputDeviceKeyboard::Reflect(VQ::ReflectContext* context)
    {
        Internal::ReflectDeviceConstants<InputDeviceKeyboard, Id, Key::All>(context, "InputDeviceKeyboard");
    }
} // namespace VqFramework
