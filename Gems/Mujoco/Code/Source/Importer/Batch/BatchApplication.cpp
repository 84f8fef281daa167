/*
 * Limits the framework's start to one system component by returning that component's type id
 * alone.
 */
#include <Importer/Batch/BatchApplication.h>

#include <VqFramework/Asset/AssetSystemComponent.h>

namespace Mujoco
{
    VQStd::vector<VQ::Uuid> BatchApplication::GetRequiredSystemComponents() const
    {
        return { VqFramework::AssetSystem::AssetSystemComponent::RTTI_Type() };
    }
} // namespace Mujoco
