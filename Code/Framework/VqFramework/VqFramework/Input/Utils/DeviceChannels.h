#pragma once
// Creating and deleting the channels a device owns: each channel goes into the
// device's map of its kind and into its map of all channels, and raw values
// reach a channel of a kind only when its id is in that kind's map.

#include <VqFramework/Input/Channels/InputChannelId.h>
#include <VqFramework/Input/Devices/InputDevice.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>

#include <VqCore/std/containers.h>

namespace VqFramework::Internal
{
    template<class ChannelType, class Ids>
    void CreateChannels(InputDevice& device, const Ids& ids, VQStd::unordered_map<InputChannelId, ChannelType*>& channelsOfKind,
        InputDevice::InputChannelByIdMap& allChannels)
    {
        for (const InputChannelId& id : ids)
        {
            auto* channel = new ChannelType(id, device);
            channelsOfKind[id] = channel;
            allChannels[id] = channel;
        }
    }

    template<class ChannelType>
    void DeleteChannels(VQStd::unordered_map<InputChannelId, ChannelType*>& channelsOfKind)
    {
        for (auto& entry : channelsOfKind)
        {
            delete entry.second;
        }
        channelsOfKind.clear();
    }

    //! Hands the raw value to the channel of that id when it is of this kind; ignores it otherwise. False when a
    //! listener of the channel's event destroyed the device inside its tick: the caller touches nothing of it then.
    template<class ChannelType, class... RawValues>
    bool ProcessRawInputOfKind(
        const VQStd::unordered_map<InputChannelId, ChannelType*>& channelsOfKind, const InputChannelId& id, const RawValues&... rawValues)
    {
        const auto found = channelsOfKind.find(id);
        if (found != channelsOfKind.end() && found->second)
        {
            found->second->ProcessRawInputEvent(rawValues...);
        }
        return !DeviceGoneDuringTick();
    }
} // namespace VqFramework::Internal
