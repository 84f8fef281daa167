#pragma once
// A channel with a float value (a trigger, a pressure): active while the value
// is not 0 (a NaN counts as active); the delta is the change by the last update.

#include <VqFramework/Input/Channels/InputChannel.h>

namespace VqFramework
{
    class InputChannelAnalog : public InputChannel
    {
    public:
        VQ_RTTI(InputChannelAnalog, "{C3E76C92-0D00-45F1-AF03-EFF3F1910A0D}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelAnalog, VQ::SystemAllocator)

        InputChannelAnalog(const InputChannelId& inputChannelId, const InputDevice& inputDevice);

        float GetValue() const override { return m_value; }
        float GetDelta() const override { return m_delta; }
        //! Value and delta go to 0 first, so an Ended event carries zeros.
        void ResetState() override;
        void SimulateRawInput(float rawValue) override { ProcessRawInputEvent(rawValue); }

        void ProcessRawInputEvent(float rawValue);

    private:
        float m_value = 0.0f;
        float m_delta = 0.0f;
    };

    //! An analog channel with a normalised position of its own (a touch).
    class InputChannelAnalogWithPosition2D : public InputChannelAnalog
    {
    public:
        VQ_RTTI(InputChannelAnalogWithPosition2D, "{2C07314B-3294-41F8-9F14-FD5FE4048283}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelAnalogWithPosition2D, VQ::SystemAllocator)

        struct RawInputEvent
        {
            RawInputEvent(float normalizedX, float normalizedY, float analogValue)
                : m_normalizedX(normalizedX)
                , m_normalizedY(normalizedY)
                , m_analogValue(analogValue)
            {
            }
            virtual ~RawInputEvent() = default;

            float m_normalizedX = 0.0f;
            float m_normalizedY = 0.0f;
            float m_analogValue = 0.0f;
        };

        InputChannelAnalogWithPosition2D(const InputChannelId& inputChannelId, const InputDevice& inputDevice);

        const CustomData* GetCustomData() const override { return &m_positionData; }
        void ResetState() override;
        void SimulateRawInputWithPosition2D(float rawValue, float normalizedX, float normalizedY) override;

        void ProcessRawInputEvent(const RawInputEvent& rawValues);

    private:
        PositionData2D m_positionData;
    };
} // namespace VqFramework
