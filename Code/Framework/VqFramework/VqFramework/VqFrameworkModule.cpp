#include <VqFramework/VqFrameworkModule.h>

#include <VqFramework/Asset/AssetSystemComponent.h>

namespace VqFramework
{
    // The framework's component types in their fixed order; the others join in
    // their places once they are components of the entity model.
    VqFrameworkModule::VqFrameworkModule()
    {
        m_descriptors.push_back(AssetSystem::AssetSystemComponent::CreateDescriptor());
    }

    VQStd::vector<VQ::Uuid> VqFrameworkModule::GetRequiredSystemComponents() const
    {
        return {};
    }
} // namespace VqFramework
