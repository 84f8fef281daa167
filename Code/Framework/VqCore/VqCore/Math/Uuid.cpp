/*
 * Creates, parses, prints and hashes 16-byte identifiers, whose bytes are held in printing order.
 * Ids come from random numbers, from a SHA-1 digest, from text or from a _GUID. Both name
 * overloads and operator+ end in CreateData, so equal bytes give equal ids by whichever way they
 * arrive. The two text parsers share one digit table: one follows the fixed forms and can warn,
 * the other skips punctuation and stays silent.
 */
#include <VqCore/Math/Uuid.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Sfmt.h>
#include <VqCore/Math/Sha1.h>

#include <array>
#include <bit>
#include <cstring>

namespace VQ
{
    namespace
    {
        // Maps a character code to its digit value, with 0xFF for characters that aren't
        // hexadecimal digits. No real digit exceeds 15, so the marker can't be mistaken for one.
        constexpr std::array<u8, 256> MakeDigitTable()
        {
            std::array<u8, 256> table{};
            for (auto& value : table)
            {
                value = 0xFF;
            }
            for (int c = '0'; c <= '9'; ++c)
            {
                table[c] = u8(c - '0');
            }
            for (int c = 'A'; c <= 'F'; ++c)
            {
                table[c] = u8(c - 'A' + 10);
                // Lower-case letters sit at a fixed distance from upper-case ones, so 'B' and 'b'
                // both give 11.
                table[c + ('a' - 'A')] = u8(c - 'A' + 10);
            }
            return table;
        }

        constexpr std::array<u8, 256> s_digitValues = MakeDigitTable();

        void ReportInvalidFormat(std::string_view text, bool skipWarnings)
        {
            // The text is a view without a guaranteed terminator, so its length is passed along
            // for %.*s.
            VQ_Warning("Math", skipWarnings,
                "Invalid UUID format %.*s (must be) {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx} (or without dashes and braces)",
                static_cast<int>(text.size()), text.data());
        }
    } // namespace

    // The first three members are integers and are taken apart from the highest byte down, which
    // makes the result independent of the machine's byte order: a Data1 of 0x12345678 becomes the
    // bytes 12 34 56 78. Data4 is a byte array already and is copied as it stands.
    Uuid& Uuid::operator=(const _GUID& guid)
    {
        m_data[0] = u8(guid.Data1 >> 24);
        m_data[1] = u8(guid.Data1 >> 16);
        m_data[2] = u8(guid.Data1 >> 8);
        m_data[3] = u8(guid.Data1);
        m_data[4] = u8(guid.Data2 >> 8);
        m_data[5] = u8(guid.Data2);
        m_data[6] = u8(guid.Data3 >> 8);
        m_data[7] = u8(guid.Data3);
        std::memcpy(m_data + 8, guid.Data4, 8);
        return *this;
    }

    Uuid::operator _GUID() const
    {
        _GUID guid;
        // Widened to u32 before shifting, because a byte of 128 or more moved up by 24 bits would
        // not fit a signed int.
        guid.Data1 = (u32(m_data[0]) << 24) | (u32(m_data[1]) << 16) | (u32(m_data[2]) << 8) | u32(m_data[3]);
        guid.Data2 = u16((m_data[4] << 8) | m_data[5]);
        guid.Data3 = u16((m_data[6] << 8) | m_data[7]);
        std::memcpy(guid.Data4, m_data + 8, 8);
        return guid;
    }

    Uuid Uuid::Create()
    {
        Sfmt& generator = Sfmt::GetInstance();
        const u64 words[2] = { generator.Rand64(), generator.Rand64() };
        Uuid id;
        for (int i = 0; i < 16; ++i)
        {
            // The first word fills bytes 0-7 and the second bytes 8-15, lowest byte first.
            // Shifting, unlike a memory copy, gives the same id on machines of either byte order.
            id.m_data[i] = static_cast<u8>(words[i / 8] >> (8 * (i % 8)));
        }
        // The high half of byte 6 is the version: 0xAB becomes 0x4B.
        id.m_data[6] = static_cast<u8>((id.m_data[6] & 0x0F) | 0x40);
        // The top two bits of byte 8 are the variant: 0xFF becomes 0xBF.
        id.m_data[8] = static_cast<u8>((id.m_data[8] & 0x3F) | 0x80);
        return id;
    }

    Uuid Uuid::CreateName(const char* name)
    {
        return name != nullptr ? CreateData(name, std::strlen(name)) : Uuid();
    }

    Uuid Uuid::CreateName(std::string_view name)
    {
        return CreateData(name.data(), name.size());
    }

    Uuid Uuid::CreateData(const void* data, std::size_t size)
    {
        Uuid id;
        // Zero bytes give the null id, not the digest of an empty input. This also covers an empty
        // view whose data pointer is null.
        if (data == nullptr || size == 0)
        {
            return id;
        }
        Sha1 sha(Sha1::LengthField::Low32Bits);
        sha.Update(static_cast<const u8*>(data), size);
        const std::array<u8, 20> digest = sha.Final();
        // Only the first 16 of the 20 digest bytes are kept, and six of their bits are then
        // replaced by the version and variant.
        std::memcpy(id.m_data, digest.data(), sizeof(id.m_data));
        id.m_data[6] = u8((id.m_data[6] & 0x0F) | 0x50);
        id.m_data[8] = u8((id.m_data[8] & 0x3F) | 0x80);
        return id;
    }

