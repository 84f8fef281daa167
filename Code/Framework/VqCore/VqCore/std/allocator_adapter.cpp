/*
 * Reports a failed container allocation with its byte count; one function then returns to its
 * caller, the other ends the process.
 */
#include <VqCore/std/allocator_adapter.h>

#include <VqCore/Debug/Report.h>

#include <cstdlib>

namespace VQStd::Internal
{
    void NoteContainerAllocationFailure(std::size_t byteSize)
    {
        VQ_Assert(false, "Container allocation of %zu bytes failed!", byteSize);
    }

    void ReportContainerAllocationFailure(std::size_t byteSize)
    {
        NoteContainerAllocationFailure(byteSize);
        // Keeps the [[noreturn]] promise even if the assertion returns.
        std::abort();
    }
} // namespace VQStd::Internal
