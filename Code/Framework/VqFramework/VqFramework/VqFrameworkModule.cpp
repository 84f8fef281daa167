/*
 * Gathers the component descriptors in the module's constructor and reports, by type id, which
 * system components the module requires. The required components are a small subset of the
 * registered ones, so the two lists have to be kept in step by hand. No component is created here.
 */
#include <VqFramework/VqFrameworkModule.h>

#include <VqFramework/Asset/AssetCatalogComponent.h>
#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/CustomAssetTypeComponent.h>
#include <VqFramework/Components/NonUniformScaleComponent.h>
#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Components/VqFrameworkConfigurationSystemComponent.h>
#include <VqFramework/Device/DeviceAttributesSystemComponent.h>
#include <VqFramework/Entity/GameEntityContextComponent.h>
#include <VqFramework/FileTag/FileTagComponent.h>
#include <VqFramework/Input/Contexts/InputContextComponent.h>
#include <VqFramework/Input/System/InputSystemComponent.h>
#include <VqFramework/PaintBrush/PaintBrushSystemComponent.h>
#include <VqFramework/Physics/Material/MaterialSystemComponent.h>
#include <VqFramework/Quality/QualitySystemComponent.h>
#include <VqFramework/Render/GameIntersectorComponent.h>
#include <VqFramework/Scene/SceneSystemComponent.h>
#include <VqFramework/Script/ScriptComponent.h>
#include <VqFramework/Script/ScriptRemoteDebugging.h>
#include <VqFramework/Spawnable/SpawnableSystemComponent.h>
#include <VqFramework/StreamingInstall/StreamingInstall.h>
#include <VqFramework/Visibility/OctreeSystemComponent.h>

namespace VqFramework
{
    // In the framework's order; the components that are not part of this program have no place here.
    VqFrameworkModule::VqFrameworkModule()
    {
        // m_descriptors comes from VQ::Module: this class only appends to it, and its defaulted
        // destructor adds no clean-up of its own.
        m_descriptors.push_back(AssetCatalogComponent::CreateDescriptor());
        m_descriptors.push_back(CustomAssetTypeComponent::CreateDescriptor());
        m_descriptors.push_back(FileTag::ExcludeFileComponent::CreateDescriptor());
        m_descriptors.push_back(TransformComponent::CreateDescriptor());
        m_descriptors.push_back(NonUniformScaleComponent::CreateDescriptor());
        m_descriptors.push_back(GameEntityContextComponent::CreateDescriptor());
        m_descriptors.push_back(RenderGeometry::GameIntersectorComponent::CreateDescriptor());
        // The one descriptor made by a free function instead of a component's own
        // CreateDescriptor, so the component type is not named here.
        m_descriptors.push_back(CreateScriptDebugAgentFactory());
        m_descriptors.push_back(AssetSystem::AssetSystemComponent::CreateDescriptor());
        m_descriptors.push_back(InputSystemComponent::CreateDescriptor());
        m_descriptors.push_back(InputContextComponent::CreateDescriptor());
        m_descriptors.push_back(PaintBrushSystemComponent::CreateDescriptor());
        m_descriptors.push_back(ScriptComponent::CreateDescriptor());
        m_descriptors.push_back(SceneSystemComponent::CreateDescriptor());
        m_descriptors.push_back(StreamingInstall::StreamingInstallSystemComponent::CreateDescriptor());
        m_descriptors.push_back(SpawnableSystemComponent::CreateDescriptor());
        // This component, the quality one and the device attributes one are also returned by
        // GetRequiredSystemComponents. Removing a descriptor here while its type id stays there
        // would require a component that this module no longer registers.
        m_descriptors.push_back(OctreeSystemComponent::CreateDescriptor());
        m_descriptors.push_back(QualitySystemComponent::CreateDescriptor());
        m_descriptors.push_back(VqFrameworkConfigurationSystemComponent::CreateDescriptor());
        m_descriptors.push_back(DeviceAttributesSystemComponent::CreateDescriptor());
        m_descriptors.push_back(Physics::MaterialSystemComponent::CreateDescriptor());
    }

    // Builds a new list of type ids on each call. A component added here needs its descriptor
    // pushed in the constructor too; the reverse does not hold, as InputSystemComponent is
    // registered without being required by this module.
    VQStd::vector<VQ::Uuid> VqFrameworkModule::GetRequiredSystemComponents() const
    {
        // In the framework's order; the framework's other system components are not part of this program.
        return { OctreeSystemComponent::RTTI_Type(), QualitySystemComponent::RTTI_Type(), DeviceAttributesSystemComponent::RTTI_Type() };
    }
} // namespace VqFramework
