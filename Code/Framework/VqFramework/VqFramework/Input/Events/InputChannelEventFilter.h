#pragma once
// Which channel events a listener wants, by channel name, device name and local
// user id. The inclusion list passes what is in every non-empty set (an empty
// set is any value, and the wildcards empty their set); the exclusion list
// passes what is in none of its sets. Device names match whatever the index, so
// "gamepad" matches every gamepad.

#include <VqCore/Math/Crc.h>
#include <VqCore/std/containers.h>

namespace VqFramework
{
    class InputChannel;

    class InputChannelEventFilter
    {
    public:
        static constexpr VQ::u32 AnyChannelNameCrc32 = 0x333EF96B;
        static constexpr VQ::u32 AnyDeviceNameCrc32 = 0x4ADCFAED;
        static constexpr VQ::u32 AnyLocalUserId = 0xFFFFFFFF;

        virtual ~InputChannelEventFilter() = default;
        virtual bool DoesPassFilter(const InputChannel& inputChannel) const = 0;
    };

    class InputChannelEventFilterInclusionList : public InputChannelEventFilter
    {
    public:
        InputChannelEventFilterInclusionList(const VQ::Crc32& channelNameCrc = AnyChannelNameCrc32,
            const VQ::Crc32& deviceNameCrc = AnyDeviceNameCrc32, const VQ::u32& localUserId = AnyLocalUserId);

        bool DoesPassFilter(const InputChannel& inputChannel) const override;

        void IncludeChannelName(const VQ::Crc32& channelNameCrc);
        void IncludeDeviceName(const VQ::Crc32& deviceNameCrc);
        void IncludeLocalUserId(VQ::u32 localUserId);

    private:
        VQStd::unordered_set<VQ::Crc32> m_channelNameCrcs;
        VQStd::unordered_set<VQ::Crc32> m_deviceNameCrcs;
        VQStd::unordered_set<VQ::u32> m_localUserIds;
    };

    class InputChannelEventFilterExclusionList : public InputChannelEventFilter
    {
    public:
        InputChannelEventFilterExclusionList() = default;

        bool DoesPassFilter(const InputChannel& inputChannel) const override;

        void ExcludeChannelName(const VQ::Crc32& channelNameCrc);
        void ExcludeDeviceName(const VQ::Crc32& deviceNameCrc);
        void ExcludeLocalUserId(VQ::u32 localUserId);

    private:
        VQStd::unordered_set<VQ::Crc32> m_channelNameCrcs;
        VQStd::unordered_set<VQ::Crc32> m_deviceNameCrcs;
        VQStd::unordered_set<VQ::u32> m_localUserIds;
    };
} // namespace VqFramework
