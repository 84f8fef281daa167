#pragma once
// The base of every input device. A device owns its channels, answers the
// device request bus at its id, is ticked once per input update through that
// bus, and returns all its channels to idle when the application is
// constrained, so that no key stays down while input does not arrive.
//
// Concrete devices get their platform half from a factory registered through
// VQ::Interface; without one a device still exists, reports itself unsupported
// and not connected, and keeps its channels idle.

#include <VqFramework/Application/ApplicationAPI.h>
#include <VqFramework/Input/Buses/InputDeviceNotificationBus.h>
#include <VqFramework/Input/Buses/InputDeviceRequestBus.h>

#include <VqCore/RTTI/RTTI.h>

namespace VqFramework
{
    class InputDevice
        : public InputDeviceRequestBus::Handler
        , public ApplicationLifecycleEventBus::Handler
    {
    public:
        explicit InputDevice(const InputDeviceId& inputDeviceId);
        InputDevice(const InputDevice&) = delete;
        InputDevice& operator=(const InputDevice&) = delete;
        ~InputDevice() override;

        const InputDevice* GetInputDevice() const override { return this; }
        void GetInputDeviceIds(InputDeviceIdSet& o_deviceIds) const override;
        void GetInputDevicesById(InputDeviceByIdMap& o_devicesById) const override;
        void GetInputDevicesByIdWithAssignedLocalUserId(InputDeviceByIdMap& o_devicesById, VQ::u32 localUserId) const override;
        void GetInputChannelIds(InputChannelIdSet& o_channelIds) const override;
        void GetInputChannelsById(InputChannelByIdMap& o_channelsById) const override;
        void GetPhysicalKeyOrButtonText(const InputChannelId& inputChannelId, VQStd::string& o_keyOrButtonText) const override;

        VQ_RTTI(InputDevice, "{29F9FB6B-15CB-4DB4-9F36-DE7396B82F3D}")

        //! The device index unless the device knows better.
        virtual VQ::u32 GetAssignedLocalUserId() const { return m_inputDeviceId.GetIndex(); }
        virtual void PromptLocalUserSignIn() const {}
        virtual const InputChannelByIdMap& GetInputChannelsById() const = 0;
        virtual bool IsSupported() const = 0;
        virtual bool IsConnected() const = 0;

        void OnApplicationConstrained(Event lastEvent) override;

        const InputDeviceId& GetInputDeviceId() const { return m_inputDeviceId; }

        //! For channel events that do not come from a state change (commands, for example).
        void BroadcastInputChannelEvent(const InputChannel& inputChannel) const;
        void BroadcastInputTextEvent(const VQStd::string& textUTF8) const;
        void BroadcastInputDeviceConnectedEvent() const;
        void BroadcastInputDeviceDisconnectedEvent() const;

        //! Every active channel ends with an event; all end idle.
        void ResetInputChannelStates();

        static void Reflect(VQ::ReflectContext* context);

    private:
        //! Serves the bus's handlers in dispatch order, stopping once one of them destroyed the device.
        template<class Bus, class Call>
        void BroadcastWhileAlive(Call&& call) const;

        const InputDeviceId m_inputDeviceId;
        //! Set while a broadcast of the device is delivered; the destructor raises the flag it points at.
        mutable bool* m_destroyedDuringBroadcast = nullptr;
    };
} // namespace VqFramework
