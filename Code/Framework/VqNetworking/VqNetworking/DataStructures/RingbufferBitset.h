#pragma once
// Whether each of the most recent sequences counted back from a head was
// seen: 16384 bits in 512 chunks of 32. Position 0 is the head itself and
// position p the sequence head − p. Positions below WindowSize are always
// addressable; anything further back lies outside the window. Every access is
// bounded (chunk indices modulo 512), so no input can reach outside the bits.

#include <VqCore/base.h>

namespace VqNetworking
{
    class RingbufferBitset
    {
    public:
        static constexpr VQ::u32 ChunkCount = 512;
        static constexpr VQ::u32 BitsPerChunk = 32;
        //! Positions 0 to WindowSize − 1 are inside the window.
        static constexpr VQ::u32 WindowSize = (ChunkCount - 1) * BitsPerChunk;

        //! Moves the head n sequences forward; skipped sequences stay unmarked, the new head is marked when asked.
        void AdvanceHead(VQ::u32 n, bool markHead);
        //! False outside the window.
        bool GetBit(VQ::u32 position) const;
        //! Does nothing outside the window.
        void SetBit(VQ::u32 position);
        //! Bit k is position k, for k = 0 to 31.
        VQ::u32 GetHeadBits() const;

    private:
        //! The chunk and bit of a position inside the window.
        void Locate(VQ::u32 position, VQ::u32& chunk, VQ::u32& bit) const;
        void MoveToNextChunk();

        VQ::u32 m_chunks[ChunkCount] = {};
        VQ::u32 m_headChunk = 0;
        VQ::u32 m_freeBits = BitsPerChunk; //!< unused bits of the head chunk
    };
} // namespace VqNetworking
