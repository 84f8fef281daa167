#pragma once
// A pass that dispatches a compute shader.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class ComputePass : public Pass
    {
    public:
        VQ_RTTI(ComputePass, "{B69FFAF8-79DB-4480-BA69-7A1431881AB9}", Pass)
        VQ_CLASS_ALLOCATOR(ComputePass, VQ::SystemAllocator)

        static Ptr<ComputePass> Create(const PassDescriptor& descriptor);

    protected:
        explicit ComputePass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
