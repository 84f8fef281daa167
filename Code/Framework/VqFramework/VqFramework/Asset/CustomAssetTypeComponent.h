#pragma once
// The system component that makes four of the framework's own asset types
// loadable: XML schemas, file tags, benchmark settings and benchmark assets.
// While active it owns one registered generic handler per type; its reflection
// registers the classes of all four. It must activate after the component that
// creates the asset manager.

#include <VqCore/Asset/HeldAssetHandler.h>
#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

namespace VqFramework
{
    class XmlSchemaAsset;
    class BenchmarkSettingsAsset;
    class BenchmarkAsset;
    namespace FileTag
    {
        class FileTagAsset;
    }
    template<class AssetType>
    class GenericAssetHandler;

    class CustomAssetTypeComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(CustomAssetTypeComponent, "{E19B2FA4-60F1-4B7C-AF14-7C7A7D8DCFC2}", VQ::Component);

        CustomAssetTypeComponent();
        ~CustomAssetTypeComponent() override;

        static void Reflect(VQ::ReflectContext* context);

    protected:
        void Activate() override;
        void Deactivate() override;

    private:
        VQ::Data::HeldAssetHandler<GenericAssetHandler<XmlSchemaAsset>> m_schemaAssetHandler;
        VQ::Data::HeldAssetHandler<GenericAssetHandler<FileTag::FileTagAsset>> m_fileTagAssetHandler;
        VQ::Data::HeldAssetHandler<GenericAssetHandler<BenchmarkSettingsAsset>> m_benchmarkSettingsAssetHandler;
        VQ::Data::HeldAssetHandler<GenericAssetHandler<BenchmarkAsset>> m_benchmarkAssetHandler;
    };
} // namespace VqFramework
