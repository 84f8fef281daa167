#pragma once
// Channels of one, two or three axes (triggers, thumb sticks, accelerometers).
// The 2-D and 3-D axes read out the length of their values and of the change
// by the last update; a 2-D axis stays active while its values before the dead
// zone are not 0, so a stick held inside its dead zone reads 0 but is held.

#include <VqFramework/Input/Channels/InputChannelAnalog.h>

#include <VqCore/Math/Vector3.h>

namespace VqFramework
{
    //! The analog channel under a type of its own.
    class InputChannelAxis1D : public InputChannelAnalog
    {
    public:
        VQ_RTTI(InputChannelAxis1D, "{D869AE1C-0409-4811-A9AD-27CD11C7075A}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelAxis1D, VQ::SystemAllocator)

        using InputChannelAnalog::InputChannelAnalog;
    };

    class InputChannelAxis2D : public InputChannel
    {
    public:
        VQ_RTTI(InputChannelAxis2D, "{03432ABA-C019-401A-B652-C56272FA4667}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelAxis2D, VQ::SystemAllocator)

        class AxisData2D : public CustomData
        {
        public:
            VQ_RTTI(AxisData2D, "{AA0FF4D4-ED98-4AEE-A3AB-B442287E2B7B}", CustomData)
            VQ_CLASS_ALLOCATOR(AxisData2D, VQ::SystemAllocator)

            VQ::Vector2 m_values = VQ::Vector2(0.0f, 0.0f);
            VQ::Vector2 m_deltas = VQ::Vector2(0.0f, 0.0f);
            VQ::Vector2 m_preDeadZoneValues = VQ::Vector2(0.0f, 0.0f);
        };

        InputChannelAxis2D(const InputChannelId& inputChannelId, const InputDevice& inputDevice);

        float GetValue() const override;
        float GetDelta() const override;
        const CustomData* GetCustomData() const override { return &m_axisData2D; }
        void ResetState() override;
        void SimulateRawInput2D(float rawValueX, float rawValueY) override;

        //! Without pre-dead-zone values the values themselves decide the activity.
        void ProcessRawInputEvent(const VQ::Vector2& rawValues, const VQ::Vector2* rawValuesPreDeadZone = nullptr);

    private:
        AxisData2D m_axisData2D;
    };

    class InputChannelAxis3D : public InputChannel
    {
    public:
        VQ_RTTI(InputChannelAxis3D, "{40CE7BF6-12C3-4B88-AEB7-B3D63E686650}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelAxis3D, VQ::SystemAllocator)

        class AxisData3D : public CustomData
        {
        public:
            VQ_RTTI(AxisData3D, "{ABD4447B-34C6-4D17-B4E8-5B62209C14EA}", CustomData)
            VQ_CLASS_ALLOCATOR(AxisData3D, VQ::SystemAllocator)

            VQ::Vector3 m_values = VQ::Vector3(0.0f, 0.0f, 0.0f);
            VQ::Vector3 m_deltas = VQ::Vector3(0.0f, 0.0f, 0.0f);
        };

        InputChannelAxis3D(const InputChannelId& inputChannelId, const InputDevice& inputDevice);

        float GetValue() const override;
        float GetDelta() const override;
        const CustomData* GetCustomData() const override { return &m_axisData3D; }
        void ResetState() override;
        void SimulateRawInput3D(float rawValueX, float rawValueY, float rawValueZ) override;

        void ProcessRawInputEvent(const VQ::Vector3& rawValues);

    private:
        AxisData3D m_axisData3D;
    };
} // namespace VqFramework
