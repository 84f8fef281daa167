/*
 * The base Clone copies nothing and leaves the target untouched, only asserting.
 */
#include <Lumora/RHI/Allocator.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    void Allocator::Clone([[maybe_unused]] Allocator* target)
    {
        VQ_Assert(false, "Not Implemented");
    }
} // namespace VQ::RHI
