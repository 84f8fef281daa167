#pragma once
// Questions about editor entities and their components that several editor
// features ask the same way.

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class Component;
}

namespace VqToolsFramework
{
    //! The serialize-context class name of the component's underlying type, or
    //! its run-time type name when that type is not reflected; empty for null.
    VQStd::string GetNameFromComponentClassData(const VQ::Component* component);

    //! Whether the entity is in the editor's selection; false without an editor host.
    bool IsSelected(VQ::EntityId entityId);

    //! The name users know the component by: its class's edit-data name, else its class name.
    VQStd::string GetFriendlyComponentName(const VQ::Component* component);

    //! The editor's entity context id; the null id without an editor entity context.
    VQ::Uuid GetEntityContextId();
} // namespace VqToolsFramework
