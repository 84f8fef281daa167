#include <Lumora/RPI.Public/Pass/SlowClearPass.h>

namespace VQ::RPI
{
    Ptr<SlowClearPass> SlowClearPass::Create(const PassDescriptor& descriptor)
    {
        return new SlowClearPass(descriptor);
    }

    SlowClearPass::SlowClearPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
    }
} // namespace VQ::RPI
