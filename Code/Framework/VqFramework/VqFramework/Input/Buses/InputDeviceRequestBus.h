#pragma once
// Requests addressed to input devices by id. Addresses are kept in device-id
// order (index first, then name CRC), so a broadcast reaches the devices in that
// order; the collecting operations add to their argument and never clear it, so
// one broadcast gathers the answers of every device.

#include <VqFramework/Input/Channels/InputChannelId.h>
#include <VqFramework/Input/Devices/InputDeviceId.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VqFramework
{
    class InputChannel;
    class InputDevice;

    class InputDeviceRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ByOrderedId;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = InputDeviceId;
        //! Devices connect and disconnect from any thread. The lock is recursive so that a
        //! device may be created or destroyed from inside a dispatch on the same thread.
        using MutexType = std::recursive_mutex;

        using InputDeviceIdSet = VQStd::unordered_set<InputDeviceId>;
        using InputDeviceByIdMap = VQStd::unordered_map<InputDeviceId, const InputDevice*>;
        using InputChannelIdSet = VQStd::unordered_set<InputChannelId>;
        using InputChannelByIdMap = VQStd::unordered_map<InputChannelId, const InputChannel*>;

        //! The device at that id, or null.
        static const InputDevice* FindInputDevice(const InputDeviceId& deviceId);

        virtual ~InputDeviceRequests() = default;

        virtual const InputDevice* GetInputDevice() const = 0;
        virtual void GetInputDeviceIds(InputDeviceIdSet& o_deviceIds) const = 0;
        virtual void GetInputDevicesById(InputDeviceByIdMap& o_devicesById) const = 0;
        virtual void GetInputDevicesByIdWithAssignedLocalUserId(InputDeviceByIdMap& o_devicesById, VQ::u32 localUserId) const = 0;
        virtual void GetInputChannelIds(InputChannelIdSet& o_channelIds) const = 0;
        virtual void GetInputChannelsById(InputChannelByIdMap& o_channelsById) const = 0;
        //! The text printed on the physical key or button; left unchanged where unknown.
        virtual void GetPhysicalKeyOrButtonText(const InputChannelId& inputChannelId, VQStd::string& o_keyOrButtonText) const = 0;
        virtual void TickInputDevice() = 0;
    };

    using InputDeviceRequestBus = VQ::EBus<InputDeviceRequests>;
} // namespace VqFramework
