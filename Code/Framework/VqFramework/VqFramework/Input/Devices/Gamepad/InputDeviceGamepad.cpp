/*
 * Feeds the gamepad's channels from the raw state its platform implementation reads. A tick runs
 * the implementation, which passes a raw state to ProcessRawGamepadState; that sends buttons,
 * triggers and sticks in this order, with the dead zones taken out by the two helpers at the top.
 * Requests for vibration, light bar, sign-in, user id and button text go to the implementation if
 * there is one, and otherwise fall back to a default or do nothing. Since a listener may destroy
 * the device during an update, each update step reports whether to go on.
 */
#include <VqFramework/Input/Devices/Gamepad/InputDeviceGamepad.h>

#include <VqFramework/Input/Utils/DeviceChannels.h>
#include <VqFramework/Input/Utils/ReflectDeviceConstants.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace VqFramework
{
    namespace
    {
        // Stretches the range beyond the dead zone, so that the result grows from 0 at the zone's
        // edge to 1 at the maximum instead of jumping there. With maximum 255 and dead zone 30, a
        // reading of 30 gives 0, 142.5 gives 112.5 / 225 = 0.5 and 255 gives 1.
        float AdjustTrigger(float value, float maximum, float rawDeadZone)
        {
            // The flat comes as the device reports it: one below zero would read a released trigger as pressed.
            const float deadZone = rawDeadZone > 0.0f ? rawDeadZone : 0.0f;
            // A reading beyond the stated maximum is held at full deflection: 300 with maximum 255
            // gives 1, not 1.2.
            if (std::fabs(value) > maximum)
            {
                return std::clamp(value, -1.0f, 1.0f);
            }
            if (std::fabs(value) > deadZone)
            {
                // Here the reading lies above the dead zone and not above the maximum, so the
                // divisor is greater than zero. Negative readings move towards zero from the other
                // side and keep their sign.
                return (value >= 0.0f ? value - deadZone : value + deadZone) / (maximum - deadZone);
            }
            // A reading exactly on the edge of the zone counts as released. NaN fails both
            // comparisons and ends here as well.
            return 0.0f;
        }

        // Works on the length of the stick vector, not on each axis, so the direction is kept and
        // a small sideways part of a strong push is not cut away.
        VQ::Vector2 AdjustThumbStick(float x, float y, float maximum, float rawDeadZone)
        {
            // A calibration of an inverted range gives a zone below zero, which a centred stick's zero length
            // would pass and then be divided by: such a zone counts as none.
            const float deadZone = rawDeadZone > 0.0f ? rawDeadZone : 0.0f;
            const float length = std::sqrt(x * x + y * y);
            if (length > maximum)
            {
                // Corners can reach beyond the maximum. The vector is then shortened to length 1:
                // (300, 400) with maximum 255 has length 500 and gives (0.6, 0.8).
                return VQ::Vector2(x / length, y / length);
            }
            if (length > deadZone)
            {
                // The rescaled length is divided by the old one to get a single factor for both
                // axes. For (60, 80) with dead zone 20 and maximum 180, the length 100 becomes 80
                // / 160 = 0.5, the factor is 0.005 and the result is (0.3, 0.4).
                const float scale = ((length - deadZone) / (maximum - deadZone)) / length;
                return VQ::Vector2(x * scale, y * scale);
            }
            return VQ::Vector2(0.0f, 0.0f);
        }

        struct FallbackText
        {
            InputChannelId m_id;
            const char* m_text;
        };
        using Gamepad = InputDeviceGamepad;
        // Covers buttons and triggers. The stick channels have no entry, so
        // GetPhysicalKeyOrButtonText adds no text of its own for them.
        constexpr FallbackText s_fallbackTexts[] = {
            { Gamepad::Button::A, "A" },
            { Gamepad::Button::B, "B" },
            { Gamepad::Button::X, "X" },
            { Gamepad::Button::Y, "Y" },
            { Gamepad::Button::L1, "L1" },
            { Gamepad::Button::R1, "R1" },
            { Gamepad::Button::L3, "L3" },
            { Gamepad::Button::R3, "R3" },
            { Gamepad::Button::DU, "D-pad Up" },
            { Gamepad::Button::DD, "D-pad Down" },
            { Gamepad::Button::DL, "D-pad Left" },
            { Gamepad::Button::DR, "D-pad Right" },
            { Gamepad::Button::Start, "Start" },
            { Gamepad::Button::Select, "Select" },
            { Gamepad::Trigger::L2, "L2" },
            { Gamepad::Trigger::R2, "R2" },
        };
    } // namespace

    InputDeviceGamepad::InputDeviceGamepad()
        : InputDeviceGamepad(IdForIndex0, VQ::Interface<ImplementationFactory>::Get())
    {
    }

    InputDeviceGamepad::InputDeviceGamepad(VQ::u32 index)
        : InputDeviceGamepad(InputDeviceId(Name, index), VQ::Interface<ImplementationFactory>::Get())
    {
    }

    // The other two constructors end here. The channels are made before the factory runs, so the
    // new implementation is given a device whose channels exist, though its request buses are not
    // connected yet.
    InputDeviceGamepad::InputDeviceGamepad(const InputDeviceId& inputDeviceId, ImplementationFactory* implementationFactory)
        : InputDevice(inputDeviceId)
        , m_implementationRequestHandler(*this)
    {
        Internal::CreateChannels(*this, Button::All, m_buttonChannelsById, m_allChannelsById);
        Internal::CreateChannels(*this, Trigger::All, m_triggerChannelsById, m_allChannelsById);
        Internal::CreateChannels(*this, ThumbStickAxis1D::All, m_thumbStickAxis1DChannelsById, m_allChannelsById);
        Internal::CreateChannels(*this, ThumbStickAxis2D::All, m_thumbStickAxis2DChannelsById, m_allChannelsById);
        Internal::CreateChannels(*this, ThumbStickDirection::All, m_thumbStickDirectionChannelsById, m_allChannelsById);
        // Without a factory the device still offers its channels, but IsSupported and IsConnected
        // return false.
        if (implementationFactory)
        {
            m_implementation = implementationFactory->Create(*this);
        }
        InputHapticFeedbackRequestBus::Handler::BusConnect(GetInputDeviceId());
        InputLightBarRequestBus::Handler::BusConnect(GetInputDeviceId());
    }

    InputDeviceGamepad::~InputDeviceGamepad()
    {
        // Destroyed by a listener of its own tick: that tick stops where it is.
        Internal::MarkDeviceGone(m_tickingImplementation);
        InputLightBarRequestBus::Handler::BusDisconnect(GetInputDeviceId());
        InputHapticFeedbackRequestBus::Handler::BusDisconnect(GetInputDeviceId());
        // The implementation refers back to this device and can update its channels, so it goes
        // while they still exist.
        m_implementation.reset();
        // Unlisted first: a held channel sends its Ended event as it is destroyed, and a listener may walk
        // the device's channels then.
        m_allChannelsById.clear();
        Internal::DeleteChannels(m_thumbStickDirectionChannelsById);
        Internal::DeleteChannels(m_thumbStickAxis2DChannelsById);
        Internal::DeleteChannels(m_thumbStickAxis1DChannelsById);
        Internal::DeleteChannels(m_triggerChannelsById);
        Internal::DeleteChannels(m_buttonChannelsById);
    }

    void InputDeviceGamepad::GetPhysicalKeyOrButtonText(const InputChannelId& inputChannelId, VQStd::string& o_keyOrButtonText) const
    {
        if (m_implementation && m_implementation->GetPhysicalKeyOrButtonText(inputChannelId, o_keyOrButtonText))
        {
            return;
        }
        for (const FallbackText& fallback : s_fallbackTexts)
        {
            if (fallback.m_id == inputChannelId)
            {
                o_keyOrButtonText = fallback.m_text;
                return;
            }
        }
    }

    void InputDeviceGamepad::TickInputDevice()
    {
        // The flag and the spare slot let SetImplementation hold a replacement back; swapping at
        // once would destroy the object whose tick is running. Nothing that uses the device may
        // follow this call, as a listener may have destroyed it.
        Internal::TickImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation);
    }

    VQ::u32 InputDeviceGamepad::GetAssignedLocalUserId() const
    {
        return m_implementation ? m_implementation->GetAssignedLocalUserId() : InputDevice::GetAssignedLocalUserId();
    }

    void InputDeviceGamepad::PromptLocalUserSignIn() const
    {
        if (m_implementation)
        {
            m_implementation->PromptLocalUserSignIn();
        }
    }

    // The speeds are passed on as given, without clamping. With no implementation the request is
    // dropped silently.
    void InputDeviceGamepad::SetVibration(float leftMotorSpeedNormalized, float rightMotorSpeedNormalized)
    {
        if (m_implementation)
        {
            m_implementation->SetVibration(leftMotorSpeedNormalized, rightMotorSpeedNormalized);
        }
    }

    void InputDeviceGamepad::SetLightBarColor(const VQ::Color& color)
    {
        if (m_implementation)
        {
            m_implementation->SetLightBarColor(color);
        }
    }

    void InputDeviceGamepad::ResetLightBarColor()
    {
        if (m_implementation)
        {
            m_implementation->ResetLightBarColor();
        }
    }

    void InputDeviceGamepad::Implementation::RawGamepadState::Reset()
    {
        // Passing a state just reset to ProcessRawGamepadState is how held buttons, triggers and
        // sticks are reported as released.
        m_digitalButtonStates = 0;
        m_triggerButtonLState = 0.0f;
        m_triggerButtonRState = 0.0f;
        m_thumbStickLeftXState = 0.0f;
        m_thumbStickLeftYState = 0.0f;
        m_thumbStickRightXState = 0.0f;
        m_thumbStickRightYState = 0.0f;
    }

    float InputDeviceGamepad::Implementation::RawGamepadState::GetLeftTriggerAdjustedForDeadZoneAndNormalized() const
    {
        return AdjustTrigger(m_triggerButtonLState, m_triggerMaximumValue, m_triggerDeadZoneValue);
    }

    float InputDeviceGamepad::Implementation::RawGamepadState::GetRightTriggerAdjustedForDeadZoneAndNormalized() const
    {
        return AdjustTrigger(m_triggerButtonRState, m_triggerMaximumValue, m_triggerDeadZoneValue);
    }

    VQ::Vector2 InputDeviceGamepad::Implementation::RawGamepadState::GetLeftThumbStickAdjustedForDeadZoneAndNormalized() const
    {
        return AdjustThumbStick(m_thumbStickLeftXState, m_thumbStickLeftYState, m_thumbStickMaximumValue, m_thumbStickLeftDeadZone);
    }

    VQ::Vector2 InputDeviceGamepad::Implementation::RawGamepadState::GetRightThumbStickAdjustedForDeadZoneAndNormalized() const
    {
        return AdjustThumbStick(m_thumbStickRightXState, m_thumbStickRightYState, m_thumbStickMaximumValue, m_thumbStickRightDeadZone);
    }

    // Scaled by the maximum alone, with neither dead zone nor limit: 300 with maximum 255 gives
    // about 1.18. The maximum is the divisor and must not be 0.
    VQ::Vector2 InputDeviceGamepad::Implementation::RawGamepadState::GetLeftThumbStickNormalizedValues() const
    {
        return VQ::Vector2(m_thumbStickLeftXState / m_thumbStickMaximumValue, m_thumbStickLeftYState / m_thumbStickMaximumValue);
    }

    VQ::Vector2 InputDeviceGamepad::Implementation::RawGamepadState::GetRightThumbStickNormalizedValues() const
    {
        return VQ::Vector2(m_thumbStickRightXState / m_thumbStickMaximumValue, m_thumbStickRightYState / m_thumbStickMaximumValue);
    }

    void InputDeviceGamepad::Implementation::ProcessRawGamepadState(const RawGamepadState& rawGamepadState)
    {
        // A listener of any of these events may destroy the gamepad, with this implementation: each step
        // goes on only while it is there.
        InputDeviceGamepad& device = m_inputDevice;
        // The map is unordered, so buttons that change together are reported in no fixed order.
        // Once a step returns false, neither the device nor the state may be touched, since the
        // state may belong to the destroyed implementation.
        for (const auto& [mask, id] : rawGamepadState.m_digitalButtonIdsByBitMask)
        {
            // A null id is skipped. A mask of several bits counts as pressed as soon as one of
            // them is set.
            if (id && !Internal::ProcessRawInputOfKind(device.m_buttonChannelsById, *id, (rawGamepadState.m_digitalButtonStates & mask) != 0))
            {
                return;
            }
        }
        // The || stops at the first false, so R2 is not looked up in a device that a listener of
        // L2 has just destroyed. The stick steps below rely on the same order.
        if (!Internal::ProcessRawInputOfKind(device.m_triggerChannelsById, Trigger::L2, rawGamepadState.GetLeftTriggerAdjustedForDeadZoneAndNormalized()) ||
            !Internal::ProcessRawInputOfKind(device.m_triggerChannelsById, Trigger::R2, rawGamepadState.GetRightTriggerAdjustedForDeadZoneAndNormalized()))
        {
            return;
        }

        struct Stick
        {
            InputChannelId m_axis2D, m_x, m_y, m_up, m_down, m_left, m_right;
            VQ::Vector2 (RawGamepadState::*m_adjusted)() const;
            VQ::Vector2 (RawGamepadState::*m_normalized)() const;
        };
        // The ids share one type, so two of them in the wrong order would still compile and send
        // values to the wrong channels. They must follow the member order of Stick.
        const Stick sticks[] = {
            { ThumbStickAxis2D::L, ThumbStickAxis1D::LX, ThumbStickAxis1D::LY, ThumbStickDirection::LU, ThumbStickDirection::LD,
                ThumbStickDirection::LL, ThumbStickDirection::LR, &RawGamepadState::GetLeftThumbStickAdjustedForDeadZoneAndNormalized,
                &RawGamepadState::GetLeftThumbStickNormalizedValues },
            { ThumbStickAxis2D::R, ThumbStickAxis1D::RX, ThumbStickAxis1D::RY, ThumbStickDirection::RU, ThumbStickDirection::RD,
                ThumbStickDirection::RL, ThumbStickDirection::RR, &RawGamepadState::GetRightThumbStickAdjustedForDeadZoneAndNormalized,
                &RawGamepadState::GetRightThumbStickNormalizedValues },
        };
        for (const Stick& stick : sticks)
        {
            const VQ::Vector2 adjusted = (rawGamepadState.*stick.m_adjusted)();
            // Goes along to the 2-D channel only; the 1-D axes and directions get the adjusted
            // position.
            const VQ::Vector2 preDeadZone = (rawGamepadState.*stick.m_normalized)();
            if (!Internal::ProcessRawInputOfKind(device.m_thumbStickAxis2DChannelsById, stick.m_axis2D, adjusted, &preDeadZone) ||
                !Internal::ProcessRawInputOfKind(device.m_thumbStickAxis1DChannelsById, stick.m_x, adjusted.GetX()) ||
                !Internal::ProcessRawInputOfKind(device.m_thumbStickAxis1DChannelsById, stick.m_y, adjusted.GetY()))
            {
                return;
            }
            // Each axis is split by sign into two opposite directions with values from 0 to 1: an
            // adjusted (-0.3, 0.4) gives up 0.4, left 0.3, down 0 and right 0. The zeros are sent
            // too, so a direction the stick has left is released.
            const float up = std::clamp(adjusted.GetY(), 0.0f, 1.0f);
            const float down = std::fabs(std::clamp(adjusted.GetY(), -1.0f, 0.0f));
            const float left = std::fabs(std::clamp(adjusted.GetX(), -1.0f, 0.0f));
            const float right = std::clamp(adjusted.GetX(), 0.0f, 1.0f);
            if (!Internal::ProcessRawInputOfKind(device.m_thumbStickDirectionChannelsById, stick.m_up, up) ||
                !Internal::ProcessRawInputOfKind(device.m_thumbStickDirectionChannelsById, stick.m_down, down) ||
                !Internal::ProcessRawInputOfKind(device.m_thumbStickDirectionChannelsById, stick.m_left, left) ||
                !Internal::ProcessRawInputOfKind(device.m_thumbStickDirectionChannelsById, stick.m_right, right))
            {
                return;
            }
        }
    }

    namespace
    {
        // The size is the sum of the five lists, 14 + 2 + 2 + 4 + 8 = 30, and must change with
        // them. If it is too small, the constant evaluation fails to compile; if too large,
        // default ids remain at the end.
        constexpr std::array<InputChannelId, 30> s_scriptChannels = [] {
            std::array<InputChannelId, 30> ids{};
            std::size_t next = 0;
            for (const auto& id : Gamepad::Button::All) ids[next++] = id;
            for (const auto& id : Gamepad::Trigger::All) ids[next++] = id;
            for (const auto& id : Gamepad::ThumbStickAxis2D::All) ids[next++] = id;
            for (const auto& id : Gamepad::ThumbStickAxis1D::All) ids[next++] = id;
            for (const auto& id : Gamepad::ThumbStickDirection::All) ids[next++] = id;
            return ids;
        }();

    } // namespace

    void InputDeviceGamepad::Reflect(VQ::ReflectContext* context)
    {
        Internal::ReflectDeviceConstants<InputDeviceGamepad, IdForIndex0, s_scriptChannels>(context, "InputDeviceGamepad");
    }
} // namespace VqFramework
