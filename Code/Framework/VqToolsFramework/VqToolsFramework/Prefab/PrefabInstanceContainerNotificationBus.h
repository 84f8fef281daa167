#pragma once
// Prefab container entities coming and going in the editor: the editor prefab
// component announces its activation and deactivation to every listener.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class PrefabInstanceContainerNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~PrefabInstanceContainerNotifications() = default;

        virtual void OnPrefabComponentActivate(VQ::EntityId /*entityId*/) {}
        virtual void OnPrefabComponentDeactivate(VQ::EntityId /*entityId*/) {}
    };
    using PrefabInstanceContainerNotificationBus = VQ::EBus<PrefabInstanceContainerNotifications>;
} // namespace VqToolsFramework
