#pragma once
// The resident memory of this process: how a test sees that making an object
// did not fault in (touch) memory it only reserved.

#include <VqCore/Process/ProcessInfo.h>

#include <cstdint>

namespace VqTest
{
    //! Bytes of this process in memory now; -1 when the system does not say.
    inline std::int64_t ResidentBytes()
    {
        VQ::Process::ProcessMemInfo info;
        return VQ::Process::QueryMemInfo(info) ? static_cast<std::int64_t>(info.m_workingSet) : -1;
    }
} // namespace VqTest
