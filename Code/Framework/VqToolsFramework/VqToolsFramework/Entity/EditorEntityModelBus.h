#pragma once
// The editor entity model's own buses: which ancestors of an entity carry
// descendants with slice overrides (answered by the model), and the change of
// an entity's start-active state (sent to every listener, among them the
// model). One address, any number of handlers, no lock: main thread only.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class EditorEntityModelRequests : public VQ::EBusTraits
    {
    public:
        virtual ~EditorEntityModelRequests() = default;

        //! The child now has overrides: each parent lists it among its descendants with overrides.
        virtual void AddToChildrenWithOverrides(const EntityIdList& parentEntityIds, const VQ::EntityId childId) = 0;
        virtual void RemoveFromChildrenWithOverrides(const EntityIdList& parentEntityIds, const VQ::EntityId childId) = 0;
    };
    using EditorEntityModelRequestBus = VQ::EBus<EditorEntityModelRequests>;

    class EditorEntityRuntimeActivationChangeNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~EditorEntityRuntimeActivationChangeNotifications() = default;

        //! Sent before the entity's own flag changes.
        virtual void OnEntityRuntimeActivationChanged(VQ::EntityId /*entityId*/, bool /*activeOnStart*/) {}
    };
    using EditorEntityRuntimeActivationChangeNotificationBus = VQ::EBus<EditorEntityRuntimeActivationChangeNotifications>;
} // namespace VqToolsFramework
