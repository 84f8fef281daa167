#pragma once
// Requests addressed to one channel of one device: find it, reset it, or feed it
// simulated raw input as if its device had produced it. The address holds the
// channel id and the device index, not the device name.

#include <VqFramework/Input/Channels/InputChannelId.h>
#include <VqFramework/Input/Devices/InputDeviceId.h>

#include <VqCore/EBus/EBus.h>

namespace VqFramework
{
    class InputChannel;

    class InputChannelRequests : public VQ::EBusTraits
    {
    public:
        class BusIdType
        {
        public:
            VQ_TYPE_INFO(BusIdType, "{FA0B740B-8917-4260-B402-05444C985AB5}")

            BusIdType() = default;
            BusIdType(const InputChannelId& channelId, VQ::u32 deviceIndex)
                : m_channelId(channelId)
                , m_deviceIndex(deviceIndex)
            {
            }
            //! The script forms.
            explicit BusIdType(const char* channelName, VQ::u32 deviceIndex = 0)
                : m_channelId(channelName)
                , m_deviceIndex(deviceIndex)
            {
            }

            bool operator==(const BusIdType& other) const { return m_channelId == other.m_channelId && m_deviceIndex == other.m_deviceIndex; }
            bool operator!=(const BusIdType& other) const { return !(*this == other); }

            static void Reflect(VQ::ReflectContext* context);

            InputChannelId m_channelId;
            VQ::u32 m_deviceIndex = 0;
        };

        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        //! The channel at (channelId, deviceIndex), or null.
        static const InputChannel* FindInputChannel(const InputChannelId& channelId, VQ::u32 deviceIndex = 0);

        virtual ~InputChannelRequests() = default;

        virtual const InputChannel* GetInputChannel() const = 0;
        //! An active channel ends (with an event); every channel becomes idle.
        virtual void ResetState() = 0;
        virtual void SimulateRawInput(float rawValue) { VQ_UNUSED(rawValue); }
        virtual void SimulateRawInput2D(float rawValueX, float rawValueY)
        {
            VQ_UNUSED(rawValueX);
            VQ_UNUSED(rawValueY);
        }
        virtual void SimulateRawInput3D(float rawValueX, float rawValueY, float rawValueZ)
        {
            VQ_UNUSED(rawValueX);
            VQ_UNUSED(rawValueY);
            VQ_UNUSED(rawValueZ);
        }
        virtual void SimulateRawInputWithPosition2D(float rawValue, float normalizedX, float normalizedY)
        {
            VQ_UNUSED(rawValue);
            VQ_UNUSED(normalizedX);
            VQ_UNUSED(normalizedY);
        }
    };

    using InputChannelRequestBus = VQ::EBus<InputChannelRequests>;
} // namespace VqFramework

template<>
struct std::hash<VqFramework::InputChannelRequests::BusIdType>
{
    std::size_t operator()(const VqFramework::InputChannelRequests::BusIdType& id) const
    {
        return VqFramework::Internal::HashNameAndIndex(id.m_channelId.GetNameCrc32(), id.m_deviceIndex);
    }
};
