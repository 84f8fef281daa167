#include <VqFramework/Input/Events/InputChannelEventFilter.h>

#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Input/Devices/InputDevice.h>

namespace VqFramework
{
    InputChannelEventFilterInclusionList::InputChannelEventFilterInclusionList(
        const VQ::Crc32& channelNameCrc, const VQ::Crc32& deviceNameCrc, const VQ::u32& localUserId)
    {
        IncludeChannelName(channelNameCrc);
        IncludeDeviceName(deviceNameCrc);
        IncludeLocalUserId(localUserId);
    }

    bool InputChannelEventFilterInclusionList::DoesPassFilter(const InputChannel& inputChannel) const
    {
        if (!m_channelNameCrcs.empty() && !m_channelNameCrcs.contains(inputChannel.GetInputChannelId().GetNameCrc32()))
        {
            return false;
        }
        const InputDevice& device = inputChannel.GetInputDevice();
        if (!m_deviceNameCrcs.empty() && !m_deviceNameCrcs.contains(device.GetInputDeviceId().GetNameCrc32()))
        {
            return false;
        }
        return m_localUserIds.empty() || m_localUserIds.contains(device.GetAssignedLocalUserId());
    }

    void InputChannelEventFilterInclusionList::IncludeChannelName(const VQ::Crc32& channelNameCrc)
    {
        if (channelNameCrc == AnyChannelNameCrc32)
        {
            m_channelNameCrcs.clear();
        }
        else
        {
            m_channelNameCrcs.insert(channelNameCrc);
        }
    }

    void InputChannelEventFilterInclusionList::IncludeDeviceName(const VQ::Crc32& deviceNameCrc)
    {
        if (deviceNameCrc == AnyDeviceNameCrc32)
        {
            m_deviceNameCrcs.clear();
        }
        else
        {
            m_deviceNameCrcs.insert(deviceNameCrc);
        }
    }

    void InputChannelEventFilterInclusionList::IncludeLocalUserId(VQ::u32 localUserId)
    {
        if (localUserId == AnyLocalUserId)
        {
            m_localUserIds.clear();
        }
        else
        {
            m_localUserIds.insert(localUserId);
        }
    }

    bool InputChannelEventFilterExclusionList::DoesPassFilter(const InputChannel& inputChannel) const
    {
        const InputDevice& device = inputChannel.GetInputDevice();
        return !m_channelNameCrcs.contains(inputChannel.GetInputChannelId().GetNameCrc32()) &&
            !m_deviceNameCrcs.contains(device.GetInputDeviceId().GetNameCrc32()) && !m_localUserIds.contains(device.GetAssignedLocalUserId());
    }

    void InputChannelEventFilterExclusionList::ExcludeChannelName(const VQ::Crc32& channelNameCrc)
    {
        m_channelNameCrcs.insert(channelNameCrc);
    }

    void InputChannelEventFilterExclusionList::ExcludeDeviceName(const VQ::Crc32& deviceNameCrc)
    {
        m_deviceNameCrcs.insert(deviceNameCrc);
    }

    void InputChannelEventFilterExclusionList::ExcludeLocalUserId(VQ::u32 localUserId)
    {
        m_localUserIds.insert(localUserId);
    }
} // namespace VqFramework
