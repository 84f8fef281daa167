#include <VqCore/IO/Streamer/FileRange.h>

#include <VqCore/Debug/Report.h>

namespace VQ::IO
{
    namespace
    {
        constexpr u64 Largest63BitValue = (u64(1) << 63) - 1;
    }

    FileRange::FileRange(u64 offset, u64 endPoint, bool entireFile, bool sizeKnown)
        : m_offsetWord((offset << 1) | (entireFile ? 1 : 0))
        , m_endWord((endPoint << 1) | (sizeKnown ? 1 : 0))
    {
    }

    FileRange FileRange::CreateRange(u64 offset, u64 size)
    {
        // Both words keep 63 bits: a range reaching past them ends at the limit
        // rather than wrapping to an end point before its offset.
        const u64 start = offset < Largest63BitValue ? offset : Largest63BitValue;
        const u64 end = size < Largest63BitValue - start ? start + size : Largest63BitValue;
        return FileRange(start, end, false, true);
    }

    FileRange FileRange::CreateRangeForEntireFile()
    {
        return FileRange(0, Largest63BitValue, true, false);
    }

    FileRange FileRange::CreateRangeForEntireFile(u64 fileSize)
    {
        // Shifted into its word as it is, a size past 63 bits would lose its top bit and end the file before it starts.
        return FileRange(0, fileSize < Largest63BitValue ? fileSize : Largest63BitValue, true, true);
    }

    u64 FileRange::GetSize() const
    {
        VQ_Assert(IsSizeKnown(), "Calling GetSize on a FileRange that doesn't have a size specified.");
        return EndPointBits() - GetOffset();
    }

    u64 FileRange::GetEndPoint() const
    {
        VQ_Assert(IsSizeKnown(), "Calling GetEndPoint on a FileRange that doesn't have an end offset specified.");
        return EndPointBits();
    }

    bool FileRange::IsInRange(u64 position) const
    {
        return GetOffset() <= position && position < EndPointBits();
    }

    bool FileRange::operator==(const FileRange& rhs) const
    {
        if (IsEntireFile())
        {
            return rhs.IsEntireFile() && GetOffset() == rhs.GetOffset();
        }
        return GetOffset() == rhs.GetOffset() && EndPointBits() == rhs.EndPointBits();
    }
} // namespace VQ::IO
