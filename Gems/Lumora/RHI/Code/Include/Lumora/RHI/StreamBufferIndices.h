#pragma once
// Which stream buffer views of a geometry view a draw binds, in the order of
// its pipeline's input layout: a count and up to twelve 4-bit view indices,
// two to a byte (low nibble first), 7 bytes in all so draw items stay small.

#include <cstdint>

namespace VQ::RHI
{
    class StreamBufferIndices
    {
    public:
        static constexpr uint8_t MaxIndices = 12;

        //! Appends a view index (0 to 15); past twelve indices, or above 15, reported and ignored.
        void AddIndex(uint8_t index);

        //! The index at position i; a position at or beyond the count is reported and gives 0.
        uint8_t GetIndex(uint8_t i) const;

        uint8_t Size() const { return m_count; }
        bool IsEmpty() const { return m_count == 0; }
        void Reset();

        bool operator==(const StreamBufferIndices& other) const;

    private:
        uint8_t m_count = 0;
        uint8_t m_packed[MaxIndices / 2] = {};
    };
    static_assert(sizeof(StreamBufferIndices) == 7, "stream buffer indices are packed into 7 bytes");
} // namespace VQ::RHI
