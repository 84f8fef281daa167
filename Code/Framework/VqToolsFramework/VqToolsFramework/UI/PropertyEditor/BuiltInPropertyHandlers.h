#pragma once
// The property handlers this framework brings, registered by the property
// manager when it activates, and the classes their editors remember.

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class PropertyHandlerBase;
}

namespace VqToolsFramework::BuiltInPropertyHandlers
{
    //! Hands a new handler to the property manager, which owns it from then on; with no manager listening
    //! nobody would, and the handler is deleted.
    void Register(PropertyHandlerBase* handler);
    //! Broadcasts the registration of every built-in handler, in the property manager's order.
    void RegisterAll();
    //! Reflects what the built-in editors store in the user settings.
    void Reflect(VQ::ReflectContext* context);
} // namespace VqToolsFramework::BuiltInPropertyHandlers
