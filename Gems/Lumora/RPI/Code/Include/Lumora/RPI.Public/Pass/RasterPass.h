#pragma once
// A pass that draws the draw lists of its tag into its attachments.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class RasterPass : public Pass
    {
    public:
        VQ_RTTI(RasterPass, "{FC72D24B-4023-47B4-BBF7-ECA64BEEA70B}", Pass)
        VQ_CLASS_ALLOCATOR(RasterPass, VQ::SystemAllocator)

        static Ptr<RasterPass> Create(const PassDescriptor& descriptor);

    protected:
        explicit RasterPass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
