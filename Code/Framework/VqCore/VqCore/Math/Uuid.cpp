#include <VqCore/Math/Uuid.h>

#include <VqCore/Debug/Report.h>

#include <array>

namespace VQ
{
    namespace
    {
        // SHA-1 (FIPS 180) with the message length written as a 32-bit bit count
        // in the low word; identical to standard SHA-1 below 512 MiB, and the
        // form stored identifiers were computed with.
        class Sha1
        {
        public:
            void Update(const u8* data, std::size_t size)
            {
                m_totalBytes += size;
                for (std::size_t i = 0; i < size; ++i)
                {
                    m_block[m_blockSize++] = data[i];
                    if (m_blockSize == 64)
                    {
                        ProcessBlock();
                    }
                }
            }

            std::array<u8, 20> Final()
            {
                const u32 bitCount = static_cast<u32>(m_totalBytes * 8);
                const u8 pad = 0x80;
                Update(&pad, 1);
                const u8 zero = 0;
                while (m_blockSize != 56)
                {
                    Update(&zero, 1);
                }
                const u8 length[8] = { 0, 0, 0, 0, u8(bitCount >> 24), u8(bitCount >> 16), u8(bitCount >> 8), u8(bitCount) };
                Update(length, sizeof(length));
                std::array<u8, 20> digest{};
                for (int i = 0; i < 5; ++i)
                {
                    digest[i * 4 + 0] = u8(m_state[i] >> 24);
                    digest[i * 4 + 1] = u8(m_state[i] >> 16);
                    digest[i * 4 + 2] = u8(m_state[i] >> 8);
                    digest[i * 4 + 3] = u8(m_state[i]);
                }
                return digest;
            }

        private:
            static u32 Rotl(u32 value, int bits) { return (value << bits) | (value >> (32 - bits)); }

            void ProcessBlock()
            {
                u32 w[80];
                for (int i = 0; i < 16; ++i)
                {
                    w[i] = (u32(m_block[i * 4]) << 24) | (u32(m_block[i * 4 + 1]) << 16) | (u32(m_block[i * 4 + 2]) << 8) |
                        u32(m_block[i * 4 + 3]);
                }
                for (int i = 16; i < 80; ++i)
                {
                    w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
                }
                u32 a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
                for (int i = 0; i < 80; ++i)
                {
                    u32 f;
                    u32 k;
                    if (i < 20)
                    {
                        f = (b & c) | (~b & d);
                        k = 0x5A827999u;
                    }
                    else if (i < 40)
                    {
                        f = b ^ c ^ d;
                        k = 0x6ED9EBA1u;
                    }
                    else if (i < 60)
                    {
                        f = (b & c) | (b & d) | (c & d);
                        k = 0x8F1BBCDCu;
                    }
                    else
                    {
                        f = b ^ c ^ d;
                        k = 0xCA62C1D6u;
                    }
                    const u32 temp = Rotl(a, 5) + f + e + k + w[i];
                    e = d;
                    d = c;
                    c = Rotl(b, 30);
                    b = a;
                    a = temp;
                }
                m_state[0] += a;
                m_state[1] += b;
                m_state[2] += c;
                m_state[3] += d;
                m_state[4] += e;
                m_blockSize = 0;
            }

            u32 m_state[5] = { 0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u };
            u8 m_block[64] = {};
            std::size_t m_blockSize = 0;
            u64 m_totalBytes = 0;
        };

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
                table[c + ('a' - 'A')] = u8(c - 'A' + 10);
            }
            return table;
        }

        constexpr std::array<u8, 256> s_digitValues = MakeDigitTable();

        void ReportInvalidFormat(std::string_view text, bool skipWarnings)
        {
            VQ_Warning("Math", skipWarnings,
                "Invalid UUID format %.*s (must be) {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx} (or without dashes and braces)",
                static_cast<int>(text.size()), text.data());
        }
    } // namespace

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
        guid.Data1 = (u32(m_data[0]) << 24) | (u32(m_data[1]) << 16) | (u32(m_data[2]) << 8) | u32(m_data[3]);
        guid.Data2 = u16((m_data[4] << 8) | m_data[5]);
        guid.Data3 = u16((m_data[6] << 8) | m_data[7]);
        std::memcpy(guid.Data4, m_data + 8, 8);
        return guid;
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
        if (data == nullptr || size == 0)
        {
            return id;
        }
        Sha1 sha;
        sha.Update(static_cast<const u8*>(data), size);
        const std::array<u8, 20> digest = sha.Final();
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

    std::size_t Uuid::ToCharBuffer(char* buffer, std::size_t bufferSize, bool braces, bool dashes) const
    {
        const std::size_t length = 32 + (braces ? 2 : 0) + (dashes ? 4 : 0);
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

    Uuid Uuid::operator+(const Uuid& rhs) const
    {
        u8 both[32];
        std::memcpy(both, m_data, 16);
        std::memcpy(both + 16, rhs.m_data, 16);
        return CreateData(both, sizeof(both));
    }

    u64 Uuid::GetHash() const
    {
        u64 value = 0;
        for (int i = 7; i >= 0; --i)
        {
            value = (value << 8) | m_data[i];
        }
        return value;
    }
} // namespace VQ
