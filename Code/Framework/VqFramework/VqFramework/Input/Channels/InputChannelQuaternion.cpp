/*
 * Keeps the latest orientation together with the rotation that led to it from the one before, and
 * derives the activity from the raw value alone. A reset puts both back to the identity, so the
 * first update after it yields a delta equal to the raw value.
 */
#include <VqFramework/Input/Channels/InputChannelQuaternion.h>

#include <cmath>

namespace VqFramework
{
    InputChannelQuaternion::InputChannelQuaternion(const InputChannelId& inputChannelId, const InputDevice& inputDevice)
        : InputChannel(inputChannelId, inputDevice)
    {
    }

    void InputChannelQuaternion::ResetState()
    {
        m_quaternionData = QuaternionData();
        InputChannel::ResetState();
    }

    void InputChannelQuaternion::ProcessRawInputEvent(const VQ::Quaternion& rawValue)
    {
        // The Hamilton product conjugate(old) x new, written out so that no normalisation creeps in.
        const VQ::Quaternion c = m_quaternionData.m_value.GetConjugate();
        const VQ::Quaternion& r = rawValue;
        m_quaternionData.m_delta = VQ::Quaternion(c.GetW() * r.GetX() + c.GetX() * r.GetW() + c.GetY() * r.GetZ() - c.GetZ() * r.GetY(),
            c.GetW() * r.GetY() - c.GetX() * r.GetZ() + c.GetY() * r.GetW() + c.GetZ() * r.GetX(),
            c.GetW() * r.GetZ() + c.GetX() * r.GetY() - c.GetY() * r.GetX() + c.GetZ() * r.GetW(),
            c.GetW() * r.GetW() - c.GetX() * r.GetX() - c.GetY() * r.GetY() - c.GetZ() * r.GetZ());
        // Overwritten only after the delta is computed, since the delta needs the previous
        // orientation, and before UpdateState, so that a listener reads both new.
        m_quaternionData.m_value = rawValue;

        const float identity[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
        const float raw[4] = { r.GetX(), r.GetY(), r.GetZ(), r.GetW() };
        bool active = false;
        // One component is enough: (0, 0, 0.002, 1) is active, (0, 0, 0.0005, 1) is not.
        for (int i = 0; i < 4; ++i)
        {
            // Written so that a NaN counts as a difference.
            active = active || !(std::fabs(identity[i] - raw[i]) < 0.001f);
        }
        UpdateState(active);
    }
} // namespace VqFramework
