#pragma once
// The networking layer's module, one of the program's static modules (after
// the core's, before the framework's): it registers the networking system
// component and requires it on the system entity.

#include <VqCore/Module/Module.h>

namespace VqNetworking
{
    class VqNetworkingModule : public VQ::Module
    {
    public:
        VQ_RTTI(VqNetworkingModule, "{4118D37D-233D-4CD5-ACE7-747FBAF2615D}", VQ::Module)

        VqNetworkingModule();
        ~VqNetworkingModule() override = default;

        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override;
    };
} // namespace VqNetworking
