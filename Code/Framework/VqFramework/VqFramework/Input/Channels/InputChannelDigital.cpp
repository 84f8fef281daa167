/*
 * Turns raw presses into channel states and derives value and delta from the state alone, so no
 * separate pressed flag can disagree with it. The variants first write their extra data, a
 * position or a modifier bit, and only then call UpdateState or the base reset, so listeners find
 * data and state in step. Shared data is held by shared pointer and stays alive while a channel
 * still refers to it.
 */
#include <VqFramework/Input/Channels/InputChannelDigital.h>

namespace VqFramework
{
    InputChannelDigital::InputChannelDigital(const InputChannelId& inputChannelId, const InputDevice& inputDevice)
        : InputChannel(inputChannelId, inputDevice)
    {
    }

    float InputChannelDigital::GetValue() const
    {
        return IsActive() ? 1.0f : 0.0f;
    }

    float InputChannelDigital::GetDelta() const
    {
        // A press, a hold and a release read 1, 0 and -1; idle reads 0 as well, so a delta of 0
        // does not tell a held key from an idle one.
        return IsStateBegan() ? 1.0f : (IsStateEnded() ? -1.0f : 0.0f);
    }

    void InputChannelDigital::SimulateRawInput(float rawValue)
    {
        ProcessRawInputEvent(rawValue != 0.0f);
    }

    void InputChannelDigital::ProcessRawInputEvent(bool rawValue)
    {
        UpdateState(rawValue);
    }

    InputChannelDigitalWithPosition2D::InputChannelDigitalWithPosition2D(const InputChannelId& inputChannelId, const InputDevice& inputDevice)
        : InputChannelDigital(inputChannelId, inputDevice)
    {
    }

    void InputChannelDigitalWithPosition2D::ResetState()
    {
        // Dropped before the base reset, which may send an event: its listener then reads the
        // default position, not the last one.
        m_positionData = PositionData2D();
        InputChannelDigital::ResetState();
    }

    void InputChannelDigitalWithPosition2D::SimulateRawInputWithPosition2D(float rawValue, float normalizedX, float normalizedY)
    {
        // The braces fill the struct in declaration order: x, y, then the pressed flag.
        ProcessRawInputEvent(RawInputEvent{ normalizedX, normalizedY, rawValue != 0.0f });
    }

    void InputChannelDigitalWithPosition2D::ProcessRawInputEvent(const RawInputEvent& rawValues)
    {
        m_positionData.UpdateNormalizedPositionAndDelta(VQ::Vector2(rawValues.m_normalizedX, rawValues.m_normalizedY));
        UpdateState(rawValues.m_digitalValue);
    }

    InputChannelDigitalWithSharedPosition2D::InputChannelDigitalWithSharedPosition2D(
        const InputChannelId& inputChannelId, const InputDevice& inputDevice, const VQStd::shared_ptr<InputChannel::PositionData2D>& sharedPositionData)
        : InputChannelDigital(inputChannelId, inputDevice)
        , m_sharedPositionData(sharedPositionData)
    {
    }

    InputChannelDigitalWithSharedModifierKeyStates::InputChannelDigitalWithSharedModifierKeyStates(const InputChannelId& inputChannelId,
        const InputDevice& inputDevice, VQStd::shared_ptr<ModifierKeyStates>& sharedModifierKeyStates, ModifierKeyMask modifierKeyMask)
        : InputChannelDigital(inputChannelId, inputDevice)
        , m_sharedModifierKeyStates(sharedModifierKeyStates)
        , m_modifierKeyMask(modifierKeyMask)
    {
    }

    void InputChannelDigitalWithSharedModifierKeyStates::ResetState()
    {
        // Keys with the mask None, or without a record, skip the shared part and act as plain
        // digital channels.
        if (m_modifierKeyMask != ModifierKeyMask::None && m_sharedModifierKeyStates)
        {
            m_sharedModifierKeyStates->SetActive(m_modifierKeyMask, false);
        }
        InputChannelDigital::ResetState();
    }

    void InputChannelDigitalWithSharedModifierKeyStates::ProcessRawInputEvent(bool rawValue)
    {
        if (m_modifierKeyMask != ModifierKeyMask::None && m_sharedModifierKeyStates)
        {
            // Only this key's bit changes: with CtrlL and ShiftL down (0x14), releasing CtrlL
            // leaves 0x10.
            m_sharedModifierKeyStates->SetActive(m_modifierKeyMask, rawValue);
        }
        UpdateState(rawValue);
    }
} // namespace VqFramework
