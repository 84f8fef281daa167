#pragma once
// A pass whose work is that of the child passes it holds.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class ParentPass : public Pass
    {
    public:
        VQ_RTTI(ParentPass, "{C81FA468-0237-48FB-A4BC-4A85D0E502CF}", Pass)
        VQ_CLASS_ALLOCATOR(ParentPass, VQ::SystemAllocator)

        static Ptr<ParentPass> Create(const PassDescriptor& descriptor);

    protected:
        explicit ParentPass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
