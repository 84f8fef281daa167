#pragma once
// The system component of physics materials: it reflects the material types
// into every reflection context and, while active, owns the registered asset
// handler of physics material files (extension "physicsmaterial"). Its
// dependent services order its activation after the asset manager and the
// asset catalog components.

#include <VqCore/Asset/HeldAssetHandler.h>
#include <VqCore/Component/Component.h>

namespace VqFramework
{
    template<class AssetType>
    class GenericAssetHandler;
} // namespace VqFramework

namespace Physics
{
    class MaterialAsset;

    class MaterialSystemComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(Physics::MaterialSystemComponent, "{81CDF024-EC13-4472-9FBB-76235897889C}", VQ::Component);

        static constexpr VQ::u32 MaterialService = 0x7E6494F8;
        static constexpr VQ::u32 AssetManagerService = 0x3ABF5601;
        static constexpr VQ::u32 AssetCatalogService = 0xC68FFC57;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        MaterialSystemComponent();
        //! Deletes the handler still owned; a registered one leaves the asset manager as it goes.
        ~MaterialSystemComponent() override;

    protected:
        void Activate() override;
        void Deactivate() override;

    private:
        // Held so that an asset manager destroyed first, which deletes the handlers still registered, leaves
        // nothing here to delete again.
        VQ::Data::HeldAssetHandler<VqFramework::GenericAssetHandler<MaterialAsset>> m_assetHandler;
    };
} // namespace Physics
