#include <Lumora/RPI.Public/Pass/Specific/DownsampleSinglePassLuminancePass.h>

namespace VQ::RPI
{
    Ptr<DownsampleSinglePassLuminancePass> DownsampleSinglePassLuminancePass::Create(const PassDescriptor& descriptor)
    {
        return new DownsampleSinglePassLuminancePass(descriptor);
    }

    DownsampleSinglePassLuminancePass::DownsampleSinglePassLuminancePass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
    }
} // namespace VQ::RPI
