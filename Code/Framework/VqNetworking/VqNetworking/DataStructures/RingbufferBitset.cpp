/*
 * Stores seen-marks in a ring of 32-bit chunks, newest mark in the lowest bit. Advancing shifts
 * the head chunk left and clears each chunk it enters; reads and writes turn a distance from the
 * head into a chunk and bit through Locate.
 */
#include <VqNetworking/DataStructures/RingbufferBitset.h>

#include <algorithm>

namespace VqNetworking
{
    void RingbufferBitset::MoveToNextChunk()
    {
        m_headChunk = (m_headChunk + 1) % ChunkCount;
        // Clears marks from the previous lap, which would otherwise show up as recently seen
        // sequences.
        m_chunks[m_headChunk] = 0;
        m_freeBits = BitsPerChunk;
    }

    void RingbufferBitset::AdvanceHead(VQ::u32 n, bool markHead)
    {
        const VQ::u32 shift = std::min(n, m_freeBits);
        // Shifting a 32-bit value by 32 is undefined, and an empty head chunk advanced by 32 or
        // more gets there.
        m_chunks[m_headChunk] = shift >= BitsPerChunk ? 0 : m_chunks[m_headChunk] << shift;
        n -= shift;
        if (shift == m_freeBits)
        {
            MoveToNextChunk();
        }
        else
        {
            m_freeBits -= shift;
        }
        while (n > BitsPerChunk)
        {
            MoveToNextChunk();
            n -= BitsPerChunk;
        }
        // With 5 free bits and n = 40, 5 fill the old chunk, 32 pass through a whole one and 3
        // land here, leaving 29 free.
        m_freeBits -= n;
        if (markHead)
        {
            SetBit(0);
        }
    }

    void RingbufferBitset::Locate(VQ::u32 position, VQ::u32& chunk, VQ::u32& bit) const
    {
        const VQ::u32 used = BitsPerChunk - m_freeBits;
        if (position < used)
        {
            chunk = m_headChunk;
            bit = position;
            return;
        }
        const VQ::u32 older = position - used;
        // With 3 bits used, position 40 is 37 bits older: two chunks behind the head, bit 5.
        chunk = (m_headChunk + ChunkCount - 1 - (older / BitsPerChunk) % ChunkCount) % ChunkCount;
        bit = older % BitsPerChunk;
    }

    bool RingbufferBitset::GetBit(VQ::u32 position) const
    {
        if (position >= WindowSize)
        {
            return false;
        }
        VQ::u32 chunk = 0;
        VQ::u32 bit = 0;
        Locate(position, chunk, bit);
        return (m_chunks[chunk] >> bit) & 1;
    }

    void RingbufferBitset::SetBit(VQ::u32 position)
    {
        if (position >= WindowSize)
        {
            return;
        }
        VQ::u32 chunk = 0;
        VQ::u32 bit = 0;
        Locate(position, chunk, bit);
        m_chunks[chunk] |= 1u << bit;
    }

    VQ::u32 RingbufferBitset::GetHeadBits() const
    {
        const VQ::u32 used = BitsPerChunk - m_freeBits;
        // Held in 64 bits because used can be 32, a shift too wide for a 32-bit value.
        const VQ::u64 previous = m_chunks[(m_headChunk + ChunkCount - 1) % ChunkCount];
        return static_cast<VQ::u32>(m_chunks[m_headChunk] | (previous << used));
    }
} // namespace VqNetworking
