#pragma once
// A pass that copies one attachment into another.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class CopyPass : public Pass
    {
    public:
        VQ_RTTI(CopyPass, "{D36BC6F4-B0C5-4B3F-9C3C-A14174B0B05E}", Pass)
        VQ_CLASS_ALLOCATOR(CopyPass, VQ::SystemAllocator)

        static Ptr<CopyPass> Create(const PassDescriptor& descriptor);

    protected:
        explicit CopyPass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
