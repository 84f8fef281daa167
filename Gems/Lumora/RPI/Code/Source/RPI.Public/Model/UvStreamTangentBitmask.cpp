/*
 * Packs one tangent index per UV stream into a single integer, first stream in the lowest bits,
 * with the stream count held from CountShift up.
 */
#include <Lumora/RPI.Public/Model/UvStreamTangentBitmask.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    void UvStreamTangentBitmask::ApplyTangent(uint32_t tangent)
    {
        const uint32_t count = GetUvStreamCount();
        if (count >= MaxUvSlots)
        {
            VQ_Error("UV Stream", false, "Reaching the max of avaiblable stream slots.");
            return;
        }
        if (tangent > UnassignedTangent)
        {
            VQ_Warning("UV Stream", false, "Tangent index must use %d bits as defined in UvStreamTangentIndex::m_flag. Unassigned index will be applied.",
                static_cast<int>(BitsPerTangent));
            tangent = UnassignedTangent;
        }
        // With four bits per index, the third stream finds a count of 2 and lands at bit 8.
        const uint32_t shift = BitsPerTangent * count;
        m_mask = (m_mask & ~(0xFu << shift)) | (tangent << shift);
        m_mask += 1u << CountShift;
    }
} // namespace VQ::RPI
