/*
 * Packs stream buffer indices of 0 to 15 two to a byte, the even positions in the low half and the
 * odd ones in the high half, with m_count telling how many are in use.
 */
#include <Lumora/RHI/StreamBufferIndices.h>

#include <VqCore/Debug/Report.h>

#include <cstring>

namespace VQ::RHI
{
    void StreamBufferIndices::AddIndex(uint8_t index)
    {
        if (m_count >= MaxIndices)
        {
            VQ_Error("StreamBufferIndices", false, "Cannot add more than %d stream buffer indices", static_cast<int>(MaxIndices));
            return;
        }
        if (index > 0xF)
        {
            VQ_Error("StreamBufferIndices", false, "Stream buffer index %d does not fit in 4 bits", static_cast<int>(index));
            return;
        }
        // Adding 3 and then 10 makes the low half 3 and then the whole byte 0xA3; the masks keep
        // the neighbour's half.
        uint8_t& byte = m_packed[m_count / 2];
        if (m_count % 2 == 0)
        {
            byte = static_cast<uint8_t>((byte & 0xF0) | index);
        }
        else
        {
            byte = static_cast<uint8_t>((byte & 0x0F) | (index << 4));
        }
        ++m_count;
    }

    uint8_t StreamBufferIndices::GetIndex(uint8_t i) const
    {
        if (i >= m_count)
        {
            VQ_Assert(false, "Accessing index %d but only have %d indices", static_cast<int>(i), static_cast<int>(m_count));
            return 0;
        }
        const uint8_t byte = m_packed[i / 2];
        return (i % 2 == 0) ? static_cast<uint8_t>(byte & 0x0F) : static_cast<uint8_t>(byte >> 4);
    }

    void StreamBufferIndices::Reset()
    {
        m_count = 0;
        // Cleared along with the count because operator== compares the whole array: halves left
        // from earlier indices would make equal lists differ.
        std::memset(m_packed, 0, sizeof(m_packed));
    }

    bool StreamBufferIndices::operator==(const StreamBufferIndices& other) const
    {
        return m_count == other.m_count && std::memcmp(m_packed, other.m_packed, sizeof(m_packed)) == 0;
    }
} // namespace VQ::RHI
