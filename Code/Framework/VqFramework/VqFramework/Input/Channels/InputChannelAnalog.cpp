/*
 * Stores each raw value, and the position where there is one, before running the base state
 * machine, so handlers called from inside the update already read the new numbers.
 */
#include <VqFramework/Input/Channels/InputChannelAnalog.h>

namespace VqFramework
{
    InputChannelAnalog::InputChannelAnalog(const InputChannelId& inputChannelId, const InputDevice& inputDevice)
        : InputChannel(inputChannelId, inputDevice)
    {
    }

    void InputChannelAnalog::ResetState()
    {
        m_value = 0.0f;
        m_delta = 0.0f;
        InputChannel::ResetState();
    }

    void InputChannelAnalog::ProcessRawInputEvent(float rawValue)
    {
        // Taken before the store because it needs the old value: 0.25 then 0.75 gives 0.5.
        m_delta = rawValue - m_value;
        m_value = rawValue;
        // May destroy this channel through a handler, so no member is touched afterwards.
        UpdateState(rawValue != 0.0f);
    }

    InputChannelAnalogWithPosition2D::InputChannelAnalogWithPosition2D(const InputChannelId& inputChannelId, const InputDevice& inputDevice)
        : InputChannelAnalog(inputChannelId, inputDevice)
    {
    }

    void InputChannelAnalogWithPosition2D::ResetState()
    {
        // Back to the centre, so a next position at x 0.75 reports a delta of 0.25.
        m_positionData = PositionData2D();
        InputChannelAnalog::ResetState();
    }

    void InputChannelAnalogWithPosition2D::SimulateRawInputWithPosition2D(float rawValue, float normalizedX, float normalizedY)
    {
        ProcessRawInputEvent(RawInputEvent(normalizedX, normalizedY, rawValue));
    }

    void InputChannelAnalogWithPosition2D::ProcessRawInputEvent(const RawInputEvent& rawValues)
    {
        m_positionData.UpdateNormalizedPositionAndDelta(VQ::Vector2(rawValues.m_normalizedX, rawValues.m_normalizedY));
        InputChannelAnalog::ProcessRawInputEvent(rawValues.m_analogValue);
    }
} // namespace VqFramework
