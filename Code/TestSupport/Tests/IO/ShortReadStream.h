#pragma once
// A stream whose reads stop part-way, as a file does when the disk fails or
// another process cuts it between the length asked and the bytes read: it
// tells the whole length but hands out only its first bytes.

#include <VqCore/IO/GenericStreams.h>

#include <algorithm>
#include <cstddef>

namespace VqTest
{
    //! Reports `length` bytes over the buffer and delivers only the first `delivered` of them; later reads give 0.
    class ShortReadStream : public VQ::IO::MemoryStream
    {
    public:
        ShortReadStream(const void* buffer, VQ::IO::SizeType length, VQ::IO::SizeType delivered)
            : VQ::IO::MemoryStream(buffer, length)
            , m_delivered(std::min(delivered, length))
        {
        }
        VQ::IO::SizeType Read(VQ::IO::SizeType bytes, void* buffer) override
        {
            const VQ::IO::SizeType position = GetCurPos();
            const VQ::IO::SizeType allowed = position >= m_delivered ? 0 : std::min(bytes, m_delivered - position);
            return allowed == 0 ? 0 : VQ::IO::MemoryStream::Read(allowed, buffer);
        }

    private:
        VQ::IO::SizeType m_delivered;
    };
} // namespace VqTest