    Uuid Uuid::CreateStringSkipWarnings(std::string_view text, bool skipWarnings)
    {
        if (text.empty())
        {
            return Uuid();
        }
        // 32 digits are the shortest form; four dashes and two braces bring the longest to 38.
        if (text.size() < 32 || text.size() > 38)
        {
            ReportInvalidFormat(text, skipWarnings);
            return Uuid();
        }

        std::size_t pos = 0;
        const bool hasOpeningBrace = text[0] == '{';
        if (hasOpeningBrace)
        {
            ++pos;
        }
        bool dashed = false;
        Uuid id;
        for (int i = 0; i < 16; ++i)
        {
            // A dash after the first eight digits settles the form: from here on, the dashes
            // before bytes 6, 8 and 10 are required. Without it they are not looked for.
            if (i == 4 && pos < text.size() && text[pos] == '-')
            {
                dashed = true;
                ++pos;
            }
            else if (dashed && (i == 6 || i == 8 || i == 10))
            {
                if (pos >= text.size() || text[pos] != '-')
                {
                    ReportInvalidFormat(text, skipWarnings);
                    return Uuid();
                }
                ++pos;
            }
            // A text too short for its form (a brace eats a digit's place) must
            // not be read past its end.
            if (pos + 2 > text.size())
            {
                ReportInvalidFormat(text, skipWarnings);
                return Uuid();
            }
            const u8 high = s_digitValues[static_cast<unsigned char>(text[pos])];
            const u8 low = s_digitValues[static_cast<unsigned char>(text[pos + 1])];
            id.m_data[i] = u8((high << 4) | low);
            pos += 2;
        }
        if (hasOpeningBrace && (pos >= text.size() || text[pos] != '}'))
        {
            ReportInvalidFormat(text, skipWarnings);
        }
        return id;
    }

    Uuid Uuid::CreateStringPermissive(std::string_view text)
    {
        Uuid id;
        int digitCount = 0;
        for (std::size_t pos = 0; pos < text.size() && digitCount < 32; ++pos)
        {
            const char c = text[pos];
            if (c == ' ' || c == '\t' || c == '-' || c == '{' || c == '}')
            {
                continue;
            }
            // Checked before the table lookup, since the zero of the prefix is itself a valid
            // digit. Skipping x here and the zero through the loop's own step, "0x1F" adds the
            // digits 1 and F.
            if (c == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
            {
                ++pos;
                continue;
            }
            const u8 value = s_digitValues[static_cast<unsigned char>(c)];
            if (value == 0xFF)
            {
                return Uuid();
            }
            // Even digits fill the high half of a byte and odd ones the low half: 'A' then '7'
            // gives 0xA0, then 0xA7. This relies on the id starting out as zeros.
            id.m_data[digitCount / 2] = u8(id.m_data[digitCount / 2] | (digitCount % 2 == 0 ? value << 4 : value));
            ++digitCount;
        }
        return digitCount == 32 ? id : Uuid();
    }

    std::size_t Uuid::ToCharBuffer(char* buffer, std::size_t bufferSize, bool braces, bool dashes) const
    {
        const std::size_t length = 32 + (braces ? 2 : 0) + (dashes ? 4 : 0);
        // The full form needs 39 characters, the size of MaxStringBuffer. On failure the buffer is
        // left untouched, without even a terminator.
        if (buffer == nullptr || bufferSize < length + 1)
        {
            return 0;
        }
        static constexpr char Digits[] = "0123456789ABCDEF";
        char* out = buffer;
        if (braces)
        {
            *out++ = '{';
        }
        for (int i = 0; i < 16; ++i)
        {
            // The text groups are 4, 2, 2, 2 and 6 bytes long, so dashes go before bytes 4, 6, 8
            // and 10.
            if (dashes && (i == 4 || i == 6 || i == 8 || i == 10))
            {
                *out++ = '-';
            }
            *out++ = Digits[m_data[i] >> 4];
            *out++ = Digits[m_data[i] & 0x0F];
        }
        if (braces)
        {
            *out++ = '}';
        }
        *out = '\0';
        return length;
    }

    bool Uuid::IsNull() const
    {
        static constexpr u8 Zero[16] = {};
        return std::memcmp(m_data, Zero, sizeof(m_data)) == 0;
    }

    // The input is 32 bytes long even for two null ids, so their sum is not null.
    Uuid Uuid::operator+(const Uuid& rhs) const
    {
        u8 both[32];
        std::memcpy(both, m_data, 16);
        std::memcpy(both + 16, rhs.m_data, 16);
        return CreateData(both, sizeof(both));
    }

    u64 Uuid::GetHash() const
    {
        // The first eight bytes read as a little-endian number, in one load: every
        // type lookup of the serializers hashes an id.
        u64 value = 0;
        std::memcpy(&value, m_data, sizeof(value));
        // Keeps the hash equal across byte orders: first bytes 01 00 00 00 00 00 00 00 give 1
        // everywhere.
        if constexpr (std::endian::native == std::endian::big)
        {
            value = __builtin_bswap64(value);
        }
        return value;
    }
} // namespace VQ
