#pragma once
// Makes the property tree editor known to scripts; it has no work of its own.

#include <VqCore/Component/Component.h>

namespace VqToolsFramework::Components
{
    class PropertyTreeEditorComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(PropertyTreeEditorComponent, "{8CE26D19-2469-4E8D-A806-AC63E276B72E}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);

        void Activate() override {}
        void Deactivate() override {}
    };
} // namespace VqToolsFramework::Components
