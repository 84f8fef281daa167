#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>

#include <VqFramework/Input/Utils/ProcessRawInputEventQueues.h>
#include <VqFramework/Input/Utils/ReflectDeviceConstants.h>


#include <limits>
#include <utility>

namespace VqFramework
{
    InputDeviceMouse::InputDeviceMouse(const InputDeviceId& inputDeviceId, ImplementationFactory* implementationFactory)
        : InputDevice(inputDeviceId)
        , m_cursorPositionData(VQStd::make_shared<InputChannel::PositionData2D>())
        , m_implementationRequestHandler(*this)
    {
        for (const InputChannelId& channelId : Button::All)
        {
            auto* channel = new InputChannelDigitalWithSharedPosition2D(channelId, *this, m_cursorPositionData);
            m_allChannelsById[channelId] = channel;
            m_buttonChannelsById[channelId] = channel;
        }
        for (const InputChannelId& channelId : Movement::All)
        {
            auto* channel = new InputChannelDeltaWithSharedPosition2D(channelId, *this, m_cursorPositionData);
            m_allChannelsById[channelId] = channel;
            m_movementChannelsById[channelId] = channel;
        }
        m_cursorPositionChannel = new InputChannelDeltaWithSharedPosition2D(SystemCursorPosition, *this, m_cursorPositionData);
        m_allChannelsById[SystemCursorPosition] = m_cursorPositionChannel;

        if (implementationFactory)
        {
            m_implementation = implementationFactory->Create(*this);
        }
        InputSystemCursorRequestBus::Handler::BusConnect(GetInputDeviceId());
    }

    InputDeviceMouse::~InputDeviceMouse()
    {
        // Destroyed by a listener of its own tick: that tick stops where it is.
        Internal::MarkDeviceGone(m_tickingImplementation);
        InputSystemCursorRequestBus::Handler::BusDisconnect(GetInputDeviceId());
        m_implementation.reset();
        // Unlisted first: a held channel sends its Ended event as it is destroyed, and a listener may walk
        // the device's channels then.
        m_allChannelsById.clear();
        delete m_cursorPositionChannel;
        for (auto& entry : m_movementChannelsById)
        {
            delete entry.second;
        }
        for (auto& entry : m_buttonChannelsById)
        {
            delete entry.second;
        }
    }

