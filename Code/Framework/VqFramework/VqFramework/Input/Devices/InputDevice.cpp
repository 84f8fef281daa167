#include <VqFramework/Input/Devices/InputDevice.h>

#include <VqFramework/Input/Channels/InputChannel.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace VqFramework
{
    const InputDevice* InputDeviceRequests::FindInputDevice(const InputDeviceId& deviceId)
    {
        const InputDevice* device = nullptr;
        InputDeviceRequestBus::EventResult(device, deviceId, &InputDeviceRequests::GetInputDevice);
        return device;
    }

    namespace
    {
        //! Every device in creation order. Devices may share an id (scripts build theirs at the id of the
        //! system's own), and a device's request address holds one handler: the first device at an id keeps
        //! it, a later one waits for it instead of pushing the first off the address for good.
        std::vector<InputDevice*>& DeviceClaimants()
        {
            // Never destroyed: devices of static objects may leave after the end of main.
            static auto* const claimants = new std::vector<InputDevice*>();
            return *claimants;
        }

        std::vector<InputDevice*>::iterator FindDeviceClaimant(const InputDeviceId& id)
        {
            std::vector<InputDevice*>& claimants = DeviceClaimants();
            return std::find_if(claimants.begin(), claimants.end(), [&id](const InputDevice* device) { return device->GetInputDeviceId() == id; });
        }
    } // namespace

    InputDevice::InputDevice(const InputDeviceId& inputDeviceId)
        : m_inputDeviceId(inputDeviceId)
    {
        const bool addressFree = FindDeviceClaimant(m_inputDeviceId) == DeviceClaimants().end();
        DeviceClaimants().push_back(this);
        if (addressFree)
        {
            InputDeviceRequestBus::Handler::BusConnect(m_inputDeviceId);
        }
        ApplicationLifecycleEventBus::Handler::BusConnect();
    }

    InputDevice::~InputDevice()
    {
        if (bool* const destroyed = std::exchange(m_destroyedDuringBroadcast, nullptr))
        {
            *destroyed = true;
        }
        ApplicationLifecycleEventBus::Handler::BusDisconnect();
        const bool held = InputDeviceRequestBus::Handler::BusIsConnected();
        InputDeviceRequestBus::Handler::BusDisconnect(m_inputDeviceId);
        std::vector<InputDevice*>& claimants = DeviceClaimants();
        claimants.erase(std::remove(claimants.begin(), claimants.end(), this), claimants.end());
        if (held)
        {
            // The device that has waited longest at the id answers there now.
            const auto next = FindDeviceClaimant(m_inputDeviceId);
            if (next != claimants.end())
            {
                (*next)->InputDeviceRequestBus::Handler::BusConnect(m_inputDeviceId);
            }
        }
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

    template<class Bus, class Call>
    void InputDevice::BroadcastWhileAlive(Call&& call) const
    {
        // A handler may destroy the device, and its channels with it, from inside: the handlers after it are not
        // handed what is gone, and a broadcast further out that was under way learns of it too.
        bool destroyed = false;
        bool* const outer = std::exchange(m_destroyedDuringBroadcast, &destroyed);
        Bus::EnumerateHandlers(
            [&call, &destroyed](typename Bus::InterfaceType* handler)
            {
                call(*handler);
                return !destroyed;
            });
        if (destroyed)
        {
            if (outer)
            {
                *outer = true;
            }
            return;
        }
        m_destroyedDuringBroadcast = outer;
    }

    void InputDevice::BroadcastInputChannelEvent(const InputChannel& inputChannel) const
    {
        bool hasBeenConsumed = false;
        BroadcastWhileAlive<InputChannelNotificationBus>(
            [&inputChannel, &hasBeenConsumed](InputChannelNotifications& handler) { handler.OnInputChannelEvent(inputChannel, hasBeenConsumed); });
    }

    void InputDevice::BroadcastInputTextEvent(const VQStd::string& textUTF8) const
    {
        bool hasBeenConsumed = false;
        InputTextNotificationBus::Broadcast(&InputTextNotifications::OnInputTextEvent, textUTF8, hasBeenConsumed);
    }

    void InputDevice::BroadcastInputDeviceConnectedEvent() const
    {
        BroadcastWhileAlive<InputDeviceNotificationBus>([this](InputDeviceNotifications& handler) { handler.OnInputDeviceConnectedEvent(*this); });
    }

    void InputDevice::BroadcastInputDeviceDisconnectedEvent() const
    {
        BroadcastWhileAlive<InputDeviceNotificationBus>([this](InputDeviceNotifications& handler) { handler.OnInputDeviceDisconnectedEvent(*this); });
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
