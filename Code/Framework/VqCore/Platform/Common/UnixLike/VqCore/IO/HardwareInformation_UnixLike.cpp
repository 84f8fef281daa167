/*
 * Reports fixed, generic I/O limits without probing any device, and converts file times from
 * seconds to milliseconds.
 */
#include <VqCore/IO/HardwareInformation.h>

namespace VQ::IO
{
    bool CollectIoHardwareInformation(HardwareInformation& info, bool includeAllHardware, bool reportHardware)
    {
        VQ_UNUSED(includeAllHardware);
        VQ_UNUSED(reportHardware);
        constexpr u64 PageSize = 4096;
        constexpr u64 SectorSize = 512;
        constexpr u64 MaxTransfer = 512 * 1024;
        info.m_memoryAlignment = PageSize;
        info.m_sizeAlignment = SectorSize;
        info.m_maxPageSize = PageSize;
        info.m_maxTransfer = MaxTransfer;
        // Appended, not assigned: a second call on the same info leaves "GenericGeneric" at the
        // end.
        info.m_profile += "Generic";
        return true;
    }

    u64 FileTimeToMSecsSincePosixEpoch(u64 fileTime)
    {
        // 2 becomes 2000; a product too large for u64 wraps.
        return fileTime * 1000;
    }

    void ReflectNative(ReflectContext* context)
    {
        VQ_UNUSED(context);
    }
} // namespace VQ::IO
