#pragma once
// Told to everyone after a property editor wrote a property of a component:
// which component type changed. Main thread; nobody listening is fine.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>

namespace VqToolsFramework
{
    class PropertyEditorChangeNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~PropertyEditorChangeNotifications() = default;

        virtual void OnComponentPropertyChanged(const VQ::Uuid& /*componentType*/) {}
    };
    using PropertyEditorChangeNotificationBus = VQ::EBus<PropertyEditorChangeNotifications>;
} // namespace VqToolsFramework
