#include <Lumora/RPI.Public/Pass/Specific/SelectorPass.h>

namespace VQ::RPI
{
    Ptr<SelectorPass> SelectorPass::Create(const PassDescriptor& descriptor)
    {
        return new SelectorPass(descriptor);
    }

    SelectorPass::SelectorPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
    }
} // namespace VQ::RPI
