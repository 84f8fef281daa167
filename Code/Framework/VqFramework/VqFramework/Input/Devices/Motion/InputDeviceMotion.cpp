#include <VqFramework/Input/Devices/Motion/InputDeviceMotion.h>

#include <VqFramework/Input/Utils/AddressClaimants.h>
#include <VqFramework/Input/Utils/DeviceChannels.h>
#include <VqFramework/Input/Utils/ImplementationTick.h>
#include <VqFramework/Input/Utils/ReflectDeviceConstants.h>

#include <utility>

namespace VqFramework
{
    namespace
    {
        using SensorClaimants = Internal::AddressClaimants<InputDeviceMotion, InputDeviceId>;

        template<class Channel, class Reading>
        void ProcessReading(const InputDeviceMotion::InputChannelIdSet& enabled, const VQStd::unordered_map<InputChannelId, Channel*>& group,
            const InputChannelId& channelId, const Reading& reading)
        {
            if (!enabled.contains(channelId))
            {
                return;
            }
            Internal::ProcessRawInputOfKind(group, channelId, reading);
        }

        constexpr std::array<InputChannelId, 9> s_scriptChannels{ { InputDeviceMotion::Acceleration::Gravity, InputDeviceMotion::Acceleration::Raw,
            InputDeviceMotion::Acceleration::User, InputDeviceMotion::RotationRate::Raw, InputDeviceMotion::RotationRate::Unbiased,
            InputDeviceMotion::MagneticField::North, InputDeviceMotion::MagneticField::Raw, InputDeviceMotion::MagneticField::Unbiased,
            InputDeviceMotion::Orientation::Current } };
    } // namespace

    InputDeviceMotion::InputDeviceMotion(const InputDeviceId& inputDeviceId, ImplementationFactory* implementationFactory)
        : InputDevice(inputDeviceId)
        , m_implementationRequestHandler(*this)
    {
        Internal::CreateChannels(*this, Acceleration::All, m_accelerationChannelsById, m_allChannelsById);
        Internal::CreateChannels(*this, RotationRate::All, m_rotationRateChannelsById, m_allChannelsById);
        Internal::CreateChannels(*this, MagneticField::All, m_magneticFieldChannelsById, m_allChannelsById);
        Internal::CreateChannels(*this, Orientation::All, m_orientationChannelsById, m_allChannelsById);
        if (implementationFactory)
        {
            m_implementation = implementationFactory->Create(*this);
        }
        // One handler answers the sensor requests of an id, and a script may build a device of an id that the input
        // system's device answers already: connecting would take the id from it for good, so the one there keeps it.
        if (SensorClaimants::Claim(*this, GetInputDeviceId()))
        {
            InputMotionSensorRequestBus::Handler::BusConnect(GetInputDeviceId());
        }
    }

    InputDeviceMotion::~InputDeviceMotion()
    {
        // Destroyed by a listener of its own tick: that tick stops where it is.
        Internal::MarkDeviceGone(m_tickingImplementation);
        const bool answered = InputMotionSensorRequestBus::Handler::BusIsConnected();
        InputMotionSensorRequestBus::Handler::BusDisconnect(GetInputDeviceId());
        if (InputDeviceMotion* next = SensorClaimants::Leave(*this, GetInputDeviceId(), answered))
        {
            next->InputMotionSensorRequestBus::Handler::BusConnect(GetInputDeviceId());
        }
        m_implementation.reset();
        // Unlisted first: a held channel sends its Ended event as it is destroyed, and a listener may walk
        // the device's channels then.
        m_allChannelsById.clear();
        Internal::DeleteChannels(m_orientationChannelsById);
        Internal::DeleteChannels(m_magneticFieldChannelsById);
        Internal::DeleteChannels(m_rotationRateChannelsById);
        Internal::DeleteChannels(m_accelerationChannelsById);
    }

