#pragma once
// A stream whose reads stop part-way, as a file does when the disk fails or
// another process cuts it between the length asked and the bytes read: it
// tells the whole length but hands out only its first bytes. It can also
// hand them out a few at a time, as a pipe or a socket does.

#include <VqCore/IO/GenericStreams.h>

#include <algorithm>
#include <cstddef>
#include <limits>

namespace VqTest
{
    //! Reports `length` bytes over the buffer and delivers only the first `delivered` of them, at most `piece`
    //! bytes per read; later reads give 0.
    class ShortReadStream : public VQ::IO::MemoryStream
    {
    public:
        ShortReadStream(const void* buffer, VQ::IO::SizeType length, VQ::IO::SizeType delivered,
            VQ::IO::SizeType piece = std::numeric_limits<VQ::IO::SizeType>::max())
            : VQ::IO::MemoryStream(buffer, length)
            , m_delivered(std::min(delivered, length))
            , m_piece(piece)
        {
        }
        VQ::IO::SizeType Read(VQ::IO::SizeType bytes, void* buffer) override
        {
            const VQ::IO::SizeType position = GetCurPos();
            const VQ::IO::SizeType allowed = position >= m_delivered ? 0 : std::min({ bytes, m_delivered - position, m_piece });
            return allowed == 0 ? 0 : VQ::IO::MemoryStream::Read(allowed, buffer);
        }

    private:
        VQ::IO::SizeType m_delivered;
        VQ::IO::SizeType m_piece;
    };
} // namespace VqTest
