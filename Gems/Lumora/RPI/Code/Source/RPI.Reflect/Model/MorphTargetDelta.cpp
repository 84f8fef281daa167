/*
 * Converts a compressed morph target delta to and from five 32-bit words, and computes padding for
 * joint id lists. Unpacking mirrors the packing shifts exactly, so a change to one must be made in
 * the other.
 */
#include <Lumora/RPI.Reflect/Model/MorphTargetDelta.h>

namespace VQ::RPI
{
    PackedCompressedMorphTargetDelta PackMorphTargetDelta(const CompressedMorphTargetDelta& delta)
    {
        const uint8_t* n = delta.m_narrow;
        PackedCompressedMorphTargetDelta packed;
        packed.m_words[0] = delta.m_morphedVertexIndex;
        // The earlier element takes the high bits: 0x1234 and 0xABCD become 0x1234ABCD. Widening
        // to uint32_t first keeps the shift out of signed int.
        packed.m_words[1] = (uint32_t{ delta.m_wide[0] } << 16) | delta.m_wide[1];
        packed.m_words[2] = (uint32_t{ delta.m_wide[2] } << 16) | (uint32_t{ n[0] } << 8) | n[1];
        packed.m_words[3] = (uint32_t{ n[2] } << 24) | (uint32_t{ n[3] } << 16) | (uint32_t{ n[4] } << 8) | n[5];
        // Only three bytes remain for this word, so its top byte stays zero.
        packed.m_words[4] = (uint32_t{ n[6] } << 16) | (uint32_t{ n[7] } << 8) | n[8];
        return packed;
    }

    CompressedMorphTargetDelta UnpackMorphTargetDelta(const PackedCompressedMorphTargetDelta& packed)
    {
        const uint32_t* w = packed.m_words;
        CompressedMorphTargetDelta delta;
        delta.m_morphedVertexIndex = w[0];
        delta.m_wide[0] = static_cast<uint16_t>(w[1] >> 16);
        delta.m_wide[1] = static_cast<uint16_t>(w[1]);
        delta.m_wide[2] = static_cast<uint16_t>(w[2] >> 16);
        delta.m_narrow[0] = static_cast<uint8_t>(w[2] >> 8);
        delta.m_narrow[1] = static_cast<uint8_t>(w[2]);
        delta.m_narrow[2] = static_cast<uint8_t>(w[3] >> 24);
        delta.m_narrow[3] = static_cast<uint8_t>(w[3] >> 16);
        delta.m_narrow[4] = static_cast<uint8_t>(w[3] >> 8);
        delta.m_narrow[5] = static_cast<uint8_t>(w[3]);
        delta.m_narrow[6] = static_cast<uint8_t>(w[4] >> 16);
        delta.m_narrow[7] = static_cast<uint8_t>(w[4] >> 8);
        delta.m_narrow[8] = static_cast<uint8_t>(w[4]);
        return delta;
    }

    uint32_t CalculateJointIdPaddingCount(uint32_t jointIdCount)
    {
        // The outer modulo turns 8 into 0 for exact multiples: 5 ids need 3 more, while 8 or 0
        // need none.
        return (8u - jointIdCount % 8u) % 8u;
    }
} // namespace VQ::RPI
