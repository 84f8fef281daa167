#pragma once
// The system component that owns the asset manager's life: it creates the
// manager on activation, delivers the manager's queued asset events on every
// system tick and once more on deactivation, then destroys the manager. It
// never takes over a manager another owner created. Its Reflect registers the
// reflection of the asset system.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/TickBus.h>

namespace VQ
{
    class AssetManagerComponent
        : public Component
        , public SystemTickBus::Handler
    {
    public:
        VQ_COMPONENT(AssetManagerComponent, "{D5A73BCC-0098-4D1E-8FE4-C86101E374AC}", Component)

        static void Reflect(ReflectContext* context);
        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetRequiredServices(ComponentDescriptor::DependencyArrayType& required);

        AssetManagerComponent() = default;
        ~AssetManagerComponent() override;

        void Activate() override;
        void Deactivate() override;

        // SystemTickEvents
        void OnSystemTick() override;
    };
} // namespace VQ
