#pragma once
// The system component that makes slices loadable: it owns the one slice
// asset handler of the process, registers it with the asset manager for both
// slice types while active, and has the asset catalog list both types and
// their extensions. Without an asset manager at activation slices stay
// unloadable for the component's life (reported once, no retry); the catalog
// is told in any case.

#include <VqCore/Asset/HeldAssetHandler.h>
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

        void Activate() override;
        //! Unregisters the handler; the catalog keeps the slice types.
        void Deactivate() override;

        SliceAssetHandler& GetAssetHandler() { return m_assetHandler.Get(); }

    private:
        Data::HeldAssetHandler<SliceAssetHandler> m_assetHandler;
    };
} // namespace VQ
