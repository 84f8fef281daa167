#pragma once
// Channels that are either pressed or not (keys, buttons): value 1 while active,
// delta +1 when they begin and -1 when they end. The variants carry a position
// of their own, a position shared by all channels of a device (the mouse), or
// the modifier-key states shared by all keys of a keyboard.

#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Input/Channels/ModifierKeyStates.h>

#include <VqCore/std/containers.h>

namespace VqFramework
{
    class InputChannelDigital : public InputChannel
    {
    public:
        VQ_RTTI(InputChannelDigital, "{07BD463B-0E1C-47B5-849D-3C09F9D1B468}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelDigital, VQ::SystemAllocator)

        InputChannelDigital(const InputChannelId& inputChannelId, const InputDevice& inputDevice);

        float GetValue() const override;
        float GetDelta() const override;
        //! Any value but 0 presses (a NaN too).
        void SimulateRawInput(float rawValue) override;

        void ProcessRawInputEvent(bool rawValue);
    };

    class InputChannelDigitalWithPosition2D : public InputChannelDigital
    {
    public:
        VQ_RTTI(InputChannelDigitalWithPosition2D, "{5D3EC355-D359-47B7-9984-5B19D68FEC06}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelDigitalWithPosition2D, VQ::SystemAllocator)

        struct RawInputEvent
        {
            float m_normalizedX = 0.0f;
            float m_normalizedY = 0.0f;
            bool m_digitalValue = false;
        };

        InputChannelDigitalWithPosition2D(const InputChannelId& inputChannelId, const InputDevice& inputDevice);

        const CustomData* GetCustomData() const override { return &m_positionData; }
        void ResetState() override;
        void SimulateRawInputWithPosition2D(float rawValue, float normalizedX, float normalizedY) override;

        void ProcessRawInputEvent(const RawInputEvent& rawValues);

    private:
        PositionData2D m_positionData;
    };

    class InputChannelDigitalWithSharedPosition2D : public InputChannelDigital
    {
    public:
        VQ_RTTI(InputChannelDigitalWithSharedPosition2D, "{EFCEC2F4-A81F-4218-A878-1D7676FB1FC6}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelDigitalWithSharedPosition2D, VQ::SystemAllocator)

        InputChannelDigitalWithSharedPosition2D(
            const InputChannelId& inputChannelId, const InputDevice& inputDevice, const VQStd::shared_ptr<InputChannel::PositionData2D>& sharedPositionData);

        const CustomData* GetCustomData() const override { return m_sharedPositionData.get(); }

    private:
        VQStd::shared_ptr<InputChannel::PositionData2D> m_sharedPositionData;
    };

    class InputChannelDigitalWithSharedModifierKeyStates : public InputChannelDigital
    {
    public:
        VQ_RTTI(InputChannelDigitalWithSharedModifierKeyStates, "{DAA5C9F4-B833-4F3D-AED5-B8B87BB8FF72}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelDigitalWithSharedModifierKeyStates, VQ::SystemAllocator)

        InputChannelDigitalWithSharedModifierKeyStates(const InputChannelId& inputChannelId, const InputDevice& inputDevice,
            VQStd::shared_ptr<ModifierKeyStates>& sharedModifierKeyStates, ModifierKeyMask modifierKeyMask);

        const CustomData* GetCustomData() const override { return m_sharedModifierKeyStates.get(); }
        //! Clears this key's modifier bit, even when the key was idle.
        void ResetState() override;

        //! The modifier bit is set or cleared before the state moves, so the event already sees it.
        void ProcessRawInputEvent(bool rawValue);

    private:
        VQStd::shared_ptr<ModifierKeyStates> m_sharedModifierKeyStates;
        ModifierKeyMask m_modifierKeyMask = ModifierKeyMask::None;
    };
} // namespace VqFramework
