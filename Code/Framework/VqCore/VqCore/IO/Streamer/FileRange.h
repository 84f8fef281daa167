#pragma once
// A region of a file in two words: the offset with an entire-file flag, and
// the end point with a size-known flag. Offsets and end points have 63 bits.

#include <VqCore/base.h>

namespace VQ::IO
{
    class FileRange
    {
    public:
        static FileRange CreateRange(u64 offset, u64 size);
        static FileRange CreateRangeForEntireFile();
        static FileRange CreateRangeForEntireFile(u64 fileSize);

        FileRange() = default;

        bool IsEntireFile() const { return (m_offsetWord & 1) != 0; }
        bool IsSizeKnown() const { return (m_endWord & 1) != 0; }
        u64 GetOffset() const { return m_offsetWord >> 1; }
        //! Reported when the size is not known; the computed value is returned anyway.
        u64 GetSize() const;
        u64 GetEndPoint() const;
        bool IsInRange(u64 position) const;

        bool operator==(const FileRange& rhs) const;
        bool operator!=(const FileRange& rhs) const { return !(*this == rhs); }

    private:
        FileRange(u64 offset, u64 endPoint, bool entireFile, bool sizeKnown);
        u64 EndPointBits() const { return m_endWord >> 1; }

        u64 m_offsetWord = 0;
        u64 m_endWord = 0;
    };
} // namespace VQ::IO
