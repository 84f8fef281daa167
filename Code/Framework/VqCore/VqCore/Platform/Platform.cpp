/*
 * Keeps one machine id per process in an atomic, where 0 means not set yet.
 */
#include <VqCore/Platform/Platform.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/time.h>

#include <atomic>

namespace VQ::Platform
{
    namespace
    {
        std::atomic<MachineId> s_machineId{0};
    }

    MachineId GetLocalMachineId()
    {
        MachineId machineId = s_machineId.load(std::memory_order_acquire);
        if (machineId != 0)
        {
            return machineId;
        }

        // The cast keeps the low 32 bits of the clock, so a time of 0x100000000 would give the
        // reserved 0; 1 replaces it.
        MachineId computed = static_cast<MachineId>(VQStd::GetTimeUTCMilliSecond());
        if (computed == 0)
        {
            computed = 1;
            VQ_Warning("System", false, "0 machine ID is reserved!");
        }
        // Two first callers may race; both must end up with the same id.
        MachineId expected = 0;
        if (s_machineId.compare_exchange_strong(expected, computed, std::memory_order_acq_rel))
        {
            return computed;
        }
        // The failed exchange stored the winner's id in expected.
        return expected;
    }

    void SetLocalMachineId(MachineId machineId)
    {
        VQ_Assert(machineId != 0, "0 machine ID is reserved!");
        // Checked again so that 0 is not stored even if the assertion lets execution continue.
        if (machineId != 0)
        {
            s_machineId.store(machineId, std::memory_order_release);
        }
    }
} // namespace VQ::Platform
