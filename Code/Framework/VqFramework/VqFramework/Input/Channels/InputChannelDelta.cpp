/*
 * Each raw movement becomes value and delta at once, and the channel counts as active for as long
 * as the raw values differ from 0.
 */
#include <VqFramework/Input/Channels/InputChannelDelta.h>

namespace VqFramework
{
    InputChannelDelta::InputChannelDelta(const InputChannelId& inputChannelId, const InputDevice& inputDevice)
        : InputChannel(inputChannelId, inputDevice)
    {
    }

    void InputChannelDelta::ResetState()
    {
        m_delta = 0.0f;
        InputChannel::ResetState();
    }

    void InputChannelDelta::ProcessRawInputEvent(float rawValue)
    {
        // Stored before UpdateState, so an event it sends reads the new movement: raw 3 then 0
        // reads 3, then 0 as the channel ends.
        m_delta = rawValue;
        UpdateState(rawValue != 0.0f);
    }

    InputChannelDeltaWithSharedPosition2D::InputChannelDeltaWithSharedPosition2D(
        const InputChannelId& inputChannelId, const InputDevice& inputDevice, const VQStd::shared_ptr<InputChannel::PositionData2D>& sharedPositionData)
        : InputChannelDelta(inputChannelId, inputDevice)
        , m_sharedPositionData(sharedPositionData)
    {
    }
} // namespace VqFramework