    void InputDeviceMotion::TickInputDevice()
    {
        const Implementation* ticked = m_implementation.get();
        if (!Internal::TickImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation))
        {
            return;
        }
        if (m_implementation.get() != ticked && !m_enabledInputChannelIds.empty())
        {
            ApplyEnabledChannels();
        }
    }

    void InputDeviceMotion::SetImplementation(VQStd::unique_ptr<Implementation> implementation)
    {
        Internal::ReplaceImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation, std::move(implementation));
        // A new platform half starts with its sensors off; the channels enabled before must keep their readings.
        if (!m_tickingImplementation && !m_enabledInputChannelIds.empty())
        {
            ApplyEnabledChannels();
        }
    }

    void InputDeviceMotion::ApplyEnabledChannels()
    {
        if (m_implementation && !m_suspended)
        {
            // A copy: a sensor switched on may report at once, and whoever hears it may change the channels while the
            // platform still walks the set it was given.
            const InputChannelIdSet enabled = m_enabledInputChannelIds;
            ApplyToImplementation(enabled);
        }
    }

    void InputDeviceMotion::ApplyToImplementation(const InputChannelIdSet& channels)
    {
        if (m_tickingImplementation)
        {
            // Inside its tick or an outer walk: whoever started that swaps in a replacement once it is over.
            // Watched on its own: the innermost call under way may be another device's by now.
            Internal::ImplementationTick walk;
            walk.m_ticking = &m_tickingImplementation;
            walk.m_outer = std::exchange(Internal::t_innermostImplementationTick, &walk);
            m_implementation->ApplyEnabledInputChannels(channels);
            Internal::t_innermostImplementationTick = walk.m_outer;
            // A tick has no set of its own to hand over again afterwards: a change made while this walk ran must
            // have the last word here, as it has after an outer walk.
            if (walk.m_deviceGone)
            {
                return;
            }
            const InputChannelIdSet wanted = m_suspended ? InputChannelIdSet() : m_enabledInputChannelIds;
            if (wanted != channels)
            {
                ApplyToImplementation(wanted);
            }
            return;
        }
        // Whoever hears a sensor reporting as it is switched on may replace the platform half, or destroy the device:
        // as during a tick, a replacement waits until the walk has finished, and a destroyed device is not touched again.
        const Implementation* applied = m_implementation.get();
        if (!Internal::RunImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation,
                [&channels](Implementation& implementation) { implementation.ApplyEnabledInputChannels(channels); }))
        {
            return;
        }
        if (m_implementation.get() != applied)
        {
            if (!m_enabledInputChannelIds.empty())
            {
                ApplyEnabledChannels();
            }
            return;
        }
        // A change made while the platform walked the set (a suspension, a channel switched on or off by whoever
        // heard a sensor report) reached it inside the walk, which then ended with the set it had started from:
        // the platform's last word must be what is asked for now.
        const InputChannelIdSet wanted = m_suspended ? InputChannelIdSet() : m_enabledInputChannelIds;
        if (m_implementation && wanted != channels)
        {
            ApplyToImplementation(wanted);
        }
    }

    bool InputDeviceMotion::GetInputChannelEnabled(const InputChannelId& channelId)
    {
        return m_allChannelsById.contains(channelId) && m_enabledInputChannelIds.contains(channelId);
    }

    void InputDeviceMotion::SetInputChannelEnabled(const InputChannelId& channelId, bool enabled)
    {
        if (!m_implementation || !m_allChannelsById.contains(channelId) || m_enabledInputChannelIds.contains(channelId) == enabled)
        {
            return;
        }
        if (enabled)
        {
            m_enabledInputChannelIds.insert(channelId);
        }
        else
        {
            m_enabledInputChannelIds.erase(channelId);
        }
        // While suspended the change is kept and applied on resumption.
        ApplyEnabledChannels();
    }

    void InputDeviceMotion::OnApplicationSuspended(Event)
    {
        m_suspended = true;
        if (m_implementation)
        {
            ApplyToImplementation(InputChannelIdSet());
        }
    }

    void InputDeviceMotion::OnApplicationResumed(Event)
    {
        m_suspended = false;
        ApplyEnabledChannels();
    }

    void InputDeviceMotion::Implementation::ProcessAccelerationData(const InputChannelId& channelId, const VQ::Vector3& data)
    {
        ProcessReading(m_inputDevice.m_enabledInputChannelIds, m_inputDevice.m_accelerationChannelsById, channelId, data);
    }

    void InputDeviceMotion::Implementation::ProcessRotationRateData(const InputChannelId& channelId, const VQ::Vector3& data)
    {
        ProcessReading(m_inputDevice.m_enabledInputChannelIds, m_inputDevice.m_rotationRateChannelsById, channelId, data);
    }

    void InputDeviceMotion::Implementation::ProcessMagneticFieldData(const InputChannelId& channelId, const VQ::Vector3& data)
    {
        ProcessReading(m_inputDevice.m_enabledInputChannelIds, m_inputDevice.m_magneticFieldChannelsById, channelId, data);
    }

    void InputDeviceMotion::Implementation::ProcessOrientationData(const InputChannelId& channelId, const VQ::Quaternion& data)
    {
        ProcessReading(m_inputDevice.m_enabledInputChannelIds, m_inputDevice.m_orientationChannelsById, channelId, data);
    }

    void InputDeviceMotion::Reflect(VQ::ReflectContext* context)
    {
        Internal::ReflectDeviceConstants<InputDeviceMotion, Id, s_scriptChannels>(context, "InputDeviceMotion");
    }
} // namespace VqFramework
