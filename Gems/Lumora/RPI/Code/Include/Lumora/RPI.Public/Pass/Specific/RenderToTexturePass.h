#pragma once
// A parent that renders its children into a texture of its own.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/ParentPass.h>

namespace VQ::RPI
{
    class RenderToTexturePass : public ParentPass
    {
    public:
        VQ_RTTI(RenderToTexturePass, "{FAA8B014-E7B1-4067-BACD-794FD1F818B6}", ParentPass)
        VQ_CLASS_ALLOCATOR(RenderToTexturePass, VQ::SystemAllocator)

        static Ptr<RenderToTexturePass> Create(const PassDescriptor& descriptor);

    protected:
        explicit RenderToTexturePass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
