#pragma once
// The static module of the core library: the descriptors of the core's
// component types and the system components it asks for. The component
// application appends it after the modules of its start-up callback.

#include <VqCore/Module/Module.h>

namespace VQ
{
    class VqCoreModule : public Module
    {
    public:
        VQ_RTTI(VqCoreModule, "{898CE9C5-B4CC-4331-811E-3B44B967A1C1}", Module)

        VqCoreModule();
        VQStd::vector<Uuid> GetRequiredSystemComponents() const override;
    };
} // namespace VQ
