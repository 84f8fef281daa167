#pragma once
// Text form of an array of floats as the float-based serializers write it:
// "%.7f" values separated by one blank, under the "C" locale, optionally with
// each 4-byte value byte-swapped (big-endian data).

#include <cstddef>

namespace VQ::FloatArrayTextSerializer
{
    //! The text of one float at its longest, with its separator ("%.7f" of the most negative
    //! float: a sign, 39 digits, the point and 7 decimals). A text buffer sized for fewer would
    //! drop the values past its end, and they would read back as 0.
    inline constexpr std::size_t MaxFloatTextLength = 49;

    //! Reverses the four bytes of each value in place (the big-endian form of a float block).
    void SwapBytes(float* values, std::size_t count);

    //! Writes the values into the buffer and returns the characters written plus one
    //! for the terminator, 0 when nothing was written. Stops at the first value that
    //! does not fit.
    std::size_t DataToText(const float* values, std::size_t count, char* buffer, std::size_t bufferSize, bool isDataBigEndian);

    //! Reads up to count values (those missing at the end are 0), stores them as
    //! 4-byte floats and returns 4 * count; 0, with the values untouched, for a null
    //! text, a zero count, or a text whose first count words are not all numbers a
    //! float holds.
    std::size_t TextToData(const char* text, float* values, std::size_t count, bool isDataBigEndian);
} // namespace VQ::FloatArrayTextSerializer
