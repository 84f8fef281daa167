#pragma once
// A pass that resolves a multisampled attachment with a full-screen shader.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class MSAAResolveFullScreenPass : public Pass
    {
    public:
        VQ_RTTI(MSAAResolveFullScreenPass, "{3D2440CF-77E2-46F7-8F10-2D0D0FB6020B}", Pass)
        VQ_CLASS_ALLOCATOR(MSAAResolveFullScreenPass, VQ::SystemAllocator)

        static Ptr<MSAAResolveFullScreenPass> Create(const PassDescriptor& descriptor);

    protected:
        explicit MSAAResolveFullScreenPass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
