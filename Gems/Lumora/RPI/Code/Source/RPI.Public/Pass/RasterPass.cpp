#include <Lumora/RPI.Public/Pass/RasterPass.h>

namespace VQ::RPI
{
    Ptr<RasterPass> RasterPass::Create(const PassDescriptor& descriptor)
    {
        return new RasterPass(descriptor);
    }

    RasterPass::RasterPass(const PassDescriptor& descriptor)
        : RenderPass(descriptor)
    {
    }
} // namespace VQ::RPI
