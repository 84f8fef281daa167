#pragma once
// Sent to every listener by the editor transform component when the
// transforms of entities changed.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class EditorTransformChangeNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~EditorTransformChangeNotifications() = default;

        virtual void OnEntityTransformChanged(const EntityIdList& /*entityIds*/) {}
    };
    using EditorTransformChangeNotificationBus = VQ::EBus<EditorTransformChangeNotifications>;
} // namespace VqToolsFramework
