#pragma once
// The 32-bit identifier derived from names: the reflected CRC-32 of IEEE 802.3
// and zlib (polynomial 0xEDB88320), optionally over the text with A-Z lowered.
// Field names, attribute and service ids and message types are such hashes, so
// the value must agree bit for bit wherever it is computed. No state beyond a
// constant table: any thread may hash at any time.

#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>

#include <functional>
#include <string_view>

namespace VQ
{
    class SerializeContext;

    class Crc32
    {
    public:
        constexpr Crc32() = default;
        //! Wraps an already computed value (constants written in code).
        constexpr Crc32(u32 value)
            : m_value(value)
        {
        }
        //! Hash of the bytes; a null pointer or no bytes give 0.
        Crc32(const void* data, std::size_t size, bool forceLowerCase = false);
        //! Hash of the text, always case-folded.
        Crc32(std::string_view text);

        //! Replaces the value by the hash of the bytes and returns it.
        u32 Set(const void* data, std::size_t size, bool forceLowerCase = false);
        //! Extends the value to the hash of the earlier bytes followed by these.
        u32 Add(const void* data, std::size_t size, bool forceLowerCase = false);

        constexpr operator u32() const { return m_value; }

        VQ_TYPE_INFO(Crc32, "{9F4E062E-06A0-46D4-85DF-E0DA96467D3A}")
        //! An identifier is stored as an object with the single member "Value".
        static void Reflect(SerializeContext& context);

    private:
        u32 m_value = 0;
    };
} // namespace VQ

//! Service ids and other checksums key hash containers by their value.
template<>
struct std::hash<VQ::Crc32>
{
    std::size_t operator()(const VQ::Crc32& crc) const { return std::hash<VQ::u32>()(static_cast<VQ::u32>(crc)); }
};
