#pragma once
// Sent by the entity outliner's list model to the outliner widget: content that
// the user just made or renamed should be scrolled into view. Any number of
// listeners; main thread only.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class EntityOutlinerModelNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~EntityOutlinerModelNotifications() = default;

        virtual void QueueScrollToNewContent(VQ::EntityId /*entityId*/) {}
    };
    using EntityOutlinerModelNotificationBus = VQ::EBus<EntityOutlinerModelNotifications>;
} // namespace VqToolsFramework
