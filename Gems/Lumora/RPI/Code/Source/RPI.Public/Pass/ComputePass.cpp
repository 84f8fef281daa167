#include <Lumora/RPI.Public/Pass/ComputePass.h>

namespace VQ::RPI
{
    Ptr<ComputePass> ComputePass::Create(const PassDescriptor& descriptor)
    {
        return new ComputePass(descriptor);
    }

    ComputePass::ComputePass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
    }
} // namespace VQ::RPI
