#pragma once
// Names one input channel (a key, a button, an axis, a touch, a sensor). Two ids
// are the same channel when their names agree ignoring case; the CRC-32 of the
// lower-cased name is the hash and settles every comparison of names that differ.

#include <VqFramework/Input/Channels/InputIdentifierName.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

#include <functional>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework
{
    class InputChannelId
    {
    public:
        VQ_TYPE_INFO(InputChannelId, "{7004B466-F6B4-41EF-AFFD-96A456121271}")

        static constexpr std::size_t MAX_NAME_LENGTH = Internal::InputIdentifierName::MaxLength;

        constexpr InputChannelId() = default;
        //! A null or empty name gives the empty id (CRC 0); names past 64 characters are cut.
        constexpr explicit InputChannelId(const char* name)
            : m_name(name)
        {
        }

        constexpr const char* GetName() const { return m_name.GetText(); }
        constexpr VQ::Crc32 GetNameCrc32() const { return VQ::Crc32(m_name.GetCrc()); }

        constexpr bool operator==(const InputChannelId& other) const { return m_name.Compare(other.m_name) == 0; }
        constexpr bool operator!=(const InputChannelId& other) const { return !(*this == other); }

        static void Reflect(VQ::ReflectContext* context);

    private:
        Internal::InputIdentifierName m_name;
    };
} // namespace VqFramework

template<>
struct std::hash<VqFramework::InputChannelId>
{
    std::size_t operator()(const VqFramework::InputChannelId& id) const { return static_cast<VQ::u32>(id.GetNameCrc32()); }
};
