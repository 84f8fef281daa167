#include <Lumora/RPI.Public/Pass/ParentPass.h>

namespace VQ::RPI
{
    Ptr<ParentPass> ParentPass::Create(const PassDescriptor& descriptor)
    {
        return new ParentPass(descriptor);
    }

    ParentPass::ParentPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
    }
} // namespace VQ::RPI
