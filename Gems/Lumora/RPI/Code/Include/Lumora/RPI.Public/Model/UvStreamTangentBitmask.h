#pragma once
// For each UV input of a draw's stream layout, in layout order, whether the
// stream feeding it is the mesh's first UV stream (tangent index 0) or not
// (15, unassigned), packed into one word for the shader: bits 28 to 31 count
// the recorded inputs, bits 4k to 4k+3 hold the k-th input's tangent index.
// Seven inputs fill the word; more are refused with an error.

#include <cstdint>

namespace VQ::RPI
{
    class UvStreamTangentBitmask
    {
    public:
        //! The tangent index of a UV input fed by the mesh's first UV stream.
        static constexpr uint32_t FirstUvTangent = 0;
        //! The tangent index of any other UV input.
        static constexpr uint32_t UnassignedTangent = 15;
        static constexpr uint32_t BitsPerTangent = 4;
        static constexpr uint32_t MaxUvSlots = 7;
        static constexpr uint32_t CountShift = 28;

        uint32_t GetFullTangentBitmask() const { return m_mask; }
        uint32_t GetUvStreamCount() const { return m_mask >> CountShift; }
        //! The tangent index recorded for the UV input; indices from 8 on wrap (the shift is taken modulo 32).
        uint32_t GetTangentAtUv(uint32_t uvIndex) const { return (m_mask >> ((BitsPerTangent * uvIndex) % 32u)) & 0xFu; }

        //! Records the next UV input. Past seven the error is reported and nothing changes; an index that does not
        //! fit four bits is reported and recorded as UnassignedTangent.
        void ApplyTangent(uint32_t tangent);
        void Reset() { m_mask = 0; }

    private:
        uint32_t m_mask = 0;
    };
} // namespace VQ::RPI
