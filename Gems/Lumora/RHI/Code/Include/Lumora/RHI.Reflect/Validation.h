#pragma once
// The process-wide switch of the hardware interface's validation checks: off
// at start, turned on by a host or back end. Checks described as made with
// validation on are skipped while it is off.

namespace VQ::RHI::Validation
{
    extern bool s_isEnabled;
} // namespace VQ::RHI::Validation
