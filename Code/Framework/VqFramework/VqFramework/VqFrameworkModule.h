#pragma once
// The framework's module: it registers the descriptors of the framework's
// components and names the system components the framework needs.

#include <VqCore/Module/Module.h>

namespace VqFramework
{
    class VqFrameworkModule : public VQ::Module
    {
    public:
        VQ_RTTI(VqFrameworkModule, "{FC9FEAC4-ADF5-426B-B26D-96A3413F3AF2}", VQ::Module)

        VqFrameworkModule();
        ~VqFrameworkModule() override = default;

        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override;
    };
} // namespace VqFramework
