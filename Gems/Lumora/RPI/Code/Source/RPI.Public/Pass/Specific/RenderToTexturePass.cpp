#include <Lumora/RPI.Public/Pass/Specific/RenderToTexturePass.h>

namespace VQ::RPI
{
    Ptr<RenderToTexturePass> RenderToTexturePass::Create(const PassDescriptor& descriptor)
    {
        return new RenderToTexturePass(descriptor);
    }

    RenderToTexturePass::RenderToTexturePass(const PassDescriptor& descriptor)
        : ParentPass(descriptor)
    {
    }
} // namespace VQ::RPI
