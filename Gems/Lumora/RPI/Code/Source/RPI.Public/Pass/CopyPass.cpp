#include <Lumora/RPI.Public/Pass/CopyPass.h>

namespace VQ::RPI
{
    Ptr<CopyPass> CopyPass::Create(const PassDescriptor& descriptor)
    {
        return new CopyPass(descriptor);
    }

    CopyPass::CopyPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
    }
} // namespace VQ::RPI
