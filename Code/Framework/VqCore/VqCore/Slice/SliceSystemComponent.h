#pragma once
// The system component that makes slices loadable: it owns the one slice
// asset handler of the process, registers it with the asset manager for both
// slice types while active, and has the asset catalog list both types and
// their extensions. Without an asset manager at activation slices stay
// unloadable for the component's life (reported once, no retry); the catalog
// is told in any case.

#include <VqCore/Component/Component.h>
#include <VqCore/Slice/SliceAssetHandler.h>

namespace VQ
{
    class SliceSystemComponent : public Component
    {
    public:
        VQ_COMPONENT(SliceSystemComponent, "{1712C054-1C84-4995-BA06-AFE99CCFE08B}", Component)

        static void Reflect(ReflectContext* context);
        //! Provides and is incompatible with "SliceSystemService"; follows the asset manager and the catalog.
        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(ComponentDescriptor::DependencyArrayType& dependent);

        SliceSystemComponent();
        ~SliceSystemComponent() override;
        SliceSystemComponent(const SliceSystemComponent&) = delete;
        SliceSystemComponent& operator=(const SliceSystemComponent&) = delete;

        void Activate() override;
        //! Unregisters the handler; the catalog keeps the slice types.
        void Deactivate() override;

        SliceAssetHandler& GetAssetHandler();

    private:
        class OwnedAssetHandler;

        // On the heap: an asset manager that goes while the handler is registered deletes it, as it does
        // every handler still registered, and the handler then forgets itself here.
        SliceAssetHandler* m_assetHandler = nullptr;
    };
} // namespace VQ
