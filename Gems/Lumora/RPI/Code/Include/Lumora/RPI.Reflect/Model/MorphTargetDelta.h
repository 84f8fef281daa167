#pragma once
// One compressed morph-target vertex delta, unpacked and in its packed 32-byte
// GPU form, and the padding of joint-id lists to multiples of eight. The
// quantisation of the wide and narrow fields is shared by the producer of the
// model and the consumer of the deltas; only their widths and places are fixed
// here.

#include <cstdint>

namespace VQ::RPI
{
    struct CompressedMorphTargetDelta
    {
        uint32_t m_morphedVertexIndex = 0;
        uint16_t m_wide[3] = { 0, 0, 0 };
        uint8_t m_narrow[9] = { 0, 0, 0, 0, 0, 0, 0, 0, 0 };

        bool operator==(const CompressedMorphTargetDelta&) const = default;
    };

    //! Word 0 the vertex index; words 1-4 the fields, most significant first; words 5-7 padding.
    struct PackedCompressedMorphTargetDelta
    {
        uint32_t m_words[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
    };
    static_assert(sizeof(PackedCompressedMorphTargetDelta) == 32);

    PackedCompressedMorphTargetDelta PackMorphTargetDelta(const CompressedMorphTargetDelta& delta);
    //! Ignores the top byte of word 4 and the padding words.
    CompressedMorphTargetDelta UnpackMorphTargetDelta(const PackedCompressedMorphTargetDelta& packed);

    //! Entries to add so that jointIdCount becomes a multiple of 8.
    uint32_t CalculateJointIdPaddingCount(uint32_t jointIdCount);
} // namespace VQ::RPI
