#pragma once
// A channel of orientation (a device's attitude). Active while the orientation
// differs from the identity by 0.001 or more in some component; the delta is
// the rotation from the previous orientation to the new one.

#include <VqFramework/Input/Channels/InputChannel.h>

#include <VqCore/Math/Quaternion.h>

namespace VqFramework
{
    class InputChannelQuaternion : public InputChannel
    {
    public:
        VQ_RTTI(InputChannelQuaternion, "{91E34916-F7C8-46AD-A239-DB9DC24C237A}", InputChannel)
        VQ_CLASS_ALLOCATOR(InputChannelQuaternion, VQ::SystemAllocator)

        class QuaternionData : public CustomData
        {
        public:
            VQ_RTTI(QuaternionData, "{D1B11964-0ABB-4539-ACB2-7156B6CDEB90}", CustomData)
            VQ_CLASS_ALLOCATOR(QuaternionData, VQ::SystemAllocator)

            VQ::Quaternion m_value = VQ::Quaternion::CreateIdentity();
            VQ::Quaternion m_delta = VQ::Quaternion::CreateIdentity();
        };

        InputChannelQuaternion(const InputChannelId& inputChannelId, const InputDevice& inputDevice);

        const CustomData* GetCustomData() const override { return &m_quaternionData; }
        void ResetState() override;

        void ProcessRawInputEvent(const VQ::Quaternion& rawValue);

    private:
        QuaternionData m_quaternionData;
    };
} // namespace VqFramework
