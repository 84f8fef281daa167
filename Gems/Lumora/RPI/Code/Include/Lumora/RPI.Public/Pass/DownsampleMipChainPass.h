#pragma once
// A parent of one pass per mip level, each halving the level above.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/ParentPass.h>

namespace VQ::RPI
{
    class DownsampleMipChainPass : public ParentPass
    {
    public:
        VQ_RTTI(DownsampleMipChainPass, "{92C3B1FF-D03C-43EF-8688-4AC50225FFE8}", ParentPass)
        VQ_CLASS_ALLOCATOR(DownsampleMipChainPass, VQ::SystemAllocator)

        static Ptr<DownsampleMipChainPass> Create(const PassDescriptor& descriptor);

    protected:
        explicit DownsampleMipChainPass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
