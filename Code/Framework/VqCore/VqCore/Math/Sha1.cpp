/*
 * Hashes a byte stream with SHA-1, holding back at most one incomplete block between calls. Update
 * sends full blocks to Compress, either from m_block or directly from the input, and counts the
 * bytes. FinalWords feeds the padding and length through that same path, and Final only turns its
 * words into bytes.
 */
#include <VqCore/Math/Sha1.h>

#include <algorithm>
#include <cstring>

namespace VQ
{
    namespace
    {
        // bits must lie in 1 to 31, since a shift by 32 is undefined.
        u32 Rotl(u32 value, int bits) { return (value << bits) | (value >> (32 - bits)); }

        //! One 64-byte block into the state. The four rounds run as four loops without a branch per step,
        //! and the message schedule is kept as a ring of 16 words.
        void Compress(u32 state[5], const u8* block)
        {
            u32 w[16];
            for (int i = 0; i < 16; ++i)
            {
                w[i] = (u32(block[i * 4]) << 24) | (u32(block[i * 4 + 1]) << 16) | (u32(block[i * 4 + 2]) << 8) | u32(block[i * 4 + 3]);
            }
            u32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
            const auto word = [&w](int i)
            {
                if (i < 16)
                {
                    return w[i];
                }
                // Modulo 16, the offsets 13, 8, 2 and 0 mean 3, 8, 14 and 16 words back. Each
                // result overwrites the oldest word, so word(i) must be called once per i, in
                // rising order.
                const u32 next = Rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
                w[i & 15] = next;
                return next;
            };
            const auto step = [&](u32 f, u32 k, u32 wi)
            {
                const u32 temp = Rotl(a, 5) + f + e + k + wi;
                e = d;
                d = c;
                c = Rotl(b, 30);
                b = a;
                a = temp;
            };
            for (int i = 0; i < 20; ++i)
            {
                // Picks bits of c where b is set and of d elsewhere, without needing a complement.
                step(d ^ (b & (c ^ d)), 0x5A827999u, word(i));
            }
            for (int i = 20; i < 40; ++i)
            {
                step(b ^ c ^ d, 0x6ED9EBA1u, word(i));
            }
            for (int i = 40; i < 60; ++i)
            {
                step((b & c) | (d & (b | c)), 0x8F1BBCDCu, word(i));
            }
            for (int i = 60; i < 80; ++i)
            {
                step(b ^ c ^ d, 0xCA62C1D6u, word(i));
            }
            state[0] += a;
            state[1] += b;
            state[2] += c;
            state[3] += d;
            state[4] += e;
        }
    } // namespace

    void Sha1::Update(const u8* data, std::size_t size)
    {
        m_totalBytes += size;
        // Fill a partly written block first; whole blocks are then hashed straight from the input.
        while (size > 0 && (m_blockSize != 0 || size < sizeof(m_block)))
        {
            // With 20 bytes held and 150 arriving, 44 complete the block, 64 are hashed in place
            // and 42 are kept.
            const std::size_t take = std::min(size, sizeof(m_block) - m_blockSize);
            std::memcpy(m_block + m_blockSize, data, take);
            m_blockSize += take;
            data += take;
            size -= take;
            if (m_blockSize == sizeof(m_block))
            {
                ProcessBlock();
            }
        }
        for (; size >= sizeof(m_block); data += sizeof(m_block), size -= sizeof(m_block))
        {
            Compress(m_state, data);
        }
        if (size > 0)
        {
            std::memcpy(m_block, data, size);
            m_blockSize = size;
        }
    }

    std::array<u32, 5> Sha1::FinalWords()
    {
        // Taken before padding, because Update counts the padding too. In the 32-bit form, 512 MiB
        // gives a count of 0.
        const u64 bitCount = m_lengthField == LengthField::Standard ? m_totalBytes * 8 : static_cast<u32>(m_totalBytes * 8);
        const u64 messageBytes = m_totalBytes;
        const u8 pad = 0x80;
        Update(&pad, 1);
        const u8 zero = 0;
        // Stops 8 bytes short of a full block to leave room for the length. A message ending at
        // byte 60 of a block therefore spills into one more block.
        while (m_blockSize != 56)
        {
            Update(&zero, 1);
        }
        u8 length[8];
        for (int i = 0; i < 8; ++i)
        {
            length[i] = u8(bitCount >> (56 - 8 * i));
        }
        // These 8 bytes complete the block, so Update compresses it and m_blockSize returns to 0.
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
        Compress(m_state, m_block);
        m_blockSize = 0;
    }
} // namespace VQ
