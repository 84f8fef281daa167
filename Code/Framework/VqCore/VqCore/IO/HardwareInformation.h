#pragma once
// What the storage hardware asks of reads, as the streamer sizes its blocks:
// alignments of memory and sizes, a page size and the largest single transfer.

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::IO
{
    struct HardwareInformation
    {
        VQStd::string m_profile;
        u64 m_memoryAlignment = 0;
        u64 m_sizeAlignment = 0;
        u64 m_maxPageSize = 0;
        u64 m_maxTransfer = 0;
    };

    //! Fills the record with this platform's figures (the profile name is appended)
    //! and returns true; the flags are not used on this platform.
    bool CollectIoHardwareInformation(HardwareInformation& info, bool includeAllHardware, bool reportHardware);

    //! File times are POSIX seconds on this platform.
    u64 FileTimeToMSecsSincePosixEpoch(u64 fileTime);

    //! Reflects the platform's own IO types; there are none on this platform.
    void ReflectNative(ReflectContext* context);
} // namespace VQ::IO
