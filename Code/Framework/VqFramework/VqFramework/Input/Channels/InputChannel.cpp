#include <VqFramework/Input/Channels/InputChannel.h>

#include <VqFramework/Input/Devices/InputDevice.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VqFramework
{
    const InputChannel* InputChannelRequests::FindInputChannel(const InputChannelId& channelId, VQ::u32 deviceIndex)
    {
        const InputChannel* channel = nullptr;
        InputChannelRequestBus::EventResult(channel, BusIdType(channelId, deviceIndex), &InputChannelRequests::GetInputChannel);
        return channel;
    }

    VQ::Vector2 InputChannel::PositionData2D::ConvertToScreenSpaceCoordinates(float screenWidth, float screenHeight) const
    {
        return VQ::Vector2(m_normalizedPosition.GetX() * screenWidth, m_normalizedPosition.GetY() * screenHeight);
    }

    void InputChannel::PositionData2D::UpdateNormalizedPositionAndDelta(const VQ::Vector2& newNormalizedPosition)
    {
        m_normalizedPositionDelta = newNormalizedPosition - m_normalizedPosition;
        m_normalizedPosition = newNormalizedPosition;
    }

    InputChannel::Snapshot::Snapshot(const InputChannel& inputChannel)
        : m_channelId(inputChannel.GetInputChannelId())
        , m_deviceId(inputChannel.GetInputDevice().GetInputDeviceId())
        , m_state(inputChannel.GetState())
        , m_value(inputChannel.GetValue())
        , m_delta(inputChannel.GetDelta())
        , m_localUserId(inputChannel.GetInputDevice().GetAssignedLocalUserId())
    {
    }

    InputChannel::Snapshot::Snapshot(const InputChannelId& channelId, const InputDeviceId& deviceId, State state)
        : m_channelId(channelId)
        , m_deviceId(deviceId)
        , m_state(state)
        , m_value(state == State::Began || state == State::Updated ? 1.0f : 0.0f)
        , m_delta(state == State::Began ? 1.0f : (state == State::Ended ? -1.0f : 0.0f))
    {
    }

    InputChannel::Snapshot::Snapshot(const InputChannelId& channelId, const InputDeviceId& deviceId, State state, float value, float delta)
        : m_channelId(channelId)
        , m_deviceId(deviceId)
        , m_state(state)
        , m_value(value)
        , m_delta(delta)
    {
    }

    InputChannel::InputChannel(const InputChannelId& inputChannelId, const InputDevice& inputDevice)
        : m_inputChannelId(inputChannelId)
        , m_inputDevice(inputDevice)
        , m_address(inputChannelId, inputDevice.GetInputDeviceId().GetIndex())
    {
        // The address holds one channel: the first keeps it, and a later one with the same name and device index
        // waits for it instead of pushing it off the bus for good.
        std::vector<InputChannel*>& claimants = ClaimantsOf(m_address);
        claimants.push_back(this);
        if (claimants.size() == 1)
        {
            InputChannelRequestBus::Handler::BusConnect(m_address);
        }
    }

    InputChannel::~InputChannel()
    {
        if (bool* const destroyed = std::exchange(m_destroyedDuringEvent, nullptr))
        {
            *destroyed = true;
        }
        // Not through ResetState: the derived part is already gone.
        EndAndIdle();
        InputChannelRequestBus::Handler::BusDisconnect();
        std::vector<InputChannel*>& claimants = ClaimantsOf(m_address);
        const auto self = std::find(claimants.begin(), claimants.end(), this);
        const bool held = self == claimants.begin();
        if (self != claimants.end())
        {
            claimants.erase(self);
        }
        if (claimants.empty())
        {
            Claimants().erase(m_address);
        }
        else if (held)
        {
            // The next channel waiting at the address answers there now.
            claimants.front()->InputChannelRequestBus::Handler::BusConnect(m_address);
        }
    }

    std::unordered_map<InputChannelRequests::BusIdType, std::vector<InputChannel*>>& InputChannel::Claimants()
    {
        // Never destroyed: channels of static objects may leave after the end of main.
        static auto* const claimants = new std::unordered_map<InputChannelRequests::BusIdType, std::vector<InputChannel*>>();
        return *claimants;
    }

    std::vector<InputChannel*>& InputChannel::ClaimantsOf(const InputChannelRequests::BusIdType& address)
    {
        return Claimants()[address];
    }

    void InputChannel::ResetState()
    {
        EndAndIdle();
    }

    void InputChannel::EndAndIdle()
    {
        if (IsActive())
        {
            m_state = State::Ended;
            // A handler may destroy the channel, with its device, from inside its Ended event: nothing of it
            // is touched afterwards.
            if (!BroadcastState())
            {
                return;
            }
        }
        m_state = State::Idle;
    }

    bool InputChannel::BroadcastState()
    {
        bool hasBeenConsumed = false;
        // A handler may destroy the channel, with its device, from inside its event. The handlers after it are
        // then not handed the channel that is gone (its destructor has told them it ended), and an event further
        // out that was under way learns of it too.
        bool destroyed = false;
        bool* const outer = std::exchange(m_destroyedDuringEvent, &destroyed);
        // A broadcast, not a walk of the handlers: the bus's routers come first and may stop the event.
        InputChannelNotificationBus::Broadcast(
            [this, &hasBeenConsumed, &destroyed](InputChannelNotifications* handler)
            {
                if (!destroyed)
                {
                    handler->OnInputChannelEvent(*this, hasBeenConsumed);
                }
            });
        if (destroyed)
        {
            if (outer)
            {
                *outer = true;
            }
            return false;
        }
        m_destroyedDuringEvent = outer;
        return true;
    }

    bool InputChannel::UpdateState(bool isChannelActive)
    {
        const State before = m_state;
        switch (m_state)
        {
        case State::Idle:
            m_state = isChannelActive ? State::Began : State::Idle;
            break;
        case State::Began:
        case State::Updated:
            m_state = isChannelActive ? State::Updated : State::Ended;
            break;
        case State::Ended:
            m_state = isChannelActive ? State::Began : State::Idle;
            break;
        }
        // Decided before the event: a handler may reset the channel or destroy it with its device.
        const bool changed = m_state != before;
        // Idle stays silent and Ended falls to Idle silently; everything else is an event,
        // also every update of a held channel.
        if (m_state != State::Idle)
        {
            BroadcastState();
        }
        return changed;
    }
} // namespace VqFramework
