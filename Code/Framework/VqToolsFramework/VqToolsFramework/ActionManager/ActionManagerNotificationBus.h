#pragma once
// Told when an update changed an action's check state or enabled state, so
// that the surfaces listing it only while enabled or active can rebuild.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    class ActionManagerNotifications : public VQ::EBusTraits
    {
    public:
        virtual void OnActionStateChanged([[maybe_unused]] VQStd::string actionIdentifier) {}

        virtual ~ActionManagerNotifications() = default;
    };

    using ActionManagerNotificationBus = VQ::EBus<ActionManagerNotifications>;
} // namespace VqToolsFramework
