#include <VqFramework/Input/Devices/Motion/InputDeviceMotion.h>

#include <VqFramework/Input/Utils/DeviceChannels.h>
#include <VqFramework/Input/Utils/ReflectDeviceConstants.h>

namespace VqFramework
{
    namespace
    {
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
        InputMotionSensorRequestBus::Handler::BusConnect(GetInputDeviceId());
    }

    InputDeviceMotion::~InputDeviceMotion()
    {
        InputMotionSensorRequestBus::Handler::BusDisconnect(GetInputDeviceId());
        m_implementation.reset();
        Internal::DeleteChannels(m_orientationChannelsById);
        Internal::DeleteChannels(m_magneticFieldChannelsById);
        Internal::DeleteChannels(m_rotationRateChannelsById);
        Internal::DeleteChannels(m_accelerationChannelsById);
        m_allChannelsById.clear();
    }

    void InputDeviceMotion::TickInputDevice()
    {
        Internal::TickImplementation(m_implementation, m_replacementImplementation, m_tickingImplementation);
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
        m_implementation->ApplyEnabledInputChannels(m_enabledInputChannelIds);
    }

    void InputDeviceMotion::OnApplicationSuspended(Event)
    {
        if (m_implementation)
        {
            m_implementation->ApplyEnabledInputChannels(InputChannelIdSet());
        }
    }

    void InputDeviceMotion::OnApplicationResumed(Event)
    {
        if (m_implementation)
        {
            m_implementation->ApplyEnabledInputChannels(m_enabledInputChannelIds);
        }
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
