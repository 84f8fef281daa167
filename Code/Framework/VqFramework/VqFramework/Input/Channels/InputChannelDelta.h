#pragma once
// Channels of movement by updates (mouse movement, the wheel): the value is the
// raw value of the last update, not a sum. A movement that stops must be
// followed by a raw 0 for the channel to end.

#include <VqFramework/Input/Channels/InputChannel.h>

#include <VqCore/std/containers.h>

namespace VqFramework
{
    class InputChannelDelta : public InputChannel
    {
    public:
        VQ_RTTI(InputChannelDelta, "{3AE8E55C-08E2-4258-B42E-3C3B6304B5D2}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelDelta, VQ::SystemAllocator)

        InputChannelDelta(const InputChannelId& inputChannelId, const InputDevice& inputDevice);

        float GetValue() const override { return m_delta; }
        float GetDelta() const override { return m_delta; }
        void ResetState() override;
        void SimulateRawInput(float rawValue) override { ProcessRawInputEvent(rawValue); }

        void ProcessRawInputEvent(float rawValue);

    private:
        float m_delta = 0.0f;
    };

    class InputChannelDeltaWithSharedPosition2D : public InputChannelDelta
    {
    public:
        VQ_RTTI(InputChannelDeltaWithSharedPosition2D, "{F7EC8D6F-DC27-4CDF-80F4-EFA7DCC33837}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelDeltaWithSharedPosition2D, VQ::SystemAllocator)

        InputChannelDeltaWithSharedPosition2D(
            const InputChannelId& inputChannelId, const InputDevice& inputDevice, const VQStd::shared_ptr<InputChannel::PositionData2D>& sharedPositionData);

        const CustomData* GetCustomData() const override { return m_sharedPositionData.get(); }

    private:
        VQStd::shared_ptr<InputChannel::PositionData2D> m_sharedPositionData;
    };
} // namespace VqFramework
