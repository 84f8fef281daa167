/*
 * Computes the CRC-32 behind Crc32 and can join two checksums without the earlier bytes. Plain
 * hashing goes to zlib, while case-folded hashing walks a table built at compile time; both must
 * give the same value for the same resulting bytes. Add hashes the new bytes alone and merges that
 * value with the stored one through bit matrices.
 */
#include <VqCore/Math/Crc.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <zlib.h>

#include <array>
#include <cstring>

namespace VQ
{
    namespace
    {
        constexpr u32 Polynomial = 0xEDB88320u;

        // Entry n is the register after the eight bits of byte n have been shifted out, which lets
        // Hash consume a whole byte per lookup.
        constexpr std::array<u32, 256> MakeTable()
        {
            std::array<u32, 256> table{};
            for (u32 n = 0; n < 256; ++n)
            {
                u32 c = n;
                for (int k = 0; k < 8; ++k)
                {
                    // For n = 128 seven plain shifts bring the set bit down to 1, and the eighth
                    // step gives Polynomial ^ 0, so entry 128 is 0xEDB88320.
                    c = (c & 1u) ? (Polynomial ^ (c >> 1)) : (c >> 1);
                }
                table[n] = c;
            }
            return table;
        }

        constexpr std::array<u32, 256> s_table = MakeTable();
        static_assert(s_table[1] == 0x77073096u && s_table[2] == 0xEE0E612Cu && s_table[3] == 0x990951BAu);

        // The register runs inverted here; zlib's entry point inverts on the way in and
        // out, so it is handed the plain value. Its interleaved words run several CRCs
        // side by side, which no table walk of our own matches.
        u32 HashBytes(u32 r, const u8* bytes, std::size_t size)
        {
            return static_cast<u32>(crc32_z(r ^ 0xFFFFFFFFu, bytes, size)) ^ 0xFFFFFFFFu;
        }

        u32 Hash(const void* data, std::size_t size, bool forceLowerCase)
        {
            // Returns before zlib sees the null pointer. No bytes also give 0, since the two
            // inversions cancel.
            if (data == nullptr)
            {
                return 0;
            }
            const u8* bytes = static_cast<const u8*>(data);
            u32 r = 0xFFFFFFFFu;
            if (forceLowerCase)
            {
                for (std::size_t i = 0; i < size; ++i)
                {
                    u8 b = bytes[i];
                    if (b >= 'A' && b <= 'Z')
                    {
                        // Setting bit 0x20 lowers ASCII capitals only: 'A' 0x41 becomes 'a' 0x61.
                        // Other bytes are hashed unchanged.
                        b |= 0x20;
                    }
                    r = s_table[(r ^ b) & 0xFFu] ^ (r >> 8);
                }
            }
            else
            {
                r = HashBytes(r, bytes, size);
            }
            return r ^ 0xFFFFFFFFu;
        }

        // Operators over GF(2) held as 32 words, word j being the image of bit j.
        using Gf2Matrix = std::array<u32, 32>;

        // Matrix times vector: XORs the images of the set bits, XOR being addition in GF(2).
        u32 Gf2Times(const Gf2Matrix& matrix, u32 vector)
        {
            u32 sum = 0;
            for (int j = 0; vector != 0; vector >>= 1, ++j)
            {
                if (vector & 1u)
                {
                    sum ^= matrix[j];
                }
            }
            return sum;
        }

        // The two matrices must be distinct objects, because the source is still read while the
        // result is written.
        void Gf2Square(Gf2Matrix& square, const Gf2Matrix& matrix)
        {
            for (int j = 0; j < 32; ++j)
            {
                square[j] = Gf2Times(matrix, matrix[j]);
            }
        }

        // The CRC register advanced over 'zeroBytes' zero bytes, by repeated squaring.
        u32 AdvanceOverZeros(u32 crc, std::size_t zeroBytes)
        {
            Gf2Matrix odd{};
            Gf2Matrix even{};
            odd[0] = Polynomial; // one zero bit
            for (int j = 1; j < 32; ++j)
            {
                odd[j] = 1u << (j - 1);
            }
            Gf2Square(even, odd); // two zero bits
            Gf2Square(odd, even); // four zero bits
            do
            {
                // The first pass yields the matrix for eight zero bits, one byte; each later
                // squaring doubles that. For zeroBytes = 5, binary 101, the one-byte and four-byte
                // matrices are applied and the two-byte one is skipped.
                Gf2Square(even, odd);
                if (zeroBytes & 1u)
                {
                    crc = Gf2Times(even, crc);
                }
                zeroBytes >>= 1;
                if (zeroBytes == 0)
                {
                    break;
                }
                Gf2Square(odd, even);
                if (zeroBytes & 1u)
                {
                    crc = Gf2Times(odd, crc);
                }
                zeroBytes >>= 1;
            } while (zeroBytes != 0);
            return crc;
        }
    } // namespace

    Crc32::Crc32(const void* data, std::size_t size, bool forceLowerCase)
        : m_value(Hash(data, size, forceLowerCase))
    {
    }

    Crc32::Crc32(std::string_view text)
        : m_value(Hash(text.data(), text.size(), true))
    {
    }

    u32 Crc32::Set(const void* data, std::size_t size, bool forceLowerCase)
    {
        m_value = Hash(data, size, forceLowerCase);
        return m_value;
    }

    u32 Crc32::Add(const void* data, std::size_t size, bool forceLowerCase)
    {
        const u32 appended = Hash(data, size, forceLowerCase);
        if (size != 0)
        {
            // Advancing the old value over size zero bytes makes room for the new ones, and XOR
            // with their own hash gives the CRC of the joined bytes.
            m_value = AdvanceOverZeros(m_value, size) ^ appended;
        }
        return m_value;
    }

    void Crc32::Reflect(SerializeContext& context)
    {
        context.Class<Crc32>()->Field("Value", &Crc32::m_value);
    }
} // namespace VQ
