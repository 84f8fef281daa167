/*
 * Strips components from prefab entities when their type is excluded on a platform being processed
 * for. Process first merges the exclusion lists of the matching platforms, then visits the
 * entities of each listed prefab, deletes the matching components and checks that the remaining
 * ones still have the services they require. A broken dependency is reported and marked on the
 * context, but the components already removed stay removed.
 */
#include <VqToolsFramework/Prefab/Spawnable/AssetPlatformComponentRemover.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    void AssetPlatformComponentRemover::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetPlatformComponentRemover, PrefabProcessor>()->Version(1)->Field(
                "PlatformExcludedComponents", &AssetPlatformComponentRemover::m_platformExcludedComponents);
        }
    }

    void AssetPlatformComponentRemover::Process(PrefabProcessorContext& context)
    {
        const VQStd::unordered_set<VQ::Crc32> platformTags = context.GetPlatformTags();
        // Holds the union over the matching platforms: if one excludes X and another X and Y, both
        // X and Y go. A single matching platform is enough to remove a component.
        VQStd::set<VQ::Uuid> excludedTypes;
        for (const auto& [platformName, componentTypes] : m_platformExcludedComponents)
        {
            // The tags are the lower-case CRC-32 of the platform names.
            if (platformTags.count(VQ::Crc32(platformName.data(), platformName.size(), true)) != 0)
            {
                excludedTypes.insert(componentTypes.begin(), componentTypes.end());
            }
        }
        // With nothing to exclude, the walk over the prefabs and its dependency checks are
        // skipped.
        if (excludedTypes.empty())
        {
            return;
        }

        context.ListPrefabs(
            [&excludedTypes, &context](PrefabDocument& document)
            {
                document.GetInstance().GetAllEntitiesInHierarchy(
                    [&excludedTypes, &context, &document](std::unique_ptr<VQ::Entity>& entity)
                    {
                        // A copy, because RemoveComponent changes the entity's own list during the
                        // loop. Its size also serves as the count from before the removal.
                        const VQ::Entity::ComponentArrayType components = entity->GetComponents();
                        // Runs from last to first, so where the list is in dependency order,
                        // dependents go before the components they rely on.
                        for (auto component = components.rbegin(); component != components.rend(); ++component)
                        {
                            // A wrapper counts as the component it wraps.
                            if (excludedTypes.count((*component)->GetUnderlyingComponentType()) != 0 && entity->RemoveComponent(*component))
                            {
                                // Deleted only after RemoveComponent succeeded; if it refused, the
                                // entity still holds the pointer.
                                delete *component;
                            }
                        }
                        // Only entities that lost something are evaluated: 5 components before and
                        // 3 after triggers the check, 5 and 5 does not. From here on the copied
                        // list may hold deleted pointers, so only its size may be used.
                        if (entity->GetComponents().size() != components.size() &&
                            entity->EvaluateDependencies() == VQ::Entity::DependencySortResult::RequiredServiceMissing)
                        {
                            VQ_Error("AssetPlatformComponentRemover", false,
                                "Processing prefab '%s' failed! Removing components on entity '%s' has broken component dependency. Make sure you "
                                "also remove any dependent components. If dependent component is actually required, then keep the provider. "
                                "Please update Vantor/Tools/Prefab/Processing/PlatformExcludedComponents settings registry (.setreg).",
                                document.GetName().c_str(), entity->GetName().c_str());
                            // Records the failure on the context. The callback still returns true,
                            // as it does for an intact entity.
                            context.ErrorEncountered();
                        }
                        return true;
                    });
            });
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
