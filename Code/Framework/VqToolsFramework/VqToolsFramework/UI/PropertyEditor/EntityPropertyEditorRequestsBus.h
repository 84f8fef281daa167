#pragma once
// The entity inspector panels' own buses. Requests: every panel answers a
// broadcast, in handler order; a request nobody answers leaves the caller's
// value as it was. Notifications: a panel tells the others that its component
// editor selection changed. Editor components use the request bus to mark a
// component they just added as new, so the inspector scrolls to it. Main
// thread.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>

#include <functional>

namespace VqToolsFramework
{
    class ComponentEditor;
    class EntityPropertyEditor;

    class EntityPropertyEditorRequests : public VQ::EBusTraits
    {
    public:
        virtual ~EntityPropertyEditorRequests() = default;

        //! Only the panel that has the keyboard focus writes the entities it shows.
        virtual void GetSelectedAndPinnedEntities(EntityIdList& /*selectedEntityIds*/) {}
        //! Each panel writes the entities it shows; a broadcast keeps the last one's.
        virtual void GetSelectedEntities(EntityIdList& /*selectedEntityIds*/) {}
        //! Each panel adds its selected components to the set.
        virtual void GetSelectedComponents(VQStd::unordered_set<VQ::EntityComponentIdPair>& /*selectedComponents*/) {}
        virtual void SetNewComponentId(VQ::ComponentId componentId) = 0;
        //! Every component editor of every panel until the visitor answers false.
        virtual void VisitComponentEditors(const VQStd::function<bool(const ComponentEditor*)>& /*visitor*/) const {}
    };
    using EntityPropertyEditorRequestBus = VQ::EBus<EntityPropertyEditorRequests>;

    class EntityPropertyEditorNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~EntityPropertyEditorNotifications() = default;

        virtual void OnComponentSelectionChanged(
            EntityPropertyEditor* /*entityPropertyEditor*/, const VQStd::unordered_set<VQ::EntityComponentIdPair>& /*selectedEntityComponentIds*/)
        {
        }
    };
    using EntityPropertyEditorNotificationBus = VQ::EBus<EntityPropertyEditorNotifications>;
} // namespace VqToolsFramework
