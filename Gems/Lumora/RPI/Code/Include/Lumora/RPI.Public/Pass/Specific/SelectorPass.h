#pragma once
// A pass that routes each output to one of its inputs.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class SelectorPass : public Pass
    {
    public:
        VQ_RTTI(SelectorPass, "{FA646E22-04A9-402F-A6F4-8ADB33D0FFA6}", Pass)
        VQ_CLASS_ALLOCATOR(SelectorPass, VQ::SystemAllocator)

        static Ptr<SelectorPass> Create(const PassDescriptor& descriptor);

    protected:
        explicit SelectorPass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
