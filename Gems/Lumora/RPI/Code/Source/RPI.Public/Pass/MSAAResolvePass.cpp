#include <Lumora/RPI.Public/Pass/MSAAResolvePass.h>

namespace VQ::RPI
{
    Ptr<MSAAResolvePass> MSAAResolvePass::Create(const PassDescriptor& descriptor)
    {
        return new MSAAResolvePass(descriptor);
    }

    MSAAResolvePass::MSAAResolvePass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
    }
} // namespace VQ::RPI
