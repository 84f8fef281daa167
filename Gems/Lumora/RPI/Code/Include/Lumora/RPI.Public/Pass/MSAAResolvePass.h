#pragma once
// A pass that resolves a multisampled attachment with the hardware resolve.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class MSAAResolvePass : public Pass
    {
    public:
        VQ_RTTI(MSAAResolvePass, "{E2383748-9C39-4BD5-992D-52ADC760F4C5}", Pass)
        VQ_CLASS_ALLOCATOR(MSAAResolvePass, VQ::SystemAllocator)

        static Ptr<MSAAResolvePass> Create(const PassDescriptor& descriptor);

    protected:
        explicit MSAAResolvePass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
