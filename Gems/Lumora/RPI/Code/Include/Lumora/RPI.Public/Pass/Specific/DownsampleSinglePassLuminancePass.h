#pragma once
// A pass that reduces an image's luminance to its mips in one dispatch.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class DownsampleSinglePassLuminancePass : public Pass
    {
    public:
        VQ_RTTI(DownsampleSinglePassLuminancePass, "{F5E03EDB-51F5-4279-B630-DE377D4CF0BD}", Pass)
        VQ_CLASS_ALLOCATOR(DownsampleSinglePassLuminancePass, VQ::SystemAllocator)

        static Ptr<DownsampleSinglePassLuminancePass> Create(const PassDescriptor& descriptor);

    protected:
        explicit DownsampleSinglePassLuminancePass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
