/*
 * Creates a pass from its descriptor and hands that descriptor straight to ParentPass, whose
 * constructor turns child creation on.
 */
#include <Lumora/RPI.Public/Pass/DownsampleMipChainPass.h>

namespace VQ::RPI
{
    Ptr<DownsampleMipChainPass> DownsampleMipChainPass::Create(const PassDescriptor& descriptor)
    {
        return new DownsampleMipChainPass(descriptor);
    }

    DownsampleMipChainPass::DownsampleMipChainPass(const PassDescriptor& descriptor)
        : ParentPass(descriptor)
    {
    }
} // namespace VQ::RPI
