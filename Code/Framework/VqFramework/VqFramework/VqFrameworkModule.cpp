#include <VqFramework/VqFrameworkModule.h>

#include <VqFramework/Asset/AssetCatalogComponent.h>
#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/CustomAssetTypeComponent.h>
#include <VqFramework/FileTag/FileTagComponent.h>
#include <VqFramework/Script/ScriptComponent.h>
#include <VqFramework/Script/ScriptRemoteDebugging.h>
#include <VqFramework/StreamingInstall/StreamingInstall.h>

namespace VqFramework
{
    // The framework's components join this list as they are built.
    VqFrameworkModule::VqFrameworkModule()
    {
        m_descriptors.push_back(AssetSystem::AssetSystemComponent::CreateDescriptor());
        m_descriptors.push_back(AssetCatalogComponent::CreateDescriptor());
        m_descriptors.push_back(StreamingInstall::StreamingInstallSystemComponent::CreateDescriptor());
        m_descriptors.push_back(FileTag::ExcludeFileComponent::CreateDescriptor());
        m_descriptors.push_back(CustomAssetTypeComponent::CreateDescriptor());
        m_descriptors.push_back(ScriptComponent::CreateDescriptor());
        m_descriptors.push_back(CreateScriptDebugAgentFactory());
    }

    VQStd::vector<VQ::Uuid> VqFrameworkModule::GetRequiredSystemComponents() const
    {
        return {};
    }
} // namespace VqFramework
