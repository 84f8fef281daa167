#pragma once
// The components that host the file-tag managers, so that the managers answer
// on their buses exactly while the component is active. The exclude-file
// component is the one the tool runs: it fills the exclude tags from the
// default exclude tag file and from the catalog's engine-dependency files.

#include <VqFramework/Asset/AssetCatalogBus.h>
#include <VqFramework/FileTag/FileTag.h>

#include <VqCore/Component/Component.h>

namespace VqFramework::FileTag
{
    class FileTagComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(FileTagComponent, "{43D5CE4F-C687-4CAA-9CED-54FBBC928876}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);

    protected:
        void Activate() override;
        void Deactivate() override;

    private:
        VQStd::unique_ptr<FileTagManager> m_fileTagManager;
    };

    class FileTagQueryComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(FileTagQueryComponent, "{72DE1060-28C9-442F-9927-540E830663F6}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);

    protected:
        void Activate() override;
        void Deactivate() override;

    private:
        VQStd::unique_ptr<FileTagQueryManager> m_excludeFileQueryManager;
        VQStd::unique_ptr<FileTagQueryManager> m_includeFileQueryManager;
    };

    class ExcludeFileComponent
        : public VQ::Component
        , private VqFramework::AssetCatalogEventBus::Handler
    {
    public:
        VQ_COMPONENT(ExcludeFileComponent, "{40CF5F1D-BE1F-46AA-9D35-11FC173DCDBC}", VQ::Component);

        static void Reflect(VQ::ReflectContext* context);

        //! Loads every path named like an engine-dependency file ("..._dependencies.xml") into the exclude tags.
        void LoadEngineDependencyFiles(const VQStd::vector<VQStd::string>& assetPaths);

    protected:
        void Activate() override;
        void Deactivate() override;

    private:
        // The catalog names engine-dependency files as it loads and as assets come and change.
        void OnCatalogLoaded(const char* catalogFile) override;
        void OnCatalogAssetChanged(const VQ::Data::AssetId& assetId) override;
        void OnCatalogAssetAdded(const VQ::Data::AssetId& assetId) override;

        VQStd::unique_ptr<FileTagQueryManager> m_excludeFileQueryManager;
    };
} // namespace VqFramework::FileTag
