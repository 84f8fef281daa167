/*
 * Feeds two- and three-component raw values into the channel state machine, storing deltas and
 * values before each state update so that handlers read current data. The scalar value and delta
 * are vector lengths, so direction is found only in the stored axis data.
 */
#include <VqFramework/Input/Channels/InputChannelAxis.h>

namespace VqFramework
{
    InputChannelAxis2D::InputChannelAxis2D(const InputChannelId& inputChannelId, const InputDevice& inputDevice)
        : InputChannel(inputChannelId, inputDevice)
    {
    }

    float InputChannelAxis2D::GetValue() const
    {
        return m_axisData2D.m_values.GetLength();
    }

    float InputChannelAxis2D::GetDelta() const
    {
        // Length of the change, not change of the length: going from (1, 0) to (0, 1) gives about
        // 1.41 while the value stays 1.
        return m_axisData2D.m_deltas.GetLength();
    }

    void InputChannelAxis2D::ResetState()
    {
        // Replaced before the base reset, which broadcasts Ended on an active channel.
        m_axisData2D = AxisData2D();
        InputChannel::ResetState();
    }

    void InputChannelAxis2D::SimulateRawInput2D(float rawValueX, float rawValueY)
    {
        ProcessRawInputEvent(VQ::Vector2(rawValueX, rawValueY));
    }

    void InputChannelAxis2D::ProcessRawInputEvent(const VQ::Vector2& rawValues, const VQ::Vector2* rawValuesPreDeadZone)
    {
        m_axisData2D.m_deltas = rawValues - m_axisData2D.m_values;
        m_axisData2D.m_values = rawValues;
        m_axisData2D.m_preDeadZoneValues = rawValuesPreDeadZone ? *rawValuesPreDeadZone : rawValues;
        const VQ::Vector2& activity = m_axisData2D.m_preDeadZoneValues;
        // Judged before the dead zone: filtered (0, 0) with unfiltered (0.1, 0) keeps the channel
        // active at value 0.
        UpdateState(activity.GetX() != 0.0f || activity.GetY() != 0.0f);
    }

    InputChannelAxis3D::InputChannelAxis3D(const InputChannelId& inputChannelId, const InputDevice& inputDevice)
        : InputChannel(inputChannelId, inputDevice)
    {
    }

    float InputChannelAxis3D::GetValue() const
    {
        return m_axisData3D.m_values.GetLength();
    }

    float InputChannelAxis3D::GetDelta() const
    {
        return m_axisData3D.m_deltas.GetLength();
    }

    void InputChannelAxis3D::ResetState()
    {
        m_axisData3D = AxisData3D();
        InputChannel::ResetState();
    }

    void InputChannelAxis3D::SimulateRawInput3D(float rawValueX, float rawValueY, float rawValueZ)
    {
        ProcessRawInputEvent(VQ::Vector3(rawValueX, rawValueY, rawValueZ));
    }

    void InputChannelAxis3D::ProcessRawInputEvent(const VQ::Vector3& rawValues)
    {
        m_axisData3D.m_deltas = rawValues - m_axisData3D.m_values;
        m_axisData3D.m_values = rawValues;
        // One non-zero component of either sign is enough; all three must be exactly 0 to end the
        // channel.
        UpdateState(rawValues.GetX() != 0.0f || rawValues.GetY() != 0.0f || rawValues.GetZ() != 0.0f);
    }
} // namespace VqFramework
