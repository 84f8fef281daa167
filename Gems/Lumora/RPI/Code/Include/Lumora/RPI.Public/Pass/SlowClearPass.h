#pragma once
// A pass that clears its output with a clear action of its own.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class SlowClearPass : public Pass
    {
    public:
        VQ_RTTI(SlowClearPass, "{6DECBF28-8881-4F8F-A477-860E7A564B7A}", Pass)
        VQ_CLASS_ALLOCATOR(SlowClearPass, VQ::SystemAllocator)

        static Ptr<SlowClearPass> Create(const PassDescriptor& descriptor);

    protected:
        explicit SlowClearPass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
