#pragma once
// A pass that draws one triangle covering its whole output.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class FullscreenTrianglePass : public Pass
    {
    public:
        VQ_RTTI(FullscreenTrianglePass, "{145FB7E7-FC26-4CBF-96CD-E2CA92A69F83}", Pass)
        VQ_CLASS_ALLOCATOR(FullscreenTrianglePass, VQ::SystemAllocator)

        static Ptr<FullscreenTrianglePass> Create(const PassDescriptor& descriptor);

    protected:
        explicit FullscreenTrianglePass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
