#pragma once
// The system component that gives the process its asset catalog: the catalog
// exists while the component is active. The catalog file is loaded by the
// application once the system entity is active, not by the component.

#include <VqFramework/Asset/AssetCatalog.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    class AssetCatalogComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(AssetCatalogComponent, "{35D9C27B-CD07-4333-89BB-3D077444E10A}", VQ::Component);

        AssetCatalogComponent() = default;
        ~AssetCatalogComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required);

        AssetCatalog* GetCatalog() const { return m_catalog.get(); }

    protected:
        void Init() override {}
        void Activate() override;
        void Deactivate() override;

    private:
        VQStd::unique_ptr<AssetCatalog> m_catalog;
        VQStd::string m_catalogRegistryFile; //!< kept with the component's data; nothing reads it
    };
} // namespace VqFramework
