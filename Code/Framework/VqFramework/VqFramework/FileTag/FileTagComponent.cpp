#include <VqFramework/FileTag/FileTagComponent.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework::FileTag
{
    void FileTagComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileTagComponent>()->Version(1);
        }
    }

    // Each component activates once: a second activation would drop the tags added or loaded meanwhile.
    void FileTagComponent::Activate()
    {
        if (!m_fileTagManager)
        {
            m_fileTagManager = VQStd::make_unique<FileTagManager>();
        }
    }

    void FileTagComponent::Deactivate()
    {
        m_fileTagManager.reset();
    }

    void FileTagQueryComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileTagQueryComponent>()->Version(1);
        }
    }

    void FileTagQueryComponent::Activate()
    {
        if (!m_excludeFileQueryManager)
        {
            m_excludeFileQueryManager = VQStd::make_unique<FileTagQueryManager>(FileTagType::Exclude);
        }
        if (!m_includeFileQueryManager)
        {
            m_includeFileQueryManager = VQStd::make_unique<FileTagQueryManager>(FileTagType::Include);
        }
    }

    void FileTagQueryComponent::Deactivate()
    {
        m_excludeFileQueryManager.reset();
        m_includeFileQueryManager.reset();
    }

    void ExcludeFileComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ExcludeFileComponent, VQ::Component>()->Version(1);
        }
    }

    void ExcludeFileComponent::Activate()
    {
        if (m_excludeFileQueryManager)
        {
            return;
        }
        m_excludeFileQueryManager = VQStd::make_unique<FileTagQueryManager>(FileTagType::Exclude);
        if (!m_excludeFileQueryManager->Load(VQStd::string()))
        {
            VQ_Error("FileTagQueryComponent", false, "Not able to load default exclude file (%s). Please make sure that it exists on disk.\n",
                FileTagQueryManager::GetDefaultFileTagFilePath(FileTagType::Exclude).c_str());
        }
        AssetCatalogEventBus::Handler::BusConnect();
    }

    void ExcludeFileComponent::Deactivate()
    {
        // No catalog event may reach a manager that is gone.
        AssetCatalogEventBus::Handler::BusDisconnect();
        m_excludeFileQueryManager.reset();
    }

    void ExcludeFileComponent::OnCatalogLoaded(const char*)
    {
        VQStd::vector<VQStd::string> paths;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(paths, &VQ::Data::AssetCatalogRequests::GetRegisteredAssetPaths);
        LoadEngineDependencyFiles(paths);
    }

    void ExcludeFileComponent::OnCatalogAssetChanged(const VQ::Data::AssetId& assetId)
    {
        VQStd::string path;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, assetId);
        LoadEngineDependencyFiles({ path });
    }

    void ExcludeFileComponent::OnCatalogAssetAdded(const VQ::Data::AssetId& assetId)
    {
        OnCatalogAssetChanged(assetId);
    }

    void ExcludeFileComponent::LoadEngineDependencyFiles(const VQStd::vector<VQStd::string>& assetPaths)
    {
        constexpr std::string_view suffix = "_dependencies.xml";
        if (!m_excludeFileQueryManager)
        {
            return;
        }
        for (const VQStd::string& path : assetPaths)
        {
            const std::string_view text(path.data(), path.size());
            if (text.size() < suffix.size() || text.substr(text.size() - suffix.size()) != suffix)
            {
                continue;
            }
            if (!m_excludeFileQueryManager->LoadEngineDependencies(path))
            {
                VQ_Error("ExcludeFileComponent", false, "Failed to add assets referenced from %s to the blocked list", path.c_str());
            }
        }
    }
} // namespace VqFramework::FileTag
