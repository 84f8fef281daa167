#include <VqCore/IO/Streamer/IStreamerTypes.h>

namespace VQ::IO::IStreamerTypes
{
    u64 Recommendations::CalculateRecommendedMemorySize(u64 readSize, u64 readOffset) const
    {
        const u64 alignment = m_sizeAlignment == 0 ? 1 : m_sizeAlignment;
        const u64 size = readSize + (readOffset % alignment);
        return ((size + alignment - 1) / alignment) * alignment;
    }
} // namespace VQ::IO::IStreamerTypes
