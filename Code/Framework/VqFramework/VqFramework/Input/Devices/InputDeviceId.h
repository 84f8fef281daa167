#pragma once
// Names one input device instance: a name compared ignoring case, first by the
// CRC-32 of its lower-cased text, and an index (0 for the first device of a kind; gamepads
// count 0, 1, 2, ...). The index is also the device's default local user id.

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
    namespace Internal
    {
        //! Mixes an index into a name CRC; shared by the device id and the channel request address.
        constexpr std::size_t HashNameAndIndex(VQ::u32 nameCrc, VQ::u32 index)
        {
            std::size_t h = nameCrc;
            h ^= static_cast<std::size_t>(index) + 0x9E3779B9u + (h << 6) + (h >> 2);
            return h;
        }
    } // namespace Internal

    class InputDeviceId
    {
    public:
        VQ_TYPE_INFO(InputDeviceId, "{E58630A4-D380-4289-AA29-83300636A954}")

        static constexpr std::size_t MAX_NAME_LENGTH = Internal::InputIdentifierName::MaxLength;

        constexpr InputDeviceId() = default;
        constexpr explicit InputDeviceId(const char* name, VQ::u32 index = 0)
            : m_name(name)
            , m_index(index)
        {
        }

        constexpr const char* GetName() const { return m_name.GetText(); }
        constexpr VQ::Crc32 GetNameCrc32() const { return VQ::Crc32(m_name.GetCrc()); }
        constexpr VQ::u32 GetIndex() const { return m_index; }

        constexpr bool operator==(const InputDeviceId& other) const { return m_index == other.m_index && m_name.Compare(other.m_name) == 0; }
        constexpr bool operator!=(const InputDeviceId& other) const { return !(*this == other); }
        //! The index decides first, so a broadcast on the device bus reaches all devices of index 0 first.
        constexpr bool operator<(const InputDeviceId& other) const
        {
            return m_index != other.m_index ? m_index < other.m_index : m_name.Compare(other.m_name) < 0;
        }

        static void Reflect(VQ::ReflectContext* context);

    private:
        Internal::InputIdentifierName m_name;

    public:
        //! Scripts may set it.
        VQ::u32 m_index = 0;
    };
} // namespace VqFramework

template<>
struct std::hash<VqFramework::InputDeviceId>
{
    std::size_t operator()(const VqFramework::InputDeviceId& id) const { return VqFramework::Internal::HashNameAndIndex(id.GetNameCrc32(), id.GetIndex()); }
};
