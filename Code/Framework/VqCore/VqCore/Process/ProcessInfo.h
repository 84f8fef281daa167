#pragma once
// Memory figures of the running process.

#include <VqCore/base.h>

namespace VQ::Process
{
    struct ProcessMemInfo
    {
        u64 m_workingSet = 0; //!< resident bytes
        u64 m_peakWorkingSet = 0; //!< peak virtual bytes
        u64 m_pagefileUsage = 0; //!< virtual bytes
        u64 m_peakPagefileUsage = 0; //!< not available on this platform, stays 0
        u64 m_pageFaultCount = 0; //!< minor plus major faults
    };

    //! Fills every figure it can read; false when the process status is unreadable.
    bool QueryMemInfo(ProcessMemInfo& memInfo);
} // namespace VQ::Process
