#pragma once
// The named child of the system allocator that the hardware interface's
// pool allocators come from, so their memory shows on its own in reports.
// Its one instance lives in the process environment, shared by all modules.

#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ::RHI
{
    VQ_CHILD_ALLOCATOR_WITH_NAME(RHISystemAllocator, "RHISystemAllocator", ::VQ::SystemAllocator);
} // namespace VQ::RHI
