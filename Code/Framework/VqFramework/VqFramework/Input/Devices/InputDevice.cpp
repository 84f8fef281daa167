#include <VqFramework/Input/Devices/InputDevice.h>

#include <VqFramework/Input/Channels/InputChannel.h>

namespace VqFramework
{
    const InputDevice* InputDeviceRequests::FindInputDevice(const InputDeviceId& deviceId)
    {
        const InputDevice* device = nullptr;
        InputDeviceRequestBus::EventResult(device, deviceId, &InputDeviceRequests::GetInputDevice);
        return device;
    }

    InputDevice::InputDevice(const InputDeviceId& inputDeviceId)
        : m_inputDeviceId(inputDeviceId)
    {
        InputDeviceRequestBus::Handler::BusConnect(m_inputDeviceId);
        ApplicationLifecycleEventBus::Handler::BusConnect();
    }

    InputDevice::~InputDevice()
    {
        ApplicationLifecycleEventBus::Handler::BusDisconnect();
        InputDeviceRequestBus::Handler::BusDisconnect(m_inputDeviceId);
    }

    void InputDevice::GetInputDeviceIds(InputDeviceIdSet& o_deviceIds) const
    {
        o_deviceIds.insert(m_inputDeviceId);
    }

    void InputDevice::GetInputDevicesById(InputDeviceByIdMap& o_devicesById) const
    {
        o_devicesById[m_inputDeviceId] = this;
    }

    void InputDevice::GetInputDevicesByIdWithAssignedLocalUserId(InputDeviceByIdMap& o_devicesById, VQ::u32 localUserId) const
    {
        if (GetAssignedLocalUserId() == localUserId)
        {
            o_devicesById[m_inputDeviceId] = this;
        }
    }

    void InputDevice::GetInputChannelIds(InputChannelIdSet& o_channelIds) const
    {
        for (const auto& entry : GetInputChannelsById())
        {
            o_channelIds.insert(entry.first);
        }
    }

    void InputDevice::GetInputChannelsById(InputChannelByIdMap& o_channelsById) const
    {
        for (const auto& entry : GetInputChannelsById())
        {
            o_channelsById[entry.first] = entry.second;
        }
    }

    void InputDevice::GetPhysicalKeyOrButtonText(const InputChannelId&, VQStd::string&) const
    {
    }

    void InputDevice::OnApplicationConstrained(Event)
    {
        ResetInputChannelStates();
    }

    void InputDevice::BroadcastInputChannelEvent(const InputChannel& inputChannel) const
    {
        bool hasBeenConsumed = false;
        InputChannelNotificationBus::Broadcast(&InputChannelNotifications::OnInputChannelEvent, inputChannel, hasBeenConsumed);
    }

    void InputDevice::BroadcastInputTextEvent(const VQStd::string& textUTF8) const
    {
        bool hasBeenConsumed = false;
        InputTextNotificationBus::Broadcast(&InputTextNotifications::OnInputTextEvent, textUTF8, hasBeenConsumed);
    }

    void InputDevice::BroadcastInputDeviceConnectedEvent() const
    {
        InputDeviceNotificationBus::Broadcast(&InputDeviceNotifications::OnInputDeviceConnectedEvent, *this);
    }

    void InputDevice::BroadcastInputDeviceDisconnectedEvent() const
    {
        InputDeviceNotificationBus::Broadcast(&InputDeviceNotifications::OnInputDeviceDisconnectedEvent, *this);
    }

    void InputDevice::ResetInputChannelStates()
    {
        // A reset sends an Ended event whose listener may change the channels (an input
        // context's mappings): the walk goes over the ids held when it began.
        VQStd::vector<InputChannelId> channelIds;
        channelIds.reserve(GetInputChannelsById().size());
        for (const auto& entry : GetInputChannelsById())
        {
            channelIds.push_back(entry.first);
        }
        // The same listener may let the device itself go: nothing of it is read once the resets begin.
        const VQ::u32 deviceIndex = m_inputDeviceId.GetIndex();
        for (const InputChannelId& channelId : channelIds)
        {
            InputChannelRequestBus::Event(InputChannelRequests::BusIdType(channelId, deviceIndex), &InputChannelRequests::ResetState);
        }
    }
} // namespace VqFramework
