#pragma once
// The module through which an editor host brings the tools framework into a
// component application: one descriptor per editor component and editor
// system component, in a fixed order. The application registers them when
// the module is loaded and releases them when it is destroyed.
//
// A descriptor that was already registered when the module was built (a host
// or test made it first) is listed but stays its creator's: the module
// releases only the descriptors it created, so each is released exactly once.

#include <VqCore/Module/Module.h>

namespace VqToolsFramework
{
    class VqToolsFrameworkModule : public VQ::Module
    {
    public:
        VQ_RTTI(VqToolsFrameworkModule, "{FC9FEAC4-ADF5-426B-B26D-96A3413F3AF2}", VQ::Module)

        VqToolsFrameworkModule();

    private:
        template<class ComponentClass>
        void AppendDescriptor();
    };
} // namespace VqToolsFramework
