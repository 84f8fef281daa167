#pragma once
// A stream that takes only its first bytes and refuses the rest, as a full
// disk does: a writer over it must report the save as failed, whatever it
// wrote before the stream ran out.

#include <VqCore/IO/ByteContainerStream.h>

#include <algorithm>
#include <cstddef>

namespace VqTest
{
    //! Keeps the first `limit` bytes written in the container; every write after them is refused or cut short.
    class ShortWriteStream : public VQ::IO::ByteContainerStream
    {
    public:
        ShortWriteStream(Container* bytes, std::size_t limit)
            : VQ::IO::ByteContainerStream(bytes)
            , m_left(limit)
        {
        }
        VQ::IO::SizeType Write(VQ::IO::SizeType bytes, const void* buffer) override
        {
            const VQ::IO::SizeType taken = std::min<VQ::IO::SizeType>(bytes, m_left);
            m_left -= static_cast<std::size_t>(taken);
            return taken == 0 ? 0 : VQ::IO::ByteContainerStream::Write(taken, buffer);
        }
        //! Room made again, as on a disk where space was freed.
        void AddRoom(std::size_t bytes) { m_left += bytes; }

    private:
        std::size_t m_left;
    };
} // namespace VqTest
