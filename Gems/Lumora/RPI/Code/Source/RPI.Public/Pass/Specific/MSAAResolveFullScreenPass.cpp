#include <Lumora/RPI.Public/Pass/Specific/MSAAResolveFullScreenPass.h>

namespace VQ::RPI
{
    Ptr<MSAAResolveFullScreenPass> MSAAResolveFullScreenPass::Create(const PassDescriptor& descriptor)
    {
        return new MSAAResolveFullScreenPass(descriptor);
    }

    MSAAResolveFullScreenPass::MSAAResolveFullScreenPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
    }
} // namespace VQ::RPI
