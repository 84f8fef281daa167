#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqToolsFramework/UI/PropertyEditor/PropertyStringLineEditCtrl.h>

namespace VqToolsFramework::BuiltInPropertyHandlers
{
    void RegisterAll()
    {
        RegisterStringLineEditHandler();
    }

    void Reflect(VQ::ReflectContext* /*context*/)
    {
    }
} // namespace VqToolsFramework::BuiltInPropertyHandlers
