#include <Lumora/RPI.Public/Pass/Specific/EnvironmentCubeMapPass.h>

namespace VQ::RPI
{
    Ptr<EnvironmentCubeMapPass> EnvironmentCubeMapPass::Create(const PassDescriptor& descriptor)
    {
        return new EnvironmentCubeMapPass(descriptor);
    }

    EnvironmentCubeMapPass::EnvironmentCubeMapPass(const PassDescriptor& descriptor)
        : ParentPass(descriptor)
    {
    }
} // namespace VQ::RPI
