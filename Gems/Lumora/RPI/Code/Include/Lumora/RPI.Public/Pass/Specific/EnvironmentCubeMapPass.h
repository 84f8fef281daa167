#pragma once
// A parent that renders the six faces of an environment cube map.
// Made only through Create, which the pass factory registers by class name;
// so far the class is only that: what it renders comes with the pass system.

#include <Lumora/RPI.Public/Pass/ParentPass.h>

namespace VQ::RPI
{
    class EnvironmentCubeMapPass : public ParentPass
    {
    public:
        VQ_RTTI(EnvironmentCubeMapPass, "{BFD64AD0-F6C3-42DB-8AF8-D54A32E1FB8E}", ParentPass)
        VQ_CLASS_ALLOCATOR(EnvironmentCubeMapPass, VQ::SystemAllocator)

        static Ptr<EnvironmentCubeMapPass> Create(const PassDescriptor& descriptor);

    protected:
        explicit EnvironmentCubeMapPass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
