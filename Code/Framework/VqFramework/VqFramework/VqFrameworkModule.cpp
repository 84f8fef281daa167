#include <VqFramework/VqFrameworkModule.h>

#include <VqFramework/Asset/AssetCatalogComponent.h>
#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/CustomAssetTypeComponent.h>
#include <VqFramework/FileTag/FileTagComponent.h>
#include <VqFramework/Input/Contexts/InputContextComponent.h>
#include <VqFramework/Input/System/InputSystemComponent.h>
#include <VqFramework/Script/ScriptComponent.h>
#include <VqFramework/Script/ScriptRemoteDebugging.h>
#include <VqFramework/StreamingInstall/StreamingInstall.h>

namespace VqFramework
{
    // In the framework's order; the components that are not part of this program have no place here.
    VqFrameworkModule::VqFrameworkModule()
    {
        m_descriptors.push_back(AssetCatalogComponent::CreateDescriptor());
        m_descriptors.push_back(CustomAssetTypeComponent::CreateDescriptor());
        m_descriptors.push_back(FileTag::ExcludeFileComponent::CreateDescriptor());
        m_descriptors.push_back(CreateScriptDebugAgentFactory());
        m_descriptors.push_back(AssetSystem::AssetSystemComponent::CreateDescriptor());
        m_descriptors.push_back(InputSystemComponent::CreateDescriptor());
        m_descriptors.push_back(InputContextComponent::CreateDescriptor());
        m_descriptors.push_back(ScriptComponent::CreateDescriptor());
        m_descriptors.push_back(StreamingInstall::StreamingInstallSystemComponent::CreateDescriptor());
    }

    VQStd::vector<VQ::Uuid> VqFrameworkModule::GetRequiredSystemComponents() const
    {
        return {};
    }
} // namespace VqFramework