    void InputDeviceMouse::TickInputDevice()
    {
        Internal::TickImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation);
    }

    void InputDeviceMouse::SetSystemCursorState(SystemCursorState systemCursorState)
    {
        if (m_implementation)
        {
            m_implementation->SetSystemCursorState(systemCursorState);
        }
    }

    SystemCursorState InputDeviceMouse::GetSystemCursorState() const
    {
        return m_implementation ? m_implementation->GetSystemCursorState() : SystemCursorState::Unknown;
    }

    void InputDeviceMouse::SetSystemCursorPositionNormalized(VQ::Vector2 positionNormalized)
    {
        if (m_implementation)
        {
            m_implementation->SetSystemCursorPositionNormalized(positionNormalized);
        }
    }

    VQ::Vector2 InputDeviceMouse::GetSystemCursorPositionNormalized() const
    {
        return m_implementation ? m_implementation->GetSystemCursorPositionNormalized() : VQ::Vector2(0.0f, 0.0f);
    }

    void InputDeviceMouse::SetRawMovementSampleRate(VQ::u32 sampleRateHertz)
    {
        if (m_implementation)
        {
            m_implementation->SetRawMovementSampleRate(sampleRateHertz);
        }
    }

    void InputDeviceMouse::SetCaptureCursor(bool captureCursor)
    {
        if (m_implementation)
        {
            m_implementation->SetCaptureCursor(captureCursor);
        }
    }

    InputDeviceMouse::Implementation::Implementation(InputDeviceMouse& inputDevice)
        : m_inputDevice(inputDevice)
    {
        const Clock::time_point now = Clock::now();
        for (Clock::time_point& time : m_timeOfLastRawMovementSample)
        {
            time = now;
        }
    }

    void InputDeviceMouse::Implementation::SetRawMovementSampleRate(VQ::u32 sampleRateHertz)
    {
        m_rawMovementSampleInterval = sampleRateHertz ? 1000000 / sampleRateHertz : std::numeric_limits<VQ::u32>::max();
    }

    void InputDeviceMouse::Implementation::QueueRawButtonEvent(const InputChannelId& inputChannelId, bool rawButtonState)
    {
        m_rawButtonEventQueuesById[inputChannelId].push_back(rawButtonState);
    }

    void InputDeviceMouse::Implementation::QueueRawMovementEvent(const InputChannelId& inputChannelId, float rawMovementDelta)
    {
        QueueRawMovementEvent(inputChannelId, rawMovementDelta, Clock::now());
    }

    void InputDeviceMouse::Implementation::QueueRawMovementEvent(const InputChannelId& inputChannelId, float rawMovementDelta, Clock::time_point now)
    {
        Clock::time_point* lastSample = nullptr;
        for (std::size_t axis = 0; axis < Movement::All.size(); ++axis)
        {
            if (Movement::All[axis] == inputChannelId)
            {
                lastSample = &m_timeOfLastRawMovementSample[axis];
            }
        }
        // The interval is in microseconds: 16666 at 60 Hz is one sixtieth of a second.
        const VQ::s64 elapsed = lastSample ? std::chrono::duration_cast<std::chrono::microseconds>(now - *lastSample).count() : 0;

        VQStd::vector<float>& queue = m_rawMovementEventQueuesById[inputChannelId];
        if (queue.empty() || elapsed > m_rawMovementSampleInterval)
        {
            queue.push_back(rawMovementDelta);
        }
        else
        {
            queue.back() += rawMovementDelta;
        }
        if (lastSample)
        {
            *lastSample = now;
        }
    }

    void InputDeviceMouse::Implementation::ProcessRawEventQueues()
    {
        InputChannel::PositionData2D& position = *m_inputDevice.m_cursorPositionData;
        position.UpdateNormalizedPositionAndDelta(GetSystemCursorPositionNormalized());

        // A movement channel that moved last tick gets a zero this tick, so that it ends.
        for (const InputChannelId& channelId : Movement::All)
        {
            VQStd::vector<float>& queue = m_rawMovementEventQueuesById[channelId];
            if (!m_inputDevice.m_movementChannelsById.at(channelId)->IsStateIdle() && queue.empty())
            {
                queue.push_back(0.0f);
            }
        }

        if (!ProcessRawInputEventQueues(m_rawButtonEventQueuesById, m_inputDevice.m_buttonChannelsById) ||
            !ProcessRawInputEventQueues(m_rawMovementEventQueuesById, m_inputDevice.m_movementChannelsById))
        {
            return;
        }

        m_inputDevice.m_cursorPositionChannel->ProcessRawInputEvent(position.m_normalizedPositionDelta.GetLength());
    }

    void InputDeviceMouse::Implementation::ResetInputChannelStates()
    {
        m_inputDevice.ResetInputChannelStates();
    }

    namespace
    {
        //! The cursor channel is not shown to scripts.
        constexpr std::array<InputChannelId, 8> s_scriptChannels{ { InputDeviceMouse::Button::Left, InputDeviceMouse::Button::Right,
            InputDeviceMouse::Button::Middle, InputDeviceMouse::Button::Other1, InputDeviceMouse::Button::Other2, InputDeviceMouse::Movement::X,
            InputDeviceMouse::Movement::Y, InputDeviceMouse::Movement::Z } };

    } // namespace

    void InputDeviceMouse::Reflect(VQ::ReflectContext* context)
    {
        Internal::ReflectDeviceConstants<InputDeviceMouse, Id, s_scriptChannels>(context, "InputDeviceMouse");
    }
} // namespace VqFramework
