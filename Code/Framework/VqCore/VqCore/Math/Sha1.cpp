#include <VqCore/Math/Sha1.h>

namespace VQ
{
    namespace
    {
        u32 Rotl(u32 value, int bits) { return (value << bits) | (value >> (32 - bits)); }
    } // namespace

    void Sha1::Update(const u8* data, std::size_t size)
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

    std::array<u32, 5> Sha1::FinalWords()
    {
        const u64 bitCount = m_lengthField == LengthField::Standard ? m_totalBytes * 8 : static_cast<u32>(m_totalBytes * 8);
        const u64 messageBytes = m_totalBytes;
        const u8 pad = 0x80;
        Update(&pad, 1);
        const u8 zero = 0;
        while (m_blockSize != 56)
        {
            Update(&zero, 1);
        }
        u8 length[8];
        for (int i = 0; i < 8; ++i)
        {
            length[i] = u8(bitCount >> (56 - 8 * i));
        }
        Update(length, sizeof(length));
        m_totalBytes = messageBytes;
        return { m_state[0], m_state[1], m_state[2], m_state[3], m_state[4] };
    }

    std::array<u8, 20> Sha1::Final()
    {
        const std::array<u32, 5> words = FinalWords();
        std::array<u8, 20> digest{};
        for (int i = 0; i < 5; ++i)
        {
            digest[i * 4 + 0] = u8(words[i] >> 24);
            digest[i * 4 + 1] = u8(words[i] >> 16);
            digest[i * 4 + 2] = u8(words[i] >> 8);
            digest[i * 4 + 3] = u8(words[i]);
        }
        return digest;
    }

    void Sha1::ProcessBlock()
    {
        u32 w[80];
        for (int i = 0; i < 16; ++i)
        {
            w[i] = (u32(m_block[i * 4]) << 24) | (u32(m_block[i * 4 + 1]) << 16) | (u32(m_block[i * 4 + 2]) << 8) | u32(m_block[i * 4 + 3]);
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
} // namespace VQ
