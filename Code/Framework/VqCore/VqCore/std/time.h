#pragma once
// Free clock functions of the container layer: a monotonic nanosecond clock,
// the calling thread's CPU time and UTC wall time with leap seconds counted.

#include <VqCore/base.h>

#include <chrono>

namespace VQStd
{
    namespace chrono = std::chrono;

    using sys_time_t = VQ::s64; //!< one tick is one nanosecond on this platform

    sys_time_t GetTimeTicksPerSecond();
    sys_time_t GetTimeNowTicks();
    sys_time_t GetTimeNowMicroSecond();
    sys_time_t GetTimeNowSecond();
    chrono::microseconds GetCpuThreadTimeNowMicrosecond();
    VQ::s64 GetTimeUTCMilliSecond();
    VQ::s64 GetTimeUTCMicroSecond();

    //! Leap seconds inserted up to the given POSIX time in nanoseconds (0 to 27).
    int LeapSecondsBefore(VQ::s64 posixNanoseconds);
} // namespace VQStd
