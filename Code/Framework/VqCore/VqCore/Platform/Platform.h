#pragma once
// Identity of the running process and of the local machine.

#include <VqCore/base.h>

namespace VQ::Platform
{
    using ProcessId = int;
    using MachineId = u32;

    ProcessId GetCurrentProcessId();

    //! The process-wide machine id. Computed once from the UTC clock when no id
    //! was set before; 0 is reserved and never returned.
    MachineId GetLocalMachineId();

    //! Replaces the process-wide machine id; 0 is reserved and refused with an assertion.
    void SetLocalMachineId(MachineId machineId);
} // namespace VQ::Platform
