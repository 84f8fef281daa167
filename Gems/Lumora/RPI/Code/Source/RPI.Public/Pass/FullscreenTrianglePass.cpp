#include <Lumora/RPI.Public/Pass/FullscreenTrianglePass.h>

namespace VQ::RPI
{
    Ptr<FullscreenTrianglePass> FullscreenTrianglePass::Create(const PassDescriptor& descriptor)
    {
        return new FullscreenTrianglePass(descriptor);
    }

    FullscreenTrianglePass::FullscreenTrianglePass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
    }
} // namespace VQ::RPI
