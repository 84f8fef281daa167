#pragma once
// Drains per-channel raw event queues into their channels, once per device tick.
// Every queued event of a channel goes through the channel's ProcessRawInputEvent,
// oldest first; a channel with an empty queue that is not idle yet is moved on
// with its own activity (so a held key sends Updated every tick); an entry lives
// until its channel is idle again. Events queued for a channel the device does
// not have are dropped with a warning.

#include <VqFramework/Input/Channels/InputChannelId.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/containers.h>

namespace VqFramework
{
    //! False when a listener destroyed the device during the drain: the caller then touches nothing of it either.
    template<class ChannelType, class RawEventType>
    bool ProcessRawInputEventQueues(VQStd::unordered_map<InputChannelId, VQStd::vector<RawEventType>>& rawEventQueuesById,
        const VQStd::unordered_map<InputChannelId, ChannelType*>& channelsById)
    {
        // Channel events reach listeners inside the drain, and the platform may queue more
        // meanwhile: the queues are taken whole first; what arrives during the drain is applied
        // by the next one, and the entries of channels not yet idle go back for it.
        VQStd::unordered_map<InputChannelId, VQStd::vector<RawEventType>> draining;
        draining.swap(rawEventQueuesById);
        for (auto entry = draining.begin(); entry != draining.end();)
        {
            const auto found = channelsById.find(entry->first);
            ChannelType* channel = found != channelsById.end() ? found->second : nullptr;
            if (!channel)
            {
                VQ_Warning("ProcessRawInputEventQueues", false, "Raw input event queued with unrecognized id: %s", entry->first.GetName());
                entry = draining.erase(entry);
                continue;
            }

            VQStd::vector<RawEventType>& queue = entry->second;
            if (queue.empty())
            {
                channel->UpdateState(channel->IsActive());
                if (Internal::DeviceGoneDuringTick())
                {
                    return false;
                }
            }
            else
            {
                for (const RawEventType& rawEvent : queue)
                {
                    // A listener of the event may destroy the device, with the channel and both maps.
                    channel->ProcessRawInputEvent(rawEvent);
                    if (Internal::DeviceGoneDuringTick())
                    {
                        return false;
                    }
                }
                queue.clear();
            }

            entry = channel->IsStateIdle() ? draining.erase(entry) : std::next(entry);
        }
        for (auto& [id, queue] : draining)
        {
            // An entry queued during the drain stays as it is; a drained one keeps its storage.
            rawEventQueuesById.try_emplace(id, std::move(queue));
        }
        return true;
    }
} // namespace VqFramework
