#pragma once
// The 16-byte identifier of types, assets, components and serializers. Byte 0
// is printed first; the text form is {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} and
// the parser also takes it without braces or dashes. Random ids are version 4,
// name and data ids version 5 (SHA-1 with no namespace prefix), both of the
// RFC variant. Layout, text and hashing are part of stored data formats.

#include <VqCore/Math/Guid.h>
#include <VqCore/base.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

#include <cstring>
#include <functional>
#include <string_view>

namespace VQ
{
    struct alignas(16) Uuid
    {
        static constexpr std::size_t MaxStringBuffer = 39; //!< 38 characters and the terminator

        constexpr Uuid() = default;
        Uuid(const _GUID& guid) { *this = guid; }
        Uuid& operator=(const _GUID& guid);
        operator _GUID() const;

        static Uuid CreateNull() { return Uuid(); }
        //! Version-4 identifier from two draws of the process-wide generator.
        static Uuid Create();
        static Uuid CreateRandom() { return Create(); }
        //! Version-5 identifier over the text's bytes; null for empty or null text.
        static Uuid CreateName(const char* name);
        static Uuid CreateName(std::string_view name);
        //! Version-5 identifier over the bytes; null for zero bytes.
        static Uuid CreateData(const void* data, std::size_t size);
        static Uuid CreateString(std::string_view text) { return CreateStringSkipWarnings(text, false); }
        //! Malformed text gives the null identifier, with a warning unless skipped.
        static Uuid CreateStringSkipWarnings(std::string_view text, bool skipWarnings);
        //! Lenient form for typed-in ids: blanks, dashes, braces and "0x"/"0X" are
        //! skipped and the first 32 hexadecimal digits make the id; digits past the
        //! 32nd are ignored. Any other character, or fewer than 32 digits, gives the
        //! null identifier, silently.
        static Uuid CreateStringPermissive(std::string_view text);

        //! Writes the upper-case text (32 to 38 characters) and a terminator;
        //! returns the text length, or 0 when the buffer is too small.
        std::size_t ToCharBuffer(char* buffer, std::size_t bufferSize, bool braces = true, bool dashes = true) const;

        template<class StringType = VQStd::string>
        StringType ToString(bool braces = true, bool dashes = true) const
        {
            char buffer[MaxStringBuffer];
            const std::size_t length = ToCharBuffer(buffer, sizeof(buffer), braces, dashes);
            return StringType(buffer, length);
        }

        VQStd::basic_fixed_string<char, MaxStringBuffer> ToFixedString(bool braces = true, bool dashes = true) const
        {
            return ToString<VQStd::basic_fixed_string<char, MaxStringBuffer>>(braces, dashes);
        }

        bool IsNull() const;

        bool operator==(const Uuid& rhs) const { return std::memcmp(m_data, rhs.m_data, sizeof(m_data)) == 0; }
        bool operator!=(const Uuid& rhs) const { return !(*this == rhs); }
        bool operator==(const _GUID& guid) const { return *this == Uuid(guid); }
        bool operator!=(const _GUID& guid) const { return !(*this == guid); }
        //! Unsigned bytes compared from byte 0 on.
        bool operator<(const Uuid& rhs) const { return std::memcmp(m_data, rhs.m_data, sizeof(m_data)) < 0; }
        //! Data identifier over this identifier's bytes followed by rhs's; not commutative.
        Uuid operator+(const Uuid& rhs) const;

        //! Bytes 0-7 as a little-endian unsigned 64-bit integer.
        u64 GetHash() const;

        u8 m_data[16] = {};
    };
} // namespace VQ

template<>
struct std::hash<VQ::Uuid>
{
    std::size_t operator()(const VQ::Uuid& id) const { return static_cast<std::size_t>(id.GetHash()); }
};
